#include "GuiFixture.h"
#include "core/FileOps.h"
#include "db/NumberKey.h"
#include "records/Records.h"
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
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <cerrno>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::OnNextModal;
using oruk::test::WaitFor;

namespace {

namespace fs = std::filesystem;

void Tick(QAbstractButton* b) {
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// The folder typed into the chooser's path, finished with enter.
void GoTo(FolderChooser* chooser, const fs::path& folder) {
    chooser->Path->selectAll();
    QTest::keyClick(chooser->Path, Qt::Key_Delete);
    QTest::keyClicks(chooser->Path, QString::fromStdString(folder.string()));
    QTest::keyClick(chooser->Path, Qt::Key_Return);
}

void ShowPage(TMeFile& w, int page) {
    QTabBar* tabs = w.Pages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    ASSERT_EQ(w.Pages->currentIndex(), page);
}

class FileTransferWindowTest : public oruk::test::WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        CreateTemplateFile(dir / dbfiles::Template);
        CreateTemplateFile(dir / dbfiles::Main);
        fs::create_directories(dir / "usb");
        fs::create_directories(dir / "empty");
        db.Open(dir / dbfiles::Main, DbMode::ReadWrite);
        EnsureNumberKeys(db); // as the start-up leaves the main database
        Records r(db);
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
        db.Exec("INSERT INTO MEPRO (ProNo, ProName) VALUES ('P1', '失眠'), ('P2', '頭痛')");
        db.Exec("INSERT INTO MEPRDT (ProNo, ProSubN) VALUES ('P1', 'c1')");
    }
    void TearDown() override {
        window.reset();
        db.Close();
        WorkDirTest::TearDown();
    }
    TMeFile& Open() {
        window = std::make_unique<TMeFile>(db, dir, nullptr);
        window->show();
        return *window;
    }
    int Count(DbSession& s, const char* table) {
        return s.Scalar(QString("SELECT count(*) FROM ") + table).toInt();
    }
    // Clicks `button`, answers the question with 是 and returns the closing notices' texts.
    std::vector<QString> RunAnswered(QToolButton* button, int notices) {
        std::vector<QString> texts;
        auto answered = OnNextModal<TMeMsag>([&](TMeMsag* question) {
            texts.push_back(question->Memo1->toPlainText());
            QTest::mouseClick(question->Button1, Qt::LeftButton); // hides it before the next one comes
            ReadNotices(texts, notices);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return *answered && texts.size() == std::size_t(notices) + 1; }));
        EXPECT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }));
        return texts;
    }
    void ReadNotices(std::vector<QString>& texts, int left) {
        if (left == 0)
            return;
        OnNextModal<TMeMsag>([this, &texts, left](TMeMsag* notice) {
            texts.push_back(notice->Memo1->toPlainText());
            QTest::mouseClick(notice->Button3, Qt::LeftButton);
            ReadNotices(texts, left - 1);
        });
    }

    DbSession db;
    std::unique_ptr<TMeFile> window;
};

TEST_F(FileTransferWindowTest, ExportingOnlyTheProgramsLeavesTheSubjectTablesEmpty) {
    TMeFile& w = Open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("檔案匯入/匯出作業"));
    EXPECT_EQ(w.StatusBar1->text(),
              QStringLiteral("本功能會將系統工作目錄下的檔案資料，匯出到您所指定的磁碟或目錄中。"));
    EXPECT_FALSE(w.ExportButton->isEnabled());
    EXPECT_FALSE(w.ProgramList->isVisible());

    Tick(w.ExportPrograms);
    EXPECT_TRUE(w.ExportButton->isEnabled());
    EXPECT_TRUE(w.ProgramList->isVisible());
    EXPECT_EQ(w.ProgramCount->text(), QStringLiteral("[     2]"));
    EXPECT_EQ(w.ProgramList->model()->data(w.ProgramList->model()->index(1, 1)).toString(),
              QStringLiteral("頭痛"));
    EXPECT_FALSE(w.SubjectList->isVisible());
    GoTo(w.ExportFolder, dir / "usb");

    const auto texts = RunAnswered(w.ExportButton, 1);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], QStringLiteral("請確定目的地的磁片或磁碟空間容量許可，確定匯出資料，請按確認鍵。"));
    EXPECT_EQ(texts[1], QStringLiteral("資料匯出成功 !!"));
    EXPECT_TRUE(w.LeaveButton->isEnabled());
    EXPECT_EQ(w.Completion->value(), 0);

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
    Tick(w.ImportRecords);
    EXPECT_EQ(w.FileList->count(), 0);
    EXPECT_FALSE(w.ImportButton->isEnabled());
    Tick(w.ImportPrograms);
    EXPECT_FALSE(w.ImportButton->isEnabled());

    // A folder with a transfer file lists it and allows the import.
    {
        DbSession other(dir / "usb" / "MeTran.mdb", DbMode::Create);
        CreateMainTables(other);
        other.Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES ('B1', '李')");
        other.Exec("INSERT INTO MEDATA (CUSTNO, MEDATE, ME1) VALUES ('B1', 46100, 50)");
    }
    GoTo(w.ImportFolder, dir / "usb");
    ASSERT_EQ(w.FileList->count(), 1);
    EXPECT_EQ(w.FileList->item(0)->text(), QStringLiteral("MeTran.mdb"));
    EXPECT_TRUE(w.ImportButton->isEnabled());
    EXPECT_FALSE(w.ExportButton->isEnabled());

    // Replacing: the file has no programs (skipped, kept), its one subject replaces ours.
    Tick(w.Replace);
    const auto texts = RunAnswered(w.ImportButton, 2);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0],
              QStringLiteral("執行本功能將會取代現有的資料，原有的資料將刪除而且無法回復！您確定要匯入嗎 ?"));
    EXPECT_EQ(texts[1], QStringLiteral("來源的 [專家療程] 資料是空的，將跳過匯入動作。"));
    EXPECT_EQ(texts[2], QStringLiteral("資料匯入成功，原有的資料已被取代 !!"));
    EXPECT_EQ(Count(db, "MEPRO"), 2);
    EXPECT_EQ(Count(db, "MECUST"), 1);
    EXPECT_EQ(Count(db, "MEDATA"), 1);
    EXPECT_TRUE(fs::exists(dir / "usb" / "MeTran.mdb"));
}

TEST_F(FileTransferWindowTest, AnExportToAReadOnlyMediumEndsWithItsErrorText) {
    // Tests run as root, where permission bits do not stop a write: the copy to the destination
    // fails as a read-only file system does.
    TMeFile& w = Open();
    w.SetFileCopy([this](const fs::path& from, const fs::path& to) {
        return to.parent_path() == dir / "usb" ? EROFS : CopyFileAtomically(from, to);
    });
    Tick(w.ExportPrograms);
    Tick(w.ExportRecords);
    EXPECT_EQ(w.SubjectCount->text(), QStringLiteral("[     3]"));
    GoTo(w.ExportFolder, dir / "usb");
    const auto texts = RunAnswered(w.ExportButton, 1);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], QStringLiteral("磁碟片防寫 !! 請排除問題後重新匯出資料。"));
    EXPECT_FALSE(fs::exists(dir / "usb" / "MeTran.mdb"));
    EXPECT_TRUE(w.LeaveButton->isEnabled());
    EXPECT_TRUE(w.ExportButton->isEnabled());

    // Saying no to the question does nothing at all.
    auto declined = OnNextModal<TMeMsag>([](TMeMsag* q) { QTest::mouseClick(q->Button2, Qt::LeftButton); });
    w.SetFileCopy({});
    QTest::mouseClick(w.ExportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return *declined && !QApplication::activeModalWidget(); }));
    EXPECT_FALSE(fs::exists(dir / "usb" / "MeTran.mdb"));
}

class FilesFromMainWindowTest : public oruk::test::WorkDirTest {};

TEST_F(FilesFromMainWindowTest, ButtonAndMenuItemOpenTheWindow) {
    InstallBase();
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
        ASSERT_TRUE(WaitFor([&] { return *seen && !QApplication::activeModalWidget(); })) << byMenu;
        EXPECT_EQ(title, QStringLiteral("檔案匯入/匯出作業"));
    }
    ws->State().DeviceOnline = false;
    form.close();
}

} // namespace
