// The backup and restore window: three backups of the records of the transfer scenes, one chosen,
// and the question a restore asks first.
#include "Shots.h"
#include "app/gui/BackupWindow.h"
#include "db/Backups.h"
#include "widgets/MeMsag.h"

#include <QDateTime>
#include <QPushButton>
#include <QTableWidget>

namespace oruk::shots {

void BackupShots(ShotContext& ctx) {
    DbSession* db = ctx.ws.Connections().main.get();
    if (!db || db->IsServer())
        return;
    const BackupSettings settings = ReadBackupSettings(ctx.dir);
    const QDateTime now = QDateTime::currentDateTime();
    MakeBackup(db->File(), settings, BackupReason::Closing, now.addDays(-2));
    MakeBackup(db->File(), settings, BackupReason::BeforeImport, now.addDays(-1));
    MakeBackup(db->File(), settings, BackupReason::Closing, now.addSecs(-3600));

    gui::TMeBackup w(db->File(), settings, false, &ctx.ws.MainWindow());
    w.show();
    w.BackupList->selectRow(1);
    Settle();
    Save(&w, QStringLiteral("backup-restore-list"));
    ShootMessage(&w, w.RestoreButton, QStringLiteral("backup-restore-question"),
                 [](gui::TMeMsag* m) { return m->Button2; });
    w.hide();
}

} // namespace oruk::shots
