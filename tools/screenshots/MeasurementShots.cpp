// The measurement window in the middle of a run with its trace, and the manual entry in each mode.
#include "Shots.h"
#include "core/OleDate.h"
#include "device/DeviceControl.h"
#include "measurement/gui/Medec.h"
#include "measurement/gui/Memnu.h"
#include "records/Records.h"

#include <QToolButton>

namespace oruk::shots {

void MeasurementShots(ShotContext& ctx) {
    SharedState& state = ctx.ws.State();
    state.subject.CustNo = "DEMO-001";
    state.subject.Name = "王大明";
    state.subject.Tel = "02-2345-6789";
    state.subject.Birth = OleNow() - 365.25 * 42.3;
    {
        gui::TMedec w(state, ctx.ws.Device(), ctx.ws.Simulation(), &ctx.ws.MainWindow());
        w.show();
        Settle();
        Save(&w, QStringLiteral("measurement-idle"));
        // The seventh point well into its measuring time: six values in the grid, the trace drawn.
        w.MeasureButton->click();
        WaitFor([&] { return w.CurrentPosition() == 7 && w.Displays().TimeBar >= 60; }, 60000);
        Save(&w, QStringLiteral("measurement-running"));
        w.Stop();
        WaitFor([&] { return !w.Running(); }, 10000);
        w.ToggleMode();
        Save(&w, QStringLiteral("measurement-quality-scores"));
        w.hide();
    }
    state.settings.MeridianOrderMode = 1;
    state.RebuildTables();
    for (ManualEntryMode mode : {ManualEntryMode::Add, ManualEntryMode::Current}) {
        state.ManualEntryMode = mode;
        gui::TMemnu w(state, nullptr, {}, &ctx.ws.MainWindow());
        w.show();
        Settle();
        Save(&w, QStringLiteral("manual-entry-mode-%1").arg(static_cast<int>(mode)));
    }
    // Change, on a stored measurement of the demo subject.
    if (DbSession* db = ctx.ws.Connections().main.get(); db && db->IsOpen()) {
        Records records(*db);
        Subject s;
        s.CustNo = state.subject.CustNo;
        s.Name = state.subject.Name;
        s.Birth = state.subject.Birth;
        records.AddSubject(s);
        MeasurementRecord r = state.current;
        r.Memo = {"頭痛兩週，睡眠差。", "針灸：合谷、太衝。"};
        if (const auto mkey = records.SaveMeasurement(s.CustNo, r)) {
            state.ManualEntryMode = ManualEntryMode::Change;
            gui::TMemnu w(state, &records, {*mkey, s.CustNo}, &ctx.ws.MainWindow());
            w.show();
            Settle();
            Save(&w, QStringLiteral("manual-entry-mode-1"));
        }
    }
    state.settings.MeridianOrderMode = 0;
    state.RebuildTables();
}

} // namespace oruk::shots
