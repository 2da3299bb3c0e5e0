/*
 * Drives the import/export window TMeFile over a main database that SetUp fills with three
 * subjects, each with one measurement, and two programs, one of them with a detail row. A transfer
 * file is written to or read from a chosen folder. Each test ticks parts with Tick, sets the
 * folder with GoTo and clicks the action. RunAnswered answers the confirming question with 是 and
 * reads the notices that follow, chaining one modal handler per box. The checks then look at the
 * texts, the import preview and the row counts of the main and transfer databases.
 */
#include "GuiFixture.h"
#include "core/FileOps.h"
#include "db/NumberKey.h"
#include "records/Records.h"
#include "records/Transfer.h"
#include "records/gui/FolderChooser.h"
#include "records/gui/MeFile.h"
#include "widgets/MeMsag.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <functional>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::OnNextModal;
using oruk::test::WaitFor;

namespace {

namespace fs = std::filesystem;

void Tick(QAbstractButton* b) {
    // Clicking a disabled control does nothing, so the assertion reports that case by name. On
    // failure it ends only this helper.
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// The folder typed into the chooser's path, finished with enter.
void GoTo(FolderChooser* chooser, const fs::path& folder) {
    // Selecting all and deleting clears the chooser's previous path before typing, and Return
    // commits the new one.
    chooser->Path->selectAll();
    QTest::keyClick(chooser->Path, Qt::Key_Delete);
    QTest::keyClicks(chooser->Path, QString::fromStdString(folder.string()));
    QTest::keyClick(chooser->Path, Qt::Key_Return);
}

// The preview table's rows: the data set, then its four counts, joined by "|".
std::vector<QString> TableRows(QTableWidget* table) {
    std::vector<QString> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells{table->verticalHeaderItem(r)->text()};
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->item(r, c)->text();
        rows.push_back(cells.join('|'));
    }
    return rows;
}

void ShowPage(TMeFile& w, int page) {
    QTabBar* tabs = w.Pages->tabBar();
    // The tab is clicked at its centre, so the page change runs the same way as for the operator,
    // status text included.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    ASSERT_EQ(w.Pages->currentIndex(), page);
}

class FileTransferWindowTest : public oruk::test::WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        // The main database starts from the template file. usb is the export target and empty is a
        // folder without a transfer file.
        CreateTemplateFile(dir / dbfiles::Template);
        CreateTemplateFile(dir / dbfiles::Main);
        fs::create_directories(dir / "usb");
        fs::create_directories(dir / "empty");
        db.Open(dir / dbfiles::Main, DbMode::ReadWrite);
        EnsureNumberKeys(db); // as the start-up leaves the main database
        Records r(db);
        // The numbers A1 to A3 are what later transfer files collide with. The append test finds
        // all three already present, and the refusal test brings another person under A2.
        for (const char* no : {"A1", "A2", "A3"}) {
            Subject s;
            s.CustNo = no;
            s.Name = "王小明";
            r.AddSubject(s);
            MeasurementRecord m;
            m.MeDate = 46000;
            m.Values.fill(40);
            r.SaveMeasurement(no, m);
        }
        // Two programs, P1 with one detail row and P2 with none, give MEPRO 2 rows and MEPRDT 1.
        db.Exec("INSERT INTO MEPRO (ProNo, ProName) VALUES ('P1', '失眠'), ('P2', '頭痛')");
        db.Exec("INSERT INTO MEPRDT (ProNo, ProSubN) VALUES ('P1', 'c1')");
    }
    void TearDown() override {
        // The window is built on db, so it is destroyed before that session is closed.
        window.reset();
        db.Close();
        WorkDirTest::TearDown();
    }
    TMeFile& Open() {
        // Kept in the fixture, so handlers and later checks can reach the window until TearDown.
        window = std::make_unique<TMeFile>(db, dir, nullptr);
        window->show();
        return *window;
    }
    int Count(DbSession& s, const char* table) {
        return s.Scalar(QString("SELECT count(*) FROM ") + table).toInt();
    }
    // Clicks `button`, answers the question with 是 and returns the closing notices' texts;
    // `atQuestion` looks at the window while the question is open.
    std::vector<QString> RunAnswered(QToolButton* button, int notices,
                                     std::function<void()> atQuestion = {}) {
        std::vector<QString> texts;
        // The first modal is the question. atQuestion runs while it is open, its text goes first
        // into texts, then 是 is clicked.
        auto answered = OnNextModal<TMeMsag>([&](TMeMsag* question) {
            if (atQuestion)
                atQuestion();
            texts.push_back(question->Memo1->toPlainText());
            QTest::mouseClick(question->Button1, Qt::LeftButton); // hides it before the next one comes
            // The notice handlers are armed from inside the question's handler, so they are in
            // place before the transfer shows its first notice.
            ReadNotices(texts, notices);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // Waits until the question and every notice have been read, then until no modal remains,
        // so the transfer is over before the caller checks anything.
        EXPECT_TRUE(WaitFor([&] { return *answered && texts.size() == std::size_t(notices) + 1; }));
        EXPECT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }));
        return texts;
    }
    void ReadNotices(std::vector<QString>& texts, int left) {
        if (left == 0)
            return;
        // Each notice records its text and caption and clicks 確  定 (Button3). It then arms the
        // handler for the next, until left reaches zero.
        OnNextModal<TMeMsag>([this, &texts, left](TMeMsag* notice) {
            texts.push_back(notice->Memo1->toPlainText());
            captions.push_back(notice->windowTitle());
            QTest::mouseClick(notice->Button3, Qt::LeftButton);
            ReadNotices(texts, left - 1);
        });
    }

    DbSession db;
    std::unique_ptr<TMeFile> window;
    std::vector<QString> captions; // of the notices, in order
};

TEST_F(FileTransferWindowTest, ExportingOnlyTheProgramsLeavesTheSubjectTablesEmpty) {
    TMeFile& w = Open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("檔案匯入/匯出作業"));
    EXPECT_EQ(w.StatusBar1->text(),
              QStringLiteral("本功能會將系統工作目錄下的檔案資料，匯出到您所指定的磁碟或目錄中。"));
    // Until a part is ticked, export is disabled and the program list hidden.
    EXPECT_FALSE(w.ExportButton->isEnabled());
    EXPECT_FALSE(w.ProgramList->isVisible());

    Tick(w.ExportPrograms);
    EXPECT_TRUE(w.ExportButton->isEnabled());
    EXPECT_TRUE(w.ProgramList->isVisible());
    // The count is right-aligned in six places inside the brackets.
    EXPECT_EQ(w.ProgramCount->text(), QStringLiteral("[     2]"));
    EXPECT_EQ(w.ProgramList->model()->data(w.ProgramList->model()->index(1, 1)).toString(),
              QStringLiteral("頭痛"));
    EXPECT_FALSE(w.SubjectList->isVisible());
    GoTo(w.ExportFolder, dir / "usb");

    const auto texts = RunAnswered(w.ExportButton, 1);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], QStringLiteral("請確定目的地的磁片或磁碟空間容量許可，確定匯出資料，請按確認鍵。"));
    EXPECT_EQ(texts[1], QStringLiteral("資料匯出成功 !!"));
    // Only the notice's caption is collected: a successful export comes under 詢問資訊.
    EXPECT_EQ(captions, std::vector<QString>{QStringLiteral("詢問資訊")}); // a success, not a stop sign
    EXPECT_TRUE(w.LeaveButton->isEnabled());
    // The progress bar is back at zero once the export is done.
    EXPECT_EQ(w.Completion->value(), 0);

    // The transfer file carries the programs and their detail row, but no subjects or
    // measurements.
    DbSession xfer(dir / "usb" / dbfiles::Transfer, DbMode::ReadOnly);
    EXPECT_EQ(Count(xfer, "MEPRO"), 2);
    EXPECT_EQ(Count(xfer, "MEPRDT"), 1);
    EXPECT_EQ(Count(xfer, "MECUST"), 0);
    EXPECT_EQ(Count(xfer, "MEDATA"), 0);

    // The lists are back after the transfer.
    EXPECT_EQ(w.ProgramList->model()->rowCount(), 2);
}

TEST_F(FileTransferWindowTest, ImportNeedsATransferFileInTheChosenFolder) {
    TMeFile& w = Open();
    ShowPage(w, 1);
    EXPECT_EQ(w.StatusBar1->text(),
              QStringLiteral("本功能會將您所指定的磁碟或目錄中檔案資料，匯入到系統工作目錄中。"));
    GoTo(w.ImportFolder, dir / "empty");
    // The empty folder holds no transfer file, so the file list is empty and import stays disabled
    // whichever part is ticked.
    Tick(w.ImportRecords);
    EXPECT_EQ(w.FileList->count(), 0);
    EXPECT_FALSE(w.ImportButton->isEnabled());
    Tick(w.ImportPrograms);
    EXPECT_FALSE(w.ImportButton->isEnabled());

    // A folder with a transfer file lists it and allows the import.
    {
        // A transfer file with the main tables, one subject B1 and one measurement, but no
        // programs. The block closes it before the window reads it.
        DbSession other(dir / "usb" / "MeTran.mdb", DbMode::Create);
        CreateMainTables(other);
        other.Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES ('B1', '李')");
        other.Exec("INSERT INTO MEDATA (CUSTNO, MEDATE, ME1) VALUES ('B1', 46100, 50)");
    }
    GoTo(w.ImportFolder, dir / "usb");
    ASSERT_EQ(w.FileList->count(), 1);
    EXPECT_EQ(w.FileList->item(0)->text(), QStringLiteral("MeTran.mdb"));
    EXPECT_TRUE(w.ImportButton->isEnabled());
    // On the import page, export stays disabled.
    EXPECT_FALSE(w.ExportButton->isEnabled());

    // Replacing: the file has no programs (skipped, kept), its one subject replaces ours.
    Tick(w.Replace);
    const auto texts = RunAnswered(w.ImportButton, 2);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0],
              QStringLiteral("執行本功能將會取代現有的資料，原有的資料將刪除而且無法回復！您確定要匯入嗎 ?"));
    EXPECT_EQ(texts[1], QStringLiteral("來源的 [專家療程] 資料是空的，將跳過匯入動作。"));
    EXPECT_EQ(texts[2], QStringLiteral("資料匯入成功，原有的資料已被取代 !!"));
    // The skip notice comes under 注意 and the closing success under 詢問資訊.
    EXPECT_EQ(captions, (std::vector<QString>{QStringLiteral("注意"), QStringLiteral("詢問資訊")}));
    // The programs are left as they were. Subjects and measurements are replaced by the file's
    // single ones, and the file itself stays in usb.
    EXPECT_EQ(Count(db, "MEPRO"), 2);
    EXPECT_EQ(Count(db, "MECUST"), 1);
    EXPECT_EQ(Count(db, "MEDATA"), 1);
    EXPECT_TRUE(fs::exists(dir / "usb" / "MeTran.mdb"));
}

TEST_F(FileTransferWindowTest, AnAppendShowsWhatTheFileAddsBeforeTheQuestionAndAddsItOnce) {
    // The transfer file: our own subjects and programs, and one subject more.
    TransferObserver quiet;
    // Exporting both parts makes a transfer file holding the three subjects, their measurements
    // and both programs, to which B1 is then added.
    ASSERT_TRUE(ExportTransfer(db, dir, dir / "usb", {true, true}, quiet).ok);
    {
        DbSession xfer(dir / "usb" / "MeTran.mdb", DbMode::ReadWrite);
        xfer.Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES ('B1', '李')");
        xfer.Exec("INSERT INTO MEDATA (CUSTNO, MEDATE, ME1) VALUES ('B1', 46100, 50)");
    }
    TMeFile& w = Open();
    ShowPage(w, 1);
    EXPECT_EQ(w.PreviewTable->accessibleName(), QStringLiteral("匯入預覽"));
    GoTo(w.ImportFolder, dir / "usb");
    Tick(w.ImportPrograms);
    Tick(w.ImportRecords);
    ASSERT_TRUE(w.Append->isChecked());
    std::vector<QString> shown;
    // The preview is read while the question is still open, so its counts are there before
    // anything is imported.
    auto texts = RunAnswered(w.ImportButton, 1, [&] { shown = TableRows(w.PreviewTable); });
    ASSERT_EQ(texts.size(), 2u);
    // For subjects the file holds 4: B1 is the 1 new one and the other 3 are already here.
    // Programs bring 0 new and 2 present. These second and third counts match the closing notice.
    EXPECT_EQ(shown,
              (std::vector<QString>{QStringLiteral("受測者|4|1|3|0"), QStringLiteral("檢測資料|4|1|3|0"),
                                    QStringLiteral("專家療程|2|0|2|0")}));
    EXPECT_EQ(texts[0], QStringLiteral("執行本功能會將資料附加至現有的資料中，您確定要匯入嗎 ?"));
    EXPECT_EQ(texts[1], QStringLiteral("資料匯入成功，資料已經附加 !!\n"
                                       "新增：受測者 1 人，檢測資料 1 筆，專家療程 0 組。\n"
                                       "已存在而略過：受測者 3 人，檢測資料 3 筆，專家療程 2 組。"));
    // B1 and its measurement are added exactly once, and the programs stay at 2.
    EXPECT_EQ(Count(db, "MECUST"), 4);
    EXPECT_EQ(Count(db, "MEDATA"), 4);
    EXPECT_EQ(Count(db, "MEPRO"), 2);

    // The same file again: the counts show nothing new; saying no does nothing more.
    auto declined = OnNextModal<TMeMsag>([&](TMeMsag* q) {
        shown = TableRows(w.PreviewTable);
        QTest::mouseClick(q->Button2, Qt::LeftButton);
    });
    QTest::mouseClick(w.ImportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return *declined && !QApplication::activeModalWidget(); }));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], QStringLiteral("受測者|4|0|4|0"));
    EXPECT_EQ(shown[1], QStringLiteral("檢測資料|4|0|4|0"));
    EXPECT_EQ(Count(db, "MECUST"), 4);
    EXPECT_EQ(Count(db, "MEDATA"), 4);
    // After a declined question the import button can be used again.
    EXPECT_TRUE(w.ImportButton->isEnabled());
}

TEST_F(FileTransferWindowTest, ANumberStoredForAnotherPersonIsNamedAndNothingIsImported) {
    {
        DbSession xfer(dir / "usb" / "MeTran.mdb", DbMode::Create);
        CreateMainTables(xfer);
        // A2 exists in the main database under another name. The file brings a different person,
        // with a birth date, under that same number.
        xfer.Exec("INSERT INTO MECUST (CUSTNO, NAME, DBIRTH) VALUES ('A2', '李大同', 25000)");
        xfer.Exec("INSERT INTO MEDATA (CUSTNO, MEDATE, ME1) VALUES ('A2', 46100, 50)");
    }
    TMeFile& w = Open();
    ShowPage(w, 1);
    GoTo(w.ImportFolder, dir / "usb");
    Tick(w.ImportRecords);
    // No question: the refusal comes at once (a question would be answered no).
    std::vector<QString> texts;
    bool wholeTextShown = false;
    auto closed = OnNextModal<TMeMsag>([&](TMeMsag* box) {
        texts.push_back(box->Memo1->toPlainText());
        // The whole list is in view, from its first line.
        wholeTextShown = box->Memo1->verticalScrollBar()->maximum() == 0;
        // Button3 is pressed when the box is a notice, otherwise Button2. Either way nothing is
        // agreed to.
        QTest::mouseClick(box->Button3->isVisible() ? box->Button3 : box->Button2, Qt::LeftButton);
    });
    QTest::mouseClick(w.ImportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return *closed && !QApplication::activeModalWidget(); }));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(wholeTextShown);
    EXPECT_EQ(
        texts[0],
        QStringLiteral("匯入檔案中有 1 個編號已經屬於不同的資料，為了不讓資料歸到別人名下，未匯入任何資料：\n"
                       "受測者編號 [A2]：系統中為「王小明」，匯入檔案中為「李大同（生日 1968-06-11）」\n"
                       "請將其中一方改用其他編號（修改受測者編號時，其檢測資料會一併移動）。"
                       " 請排除問題後重新匯入資料。"));
    // The preview still shows what the file held: one subject and one measurement, both counted in
    // the last column.
    EXPECT_EQ(TableRows(w.PreviewTable),
              (std::vector<QString>{QStringLiteral("受測者|1|0|0|1"), QStringLiteral("檢測資料|1|0|0|1")}));
    // The main tables keep their three rows each.
    EXPECT_EQ(Count(db, "MECUST"), 3);
    EXPECT_EQ(Count(db, "MEDATA"), 3);
    EXPECT_TRUE(w.LeaveButton->isEnabled());
}

TEST_F(FileTransferWindowTest, AnExportToAReadOnlyMediumEndsWithItsErrorText) {
    // Tests run as root, where permission bits do not stop a write: the copy to the destination
    // fails as a read-only file system does.
    TMeFile& w = Open();
    // The copy step is replaced. Any copy into usb fails with EROFS, and others go through
    // CopyFileAtomically. This lets the read-only medium's error text be checked without such a
    // medium.
    w.SetFileCopy([this](const fs::path& from, const fs::path& to) {
        return to.parent_path() == dir / "usb" ? EROFS : CopyFileAtomically(from, to);
    });
    Tick(w.ExportPrograms);
    Tick(w.ExportRecords);
    // Ticking the records part shows the three subjects.
    EXPECT_EQ(w.SubjectCount->text(), QStringLiteral("[     3]"));
    GoTo(w.ExportFolder, dir / "usb");
    const auto texts = RunAnswered(w.ExportButton, 1);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], QStringLiteral("磁碟片防寫 !! 請排除問題後重新匯出資料。"));
    // No transfer file is left in usb after the failed copy.
    EXPECT_FALSE(fs::exists(dir / "usb" / "MeTran.mdb"));
    EXPECT_TRUE(w.LeaveButton->isEnabled());
    // Both the export and leave buttons remain usable after the failure.
    EXPECT_TRUE(w.ExportButton->isEnabled());

    // Saying no to the question does nothing at all.
    auto declined = OnNextModal<TMeMsag>([](TMeMsag* q) { QTest::mouseClick(q->Button2, Qt::LeftButton); });
    // The copy override is cleared, yet declining the question means no copy happens at all.
    w.SetFileCopy({});
    QTest::mouseClick(w.ExportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return *declined && !QApplication::activeModalWidget(); }));
    EXPECT_FALSE(fs::exists(dir / "usb" / "MeTran.mdb"));
}

class FilesFromMainWindowTest : public oruk::test::WorkDirTest {};

TEST_F(FilesFromMainWindowTest, ButtonAndMenuItemOpenTheWindow) {
    InstallBase();
    // Starts the application on a simulated device and passes its first activation. The window is
    // then opened once by main-window button 8 and once by menu item N5, and left each time.
    auto ws = Start(DeviceKind::Simulated);
    ASSERT_TRUE(RunFirstActivation(*ws));
    TMeForm& form = ws->MainWindow();
    for (const bool byMenu : {false, true}) {
        QString title;
        auto seen = OnNextModal<TMeFile>([&](TMeFile* w) {
            title = w->windowTitle();
            QTest::mouseClick(w->LeaveButton, Qt::LeftButton);
        });
        if (byMenu)
            form.MenuItem("N5")->trigger();
        else
            QTest::mouseClick(form.Button(8), Qt::LeftButton);
        // Each pass waits until the window has been seen and closed before starting the next.
        ASSERT_TRUE(WaitFor([&] { return *seen && !QApplication::activeModalWidget(); })) << byMenu;
        EXPECT_EQ(title, QStringLiteral("檔案匯入/匯出作業"));
    }
    ws->State().DeviceOnline = false;
    form.close();
}

} // namespace
