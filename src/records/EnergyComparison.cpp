/*
 * Turns comparison sides into the texts of the data panel, and builds a side from either the
 * shared state's current measurement or a stored one, both through MakeComparisonSide.
 */
#include "records/EnergyComparison.h"

#include "charts/ChartMath.h"

namespace oruk {

ComparisonBlockTexts BlockTextsOf(const ComparisonSide& side) {
    ComparisonBlockTexts t;
    t.number = side.custNo;
    t.name = side.name;
    // Keeps one decimal, so 12.34 gives "12.3". The potential text and its colour follow the same
    // high-voltage flag.
    t.energy = Format("%3.1f", side.bodyEnergy);
    t.potential = side.highVoltage ? "高電位" : "標準電位";
    t.potentialColour = side.highVoltage ? kTextRed : kTextGreen;
    t.date = ShortDateText(side.date);
    t.time = TimeText(side.date);
    return t;
}

ComparisonSide SourceSideOf(const SharedState& state) {
    return MakeComparisonSide(state.subject.CustNo, state.subject.Name, state.current, state.tables);
}

ComparisonSide ComparisonSideOf(const Subject& subject, const StoredMeasurement& stored,
                                const DisplayTables& tables) {
    return MakeComparisonSide(subject.CustNo, subject.Name, stored.ToRecord(), tables);
}

} // namespace oruk
