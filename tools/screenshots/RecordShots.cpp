// The subject editor in its change and add modes, the save window with a subject picked, and the
// record browser with its values grid and remarks panel shown.
#include "Shots.h"
#include "records/Records.h"
#include "records/gui/MeRead.h"
#include "records/gui/MeSave.h"
#include "records/gui/SubjectEditor.h"
#include "widgets/MeMsag.h"
#include "widgets/MeasurementGrid.h"
#include "widgets/SubjectList.h"

#include <QDate>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <cmath>

namespace oruk::shots {

namespace {

// Gives the number of days from the fixed start date to the given date as a double, the form Birth
// and MeDate take here; one day after the start gives 1.0, and earlier dates give negative
// numbers.
double Day(int year, int month, int day) {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(year, month, day)));
}

} // namespace

void RecordShots(ShotContext& ctx) {
    DbSession* db = ctx.ws.Connections().main.get();
    if (!db)
        return;
    Records records(*db);
    // A0003 has Birth 0 and no memo, and B0002 has neither telephone nor memo; every subject gets
    // the same address.
    const struct {
        const char* no;
        const char* name;
        bool male;
        double birth;
        const char* tel;
        const char* memo;
    } people[] = {
        {"A0001", "王小明", true, Day(1975, 4, 12), "02-2345-6789", "高血壓病史，每月追蹤一次。"},
        {"A0002", "林美華", false, Day(1982, 11, 3), "0912-345-678", "容易疲倦，睡眠品質不佳。"},
        {"A0003", "陳志強", true, 0, "03-555-1234", ""},
        {"B0001", "黃淑芬", false, Day(1968, 7, 21), "04-2222-3333", "膝關節不適。"},
        {"B0002", "張家豪", true, Day(1990, 1, 30), "", ""},
    };
    for (const auto& p : people) {
        Subject s;
        s.CustNo = p.no;
        s.Name = p.name;
        s.Male = p.male;
        s.Birth = p.birth;
        s.Tel = p.tel;
        s.Memo = p.memo;
        s.Addr = "台北市中山區民生東路 100 號";
        s.Email = std::string(p.no) + "@mail.example";
        records.AddSubject(s);
    }
    // The 0.4 fraction of a day puts a time of day on the first measurement.
    const double base = Day(2026, 3, 2) + 0.4;
    for (int m = 0; m < 4; ++m) {
        MeasurementRecord r;
        // Measurements come 21 days apart, with the time shifted by 0.07 day each time: offsets of
        // 0, 21.07, 42.14 and 63.21.
        r.MeDate = base + m * 21 + m * 0.07;
        r.HighVoltage = m == 2;
        for (int p = 1; p <= kPointCount; ++p) {
            // Values follow a sine along the points; for point 1 of the first run, 35 + 25 ×
            // sin(0.7) + 3.3 ≈ 54.4, and Std comes to 77.
            r.Values[p] = 35 + 25 * std::sin(p * 0.7 + m) + (p % 5) * 3.3;
            r.Std[p] = 70 + (p * 7 + m) % 30;
        }
        r.Values[9] = m == 1 ? 0 : r.Values[9];
        r.Memo = {m == 3 ? "針灸後複測，肝經數值回升。" : "例行檢測。"};
        // All four go to A0002, the subject that the editor and the browser below open.
        records.SaveMeasurement("A0002", r);
    }

    SharedState& state = ctx.ws.State();
    {
        gui::SubjectEditor editor(records, state, SubjectEditorMode::Change, records.FindSubject("A0002"),
                                  &ctx.ws.Device(), &ctx.ws.MainWindow());
        editor.show();
        Save(&editor, QStringLiteral("subject-editor-change"));
    }
    {
        gui::SubjectEditor editor(records, state, SubjectEditorMode::AddFromSave, std::nullopt,
                                  &ctx.ws.Device(), &ctx.ws.MainWindow());
        editor.show();
        Save(&editor, QStringLiteral("subject-editor-add"));
    }
    {
        // A fresh run waiting to be stored under the subject picked in the list.
        const SharedState saved = state;
        // The save window works from the shared state, so it takes the subject number and the
        // current record set here; the saved copy is put back afterwards.
        state.subject.CustNo = "A0002";
        state.current = MeasurementRecord{};
        state.current.MeDate = base + 100.3;
        for (int p = 1; p <= kPointCount; ++p) {
            state.current.Values[p] = 42 + 18 * std::cos(p * 0.5) + (p % 4) * 2.5;
            state.current.Std[p] = 75 + (p * 5) % 25;
        }
        gui::TMeSave save(state, *db, &ctx.ws.Device(), &ctx.ws.MainWindow());
        save.show();
        Save(&save, QStringLiteral("save-window"));
        state = saved;
    }
    {
        // Only the subject number is changed here, so only that value is kept and restored, not
        // the whole state.
        const std::string current = state.subject.CustNo;
        state.subject.CustNo = "A0002";
        gui::TMeread browser(*db, state, &ctx.ws.Device(), &ctx.ws.MainWindow());
        browser.show();
        Save(&browser, QStringLiteral("record-browser"));
        // The measurements list gets focus before the row is selected and before the values and
        // remarks panels are toggled.
        browser.Measurements->setFocus();
        browser.Measurements->SelectRow(1);
        browser.ToggleValues();
        browser.ToggleRemarks();
        Save(&browser, QStringLiteral("record-browser-values-remarks"));
        // The delete question names the measurement it deletes and starts on "否".
        ShootMessage(&browser, browser.DeleteDataButton, QStringLiteral("record-browser-delete"),
                     [](gui::TMeMsag* m) { return m->Button2; });
        state.subject.CustNo = current;
    }
    // Leave the workstation's database as the other scenes expect it.
    for (const auto& p : people)
        records.DeleteSubject(records.FindSubject(p.no)->RowId);
}

} // namespace oruk::shots
