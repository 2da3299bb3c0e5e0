/*
 * Runs the transfer of the working directory's data to and from a transfer file in a chosen
 * folder, with programs and records chosen separately on an export page and an import page. On the
 * export page, two SQL query models on the main session list the programs and subjects, with their
 * counts. On the import page, the transfer file found in the chosen folder is listed, and a
 * preview table shows its counts. Export and Import both follow the same sequence: set running_,
 * disable the buttons, release the list queries, run the transfer with a BarObserver driving the
 * completion bar, then pass the outcome to Finish. Finish reports the outcome, clears running_,
 * reopens the lists and recomputes the buttons.
 */
#include "records/gui/MeFile.h"

#include "db/Schema.h"
#include "device/DeviceControl.h"
#include "records/TransferDecisions.h"
#include "records/TransferSource.h"
#include "records/gui/FolderChooser.h"
#include "widgets/MeMsag.h"
#include "widgets/ToolBarBuilder.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <iostream>

namespace oruk::gui {

namespace {

// Shown while the export page is current; the tab handler swaps it with kImportStatus.
const QString kExportStatus =
    QStringLiteral("本功能會將系統工作目錄下的檔案資料，匯出到您所指定的磁碟或目錄中。");
const QString kImportStatus =
    QStringLiteral("本功能會將您所指定的磁碟或目錄中檔案資料，匯入到系統工作目錄中。");

// Builds a read-only table that selects whole rows; it stays hidden until its data box is checked.
QTableView* SourceList(QWidget* parent, const QString& name, QSqlQueryModel* model) {
    auto* g = new QTableView(parent);
    g->setObjectName(name);
    g->setModel(model);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control; the arrows move between rows.
    g->setTabKeyNavigation(false);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->hide();
    // Rows are one text line plus 6 pixels tall.
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->horizontalHeader()->setStretchLastSection(true);
    g->hide();
    return g;
}

QCheckBox* DataBox(QWidget* parent, const QString& caption, const QString& name) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setAccessibleName(caption);
    return box;
}

// Moves the completion bar as the transfer reports its parts; painted at once, since the
// transfer holds the event loop while it runs. An append's counts go to `confirm`.
struct BarObserver : TransferObserver {
    // Without a `confirm` callback, ConfirmAppend answers yes, so an append proceeds unasked.
    explicit BarObserver(QProgressBar* bar, std::function<bool(const ImportPreview&)> confirm = {})
        : bar_(bar), confirm_(std::move(confirm)) {}
    void Progress(int percent) override {
        // The percent goes through CompletionBarValue before reaching the bar, whose range is 0 to
        // 2000.
        bar_->setValue(CompletionBarValue(percent));
        // Uses repaint rather than update: the transfer blocks the event loop, so a queued update
        // would only show after it finishes.
        bar_->repaint();
    }
    bool ConfirmAppend(const ImportPreview& preview) override { return !confirm_ || confirm_(preview); }
    QProgressBar* bar_;
    std::function<bool(const ImportPreview&)> confirm_;
};

} // namespace

TMeFile::TMeFile(DbSession& db, const std::filesystem::path& workDir, DeviceControl* device, QWidget* parent)
    : QDialog(parent), db_(db), workDir_(workDir), device_(device) {
    setObjectName(QStringLiteral("MeFile"));
    setWindowTitle(QStringLiteral("檔案匯入/匯出作業"));
    // Both models are children of the dialog; their queries are set in OpenLists and released in
    // CloseLists.
    programs_ = new QSqlQueryModel(this);
    subjects_ = new QSqlQueryModel(this);

    auto* workDirRow = new QHBoxLayout;
    auto* workDirCaption = new QLabel(QStringLiteral("系統工作目錄:"), this);
    auto* workDirText = new QLabel(QString::fromStdString(workDir_.string()), this);
    workDirText->setObjectName(QStringLiteral("WorkDirText"));
    workDirText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    workDirRow->addWidget(workDirCaption);
    workDirRow->addWidget(workDirText, 1);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("PageControl1"));
    Pages->addTab(BuildExportPage(), QStringLiteral("匯出"));
    Pages->setTabToolTip(0, QStringLiteral("資料匯出作業設定"));
    Pages->addTab(BuildImportPage(), QStringLiteral("匯入"));

    auto* barRow = new QHBoxLayout;
    auto* barCaption = new QLabel(QStringLiteral("完成比例:"), this);
    Completion = new QProgressBar(this);
    Completion->setObjectName(QStringLiteral("ProgressBar1"));
    Completion->setAccessibleName(barCaption->text());
    // The bar's range is 0 to 2000 and it shows a percentage, so a value of 1000 reads "50%".
    Completion->setRange(0, 2000);
    Completion->setValue(0);
    Completion->setFormat(QStringLiteral("%p%"));
    barCaption->setBuddy(Completion);
    barRow->addWidget(barCaption);
    barRow->addWidget(Completion, 1);

    StatusBar1 = new QLabel(kExportStatus, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    StatusBar1->setFrameShadow(QFrame::Sunken);
    StatusBar1->setContentsMargins(6, 2, 6, 2);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 6);
    main->setSpacing(6);
    main->addWidget(BuildToolbar());
    main->addLayout(workDirRow);
    main->addWidget(Pages, 1);
    main->addLayout(barRow);
    main->addWidget(StatusBar1);
    resize(760, 620);

    // A page change swaps the status text, re-shows the export lists and re-evaluates the buttons,
    // because each button is allowed only on its own page.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int page) {
        StatusBar1->setText(page == 0 ? kExportStatus : kImportStatus);
        ShowSourceLists();
        UpdateButtons();
    });
    // Checking an export box shows or hides its list and count and may enable Export.
    for (QCheckBox* box : {ExportPrograms, ExportRecords})
        connect(box, &QCheckBox::toggled, this, [this] {
            ShowSourceLists();
            UpdateButtons();
        });
    // Toggling an import choice re-lists the file and re-evaluates whether Import is allowed.
    for (QCheckBox* box : {ImportPrograms, ImportRecords})
        connect(box, &QCheckBox::toggled, this, [this] {
            ListTransferFile();
            UpdateButtons();
        });
    // A new import folder re-lists the transfer file, and the buttons are re-evaluated because
    // Import needs a listed file.
    connect(ImportFolder, &FolderChooser::folderChanged, this, [this] {
        ShowPreview({}); // it was another folder's file
        ListTransferFile();
        UpdateButtons();
    });
    // Order matters: UpdateButtons reads FileList's count, so the file must be listed first.
    OpenLists();
    ListTransferFile();
    UpdateButtons();
}

QWidget* TMeFile::BuildToolbar() {
    ToolBarBuilder toolbar(this, Qt::ToolButtonTextUnderIcon, 28);
    ExportButton = toolbar.Add(
        {"export", "資料匯出", "開始將選取的資料匯出至外部檔案", "ExportButton", [this] { Export(); }});
    ImportButton = toolbar.Add(
        {"import", "匯入資料", "開始將外部檔案資料匯入至系統中", "ImportButton", [this] { Import(); }});
    toolbar.AddSeparator();
    LeaveButton = toolbar.Add({"exit", "離  開", "離開數據儲存系統", "LeaveButton", [this] { reject(); }});
    return toolbar.Bar();
}

QWidget* TMeFile::BuildExportPage() {
    auto* page = new QWidget(this);
    auto* target = new QGroupBox(QStringLiteral("匯出目的地:"), page);
    // The folder chooser is offered the mounted transfer volumes as starting points.
    ExportFolder = new FolderChooser(QStringLiteral("匯出到下列路徑"), MountedTransferVolumes(), target);
    ExportFolder->setObjectName(QStringLiteral("ExportFolder"));
    auto* fileName = new QLabel(QStringLiteral("檔案名稱： MeTran.mdb"), target);
    auto* targetLayout = new QVBoxLayout(target);
    targetLayout->addWidget(ExportFolder, 1);
    targetLayout->addWidget(fileName);

    auto* source = new QGroupBox(QStringLiteral("匯出的來源資料"), page);
    ExportPrograms = DataBox(source, QStringLiteral("專家療程資料"), QStringLiteral("ExportPrograms"));
    ExportRecords = DataBox(source, QStringLiteral("病歷檢測資料"), QStringLiteral("ExportRecords"));
    ProgramCount = new QLabel(source);
    ProgramCount->setObjectName(QStringLiteral("ProgramCount"));
    SubjectCount = new QLabel(source);
    SubjectCount->setObjectName(QStringLiteral("SubjectCount"));
    // The counts use a fixed-width font and stay hidden until their box is checked.
    for (QLabel* count : {ProgramCount, SubjectCount}) {
        count->setFont(QFont(QStringLiteral("monospace")));
        count->hide();
    }
    ProgramList = SourceList(source, QStringLiteral("ProgramList"), programs_);
    SubjectList = SourceList(source, QStringLiteral("SubjectList"), subjects_);
    auto* sourceLayout = new QGridLayout(source);
    sourceLayout->addWidget(ExportPrograms, 0, 0);
    sourceLayout->addWidget(ProgramCount, 0, 1, Qt::AlignRight);
    sourceLayout->addWidget(ProgramList, 1, 0, 1, 2);
    sourceLayout->addWidget(ExportRecords, 2, 0);
    sourceLayout->addWidget(SubjectCount, 2, 1, Qt::AlignRight);
    sourceLayout->addWidget(SubjectList, 3, 0, 1, 2);
    // The subject list gets twice the spare height of the program list.
    sourceLayout->setRowStretch(1, 1);
    sourceLayout->setRowStretch(3, 2);

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(target, 1);
    layout->addWidget(source, 1);
    return page;
}

QWidget* TMeFile::BuildImportPage() {
    auto* page = new QWidget(this);
    auto* from = new QGroupBox(QStringLiteral("由此處匯入:"), page);
    ImportFolder = new FolderChooser(QStringLiteral("由下列路徑匯入"), MountedTransferVolumes(), from);
    ImportFolder->setObjectName(QStringLiteral("ImportFolder"));
    FileList = new QListWidget(from);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setAccessibleName(QStringLiteral("檔案"));
    // Only up to three lines tall: ListTransferFile adds at most one entry.
    FileList->setMaximumHeight(FileList->fontMetrics().height() * 3);
    auto* fromLayout = new QVBoxLayout(from);
    fromLayout->addWidget(ImportFolder, 1);
    fromLayout->addWidget(FileList);

    auto* choices = new QGroupBox(QStringLiteral("匯入的資料選項"), page);
    ImportPrograms = DataBox(choices, QStringLiteral("專家療程資料"), QStringLiteral("ImportPrograms"));
    ImportRecords = DataBox(choices, QStringLiteral("病歷檢測資料"), QStringLiteral("ImportRecords"));
    auto* choicesLayout = new QVBoxLayout(choices);
    choicesLayout->addWidget(ImportPrograms);
    choicesLayout->addWidget(ImportRecords);

    auto* mode = new QGroupBox(QStringLiteral("匯入方式"), page);
    Append = new QRadioButton(QStringLiteral("附加至資料中"), mode);
    Append->setObjectName(QStringLiteral("AppendMode"));
    Replace = new QRadioButton(QStringLiteral("取代原有資料"), mode);
    Replace->setObjectName(QStringLiteral("ReplaceMode"));
    for (QRadioButton* r : {Append, Replace})
        r->setAccessibleName(r->text());
    // Append is the default mode, so Replace must be chosen on purpose.
    Append->setChecked(true);
    auto* modeLayout = new QVBoxLayout(mode);
    modeLayout->addWidget(Append);
    modeLayout->addWidget(Replace);

    auto* preview = new QGroupBox(QStringLiteral("匯入預覽"), page);
    // Starts with no rows; ShowPreview sets the row count from PreviewRows.
    PreviewTable = new QTableWidget(0, 4, preview);
    PreviewTable->setObjectName(QStringLiteral("PreviewTable"));
    PreviewTable->setAccessibleName(preview->title());
    // Tab moves on to the next control; the arrows move between rows.
    PreviewTable->setTabKeyNavigation(false);
    PreviewTable->setHorizontalHeaderLabels({QStringLiteral("檔案內容"), QStringLiteral("將新增"),
                                             QStringLiteral("已存在\n略過"), QStringLiteral("編號衝突")});
    PreviewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PreviewTable->setSelectionMode(QAbstractItemView::NoSelection);
    PreviewTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    PreviewTable->horizontalHeader()->setMinimumSectionSize(20);
    // Room for the three data sets under the two-line header, without scrolling.
    const int line = PreviewTable->fontMetrics().height();
    PreviewTable->verticalHeader()->setDefaultSectionSize(line + 6);
    // For example, a 16-pixel line gives 3 × 22 for the rows plus 32 for the two-line header plus
    // 18 for the frame, 116 pixels in total.
    PreviewTable->setMinimumHeight(3 * (line + 6) + 2 * line + 18);
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->addWidget(PreviewTable);

    auto* right = new QVBoxLayout;
    right->addWidget(choices);
    right->addWidget(mode);
    right->addWidget(preview, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(from, 1);
    layout->addLayout(right, 1);
    return page;
}

// Export is allowed only on page 0 and Import only on page 1 with a listed file; while a transfer
// runs, every button is disabled, Leave included.
void TMeFile::UpdateButtons() {
    const bool exportPage = Pages->currentIndex() == 0;
    ExportButton->setEnabled(
        !running_ && ExportAllowed(exportPage, ExportPrograms->isChecked(), ExportRecords->isChecked()));
    ImportButton->setEnabled(!running_ && ImportAllowed(!exportPage, ImportPrograms->isChecked(),
                                                        ImportRecords->isChecked(), FileList->count() > 0));
    LeaveButton->setEnabled(!running_);
}

// Also runs after every transfer, via Finish, so the lists and counts show the data as it now
// stands.
void TMeFile::OpenLists() {
    programs_->setQuery(TransferProgramList(db_));
    programs_->setHeaderData(0, Qt::Horizontal, QStringLiteral("編號"));
    programs_->setHeaderData(1, Qt::Horizontal, QStringLiteral("療程名稱"));
    subjects_->setQuery(TransferSubjectList(db_));
    subjects_->setHeaderData(0, Qt::Horizontal, QStringLiteral("編號"));
    subjects_->setHeaderData(1, Qt::Horizontal, QStringLiteral("姓名"));
    subjects_->setHeaderData(2, Qt::Horizontal, QStringLiteral("地址"));
    ShowSourceLists();
}

// A transfer attaches and detaches the transfer file on the main connection, which needs every
// statement of the connection finished: the lists let go of their queries first.
void TMeFile::CloseLists() {
    // Clearing releases the queries; the lists stay empty until OpenLists runs again.
    programs_->clear();
    subjects_->clear();
}

void TMeFile::ShowSourceLists() {
    // A database error is written to stderr and counted as 0, so the count labels still get a
    // text.
    auto count = [this](int (*read)(DbSession&)) {
        try {
            return read(db_);
        } catch (const DbError& e) {
            std::cerr << e.what() << '\n';
            return 0;
        }
    };
    const bool programs = ExportPrograms->isChecked(), records = ExportRecords->isChecked();
    // Visibility follows the check boxes, and the database is counted only for the boxes that are
    // checked.
    ProgramList->setVisible(programs);
    ProgramCount->setVisible(programs);
    SubjectList->setVisible(records);
    SubjectCount->setVisible(records);
    if (programs)
        ProgramCount->setText(QString::fromStdString(TransferCountText(count(TransferProgramCount))));
    if (records)
        SubjectCount->setText(QString::fromStdString(TransferCountText(count(TransferSubjectCount))));
}

void TMeFile::ListTransferFile() {
    // Cleared first, so a folder without the transfer file leaves the list empty and Import
    // disabled.
    FileList->clear();
    const QString folder = ImportFolder->Folder();
    if (!folder.isEmpty() && TransferFileAvailable(folder.toStdString()))
        FileList->addItem(QString::fromLatin1(dbfiles::Transfer));
}

// Without a device the dialog stays silent.
void TMeFile::Sound(int n) {
    if (device_)
        device_->PlayDeviceSound(n);
}

void TMeFile::Export() {
    // Returns at once when the button is disabled, so the rules of UpdateButtons hold for any
    // caller.
    if (!ExportButton->isEnabled())
        return;
    Sound(1);
    // Declining returns before anything is disabled or released.
    if (!ShowMsg(this, MsgType::AskImportant, QString::fromUtf8(kExportQuestion)))
        return;
    // running_ must be set before UpdateButtons so that every button goes grey, and CloseLists
    // must run before the transfer attaches its file.
    running_ = true;
    UpdateButtons();
    CloseLists();
    // The observer lives on the stack only for the duration of the transfer call.
    BarObserver bar(Completion);
    const TransferOutcome out =
        ExportTransfer(db_, workDir_, ExportFolder->Folder().toStdString(),
                       {ExportPrograms->isChecked(), ExportRecords->isChecked()}, bar, copy_);
    Finish(out, true);
}

void TMeFile::Import() {
    if (!ImportButton->isEnabled())
        return;
    // The mode is read once, before any question is asked, and the same value decides both the
    // question and the transfer.
    const bool replace = Replace->isChecked();
    // The old counts are replaced by those of an empty preview before this run starts.
    ShowPreview({});
    // Replacing asks at once; appending asks once the counts of the file are shown.
    if (replace) {
        Sound(2);
        if (!ShowMsg(this, MsgType::AskImportant, QString::fromStdString(ImportQuestion(true))))
            return;
    }
    running_ = true;
    UpdateButtons();
    CloseLists();
    // For an append, the transfer calls back with the file's counts, and ConfirmAppend shows them
    // and asks the operator.
    BarObserver bar(Completion, [this](const ImportPreview& preview) { return ConfirmAppend(preview); });
    const TransferOutcome out =
        ImportTransfer(db_, workDir_, ImportFolder->Folder().toStdString(),
                       {ImportPrograms->isChecked(), ImportRecords->isChecked()}, replace, bar, copy_);
    // Conflicts found during the run replace the preview, so they remain visible after Finish.
    if (!out.counts.conflicts.empty())
        ShowPreview(out.counts);
    // Each skipped item gets its own cautioned message, but only when the transfer succeeded;
    // these come before Finish's summary.
    for (const std::string& skip : out.ok ? out.skipped : std::vector<std::string>{}) {
        Sound(1);
        ShowMsg(this, MsgType::InformCaution, QString::fromStdString(skip));
    }
    Finish(out, false);
}

// Fills the preview with the file's counts first, so the operator answers the question while the
// numbers are on screen.
bool TMeFile::ConfirmAppend(const ImportPreview& preview) {
    ShowPreview(preview);
    Sound(2);
    return ShowMsg(this, MsgType::AskImportant, QString::fromStdString(ImportQuestion(false)));
}

// One table row per PreviewRows entry, with its caption in the vertical header and four
// right-aligned cells in the order of the column headers.
void TMeFile::ShowPreview(const ImportPreview& preview) {
    const std::vector<PreviewRow> rows = PreviewRows(preview);
    PreviewTable->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const PreviewRow& row = rows[r];
        PreviewTable->setVerticalHeaderItem(r, new QTableWidgetItem(QString::fromStdString(row.caption)));
        const std::string* cells[] = {&row.inFile, &row.added, &row.present, &row.conflicting};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(*cells[c]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            PreviewTable->setItem(r, c, item);
        }
    }
}

// Whatever the outcome, every path ends by clearing running_, resetting the bar, reopening the
// lists, re-listing the file and recomputing the buttons.
void TMeFile::Finish(const TransferOutcome& out, bool exporting) {
    if (!out.detail.empty())
        std::cerr << (exporting ? "export: " : "import: ") << out.detail << '\n';
    if (out.declined) {
        // The operator said no to the counts: nothing changed, nothing to report.
    } else if (out.ok) {
        // The bar is filled to its maximum before the success message, then set back to 0 once
        // ShowMsg returns.
        Completion->setValue(Completion->maximum());
        ShowMsg(this, MsgType::Inform, QString::fromStdString(out.message));
    } else {
        Sound(2);
        ShowMsg(this, MsgType::InformCaution, QString::fromStdString(out.message));
    }
    running_ = false;
    Completion->setValue(0);
    OpenLists();
    ListTransferFile();
    UpdateButtons();
}

} // namespace oruk::gui
