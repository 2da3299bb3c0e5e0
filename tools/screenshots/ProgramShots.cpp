// The expert program window with a program and its condition, the condition being edited, the
// program item window and the group window.
#include "Shots.h"
#include "programs/ProgramLibrary.h"
#include "programs/gui/MeProGrp.h"
#include "programs/gui/MeProItem.h"
#include "programs/gui/MeProf.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QToolButton>

namespace oruk::shots {

namespace {

// A small picture for the program: a hand with a point marked.
std::string SamplePicture() {
    // Draws a 240 by 180 picture in memory, a light rounded shape with a red dot of radius 8
    // centred at (120, 80), and returns its PNG bytes as a string for ProPict.
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(QColor(0xFD, 0xFB, 0xF7));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x8A, 0x62, 0xB8), 4));
    p.setBrush(QColor(0xF4, 0xEA, 0xE0));
    p.drawRoundedRect(70, 40, 100, 120, 30, 30);
    p.setBrush(QColor(0xD6, 0x24, 0x2A));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(120, 80), 8, 8);
    // Ending the painter first finishes all drawing before the image is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace

void ProgramShots(ShotContext& ctx) {
    DbSession* db = ctx.ws.Connections().main.get();
    if (!db)
        return;
    ProgramLibrary lib(*db);
    // Raw SQL seeds two program groups; the DELETE at the end empties the whole MEProGP table, not
    // only these two rows.
    db->Exec("INSERT INTO MEProGP (ProGrp, ProName) VALUES ('G01', '睡眠調理'), ('G02', '消化調理')");
    Program p;
    p.ProNo = "A01";
    p.ProName = "安神療程";
    p.ProData = "每日睡前按壓神門穴與內關穴各三分鐘，配合腹式呼吸。\n避免睡前飲用含咖啡因的飲料。";
    p.ProPict = SamplePicture();
    p.ProFN = "1100";
    // Slots 1 and 2 each get a label; slot 1 also gets a program path and slot 2 a parameter.
    p.ProScrp[1] = "播放放鬆音樂";
    p.ProPrg[1] = "/usr/bin/vlc";
    p.ProScrp[2] = "開啟衛教資料";
    p.ProParm[2] = "https://www.sorvan.example/";
    const int key = lib.AddProgram(p).mkey;
    Program other;
    other.ProNo = "B02";
    other.ProName = "健脾和胃";
    lib.AddProgram(other);
    Condition c;
    c.ProSubN = "心氣不足";
    c.ProNote = "心悸、失眠、體能偏低";
    ConditionBoxes boxes;
    boxes.Item[1] = true;
    boxes.Range = true;
    boxes.RangeChoice = 2;
    boxes.First[6] = boxes.Second[6] = true;
    boxes.Item[10] = boxes.First[10] = true;
    boxes.First[19] = true;
    boxes.AgeAtLeast = true;
    boxes.SexCondition = true;
    // The ticked boxes become the ProCond and ProAnd mask strings; the second condition below
    // writes such strings directly.
    const ConditionMasks masks = EncodeConditionBoxes(boxes);
    c.ProCond = masks.ProCond;
    c.ProAnd = masks.ProAnd;
    c.ProEng = 35;
    c.ProAGL = 30;
    c.ProAGH = 100;
    c.ProFlg = true;
    lib.AddCondition("A01", c);
    c.ProSubN = "睡眠品質差";
    c.ProNote = "入睡困難";
    c.ProFlg = false;
    c.ProCond = "020000000000000000000000";
    c.ProAnd = "010000000000000000000000";
    lib.AddCondition("A01", c);

    // No Settle is needed before the pictures here because Save settles first.
    gui::TMeProf w(*db, &ctx.ws.Device(), &ctx.ws.MainWindow());
    w.show();
    (void)key;
    Save(&w, QStringLiteral("programs-window-condition"));
    // Puts the window into condition editing for the next picture; Discard drops that edit before
    // the item window opens on the current program.
    w.ChangeCondition();
    Save(&w, QStringLiteral("programs-window-editing-condition"));
    w.Discard();
    {
        gui::TMeProItem item(lib, w.CurrentProgram(), {}, {}, &w);
        item.show();
        Save(&item, QStringLiteral("programs-item-window"));
    }
    {
        gui::TMeProGrp groups(*db, std::nullopt, &w);
        groups.show();
        Save(&groups, QStringLiteral("programs-group-window"));
    }
    w.hide();
    // Leave the workstation's database as the other scenes expect it.
    lib.DeleteProgram(lib.FindProgram("A01")->MKey);
    lib.DeleteProgram(lib.FindProgram("B02")->MKey);
    db->Exec("DELETE FROM MEProGP");
}

} // namespace oruk::shots
