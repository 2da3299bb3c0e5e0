/*
 * Drives the backup window and its neighbours through the GUI. A workstation on a simulated device
 * makes a manual backup from menu item N6, restores that backup after a subject is deleted, and
 * writes a closing backup when its main window closes. Answers collects, in order, the texts of
 * the message boxes it answers. OnNextModal runs a handler inside the next modal window of the
 * given type and reports whether it ran, so both are set up before the action that opens the
 * dialog. Further cases restore a damaged database at start, check the backup folder setting, and
 * check the window when the records are on a server.
 */
#include "DamagedDatabase.h"
#include "GuiFixture.h"
#include "MeasurementFixture.h"
#include "app/gui/BackupWindow.h"
#include "app/gui/MeCust.h"
#include "db/Backups.h"
#include "db/DatabaseCheck.h"
#include "widgets/MeMsag.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::Answers;
using oruk::test::OnNextModal;
using oruk::test::WaitFor;

namespace {

namespace fs = std::filesystem;

void Click(QPushButton* b) {
    // A disabled button would ignore the click, so the test fails here and names the button; the
    // assertion leaves only this helper.
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

// The first row of the list, chosen by a click on its date.
void ChooseFirstRow(TMeBackup* w) {
    QTableWidget* list = w->BackupList;
    // Row 0 and its item must exist; the click goes to the viewport at the cell's centre because
    // the table's items are drawn on the viewport.
    const QRect cell = list->visualItemRect(list->item(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

int Subjects(Workstation& ws) {
    // Counts the subjects through the main connection the workstation holds open, so the count
    // shows what the running program sees.
    return ws.Connections().main->Scalar("SELECT count(*) FROM MECUST").toInt();
}

} // namespace

class BackupWindowTest : public oruk::test::WorkDirTest {};

TEST_F(BackupWindowTest, ABackupMadeInTheWindowIsRestoredThereAndTheWorkstationBacksUpWhenItCloses) {
    InstallBase();
    auto ws = Start(DeviceKind::Simulated);
    ASSERT_TRUE(RunFirstActivation(*ws));
    ws->Connections().main->Exec("INSERT INTO MECUST (CUSTNO) VALUES ('R1'), ('R2')");

    // One answer, for the message that reports the finished backup.
    auto made = Answers({true});
    bool listed = false;
    auto first = OnNextModal<TMeBackup>([&](TMeBackup* w) {
        EXPECT_FALSE(w->RestoreButton->isEnabled()); // nothing chosen yet
        Click(w->BackupButton);
        // Columns 1 to 3 of the single row must hold the subject count 2, the data count 0 and the
        // manual-backup reason.
        listed = w->BackupList->rowCount() == 1 && w->BackupList->item(0, 1)->text() == "2" &&
                 w->BackupList->item(0, 2)->text() == "0" && w->BackupList->item(0, 3)->text() == "手動備份";
        Click(w->LeaveButton);
    });
    ws->MainWindow().MenuItem("N6")->trigger();
    ASSERT_TRUE(*first);
    EXPECT_TRUE(listed);
    ASSERT_EQ(made->size(), 1);
    // The report must name a file inside dir/backup, the default backup folder here, and end with
    // the counts 2 and 0.
    EXPECT_TRUE(made->at(0).startsWith("資料庫已備份為 " + QString::fromStdString((dir / "backup").string())))
        << made->at(0).toStdString();
    EXPECT_TRUE(made->at(0).endsWith("（2 位受測者、0 筆檢測資料）。"));

    // Removing R2 leaves one subject, so a restore that works brings the count back to 2.
    ws->Connections().main->Exec("DELETE FROM MECUST WHERE CUSTNO = 'R2'");
    ASSERT_EQ(Subjects(*ws), 1);
    // Two answers: the confirmation before the restore and the report after it.
    auto restoring = Answers({true, true});
    auto second = OnNextModal<TMeBackup>([&](TMeBackup* w) {
        ChooseFirstRow(w);
        Click(w->RestoreButton);
        Click(w->LeaveButton);
    });
    ws->MainWindow().MenuItem("N6")->trigger();
    ASSERT_TRUE(*second);
    ASSERT_EQ(restoring->size(), 2);
    EXPECT_TRUE(restoring->at(0).startsWith("確定要用 "));
    // The confirmation names the counts in the backup, which are 2 and 0, not the current 1.
    EXPECT_TRUE(restoring->at(0).endsWith(
        " 的備份（2 位受測者、0 筆檢測資料）取代現有的資料庫嗎？現有的資料庫會先備份。"))
        << restoring->at(0).toStdString();
    EXPECT_TRUE(restoring->at(1).startsWith("已從備份 ")) << restoring->at(1).toStdString();
    EXPECT_EQ(Subjects(*ws), 2); // through the connection the workstation kept open

    // One answer for the message the closing workstation shows.
    auto leave = Answers({true});
    ws->MainWindow().close();
    ASSERT_TRUE(WaitFor([&] { return !ws->MainWindow().isVisible(); }));
    int closing = 0;
    // Exactly one backup with reason Closing and 2 subjects must exist after the close, not zero
    // and not two.
    for (const auto& e : ListBackups(dir / "backup"))
        closing += e.reason == BackupReason::Closing && e.subjects == 2;
    EXPECT_EQ(closing, 1);
}

TEST_F(BackupWindowTest, ADamagedDatabaseIsRefusedAtStartAndTheRestoreOfferedLetsTheStartGoOn) {
    InstallBase();
    const fs::path main = dir / "oruk6.mdb";
    CreateMainFile(main);
    {
        DbSession db(main, DbMode::ReadWrite);
        oruk::test::FillMain(db, 120, 2);
    }
    // The backup is dated a day back, so it is already in the list when the damaged file is found.
    const BackupOutcome good = MakeBackup(main, ReadBackupSettings(dir), BackupReason::Closing,
                                          QDateTime::currentDateTime().addDays(-1));
    ASSERT_TRUE(good.ok);
    // The damage comes after the backup, so the backup stays sound.
    oruk::test::DamageFile(main, oruk::test::Damage::RecordByte, "DMG-0077");

    // The notice, the offer, the restore's question and its result.
    auto messages = Answers({true, true, true, true}, 60000);
    // The handler must be in place before Start, because the restore window opens during the first
    // activation.
    auto restoreWindow = OnNextModal<TMeBackup>([](TMeBackup* w) {
        ChooseFirstRow(w);
        Click(w->RestoreButton);
        Click(w->LeaveButton);
    });
    auto ws = Start(DeviceKind::Simulated);
    // The long timeout covers the damage check and the restore that run inside the activation.
    ASSERT_TRUE(RunFirstActivation(*ws, 60000));
    EXPECT_TRUE(*restoreWindow);
    ASSERT_EQ(messages->size(), 4);
    // The first notice names the damaged file and the newest sound backup.
    EXPECT_TRUE(messages->at(0).contains("資料庫檔案 " + QString::fromStdString(main.string()) + " 已經損壞"))
        << messages->at(0).toStdString();
    EXPECT_TRUE(
        messages->at(0).contains("最新的完好備份是 " + QString::fromStdString(good.entry.file.string())));
    EXPECT_EQ(messages->at(1), "要開啟「資料庫備份與還原」視窗，用備份還原資料庫嗎？");
    EXPECT_TRUE(messages->at(3).startsWith("已從備份 " + QString::fromStdString(good.entry.file.string())));

    EXPECT_TRUE(ws->State().DeviceOnline);
    ASSERT_TRUE(ws->Connections().main);
    // The restored database holds the 240 MEDATA rows present when the backup was made.
    EXPECT_EQ(ws->Connections().main->Scalar("SELECT count(*) FROM MEDATA").toInt(), 240);
    // The file on disk passes the check after the restore.
    EXPECT_TRUE(CheckDatabaseFile(main).Sound());
}

TEST_F(BackupWindowTest, TheUserSettingsNameAnotherBackupFolder) {
    SharedState state;
    state.WorkDir = dir;
    TMeCust cust(state);
    // The writer does nothing, so only the backup folder setting can reach the work directory.
    cust.SetSettingsWriter([](const Settings&) {});
    cust.show();
    auto refused = Answers({true});
    // A relative path is refused; the message asks for a full path.
    QTest::keyClicks(cust.BackupFolderEdit, "usb/oruk");
    QTest::mouseClick(cust.SaveButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return refused->size() == 1; }));
    EXPECT_EQ(refused->at(0),
              "備份資料夾的設定沒有儲存：\n備份資料夾請寫完整的路徑（例如 /media/usb/oruk-backup）");
    // A refused folder writes no backup settings file and keeps the window open.
    EXPECT_FALSE(fs::exists(dir / "oruk-backup.conf"));
    EXPECT_TRUE(cust.isVisible());

    cust.BackupFolderEdit->clear();
    // clear() first, so the absolute path is not appended to the refused text.
    QTest::keyClicks(cust.BackupFolderEdit, "/media/usb/oruk");
    QTest::mouseClick(cust.SaveButton, Qt::LeftButton);
    // A valid folder closes the window, and the backup settings read back with the new path.
    EXPECT_FALSE(cust.isVisible());
    EXPECT_EQ(ReadBackupSettings(dir).folder, fs::path("/media/usb/oruk"));
}

TEST_F(BackupWindowTest, WithTheRecordsOnAServerTheWindowSaysTheServerKeepsThem) {
    // The third argument marks the main database as held on a server; both action buttons are then
    // disabled and nothing is listed.
    TMeBackup w(dir / "oruk6.mdb", ReadBackupSettings(dir), true);
    w.show();
    EXPECT_EQ(w.FolderLabel->text(),
              "主資料庫在資料庫伺服器上，紀錄由伺服器保存；請在伺服器上用 pg_dump 備份，用 "
              "pg_restore 或 psql 還原。工作站沒有備份或還原任何資料。");
    EXPECT_FALSE(w.BackupButton->isEnabled());
    EXPECT_FALSE(w.RestoreButton->isEnabled());
    EXPECT_EQ(w.BackupList->rowCount(), 0);
}
