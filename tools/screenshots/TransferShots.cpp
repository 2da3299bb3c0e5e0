// The import/export window: the export page with both data sets ticked and their lists, the
// import page on a folder that holds a transfer file, and an append of that file: its preview with
// the question, and the refusal when a number in it belongs to someone else here.
#include "Shots.h"
#include "records/Records.h"
#include "records/Transfer.h"
#include "records/gui/FolderChooser.h"
#include "records/gui/MeFile.h"
#include "widgets/MeMsag.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace oruk::shots {

void TransferShots(ShotContext& ctx) {
    DbSession* db = ctx.ws.Connections().main.get();
    if (!db)
        return;
    Records records(*db);
    const char* const names[][3] = {{"C0001", "陳美玲", "台北市大安區信義路四段 12 號"},
                                    {"C0002", "林志明", "新北市板橋區文化路一段 88 號"},
                                    {"C0003", "黃淑芬", "台中市西屯區台灣大道三段 301 號"},
                                    {"C0004", "張家豪", "高雄市苓雅區四維三路 6 號"}};
    for (const auto& n : names) {
        Subject s;
        s.CustNo = n[0];
        s.Name = n[1];
        s.Addr = n[2];
        records.AddSubject(s);
    }
    db->Exec("INSERT INTO MEPRO (ProNo, ProName) VALUES ('A01', '安神療程'), ('B02', '健脾和胃'), "
             "('C03', '疏肝理氣')");
    const std::filesystem::path usb = ctx.dir / "usb";
    std::filesystem::create_directories(usb);
    TransferObserver quiet;
    ExportTransfer(*db, ctx.dir, usb, {true, true}, quiet);

    gui::TMeFile w(*db, ctx.dir, &ctx.ws.Device(), &ctx.ws.MainWindow());
    w.show();
    w.ExportPrograms->setChecked(true);
    w.ExportRecords->setChecked(true);
    w.ExportFolder->SetFolder(QString::fromStdString(usb.string()));
    Settle();
    Save(&w, QStringLiteral("transfer-export-page"));
    w.Pages->setCurrentIndex(1);
    w.ImportFolder->SetFolder(QString::fromStdString(usb.string()));
    w.ImportPrograms->setChecked(true);
    w.ImportRecords->setChecked(true);
    Settle();
    Save(&w, QStringLiteral("transfer-import-page"));
    // The file's own records are all here already: the preview says so, and "否" leaves it.
    ShootMessage(&w, w.ImportButton, QStringLiteral("transfer-import-preview"),
                 [](gui::TMeMsag* m) { return m->Button2; });
    // The same number for someone else here: the import stops and names both people.
    db->Exec("UPDATE MECUST SET NAME = '陳玉珍' WHERE CUSTNO = 'C0001'");
    ShootMessage(&w, w.ImportButton, QStringLiteral("transfer-import-conflict"),
                 [](gui::TMeMsag* m) { return m->Button3; });
    w.hide();

    // Leave the workstation's database as the other scenes expect it.
    for (const auto& n : names)
        db->Exec("DELETE FROM MECUST WHERE CUSTNO = ?", {QString::fromUtf8(n[0])});
    db->Exec("DELETE FROM MEPRO WHERE ProNo IN ('A01', 'B02', 'C03')");
    std::filesystem::remove_all(usb);
}

} // namespace oruk::shots
