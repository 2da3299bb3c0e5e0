/*
 * Runs the save window: the subject list sits on the left, and a panel on the right shows the
 * subject that will receive the measurement. selection_ is a copy of the list's current subject,
 * and the save button is enabled only while that copy exists. Saving first checks whether this
 * measurement is already stored unchanged, then stores it under a busy cursor, sets stored_ and
 * accepts the dialog. Adding a subject through the editor moves the selection to the new number
 * and offers to save there.
 */
#include "records/gui/MeSave.h"

#include "core/PrivacyMask.h"
#include "device/DeviceControl.h"
#include "records/MeasurementSave.h"
#include "records/gui/SubjectEditor.h"
#include "widgets/BusyCursor.h"
#include "widgets/MeMsag.h"
#include "widgets/QtText.h"
#include "widgets/SubjectList.h"
#include "widgets/ToolBarBuilder.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

TMeSave::TMeSave(SharedState& state, DbSession& db, DeviceControl* device, QWidget* parent)
    : QDialog(parent), state_(state), records_(db), device_(device) {
    setObjectName(QStringLiteral("MeSave"));
    setWindowTitle(Q(kSaveWindowCaption));

    // Object names ToolButton1 to ToolButton3 are fixed here and looked up by those names
    // elsewhere.
    ToolBarBuilder toolbar(this, Qt::ToolButtonTextUnderIcon, 32);
    AddButton = toolbar.Add(
        {"subject-add", "新增受測者", "新增一筆受測者資料", "ToolButton1", [this] { AddSubject(); }});
    SaveButton =
        toolbar.Add({"save", "儲存數據", "儲存已檢測的能量數據", "ToolButton2", [this] { Store(); }});
    toolbar.AddSeparator();
    LeaveButton = toolbar.Add({"exit", "離  開", "離開數據儲存系統", "ToolButton3", [this] { reject(); }});

    List = new SubjectList(records_, state_, this);
    List->setObjectName(QStringLiteral("SubjectList"));
    // The current-row signal and the search signal both re-take the selection, so the panel and
    // the save button always follow the list.
    connect(List, &SubjectList::currentSubjectChanged, this, [this] {
        TakeSelectionFromList();
        SaveButton->setEnabled(selection_.has_value());
    });
    connect(List, &SubjectList::searched, this, [this](bool) {
        TakeSelectionFromList();
        SaveButton->setEnabled(selection_.has_value());
    });
    connect(List, &SubjectList::subjectActivated, this, &TMeSave::AskAndStore);
    // A change in how the list shows its rows repaints the panel, so the masking of the name
    // follows.
    connect(List, &SubjectList::shownChanged, this, &TMeSave::ShowPanel);

    auto* panel = new QGroupBox(QStringLiteral("將數據儲存至本受測者中"), this);
    panel->setObjectName(QStringLiteral("Panel"));
    auto* g = new QGridLayout(panel);
    // Each value label is bold and at least as wide as 16 zeros in its own font. Row 4 stretches,
    // which keeps the count at the bottom of the panel.
    auto field = [&](int row, const QString& caption, const QString& name) {
        auto* label = new QLabel(caption, panel);
        auto* value = new QLabel(panel);
        value->setObjectName(name);
        value->setAccessibleName(caption);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QString(16, QLatin1Char('0'))));
        QFont f = value->font();
        f.setBold(true);
        value->setFont(f);
        label->setBuddy(value);
        g->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(value, row, 1);
        return value;
    };
    NumberValue = field(0, QStringLiteral("編號:"), QStringLiteral("NumberValue"));
    NameValue = field(1, QStringLiteral("姓名:"), QStringLiteral("NameValue"));
    BirthValue = field(2, QStringLiteral("生日:"), QStringLiteral("BirthValue"));
    SexValue = field(3, QStringLiteral("性別:"), QStringLiteral("SexValue"));
    g->setRowStretch(4, 1);
    CountValue = field(5, QStringLiteral("資料總筆數:"), QStringLiteral("CountValue"));

    StatusBar1 = new QLabel(Q(kSaveWindowStatus), this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    StatusBar1->setFrameShadow(QFrame::Sunken);
    StatusBar1->setContentsMargins(6, 2, 6, 2);

    auto* middle = new QHBoxLayout;
    middle->addWidget(List, 1);
    middle->addWidget(panel);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 6);
    main->addWidget(toolbar.Bar());
    main->addLayout(middle, 1);
    main->addWidget(StatusBar1);
    resize(1000, 600);

    OpenList();
}

// The list opens on the trimmed number of the shared state's current subject. If that number is
// empty or not found, there is no selection, saving is disabled, and focus goes to the search box.
void TMeSave::OpenList() {
    List->Open();
    ShowCount();
    const std::string current = TrimText(state_.subject.CustNo);
    if (!current.empty() && List->PositionOnNumber(current)) {
        TakeSelectionFromList();
        SaveButton->setEnabled(selection_.has_value());
        List->Grid->setFocus();
        return;
    }
    selection_.reset();
    SaveButton->setEnabled(false);
    ShowPanel();
    List->SearchBox->setFocus();
}

void TMeSave::TakeSelectionFromList() {
    selection_ = List->CurrentSubject();
    ShowPanel();
}

// Without a selection, the panel comes from SavePanelWithout and the sex in the shared state. A
// selected name is masked unless the list shows that subject in full.
void TMeSave::ShowPanel() {
    const SavePanel p = selection_ ? SavePanelOf(*selection_) : SavePanelWithout(state_.subject.Male);
    NumberValue->setText(Q(p.number));
    NameValue->setText(Q(selection_ && !List->ShowsInFull(*selection_) ? MaskName(p.name) : p.name));
    BirthValue->setText(Q(p.birthday));
    SexValue->setText(Q(p.sex));
}

void TMeSave::ShowCount() {
    CountValue->setText(Q(SubjectCountText(List->Count())));
}

// The question defaults to No, so only an explicit yes stores the same measurement again. The busy
// cursor lives only inside the lambda, so it is gone before any failure message. On failure the
// window stays open and stored_ stays false.
void TMeSave::Store() {
    if (!selection_)
        return;
    // A measurement stored already and unchanged would be stored twice: asked first.
    if (const auto copy = StoredUnchanged(records_, state_))
        if (!ShowMsg(this, MsgType::Ask, Q(SaveAgainQuestion(*copy)), MsgDefault::No))
            return;
    const SaveOutcome outcome = [&] {
        const BusyCursor busy;
        return StoreCurrentMeasurement(records_, state_, *selection_);
    }();
    if (outcome != SaveOutcome::Saved) {
        ShowMsg(this, MsgType::InformCaution, Q(SaveFailureMessage(outcome)));
        return;
    }
    stored_ = true;
    accept();
}

void TMeSave::AskAndStore() {
    TakeSelectionFromList();
    if (!selection_)
        return;
    SaveButton->setEnabled(true);
    if (ShowMsg(this, MsgType::Ask, Q(kSaveQuestion)))
        Store();
}

// The editor lives in an inner scope, so it is destroyed before the list is re-run. A subject
// counts as added only when SavedNumber is not empty. After an add, the device sounds and the save
// question follows only if a selection exists.
void TMeSave::AddSubject() {
    const std::optional<Subject> before = selection_;
    state_.SubjectEditorMode = SubjectEditorMode::AddFromSave;
    std::optional<std::string> added;
    {
        SubjectEditor editor(records_, state_, SubjectEditorMode::AddFromSave, std::nullopt, device_, this);
        editor.exec();
        if (!editor.SavedNumber().empty())
            added = editor.SavedNumber();
    }
    if (added) {
        List->Rerun();
        ShowCount();
        if (List->PositionOnNumber(*added))
            TakeSelectionFromList();
        SaveButton->setEnabled(selection_.has_value());
        if (device_)
            device_->PlayDeviceSound(1);
        if (selection_ && ShowMsg(this, MsgType::Ask, Q(kSaveQuestion)))
            Store();
        return;
    }
    // Left without saving: back to the row the selection stands on.
    if (before && List->PositionOnRow(before->RowId)) {
        TakeSelectionFromList();
        SaveButton->setEnabled(true);
        List->Grid->setFocus();
    } else {
        selection_.reset();
        ShowPanel();
        SaveButton->setEnabled(false);
        List->SearchBox->setFocus();
    }
}

} // namespace oruk::gui
