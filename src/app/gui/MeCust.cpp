/*
 * Lets the operator edit, on two tabs, the screen and report titles, the main database address,
 * the backup folder and six external user functions. The constructor builds both pages, and Fill
 * copies the shared settings and the two side settings into the edits; nothing changes until Save.
 * Save writes the database setting, then the backup folder setting, then the settings file, and
 * undoes the earlier writes when a later one fails. Only after all three succeed are the shared
 * settings replaced, saved emitted and the dialog accepted. Launching and settings writing go
 * through callbacks that SetLauncher and SetSettingsWriter can replace.
 */
#include "app/gui/MeCust.h"

#include "core/SettingsFile.h"
#include "db/Backups.h"
#include "db/ServerDatabase.h"
#include "widgets/FileChoosers.h"
#include "widgets/LaunchReport.h"
#include "widgets/Look.h"
#include "widgets/MeMsag.h"
#include "widgets/ToolBarBuilder.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

namespace {

// Trimming applies to addresses, folders and user function fields; titles are stored untrimmed.
QString Trim(const QString& s) {
    return s.trimmed();
}

} // namespace

QString TMeCust::ProgramFilter() {
    return ProgramFileFilter();
}
QString TMeCust::ParameterFilter() {
    return AnyFileFilter();
}

TMeCust::TMeCust(SharedState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("MeCust"));
    setWindowTitle(QStringLiteral("用戶基本資料設定"));
    // These are the defaults. With no working directory the default writer writes nothing and does
    // not throw, so Save then succeeds without any file.
    launch_ = [](const std::string& p, const std::string& a) { return LaunchProgram(p, a); };
    write_ = [this](const Settings& s) {
        if (!state_.WorkDir.empty())
            WriteSettingsFile(state_.SettingsFilePath(), s);
    };

    ToolBarBuilder toolbar(this, Qt::ToolButtonTextBesideIcon, 24);
    // The Save action also answers the platform's standard save shortcut.
    SaveButton = toolbar.Add({"save", "儲存資料  ", "儲存用戶基本資料", "SaveButton", [this] { Save(); }});
    SaveButton->defaultAction()->setShortcut(QKeySequence::Save);
    LeaveButton =
        toolbar.Add({"exit", "   離  開   ", "離開基本資料異動系統", "LeaveButton", [this] { reject(); }});

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // Page 1: the titles.
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("TabSheet1"));
    auto* g1 = new QGridLayout(page1);
    g1->setContentsMargins(20, 20, 20, 20);
    g1->setHorizontalSpacing(10);
    g1->setVerticalSpacing(14);
    struct Row {
        int edit;
        const char* label;
        const char* note;
    };
    // Each entry pairs an Edit index with its caption, listed in screen order. So Edit[4], the
    // report's first line, appears second.
    const Row rows[] = {{1, "用戶名稱1:", "(本資料將顯示在螢幕主畫面底部)"},
                        {4, "用戶名稱2:", "(本資料將列印在報表抬頭的第一行)"},
                        {2, "用戶資料1:", "(本資料將在列印報表時顯示在第二行) "},
                        {3, "用戶資料2:", "(本資料將在列印報表時顯示在第三行)"}};
    // Row 0 spans all three columns and stays hidden until ShowReportHeaderReason fills it, so the
    // title rows start at row 1.
    ReasonLabel = new QLabel(page1);
    ReasonLabel->setObjectName(QStringLiteral("ReasonLabel"));
    ReasonLabel->setWordWrap(true);
    ReasonLabel->hide();
    g1->addWidget(ReasonLabel, 0, 0, 1, 3);
    int r = 1;
    for (const auto& row : rows) {
        auto* e = new QLineEdit(page1);
        e->setObjectName(QStringLiteral("Edit%1").arg(row.edit));
        e->setMinimumWidth(320);
        Edit[row.edit] = e;
        auto* label = new QLabel(QString::fromUtf8(row.label), page1);
        label->setBuddy(e);
        auto* note = new QLabel(QString::fromUtf8(row.note), page1);
        note->setStyleSheet(QStringLiteral("color: #555;"));
        g1->addWidget(label, r, 0, Qt::AlignRight);
        g1->addWidget(e, r, 1);
        g1->addWidget(note, r, 2);
        ++r;
    }
    // The main database: its own small file beside the settings file, read at the next start.
    DatabaseEdit = new QLineEdit(page1);
    DatabaseEdit->setObjectName(QStringLiteral("DatabaseEdit"));
    DatabaseEdit->setPlaceholderText(QStringLiteral("postgresql://使用者@主機[:埠]/資料庫"));
    auto* dbLabel = new QLabel(QStringLiteral("主資料庫:"), page1);
    dbLabel->setBuddy(DatabaseEdit);
    DatabaseEdit->setAccessibleName(QStringLiteral("主資料庫:"));
    auto* dbNote = new QLabel(QStringLiteral("(空白：本機的 oruk6.mdb；下次啟動時生效)"), page1);
    dbNote->setStyleSheet(QStringLiteral("color: #555;"));
    g1->addWidget(dbLabel, r, 0, Qt::AlignRight);
    g1->addWidget(DatabaseEdit, r, 1);
    g1->addWidget(dbNote, r, 2);
    ++r;
    BackupFolderEdit = new QLineEdit(page1);
    BackupFolderEdit->setObjectName(QStringLiteral("BackupFolderEdit"));
    BackupFolderEdit->setPlaceholderText(QStringLiteral("/media/usb/oruk-backup"));
    auto* backupLabel = new QLabel(QStringLiteral("備份資料夾:"), page1);
    backupLabel->setBuddy(BackupFolderEdit);
    BackupFolderEdit->setAccessibleName(QStringLiteral("備份資料夾:"));
    auto* backupNote = new QLabel(QStringLiteral("(空白：工作目錄的 backup 資料夾)"), page1);
    backupNote->setStyleSheet(QStringLiteral("color: #555;"));
    g1->addWidget(backupLabel, r, 0, Qt::AlignRight);
    g1->addWidget(BackupFolderEdit, r, 1);
    g1->addWidget(backupNote, r, 2);
    ++r;
    g1->setColumnStretch(1, 1);
    // After the four titles and the two setting rows r is 7. That empty row takes the spare
    // height, so the filled rows stay at the top.
    g1->setRowStretch(r, 1);
    PageControl1->addTab(page1, QStringLiteral("用戶資料"));
    PageControl1->setTabToolTip(0, QStringLiteral("用戶基本資料設定"));

    // Page 2: the six user functions.
    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("TabSheet2"));
    auto* g2 = new QGridLayout(page2);
    g2->setContentsMargins(16, 16, 16, 16);
    g2->setHorizontalSpacing(6);
    g2->setVerticalSpacing(8);
    const char* heads[] = {"說明", "執行功能程式", "參數與檔案", "測試"};
    // Headings sit over columns 1, 2, 4 and 6. The check boxes in column 0 and the browse buttons
    // in columns 3 and 5 have no heading.
    const int headCols[] = {1, 2, 4, 6};
    for (int i = 0; i < 4; ++i) {
        auto* h = new QLabel(QString::fromUtf8(heads[i]), page2);
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        g2->addWidget(h, 0, headCols[i], i == 3 ? Qt::AlignHCenter : Qt::AlignLeft);
    }
    // For row k from 1 to 6, the hint is Edit[4+k], the program Edit[10+k] and the parameters
    // Edit[16+k]. Browse-program is SpeedButton[k], test is SpeedButton[6+k] and browse-parameters
    // is SpeedButton[12+k]. For k = 3 that gives Edit 7, 13 and 19 and SpeedButton 3, 9 and 15.
    for (int k = 1; k <= 6; ++k) {
        auto* check = new QCheckBox(QStringLiteral("程式 %1").arg(k), page2);
        check->setObjectName(QStringLiteral("CheckBox%1").arg(k));
        CheckBox[k] = check;
        // Both helpers store the new widget in its slot of Edit or SpeedButton as well as
        // returning it.
        auto makeEdit = [&](int n, int minWidth) {
            auto* e = new QLineEdit(page2);
            e->setObjectName(QStringLiteral("Edit%1").arg(n));
            e->setMinimumWidth(minWidth);
            // The hint follows the text, so a long path can be read in full.
            connect(e, &QLineEdit::textChanged, e, [e](const QString& t) { e->setToolTip(t); });
            Edit[n] = e;
            return e;
        };
        auto makeButton = [&](int n, const QString& icon, const QString& hint) {
            auto* b = new QToolButton(page2);
            b->setObjectName(QStringLiteral("SpeedButton%1").arg(n));
            b->setIcon(WorkstationIcon(icon));
            b->setToolTip(hint);
            b->setAutoRaise(false);
            b->setFocusPolicy(Qt::StrongFocus);
            SpeedButton[n] = b;
            return b;
        };
        QLineEdit* hint = makeEdit(4 + k, 160);
        QLineEdit* program = makeEdit(10 + k, 220);
        QLineEdit* params = makeEdit(16 + k, 220);
        QToolButton* browseProgram =
            makeButton(k, QStringLiteral("browse"), QStringLiteral("設定執行程式或功能"));
        QToolButton* browseParams =
            makeButton(12 + k, QStringLiteral("browse"), QStringLiteral("設定參數或外部檔案"));
        QToolButton* test = makeButton(6 + k, QStringLiteral("test"), QStringLiteral("連結功能測試"));
        // k is captured by value, so each row's buttons keep acting on their own row after the
        // loop has ended.
        connect(browseProgram, &QToolButton::clicked, this, [this, k] { BrowseProgram(k); });
        connect(browseParams, &QToolButton::clicked, this, [this, k] { BrowseParameter(k); });
        connect(test, &QToolButton::clicked, this, [this, k] { TestRow(k); });
        g2->addWidget(check, k, 0);
        g2->addWidget(hint, k, 1);
        g2->addWidget(program, k, 2);
        g2->addWidget(browseProgram, k, 3);
        g2->addWidget(params, k, 4);
        g2->addWidget(browseParams, k, 5);
        g2->addWidget(test, k, 6, Qt::AlignHCenter);
    }
    g2->setColumnStretch(1, 2);
    g2->setColumnStretch(2, 3);
    g2->setColumnStretch(4, 3);
    // Row 7, the empty row below the sixth function, takes the spare height.
    g2->setRowStretch(7, 1);
    PageControl1->addTab(page2, QStringLiteral("外掛功能"));
    PageControl1->setTabToolTip(1, QStringLiteral("系統外掛執行程式設定"));

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 8);
    main->setSpacing(6);
    main->addWidget(toolbar.Bar());
    main->addWidget(PageControl1, 1);
    resize(980, 460);
    Fill();
}

void TMeCust::Fill() {
    const Settings& s = state_.settings;
    Edit[1]->setText(QString::fromStdString(s.SystemTitle));
    Edit[4]->setText(QString::fromStdString(s.ReportTitle));
    Edit[2]->setText(QString::fromStdString(s.OrgName));
    Edit[3]->setText(QString::fromStdString(s.OrgUnit));
    for (int k = 1; k <= 6; ++k) {
        const auto idx = static_cast<std::size_t>(k - 1);
        // UserFuncVisible holds one character per function, and only '1' checks the box. A string
        // shorter than six leaves the remaining boxes unchecked, so "10" checks box 1 only.
        CheckBox[k]->setChecked(idx < s.UserFuncVisible.size() && s.UserFuncVisible[idx] == '1');
        Edit[4 + k]->setText(QString::fromStdString(s.UserFuncHint[k]));
        Edit[10 + k]->setText(QString::fromStdString(s.UserFuncProgram[k]));
        Edit[16 + k]->setText(QString::fromStdString(s.UserFuncParams[k]));
        for (int n : {4 + k, 10 + k, 16 + k})
            Edit[n]->setToolTip(Edit[n]->text());
    }
    // Without a working directory there are no side settings to read, so both fields start empty.
    // An absent database setting also shows as empty, meaning the working directory's file.
    const auto database = state_.WorkDir.empty() ? std::nullopt : ReadMainDatabaseSetting(state_.WorkDir);
    DatabaseEdit->setText(QString::fromStdString(database.value_or("")));
    BackupFolderEdit->setText(QString::fromStdString(
        state_.WorkDir.empty() ? std::string() : ReadBackupFolderSetting(state_.WorkDir)));
}

void TMeCust::showEvent(QShowEvent* e) {
    // The dialog always opens on the titles' page. When the reason line is visible, focus goes to
    // the report header's first line, Edit[4]; otherwise it goes to Edit[1].
    PageControl1->setCurrentIndex(0);
    QDialog::showEvent(e);
    (ReasonLabel->isHidden() ? Edit[1] : Edit[4])->setFocus();
}

void TMeCust::ShowReportHeaderReason(const QString& reason) {
    ReasonLabel->setText(reason);
    ReasonLabel->setAccessibleName(reason);
    ReasonLabel->show();
}

Settings TMeCust::SettingsFromEdits() const {
    // This starts from a copy of the settings in force, so fields this dialog does not show keep
    // their values.
    Settings s = state_.settings;
    // Titles keep their blanks; programs, parameters and hints are trimmed.
    s.SystemTitle = Edit[1]->text().toStdString();
    s.ReportTitle = Edit[4]->text().toStdString();
    s.OrgName = Edit[2]->text().toStdString();
    s.OrgUnit = Edit[3]->text().toStdString();
    std::string visible;
    for (int k = 1; k <= 6; ++k) {
        // The result has six characters, one per box in order; checking boxes 1 and 3 gives
        // "101000".
        visible += CheckBox[k]->isChecked() ? '1' : '0';
        s.UserFuncHint[k] = Trim(Edit[4 + k]->text()).toStdString();
        s.UserFuncProgram[k] = Trim(Edit[10 + k]->text()).toStdString();
        s.UserFuncParams[k] = Trim(Edit[16 + k]->text()).toStdString();
    }
    s.UserFuncVisible = visible;
    return s;
}

// previous receives the value read before writing, for Save to restore, and changed tells Save
// whether anything was written. With no working directory nothing is read or written, and the call
// counts as success.
bool TMeCust::SaveDatabaseSetting(std::optional<std::string>& previous, bool& changed) {
    changed = false;
    if (state_.WorkDir.empty())
        return true;
    const std::string address = Trim(DatabaseEdit->text()).toStdString();
    previous = ReadMainDatabaseSetting(state_.WorkDir);
    // An absent setting compares as empty, so leaving an empty field empty writes nothing.
    if (address == previous.value_or(std::string()))
        return true; // unchanged: nothing to write, nothing that could fail
    // A bad address is named in words and nothing is saved, so the operator can correct it.
    const std::string problem = WriteMainDatabaseSetting(state_.WorkDir, address);
    if (!problem.empty()) {
        ShowMsg(this, MsgType::InformImportant,
                QStringLiteral("主資料庫的設定沒有儲存：\n") + QString::fromStdString(problem));
        DatabaseEdit->setFocus();
        return false;
    }
    changed = true;
    return true;
}

// This follows the same steps as SaveDatabaseSetting, for the backup folder, whose reader returns
// a plain string.
bool TMeCust::SaveBackupFolderSetting(std::string& previous, bool& changed) {
    changed = false;
    if (state_.WorkDir.empty())
        return true;
    const std::string folder = Trim(BackupFolderEdit->text()).toStdString();
    previous = ReadBackupFolderSetting(state_.WorkDir);
    if (folder == previous)
        return true;
    const std::string problem = WriteBackupFolderSetting(state_.WorkDir, folder);
    if (!problem.empty()) {
        ShowMsg(this, MsgType::InformImportant,
                QStringLiteral("備份資料夾的設定沒有儲存：\n") + QString::fromStdString(problem));
        BackupFolderEdit->setFocus();
        return false;
    }
    changed = true;
    return true;
}

// Each side setting is written before the next step. A failure at any step rewrites only the
// settings already changed, putting back their earlier values.
void TMeCust::Save() {
    std::optional<std::string> previousDatabase;
    bool databaseChanged = false;
    if (!SaveDatabaseSetting(previousDatabase, databaseChanged))
        return;
    std::string previousBackupFolder;
    bool backupFolderChanged = false;
    if (!SaveBackupFolderSetting(previousBackupFolder, backupFolderChanged)) {
        if (databaseChanged)
            WriteMainDatabaseSetting(state_.WorkDir, previousDatabase.value_or(std::string()));
        return;
    }
    const Settings next = SettingsFromEdits();
    try {
        if (write_)
            write_(next);
    } catch (const std::exception&) {
        // Nothing of this save stays: the database setting goes back, the values in force and the
        // dialog's edits stay as they are, so the operator can free the folder and save again.
        if (databaseChanged)
            WriteMainDatabaseSetting(state_.WorkDir, previousDatabase.value_or(std::string()));
        if (backupFolderChanged)
            WriteBackupFolderSetting(state_.WorkDir, previousBackupFolder);
        ShowMsg(this, MsgType::InformCaution,
                QStringLiteral("設定檔 %1 無法寫入，請檢查工作目錄的存取權限與磁碟空間。")
                    .arg(QString::fromStdString(state_.SettingsFilePath().string())));
        return;
    }
    // The shared settings change only after every write has succeeded, so listeners to saved see
    // the new values.
    state_.settings = next;
    emit saved();
    accept();
}

void TMeCust::TestRow(int k) {
    // Tests the row's current, trimmed edits rather than the saved settings, through the
    // replaceable launcher.
    TellLaunchProblem(
        this, launch_(Trim(Edit[10 + k]->text()).toStdString(), Trim(Edit[16 + k]->text()).toStdString()));
}

void TMeCust::BrowseProgram(int k) {
    // The chooser starts from the current program text. An empty result leaves the edit's text as
    // it was.
    const QString file = ChooseProgramFile(this, Edit[10 + k]->text());
    if (!file.isEmpty())
        Edit[10 + k]->setText(file);
}

void TMeCust::BrowseParameter(int k) {
    // Unlike the program chooser, this one gets no starting path. An empty result leaves the edit
    // unchanged.
    const QString file = ChooseParameterFile(this);
    if (!file.isEmpty())
        Edit[16 + k]->setText(file);
}

} // namespace oruk::gui
