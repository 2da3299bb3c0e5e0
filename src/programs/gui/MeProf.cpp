/*
 * Builds and drives the expert program window: a program grid with its text and picture, a
 * condition grid, and a condition editor, all backed by a ProgramLibrary over the database
 * session. Selection flows one way: a program row change reloads the condition model for that
 * program's number, then refreshes the shown program, condition, totals and button states.
 * Starting a condition edit sets editing_, which stops row-driven refreshes until Confirm stores
 * the condition together with the program's text, picture and scale flag, or Discard drops it.
 * Program rows change in the separate item window, after which the grid reloads and reselects by
 * key. Database steps run through Safely, and ApplyMode recomputes what is enabled after each
 * change.
 */
#include "programs/gui/MeProf.h"

#include "core/Launcher.h"
#include "device/DeviceControl.h"
#include "programs/gui/ConditionPanels.h"
#include "programs/gui/LibraryGridModel.h"
#include "programs/gui/MeProGrp.h"
#include "programs/gui/MeProItem.h"
#include "widgets/DbFailureMessage.h"
#include "widgets/LaunchReport.h"
#include "widgets/Look.h"
#include "widgets/MeMsag.h"
#include "widgets/PictureBox.h"
#include "widgets/QtText.h"
#include "widgets/ScreenFit.h"
#include "widgets/RowKeys.h"
#include "widgets/ToolBarBuilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

namespace {

// Creates a read-only grid that selects one whole row at a time. Rows are the font height plus 8
// pixels, so a 16-pixel font gives 24-pixel rows, and the last column stretches to fill the view.
QTableView* Grid(QWidget* parent, const QString& name, LibraryGridModel* model) {
    auto* g = new QTableView(parent);
    g->setObjectName(name);
    g->setModel(model);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 8);
    g->horizontalHeader()->setStretchLastSection(true);
    g->horizontalHeader()->setHighlightSections(false);
    return g;
}

// The active grid's header in RGB FFB080, the other's in the button face colour.
void PaintHeader(QTableView* grid, bool active) {
    grid->horizontalHeader()->setStyleSheet(
        active ? QStringLiteral("QHeaderView::section { background-color: #FFB080; color: #202020; "
                                "padding: 3px; border: 1px solid #C88A5C; }")
               : QStringLiteral("QHeaderView::section { background-color: palette(button); color: #202020; "
                                "padding: 3px; border: 1px solid palette(mid); }"));
}

} // namespace

TMeProf::TMeProf(DbSession& db, DeviceControl* device, QWidget* parent)
    : QDialog(parent), db_(db), library_(db), device_(device) {
    setObjectName(QStringLiteral("MeProf"));
    setWindowTitle(QStringLiteral("自訂專家療程"));
    // The default launcher; SetLauncher can replace it, and RunFunctionKey calls whatever is
    // stored here at the time of the key press.
    launch_ = [](const std::string& p, const std::string& a) { return LaunchProgram(p, a); };

    // Both models key their rows by the Index column, which KeyAt and RowOfKey use to map between
    // grid rows and database keys.
    programs_ = new LibraryGridModel(
        {QStringLiteral("Index"), QStringLiteral("療程編號"), QStringLiteral("療程名稱")},
        LibraryGridModel::KeyColumn::Index, this);
    conditions_ = new LibraryGridModel(
        {QStringLiteral("Index"), QStringLiteral("必須"), QStringLiteral("條件名稱"), QStringLiteral("說明")},
        LibraryGridModel::KeyColumn::Index, this);

    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    StatusBar1->setFrameShadow(QFrame::Sunken);
    StatusBar1->setContentsMargins(6, 2, 6, 2);

    auto* body = new QHBoxLayout;
    body->setSpacing(8);
    // Stretch factors 2 and 5 give the condition side two and a half times the program side's
    // share of the width.
    body->addWidget(BuildProgramSide(), 2);
    body->addWidget(BuildConditionSide(), 5);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 6);
    main->setSpacing(6);
    main->addWidget(BuildToolbar());
    main->addWidget(BuildHeader());
    main->addLayout(body, 1);
    main->addWidget(StatusBar1);
    ResizeWithinScreen(this, QSize(1340, 740));

    // These connections need both grids built above. A program row change reloads the conditions,
    // while a condition row change only refreshes the editor fields.
    connect(ProgramTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ProgramRowChanged(); });
    connect(ConditionTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ShowCondition(); });
    // The filter goes on both the grid and its viewport: mouse presses arrive at the viewport,
    // while focus changes arrive at the grid itself, and eventFilter checks both.
    for (QTableView* g : {ProgramTable, ConditionTable}) {
        g->installEventFilter(this);
        g->viewport()->installEventFilter(this);
    }
    // Enter or Space changes the row, Delete deletes it, as the tool bar's buttons do.
    new RowKeys(
        ProgramTable, [this] { ChangeProgramButton->click(); }, [this] { DeleteProgramButton->click(); });
    new RowKeys(
        ConditionTable, [this] { ChangeConditionButton->click(); },
        [this] { DeleteConditionButton->click(); });
    // Runs only once every widget and connection exists, since ShowWindow touches them all.
    ShowWindow();
}

QWidget* TMeProf::BuildToolbar() {
    ToolBarBuilder toolbar(this, Qt::ToolButtonTextUnderIcon, 28);
    GroupButton =
        toolbar.Add({"group", "群組資料", "編輯專家療程群組資料", "GroupButton", [this] { ChooseGroup(); }});
    toolbar.AddSeparator();
    AddProgramButton = toolbar.Add(
        {"program-add", "新增療程", "新增專家療程", "AddProgramButton", [this] { AddProgram(); }});
    ChangeProgramButton = toolbar.Add(
        {"program-edit", "修改療程", "修改專家療程", "ChangeProgramButton", [this] { ChangeProgram(); }});
    DeleteProgramButton = toolbar.Add({"program-delete", "刪除療程", "刪除一筆專家療程",
                                       "DeleteProgramButton", [this] { DeleteProgram(); }});
    toolbar.AddSeparator();
    AddConditionButton = toolbar.Add({"condition-add", "新增條件", "新增一筆療程判斷條件判斷條件",
                                      "AddConditionButton", [this] { AddCondition(); }});
    ChangeConditionButton = toolbar.Add({"condition-edit", "修改條件", "修改療程判斷條件內容",
                                         "ChangeConditionButton", [this] { ChangeCondition(); }});
    DeleteConditionButton = toolbar.Add({"condition-delete", "刪除條件", "刪除一筆療程判斷條件",
                                         "DeleteConditionButton", [this] { DeleteCondition(); }});
    toolbar.AddSeparator();
    ConfirmButton =
        toolbar.Add({"confirm", "確認異動", "確認異動資料", "ConfirmButton", [this] { Confirm(); }});
    DiscardButton =
        toolbar.Add({"discard", "放  棄", "放棄資料的異動", "DiscardButton", [this] { Discard(); }});
    toolbar.AddSeparator();
    // Leaving goes through reject, which ends in done, so an open condition edit is discarded
    // first.
    LeaveButton = toolbar.Add({"exit", "離  開", "離開本系統", "LeaveButton", [this] { reject(); }});
    return toolbar.Bar();
}

QWidget* TMeProf::BuildHeader() {
    auto* box = new QWidget(this);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(8);
    auto* groupLabel = new QLabel(QStringLiteral("群組名稱:"), box);
    GroupName = new QLabel(box);
    GroupName->setObjectName(QStringLiteral("GroupName"));
    GroupName->setMinimumWidth(220);
    GroupName->setFrameShape(QFrame::StyledPanel);
    GroupName->setAccessibleName(groupLabel->text());
    groupLabel->setBuddy(GroupName);
    h->addWidget(groupLabel);
    h->addWidget(GroupName);
    h->addSpacing(16);
    h->addWidget(new QLabel(QStringLiteral("自訂功能鍵："), box));
    // Fills FunctionKey[1] to [4] and leaves slot 0 unused. The F1 to F4 shortcuts rely on
    // consecutive Qt key codes, so k = 3 gives Qt::Key_F1 + 2, which is F3.
    for (int k = 1; k <= 4; ++k) {
        auto* b = new QToolButton(box);
        b->setObjectName(QStringLiteral("FunctionKey%1").arg(k));
        b->setText(QStringLiteral("F%1").arg(k));
        b->setAccessibleName(b->text());
        b->setShortcut(QKeySequence(Qt::Key_F1 + (k - 1)));
        b->setMinimumWidth(44);
        b->setIcon(WorkstationIcon(QStringLiteral("userfunc")));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // k is captured by value, so each button runs its own key number.
        connect(b, &QToolButton::clicked, this, [this, k] { RunFunctionKey(k); });
        FunctionKey[static_cast<std::size_t>(k)] = b;
        h->addWidget(b);
    }
    h->addStretch();
    auto* totalLabel = new QLabel(QStringLiteral("療程總計:"), box);
    Totals = new QLabel(box);
    Totals->setObjectName(QStringLiteral("Totals"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    Totals->setFont(mono);
    Totals->setAccessibleName(totalLabel->text());
    totalLabel->setBuddy(Totals);
    h->addWidget(totalLabel);
    h->addWidget(Totals);
    return box;
}

QWidget* TMeProf::BuildProgramSide() {
    auto* side = new QWidget(this);
    auto* v = new QVBoxLayout(side);
    v->setContentsMargins(0, 0, 0, 0);
    ProgramTable = Grid(side, QStringLiteral("ProgramGrid"), programs_);
    // The name column may narrow to 40 pixels: the condition panels beside take the rest of a
    // laptop's width.
    ProgramTable->setMinimumWidth(48 + 90 + 40);
    // A new query resets the columns: give them their widths again each time.
    connect(programs_, &QAbstractItemModel::modelReset, ProgramTable, [this] {
        ProgramTable->setColumnWidth(0, 48);
        ProgramTable->setColumnWidth(1, 90);
    });
    v->addWidget(ProgramTable, 3);

    auto* text = new QGroupBox(QStringLiteral("療程說明"), side);
    ProData = new QPlainTextEdit(text);
    ProData->setObjectName(QStringLiteral("ProData"));
    ProData->setAccessibleName(text->title());
    ProData->setTabChangesFocus(true); // Tab leaves the box, as in every other field
    (new QVBoxLayout(text))->addWidget(ProData);
    v->addWidget(text, 2);

    auto* photo = new QGroupBox(QStringLiteral("照片"), side);
    Picture = new PictureBox(photo);
    Picture->setObjectName(QStringLiteral("Picture"));
    Scaled = new QCheckBox(QStringLiteral("Scaled  1 : 1"), photo);
    Scaled->setObjectName(QStringLiteral("Scaled"));
    connect(Scaled, &QCheckBox::toggled, Picture, &PictureBox::SetOwnSize);
    PictureLoad = new QToolButton(photo);
    PictureLoad->setObjectName(QStringLiteral("PictureLoad"));
    PictureLoad->setText(QStringLiteral("異動"));
    PictureLoad->setToolTip(QStringLiteral("Modify Picture Database"));
    PictureLoad->setAccessibleName(PictureLoad->text());
    PictureClear = new QToolButton(photo);
    PictureClear->setObjectName(QStringLiteral("PictureClear"));
    PictureClear->setText(QStringLiteral("X"));
    PictureClear->setToolTip(QStringLiteral("Clear The Picture"));
    PictureClear->setAccessibleName(PictureClear->text());
    // The chosen picture goes only into editPicture_ and the preview; it reaches the database only
    // when Confirm saves the edit.
    connect(PictureLoad, &QToolButton::clicked, this, [this] {
        if (auto bytes = ChoosePicture(this)) {
            editPicture_ = *bytes;
            Picture->SetPicture(editPicture_);
        }
    });
    // Clearing empties the pending picture, so a following Confirm stores the program with no
    // picture.
    connect(PictureClear, &QToolButton::clicked, this, [this] {
        editPicture_.clear();
        Picture->SetPicture({});
    });
    auto* p = new QVBoxLayout(photo);
    p->addWidget(Picture, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Scaled);
    buttons->addStretch();
    buttons->addWidget(PictureLoad);
    buttons->addWidget(PictureClear);
    p->addLayout(buttons);
    v->addWidget(photo, 3);
    return side;
}

QWidget* TMeProf::BuildConditionSide() {
    auto* side = new QWidget(this);
    auto* v = new QVBoxLayout(side);
    v->setContentsMargins(0, 0, 0, 0);
    auto* list = new QGroupBox(QStringLiteral("療程條件"), side);
    ConditionTable = Grid(list, QStringLiteral("ConditionGrid"), conditions_);
    connect(conditions_, &QAbstractItemModel::modelReset, ConditionTable, [this] {
        ConditionTable->setColumnWidth(0, 56);
        ConditionTable->setColumnWidth(1, 48);
        ConditionTable->setColumnWidth(2, 220);
    });
    (new QVBoxLayout(list))->addWidget(ConditionTable);
    v->addWidget(list, 2);

    ConditionData = new QGroupBox(QStringLiteral("條件資料"), side);
    ConditionData->setObjectName(QStringLiteral("ConditionData"));
    auto* d = new QGridLayout(ConditionData);
    // Each call adds one caption and one line edit at the given grid row, with the caption as the
    // edit's buddy and accessible name. maxLength caps the typed text at kProSubNLength or
    // kProNoteLength.
    auto edit = [&](const QString& caption, const QString& name, int maxLength, int row) {
        auto* label = new QLabel(caption, ConditionData);
        auto* e = new QLineEdit(ConditionData);
        e->setObjectName(name);
        e->setMaxLength(maxLength);
        e->setAccessibleName(caption);
        label->setBuddy(e);
        d->addWidget(label, row, 0, Qt::AlignRight);
        d->addWidget(e, row, 1);
        return e;
    };
    ConditionName = edit(QStringLiteral("條件名稱:"), QStringLiteral("ConditionName"), kProSubNLength, 0);
    ConditionNote = edit(QStringLiteral("條件說明:"), QStringLiteral("ConditionNote"), kProNoteLength, 1);
    Mandatory = new QCheckBox(QStringLiteral("必須條件"), ConditionData);
    Mandatory->setObjectName(QStringLiteral("Mandatory"));
    // The mandatory box sits in column 2 of row 0, beside the condition name.
    d->addWidget(Mandatory, 0, 2);
    d->setColumnStretch(1, 1);
    v->addWidget(ConditionData);

    Panels = new ConditionPanels(side);
    v->addWidget(Panels, 3);
    return side;
}

bool TMeProf::Safely(const std::function<void()>& step) {
    // Returns false when the step failed, and callers use that to stop before acting on a
    // half-done change.
    return RunDatabaseStep(
        this, "療程資料庫無法讀寫，這次的異動沒有完成。請確認資料庫檔案可以寫入後再試一次。", step);
}

void TMeProf::ShowWindow() {
    Safely([&] {
        // The key is taken before the reload so the same program is selected again if it still
        // exists. On the first show current_ is empty, so the first row is taken.
        const std::optional<int> key = current_ ? std::optional<int>(current_->MKey) : std::nullopt;
        programs_->Load([this] { return library_.ProgramList(); });
        ShowGroup();
        // Editing is cleared and Browse is shown because ShowWindow also runs after a group is
        // chosen.
        editing_ = false;
        SetStatus(ProgramEditorMode::Browse);
        active_ = ProgramGrid::Programs;
        SelectProgram(key);
        // Called directly as well as through the selection signal, because setCurrentIndex fires
        // currentRowChanged only when the row actually changes.
        ProgramRowChanged();
        ApplyMode();
    });
}

void TMeProf::ShowGroup() {
    const auto group = library_.FindGroup(groupKey_);
    // A key that no longer finds a group is cleared, so groupKey_ and the name label stay in step.
    groupKey_ = group ? std::optional<int>(group->MKey) : std::nullopt;
    GroupName->setText(group ? Q(group->ProName) : QString());
}

void TMeProf::SelectProgram(std::optional<int> key, int fallbackRow) {
    std::optional<int> row;
    // The library's position for the key tells how far the model must be fetched; if the row there
    // holds another key, RowOfKey searches instead. Example: key 17 at position 40 fetches rows up
    // to 40, and row 40 is taken when its key is 17.
    if (key)
        if (const auto position = library_.ProgramPosition(*key)) {
            programs_->FetchTo(*position);
            if (programs_->KeyAt(*position) == key)
                row = position;
            else
                row = programs_->RowOfKey(*key);
        }
    // With no key, or no row for it, the fallback row is used, clamped to the last row. With an
    // empty model, min(0, -1) gives -1 and the selection is cleared.
    if (!row) {
        programs_->FetchTo(fallbackRow);
        row = std::min(fallbackRow, programs_->rowCount() - 1);
    }
    if (*row >= 0)
        ProgramTable->setCurrentIndex(programs_->index(*row, 1));
    else
        ProgramTable->setCurrentIndex({});
    ProgramTable->scrollTo(ProgramTable->currentIndex());
}

void TMeProf::SelectCondition(std::optional<int> key, int fallbackRow) {
    // Unlike SelectProgram, this looks up the key with RowOfKey alone; a miss falls back the same
    // way. The current index lands on column 2, the condition name.
    std::optional<int> row = key ? conditions_->RowOfKey(*key) : std::nullopt;
    if (!row) {
        conditions_->FetchTo(fallbackRow);
        row = std::min(fallbackRow, conditions_->rowCount() - 1);
    }
    ConditionTable->setCurrentIndex(*row >= 0 ? conditions_->index(*row, 2) : QModelIndex());
}

void TMeProf::ProgramRowChanged() {
    Safely([&] {
        const int row = ProgramTable->currentIndex().row();
        // No row, or a row with no key, leaves current_ empty.
        const auto key = row >= 0 ? programs_->KeyAt(row) : std::nullopt;
        current_ = key ? library_.FindProgramByKey(*key) : std::nullopt;
        // The program number is copied into the loader, or an empty string when no program is
        // selected.
        conditions_->Load([this, proNo = current_ ? current_->ProNo : std::string()] {
            return library_.ConditionList(proNo);
        });
        // The condition grid starts at its first row after each program change.
        SelectCondition(std::nullopt);
        ShowProgram();
        ShowCondition();
        RefreshCounts();
        ApplyMode();
    });
}

void TMeProf::ShowProgram() {
    for (int k = 1; k <= 4; ++k) {
        QToolButton* b = FunctionKey[static_cast<std::size_t>(k)];
        // A key button is enabled only for a selected program that reports that key enabled; its
        // tooltip shows ProScrp[k].
        b->setEnabled(current_ && current_->FunctionKeyEnabled(k));
        b->setToolTip(current_ ? Q(current_->ProScrp[k]) : QString());
    }
    ProData->setPlainText(current_ ? Q(current_->ProData) : QString());
    Scaled->setChecked(current_ && current_->ProScal);
    // Set explicitly because setChecked emits toggled only when the state changes, so the
    // connection alone could leave the picture scale stale.
    Picture->SetOwnSize(Scaled->isChecked());
    Picture->SetPicture(current_ ? current_->ProPict : std::string());
}

std::optional<Condition> TMeProf::CurrentCondition() {
    // The condition is read fresh from the library by its grid key, so the result reflects the
    // database rather than the grid row. No row, or no key, gives nullopt.
    const int row = ConditionTable->currentIndex().row();
    const auto key = row >= 0 ? conditions_->KeyAt(row) : std::nullopt;
    return key ? library_.FindCondition(*key) : std::nullopt;
}

void TMeProf::ShowCondition() {
    // While editing, a row change must not overwrite the fields being edited.
    if (editing_)
        return;
    Safely([&] {
        // With no condition, a default Condition blanks every field and panel.
        const Condition c = CurrentCondition().value_or(Condition{});
        ConditionName->setText(Q(c.ProSubN));
        ConditionNote->setText(Q(c.ProNote));
        Mandatory->setChecked(c.ProFlg);
        Panels->ShowCondition(c);
        ApplyMode();
    });
}

int TMeProf::ConditionCount() {
    // Gives 0 when no program is selected.
    return current_ ? library_.ConditionCount(current_->ProNo) : 0;
}

void TMeProf::RefreshCounts() {
    // Both counts are cached for ApplyMode, which reads them without going to the database.
    programCount_ = library_.ProgramCount();
    conditionCount_ = ConditionCount();
    Totals->setText(Q(ProgramTotalText(programCount_, conditionCount_)));
}

void TMeProf::SetStatus(ProgramEditorMode mode) {
    mode_ = mode;
    StatusBar1->setText(Q(ProgramEditorStatus(mode)));
}

void TMeProf::ApplyMode() {
    // The counts as last read (RefreshCounts follows every change), so this never touches the database.
    const ProgramEditorCommands c = EditorCommands(editing_, active_, current_ ? programCount_ : 0,
                                                   conditions_->rowCount() > 0 ? conditionCount_ : 0);
    GroupButton->setEnabled(c.Group);
    AddProgramButton->setEnabled(c.AddProgram);
    ChangeProgramButton->setEnabled(c.ChangeProgram);
    DeleteProgramButton->setEnabled(c.DeleteProgram);
    AddConditionButton->setEnabled(c.AddCondition);
    ChangeConditionButton->setEnabled(c.ChangeCondition);
    DeleteConditionButton->setEnabled(c.DeleteCondition);
    ConfirmButton->setEnabled(c.Confirm);
    DiscardButton->setEnabled(c.Discard);
    LeaveButton->setEnabled(c.Leave);
    ProgramTable->setEnabled(c.Grids);
    ConditionTable->setEnabled(c.Grids);
    ConditionData->setEnabled(c.Editing);
    Panels->SetEditable(c.Editing);
    ProData->setReadOnly(!c.Editing);
    ConditionName->setReadOnly(!c.Editing);
    ConditionNote->setReadOnly(!c.Editing);
    Scaled->setEnabled(c.Editing);
    PictureLoad->setEnabled(c.Editing);
    PictureClear->setEnabled(c.Editing);
    // Both headers are repainted each time, so the highlight moves whenever active_ changes.
    PaintHeader(ProgramTable, active_ == ProgramGrid::Programs);
    PaintHeader(ConditionTable, active_ == ProgramGrid::Conditions);
}

void TMeProf::Activate(ProgramGrid grid) {
    // Ignored while editing, so the Conditions grid stays active until the edit ends. Switching
    // back to Programs redraws the program panel.
    if (editing_ || active_ == grid)
        return;
    active_ = grid;
    if (grid == ProgramGrid::Programs)
        ShowProgram();
    ApplyMode();
}

bool TMeProf::eventFilter(QObject* watched, QEvent* event) {
    // The operator entering a grid makes it the active one; focus coming back with the window
    // (after a message, say) leaves the active grid as it was.
    bool entered = event->type() == QEvent::MouseButtonPress;
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        // Only tab, backtab, mouse and shortcut focus count as entering a grid; other focus
        // reasons, such as the window regaining focus, do not.
        entered = why == Qt::TabFocusReason || why == Qt::BacktabFocusReason || why == Qt::MouseFocusReason ||
                  why == Qt::ShortcutFocusReason;
    }
    if (entered) {
        if (watched == ProgramTable || watched == ProgramTable->viewport())
            Activate(ProgramGrid::Programs);
        else if (watched == ConditionTable || watched == ConditionTable->viewport())
            Activate(ProgramGrid::Conditions);
    }
    // The event is never consumed here.
    return QDialog::eventFilter(watched, event);
}

void TMeProf::StartEdit(ProgramEditorMode mode, const Condition& condition) {
    editCondition_ = condition;
    // Callers check current_ first, because its picture becomes the pending picture.
    editPicture_ = current_->ProPict;
    editing_ = true;
    // The condition grid becomes the active one for the whole edit.
    active_ = ProgramGrid::Conditions;
    SetStatus(mode);
    ConditionName->setText(Q(condition.ProSubN));
    ConditionNote->setText(Q(condition.ProNote));
    Mandatory->setChecked(condition.ProFlg);
    Panels->ShowCondition(condition);
    ApplyMode();
    ConditionName->setFocus();
}

void TMeProf::AddCondition() {
    if (editing_ || !current_)
        return;
    // An empty Condition is edited for a new entry.
    StartEdit(ProgramEditorMode::AddCondition, Condition{});
}

void TMeProf::ChangeCondition() {
    if (editing_ || !current_)
        return;
    std::optional<Condition> c;
    // A failed read, or no selected condition, starts no edit.
    if (!Safely([&] { c = CurrentCondition(); }) || !c)
        return;
    StartEdit(ProgramEditorMode::ChangeCondition, *c);
}

void TMeProf::Confirm() {
    if (!editing_ || !current_)
        return;
    // The masks are encoded from the panel boxes before anything is written.
    const ConditionMasks masks = EncodeConditionBoxes(Panels->Boxes());
    Condition c = editCondition_;
    c.ProSubN = ConditionName->text().toStdString();
    c.ProNote = ConditionNote->text().toStdString();
    c.ProFlg = Mandatory->isChecked();
    Panels->WriteValues(c);
    // ProCond and ProAnd are set after WriteValues, so the encoded masks are the values that get
    // stored.
    c.ProCond = masks.ProCond;
    c.ProAnd = masks.ProAnd;
    // The program copy carries the edited text, the pending picture and the scale flag, and is
    // saved together with the condition in one SaveConditionEdit call.
    Program p = *current_;
    p.ProData = ProData->toPlainText().toStdString();
    p.ProPict = editPicture_;
    p.ProScal = Scaled->isChecked();
    std::optional<int> key;
    if (!Safely([&] { key = library_.SaveConditionEdit(p, c); }))
        return; // still editing: nothing was stored, the operator may try again or discard
    // No key means the save found no matching row. The edit still ends, and the condition grid
    // falls back to its first row.
    if (!key)
        ShowMsg(this, MsgType::InformCaution,
                QStringLiteral("這筆療程或條件已經不在資料庫中，異動無法儲存。"));
    // Editing is cleared before the refresh, because ShowCondition returns early while editing_ is
    // set.
    editing_ = false;
    SetStatus(ProgramEditorMode::Browse);
    Safely([&] {
        // The program is reread by key, so current_ holds what was stored.
        current_ = library_.FindProgramByKey(p.MKey);
        conditions_->Reload();
        SelectCondition(key);
        ShowProgram();
        ShowCondition();
        RefreshCounts();
        ApplyMode();
    });
}

void TMeProf::Discard() {
    if (!editing_)
        return;
    // editing_ must be false before ShowCondition runs, since it does nothing while editing. The
    // edit lived only in the widgets, editCondition_ and editPicture_, so redrawing from current_
    // and the grid restores the stored values.
    editing_ = false;
    SetStatus(ProgramEditorMode::Browse);
    ShowProgram();
    ShowCondition();
    ApplyMode();
}

void TMeProf::OpenItemWindow(bool change) {
    if (editing_ || (change && !current_))
        return;
    // This key is reselected afterwards. A save in the item window replaces it with the saved key,
    // for example that of a newly added program.
    std::optional<int> remembered = current_ ? std::optional<int>(current_->MKey) : std::nullopt;
    // The item window gets the program only when changing one, and a sound callback that does
    // nothing when there is no device.
    TMeProItem item(
        library_, change ? current_ : std::nullopt, launch_,
        [this](int n) {
            if (device_)
                device_->PlayDeviceSound(n);
        },
        this);
    item.exec();
    if (item.SavedKey())
        remembered = item.SavedKey();
    // The grid reloads whether or not anything was saved, and the Programs grid becomes active.
    Safely([&] {
        programs_->Reload();
        active_ = ProgramGrid::Programs;
        SelectProgram(remembered);
        ProgramRowChanged();
    });
}

void TMeProf::AddProgram() {
    OpenItemWindow(false);
}

void TMeProf::ChangeProgram() {
    OpenItemWindow(true);
}

void TMeProf::DeleteProgram() {
    if (editing_ || !current_)
        return;
    if (device_)
        device_->PlayDeviceSound(1);
    SetStatus(ProgramEditorMode::DeleteProgram);
    // The row is taken before the question so the selection can fall back near it.
    const int row = ProgramTable->currentIndex().row();
    // No is the default answer. A refusal deletes nothing, but the grid is still reloaded below.
    if (ShowMsg(this, MsgType::AskCaution, Q(DeleteProgramQuestion(current_->ProNo, current_->ProName)),
                MsgDefault::No))
        Safely([&] { library_.DeleteProgram(current_->MKey); });
    SetStatus(ProgramEditorMode::Browse);
    Safely([&] {
        programs_->Reload();
        // The old key is tried first; when it no longer matches a row, the old row number is
        // clamped to the new last row. For example, deleting row 5 of six rows leaves rows 0 to 4,
        // so row 4 is selected.
        SelectProgram(current_ ? std::optional<int>(current_->MKey) : std::nullopt, std::max(row, 0));
        ProgramRowChanged();
    });
}

void TMeProf::DeleteCondition() {
    if (editing_ || !current_)
        return;
    std::optional<Condition> c;
    // A failed read, or no selected condition, ends the delete before any question is asked.
    if (!Safely([&] { c = CurrentCondition(); }) || !c)
        return;
    if (device_)
        device_->PlayDeviceSound(1);
    SetStatus(ProgramEditorMode::DeleteCondition);
    const int row = ConditionTable->currentIndex().row();
    if (ShowMsg(this, MsgType::AskCaution, Q(DeleteConditionQuestion(c->ProSubN)), MsgDefault::No))
        Safely([&] { library_.DeleteCondition(c->MKey); });
    SetStatus(ProgramEditorMode::Browse);
    Safely([&] {
        conditions_->Reload();
        // After a delete the key finds no row, so the same row number is kept, clamped to the rows
        // that remain. After a refusal the key selects the same condition again.
        SelectCondition(c->MKey, std::max(row, 0));
        ShowCondition();
        RefreshCounts();
        ApplyMode();
    });
}

void TMeProf::ChooseGroup() {
    if (editing_)
        return;
    TMeProGrp groups(db_, groupKey_, this);
    groups.exec();
    // Whatever the group window returns replaces groupKey_, and ShowGroup then clears it if no
    // group matches.
    groupKey_ = groups.Chosen();
    ShowWindow(); // the show step again, with the chosen group's name
}

void TMeProf::RunFunctionKey(int k) {
    // Guards against a call with no program selected or a disabled key.
    if (!current_ || !current_->FunctionKeyEnabled(k))
        return;
    auto trim = [](const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); };
    // Surrounding whitespace is trimmed from the program path and its parameters before launching,
    // and the launch outcome goes to TellLaunchProblem.
    TellLaunchProblem(this, launch_(trim(current_->ProPrg[k]), trim(current_->ProParm[k])));
}

void TMeProf::done(int r) {
    // Closing while a condition is edited drops the edit: nothing half-written stays behind.
    if (editing_)
        Discard();
    QDialog::done(r);
}

} // namespace oruk::gui
