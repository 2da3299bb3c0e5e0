// The energy comparison window with a record chosen, as bars and as a line.
#include "Shots.h"
#include "records/Records.h"
#include "records/gui/MeCompare.h"
#include "widgets/MeasurementGrid.h"
#include "widgets/SubjectList.h"

#include <QToolButton>

namespace oruk::shots {

void CompareShots(ShotContext& ctx) {
    DbSession* db = ctx.ws.Connections().main.get();
    if (!db)
        return;
    Records records(*db);
    // Fills the points from index 1 in list order and leaves index 0 zero; each list here has 24
    // entries, one per point.
    auto values = [](std::initializer_list<double> list) {
        PointValues v{};
        int i = 1;
        for (double x : list)
            v[i++] = x;
        return v;
    };
    Subject source, other;
    source.CustNo = "C001";
    source.Name = "王小明";
    other.CustNo = "C002";
    other.Name = "林美華";
    other.Male = false;
    records.AddSubject(source);
    records.AddSubject(other);
    MeasurementRecord mine, theirs;
    mine.MeDate = 45964.427;
    mine.Values = values(
        {42, 38, 51, 47, 35, 40, 44, 39, 55, 49, 33, 41, 30, 36, 45, 52, 28, 37, 31, 35, 47, 56, 26, 39});
    theirs.MeDate = 45966.6;
    theirs.HighVoltage = true;
    theirs.Values = values(
        {70, 65, 80, 72, 68, 75, 30, 28, 35, 32, 25, 31, 60, 72, 66, 58, 75, 70, 22, 30, 26, 35, 28, 24});
    // Only the other subject's key is checked, since the comparison needs it; without it no
    // picture is taken.
    records.SaveMeasurement(source.CustNo, mine);
    const auto key = records.SaveMeasurement(other.CustNo, theirs);
    if (!key)
        return;

    // A copy of the workstation state holds the first subject and measurement as the comparison's
    // own side.
    SharedState state = ctx.ws.State();
    state.subject = source.Info();
    state.current = mine;
    gui::TMeCompare w(state, *db, &ctx.ws.MainWindow());
    w.show();
    Settle();
    // The operator picks the other subject and double-clicks her measurement.
    w.Subjects->PositionOnNumber(other.CustNo);
    w.Measurements->SelectRow(0);
    w.ChooseComparison(*records.FindSubject(other.CustNo), *records.FindMeasurement(*key));
    Settle();
    Save(&w, QStringLiteral("compare-bars"));
    // The same comparison is then shot again, drawn as a line.
    w.LineButton->click();
    Settle();
    Save(&w, QStringLiteral("compare-line"));
    w.hide();
}

} // namespace oruk::shots
