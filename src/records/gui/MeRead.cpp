/*
 * Runs the record browser: a subject list sits over a measurement grid, with a value grid and a
 * remarks panel that are hidden at first and can be shown. A change of subject reloads the
 * measurement grid, and that in turn refills the values, the remarks and the toolbar state.
 * ApplyCommands enables each toolbar command from BrowserCommandsFor, using the active grid and
 * both row counts. Database writes go through Safely. Loading a measurement copies it into the
 * shared state and closes the dialog as accepted.
 */
#include "records/gui/MeRead.h"

#include "device/DeviceControl.h"
#include "records/RecordQuestions.h"
#include "records/gui/HistoryWindow.h"
#include "records/gui/SubjectEditor.h"
#include "widgets/DbFailureMessage.h"
#include "widgets/MeMsag.h"
#include "widgets/MeasurementGrid.h"
#include "widgets/QtText.h"
#include "widgets/ScreenFit.h"
#include "widgets/SubjectList.h"
#include "widgets/SubjectListModel.h"
#include "widgets/ToolBarBuilder.h"
#include "widgets/ValueGrid.h"

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

namespace {

// The accessible name is the caption of the group box, so a screen reader announces the same words
// the group shows.
QPlainTextEdit* MemoBox(QWidget* parent, const QString& name, const QString& caption) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setAccessibleName(caption);
    return box;
}

} // namespace

// The signals are connected only after BuildToolbar has run in the layout step. The delete
// connections need DeleteSubjectButton and DeleteDataButton to exist, and they would point at null
// before that. ShowWindow comes last so that the first selection already reaches every connected
// slot.
TMeread::TMeread(DbSession& db, SharedState& state, DeviceControl* device, QWidget* parent)
    : QDialog(parent), records_(db), state_(state), device_(device) {
    setObjectName(QStringLiteral("TMeread"));
    setWindowTitle(QStringLiteral("經絡能量資料處理"));

    Subjects = new SubjectList(records_, state_, this);
    Measurements = new MeasurementGrid(this);
    Values = new ValueGrid(this);
    Values->setObjectName(QStringLiteral("ValuesGrid"));
    // The narrow width applies while the remarks are hidden; ToggleRemarks switches between the
    // two widths.
    Values->SetCellWidth(kValuesCellWidth);
    Values->hide();

    auto* countLabel = new QLabel(QStringLiteral("資料總筆數:"), this);
    Count = new QLabel(this);
    Count->setObjectName(QStringLiteral("Count"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    Count->setFont(mono);
    Count->setAccessibleName(countLabel->text());
    // The buddy lets the caption's mnemonic and accessibility point at the value label.
    countLabel->setBuddy(Count);
    auto* countRow = new QHBoxLayout;
    countRow->addStretch();
    countRow->addWidget(countLabel);
    countRow->addWidget(Count);

    Remarks = new QWidget(this);
    Remarks->setObjectName(QStringLiteral("Remarks"));
    auto* subjectBox = new QGroupBox(QStringLiteral("受測者備註"), Remarks);
    SubjectMemo = MemoBox(subjectBox, QStringLiteral("SubjectMemo"), subjectBox->title());
    (new QVBoxLayout(subjectBox))->addWidget(SubjectMemo);
    auto* measurementBox = new QGroupBox(QStringLiteral("檢測備註"), Remarks);
    MeasurementMemo = MemoBox(measurementBox, QStringLiteral("MeasurementMemo"), measurementBox->title());
    (new QVBoxLayout(measurementBox))->addWidget(MeasurementMemo);
    auto* remarksLayout = new QVBoxLayout(Remarks);
    remarksLayout->setContentsMargins(0, 0, 0, 0);
    remarksLayout->addWidget(subjectBox);
    remarksLayout->addWidget(measurementBox);
    Remarks->hide();

    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(Measurements, 1);
    lowerLayout->addWidget(Values, 0, Qt::AlignLeft);
    auto* grids = new QSplitter(Qt::Vertical, this);
    grids->addWidget(Subjects);
    grids->addWidget(lower);
    // Vertical split of the subject list to the measurement area is 3:2. Beside it, the grids take
    // 4 parts and the remarks 1.
    grids->setStretchFactor(0, 3);
    grids->setStretchFactor(1, 2);
    auto* sides = new QSplitter(Qt::Horizontal, this);
    sides->setObjectName(QStringLiteral("RemarksSplitter"));
    sides->addWidget(grids);
    sides->addWidget(Remarks);
    sides->setStretchFactor(0, 4);
    sides->setStretchFactor(1, 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 6);
    main->setSpacing(6);
    main->addWidget(BuildToolbar());
    main->addLayout(countRow);
    main->addWidget(sides, 1);
    // Asks for 1280×760, and ResizeWithinScreen adjusts the request to the screen.
    ResizeWithinScreen(this, QSize(1280, 760));

    connect(Subjects, &SubjectList::currentSubjectChanged, this, &TMeread::SubjectChanged);
    // The search signal's argument is dropped; a search re-runs the same refresh as a change of
    // row.
    connect(Subjects, &SubjectList::searched, this, [this] { SubjectChanged(); });
    connect(Subjects, &SubjectList::subjectActivated, this, &TMeread::ChangeSubject);
    // A delete key in the grid is forwarded as a click on the toolbar button.
    // QAbstractButton::click does nothing on a disabled button, so the key obeys the same enabled
    // state as the command.
    connect(Subjects, &SubjectList::deleteRequested, DeleteSubjectButton, &QToolButton::click);
    connect(Subjects, &SubjectList::gridFocused, this, [this] { Activate(BrowserGrid::Subjects); });
    connect(Subjects, &SubjectList::databaseError, this, [this] {
        ShowMsg(this, MsgType::InformCaution, QStringLiteral("資料庫無法讀取，受測者清單可能不完整。"));
    });
    connect(Measurements, &MeasurementGrid::currentMeasurementChanged, this, &TMeread::MeasurementChanged);
    connect(Measurements, &MeasurementGrid::measurementActivated, this, &TMeread::LoadRecord);
    connect(Measurements, &MeasurementGrid::deleteRequested, DeleteDataButton, &QToolButton::click);
    connect(Measurements, &MeasurementGrid::gridFocused, this,
            [this] { Activate(BrowserGrid::Measurements); });
    ShowWindow();
}

// Each entry gives an icon name, a caption, a tooltip, an object name and the action. Leave
// rejects the dialog, so a caller never sees it accepted unless a record was loaded.
QWidget* TMeread::BuildToolbar() {
    ToolBarBuilder toolbar(this, Qt::ToolButtonTextUnderIcon, 28);
    LoadButton = toolbar.Add(
        {"load-record", "載入資料", "載入能量數據資料", "LoadButton", [this] { LoadFromButton(); }});
    toolbar.AddSeparator();
    AddSubjectButton = toolbar.Add(
        {"subject-add", "客戶新增", "新增受測者資料", "AddSubjectButton", [this] { AddSubject(); }});
    ChangeSubjectButton = toolbar.Add(
        {"subject-edit", "客戶修改", "修改受測者資料", "ChangeSubjectButton", [this] { ChangeSubject(); }});
    DeleteSubjectButton = toolbar.Add(
        {"subject-delete", "客戶刪除", "刪除受測者資料", "DeleteSubjectButton", [this] { DeleteSubject(); }});
    toolbar.AddSeparator();
    AddDataButton =
        toolbar.Add({"data-add", "資料新增", "新增檢測數據資料", "AddDataButton", [this] { AddData(); }});
    ChangeDataButton =
        toolbar.Add({"data-edit", "修改資料", "修改能量資料", "ChangeDataButton", [this] { ChangeData(); }});
    DeleteDataButton = toolbar.Add(
        {"data-delete", "刪除資料", "刪除能量數據資料", "DeleteDataButton", [this] { DeleteData(); }});
    toolbar.AddSeparator();
    ValuesButton = toolbar.Add(
        {"energy-data", " 能量資料", "顯示/不顯示詳細能量資料", "ValuesButton", [this] { ToggleValues(); }});
    MemoButton =
        toolbar.Add({"memo", "MEMO", "顯示/不顯示備註欄位", "MemoButton", [this] { ToggleRemarks(); }});
    HistoryButton = toolbar.Add(
        {"chart-curve", "客戶歷程", "這位受測者歷次檢測的變化", "HistoryButton", [this] { ShowHistory(); }});
    toolbar.AddSeparator();
    LeaveButton = toolbar.Add({"exit", "離  開", "離開經絡資料處理", "LeaveButton", [this] { reject(); }});
    return toolbar.Bar();
}

// Re-applies the commands at once, because AddData and ChangeData depend on whether an entry
// function is set.
void TMeread::SetManualEntry(ManualEntry entry) {
    manualEntry_ = std::move(entry);
    ApplyCommands();
}

// Returns false when the step failed, after RunDatabaseStep has shown the message. Callers that
// ignore the result just go on with whatever the step left assigned.
bool TMeread::Safely(const std::function<void()>& step) {
    return RunDatabaseStep(this, "資料庫無法讀寫，這次的異動沒有完成。請確認資料庫檔案可以寫入後再試一次。",
                           step);
}

void TMeread::Sound() {
    if (device_)
        device_->PlayDeviceSound(1);
}

// The seven record commands start disabled; the ApplyCommands call reached through SubjectChanged
// and Activate turns on the allowed ones. The list opens on the first subject whose number starts
// with the shared state's current number, or else on row 0.
void TMeread::ShowWindow() {
    for (QToolButton* b : {LoadButton, AddSubjectButton, ChangeSubjectButton, DeleteSubjectButton,
                           AddDataButton, ChangeDataButton, DeleteDataButton})
        b->setEnabled(false);
    Subjects->Open();
    Values->SetHeaders(BrowserValuesHeaders(state_.tables));
    if (!Subjects->PositionOnNumberPrefix(state_.subject.CustNo))
        Subjects->SelectRow(0);
    SubjectChanged();
    Subjects->Grid->setFocus();
    Activate(BrowserGrid::Subjects);
}

// With no current subject, the grid is loaded for an empty number and birth 0. A read failure only
// warns; the count and the dependent panels are still refreshed.
void TMeread::SubjectChanged() {
    const auto s = Subjects->CurrentSubject();
    if (!Measurements->Load(records_, s ? s->CustNo : std::string(), s ? s->Birth : 0))
        ShowMsg(this, MsgType::InformCaution,
                QStringLiteral("資料庫無法讀取，這位受測者的檢測資料無法顯示。"));
    RefreshCount();
    MeasurementChanged();
}

// A hidden value grid is not kept current; ToggleValues fills it when it is shown again.
void TMeread::MeasurementChanged() {
    if (!Values->isHidden())
        FillValues();
    FillRemarks();
    ApplyCommands();
}

// With no current measurement, an empty PointValues is shown, so the grid keeps its layout with no
// values.
void TMeread::FillValues() {
    const auto m = Measurements->CurrentMeasurement();
    Values->SetContent(BrowserValuesContent(m ? m->Values : PointValues{}, state_.tables));
}

void TMeread::FillRemarks() {
    const auto s = Subjects->CurrentSubject();
    const auto m = Measurements->CurrentMeasurement();
    SubjectMemo->setPlainText(s ? Q(s->Memo) : QString());
    MeasurementMemo->setPlainText(m ? Q(m->Memo1) : QString());
}

// The commands are re-applied here because the row counts decide which ones are enabled.
void TMeread::RefreshCount() {
    Count->setText(Q(CountText()));
    ApplyCommands();
}

std::string TMeread::CountText() const {
    return RecordCountText(Subjects->Count(), Measurements->Count());
}

// Only one grid is active at a time, and the delete commands act only on the active one.
void TMeread::Activate(BrowserGrid grid) {
    active_ = grid;
    Subjects->SetActive(grid == BrowserGrid::Subjects);
    Measurements->SetActive(grid == BrowserGrid::Measurements);
    ApplyCommands();
}

// Returns early while the toolbar is not yet built. Both data-entry commands also need a manual
// entry function.
void TMeread::ApplyCommands() {
    if (!LoadButton)
        return;
    const BrowserCommands c = BrowserCommandsFor(active_, Subjects->Count(), Measurements->Count());
    LoadButton->setEnabled(c.Load);
    AddSubjectButton->setEnabled(c.AddSubject);
    ChangeSubjectButton->setEnabled(c.ChangeSubject);
    DeleteSubjectButton->setEnabled(c.DeleteSubject);
    AddDataButton->setEnabled(c.AddData && manualEntry_);
    ChangeDataButton->setEnabled(c.ChangeData && manualEntry_);
    DeleteDataButton->setEnabled(c.DeleteData);
}

// Clearing BrowseFromMain makes a load from the toolbar skip the confirmation that LoadRecord asks
// otherwise.
void TMeread::LoadFromButton() {
    state_.BrowseFromMain = false;
    LoadRecord();
}

// When a load is reached with BrowseFromMain set (for example by activating a measurement), the
// operator confirms first, and the flag is cleared after a yes. With no subject, or a measurement
// no longer found, loaded stays empty and the dialog stays open with a notice.
void TMeread::LoadRecord() {
    const auto m = Measurements->CurrentMeasurement();
    if (!m)
        return;
    if (state_.BrowseFromMain) {
        if (!ShowMsg(this, MsgType::Ask, QStringLiteral("確定要要載入這一筆記錄嗎？")))
            return;
        state_.BrowseFromMain = false;
    }
    const auto subject = Subjects->CurrentSubject();
    std::optional<Records::Loaded> loaded;
    if (!Safely(
            [&] { loaded = subject ? records_.LoadMeasurement(m->MKey, subject->RowId) : std::nullopt; }) ||
        !loaded) {
        if (!loaded)
            ShowMsg(this, MsgType::InformCaution, QStringLiteral("這筆檢測資料已不在資料庫中，沒有載入。"));
        return;
    }
    LoadIntoSharedState(state_, *loaded);
    accept();
}

void TMeread::ShowHistory() {
    const auto s = Subjects->CurrentSubject();
    if (!s)
        return;
    // The history window is modal and is built for the current subject only.
    THistoryWindow history(records_.Session(), state_, *s, this);
    history.exec();
}

// The subjects sharing this number are read before the edit. After the edit, FollowChangedSubject
// and the notice compare the before copy, the after copy and that list. The subject is re-read by
// row id; if it is not found, the follow and the notice are skipped. The list is re-run and stays
// on the same row id, or falls back to row 0.
void TMeread::ChangeSubject() {
    const auto s = Subjects->CurrentSubject();
    if (!s)
        return;
    std::vector<Subject> sameNumber;
    Safely([&] { sameNumber = records_.SubjectsNumbered(s->CustNo); });
    SubjectEditor editor(records_, state_, SubjectEditorMode::Change, s, device_, this);
    editor.exec();
    Subjects->Grid->setFocus();
    std::optional<Subject> after;
    Safely([&] { after = records_.FindSubjectByRow(s->RowId); });
    if (after)
        FollowChangedSubject(state_, *s, *after, sameNumber.size() > 1);
    Subjects->Rerun();
    if (!Subjects->PositionOnRow(s->RowId))
        Subjects->SelectRow(0);
    SubjectChanged();
    if (after)
        if (const std::string notice = MeasurementsStayedNotice(*s, *after, sameNumber); !notice.empty())
            ShowMsg(this, MsgType::Inform, Q(notice));
}

// The current row is kept as a bookmark. If the editor saved, the list moves to the saved number;
// if not, it returns to the bookmarked row.
void TMeread::AddSubject() {
    const int bookmark = Subjects->CurrentRow();
    SubjectEditor editor(records_, state_, SubjectEditorMode::AddFromBrowser, std::nullopt, device_, this);
    editor.exec();
    if (state_.SubjectEditorSaved) {
        Subjects->Rerun();
        if (!Subjects->PositionOnNumber(editor.SavedNumber()))
            Subjects->SelectRow(0);
        SubjectChanged();
    } else {
        Subjects->SelectRow(bookmark);
    }
    Subjects->Grid->setFocus();
}

// The sound plays on every request, even one that is ignored. The delete goes ahead only when the
// subject grid is active and has a current subject, and the operator agrees to a question that
// defaults to No. The count is refreshed in every case.
void TMeread::DeleteSubject() {
    Sound();
    const auto s = Subjects->CurrentSubject();
    if (active_ == BrowserGrid::Subjects && s) {
        Subjects->Grid->setFocus();
        std::vector<Subject> sameNumber;
        if (Safely([&] { sameNumber = records_.SubjectsNumbered(s->CustNo); }) &&
            ShowMsg(this, MsgType::AskCaution, Q(DeleteSubjectQuestion(*s, sameNumber)), MsgDefault::No)) {
            const int row = Subjects->CurrentRow();
            Safely([&] { records_.DeleteSubject(s->RowId); });
            // The list stands on the row that followed, or on the new last row.
            Subjects->Rerun();
            Subjects->SelectRow(row);
            SubjectChanged();
        }
    }
    RefreshCount();
}

// Needs an entry function and a current subject; Change also needs a current measurement, while
// Add passes mkey 0. The customer number is trimmed before it is passed on and used for
// KeepLatestMeasurement.
void TMeread::OpenManualEntry(ManualEntryMode mode) {
    const auto s = Subjects->CurrentSubject();
    if (!manualEntry_ || !s)
        return;
    const std::string no = TrimText(s->CustNo);
    const auto m = Measurements->CurrentMeasurement();
    if (mode == ManualEntryMode::Change && !m)
        return;
    const int mkey = m ? m->MKey : 0;
    state_.ManualEntryMode = mode;
    manualEntry_(this, mode, no, mkey);
    // Back on the bookmarked subject; its latest measurement follows what the entry wrote.
    Safely([&] { records_.KeepLatestMeasurement(no); });
    // The model is refreshed rather than re-run, and the list then returns to the same subject by
    // its row id.
    Subjects->Model()->Refresh();
    if (!Subjects->PositionOnRow(s->RowId))
        Subjects->SelectRow(0);
    SubjectChanged();
    Measurements->setFocus();
}

void TMeread::AddData() {
    OpenManualEntry(ManualEntryMode::Add);
}

void TMeread::ChangeData() {
    OpenManualEntry(ManualEntryMode::Change);
}

// As with subjects, the delete acts only when the measurement grid is active and has a current
// row, and the question defaults to No. The values, remarks and count are refreshed even when
// nothing was deleted.
void TMeread::DeleteData() {
    Sound();
    const auto m = Measurements->CurrentMeasurement();
    if (active_ == BrowserGrid::Measurements && m) {
        Measurements->setFocus();
        if (ShowMsg(this, MsgType::AskCaution, Q(DeleteMeasurementQuestion(*m)), MsgDefault::No)) {
            Safely([&] { records_.DeleteMeasurement(m->MKey); });
            Subjects->Model()->Refresh(); // the latest-measurement column follows
            const auto s = Subjects->CurrentSubject();
            Measurements->Load(records_, s ? s->CustNo : std::string(), s ? s->Birth : 0);
        }
    }
    if (!Values->isHidden())
        FillValues();
    FillRemarks();
    RefreshCount();
}

// Flips visibility and fills the grid on show, because MeasurementChanged skips it while it is
// hidden.
void TMeread::ToggleValues() {
    Values->setVisible(Values->isHidden());
    if (!Values->isHidden())
        FillValues();
}

void TMeread::ToggleRemarks() {
    Remarks->setVisible(Remarks->isHidden());
    // The cell width follows the remarks panel, with one constant for each state, so the value
    // grid fits beside or without the panel.
    Values->SetCellWidth(!Remarks->isHidden() ? kValuesCellWidthWithRemarks : kValuesCellWidth);
    FillRemarks();
}

} // namespace oruk::gui
