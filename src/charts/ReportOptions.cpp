/*
 * Converts the report's 42-character option string into ReportOptions and back, and checks that a
 * string has the valid form. Positions are 1-based, and 36-38 hold the header space in millimetres
 * as three digits. Positions without a field (12, 13, 20-25, 27, 29, 30) are read as nothing and
 * written as "0", so their contents do not survive a round trip. All builds the full-option set by
 * parsing a fixed string.
 */
#include "charts/ReportOptions.h"

#include <algorithm>
#include <cstdio>

namespace oruk {

ReportOptions ReportOptions::Parse(std::string_view f) {
    // A position past the string's end reads as unticked: with "10", position 1 is on and position
    // 3 is off.
    auto on = [&](int pos) { return static_cast<int>(f.size()) >= pos && f[pos - 1] == '1'; };
    ReportOptions o;
    o.detailed = on(1);
    o.measuredValues = on(2);
    o.barChart = on(3);
    o.indexBlock = on(4);
    o.findings = on(5);
    o.diet = on(6);
    o.expertPrograms = on(7);
    o.slopeChart = on(8);
    o.yinYangChart = on(9);
    o.qiBloodChart = on(10);
    o.treatmentRecord = on(11);
    o.prescriptions = on(14);
    o.ryodorakuFindings = on(15);
    o.singleCompound = on(16);
    o.ryodorakuChart = on(17);
    o.autonomicChart = on(18);
    o.energyBalanceChart = on(19);
    o.eciChart = on(26);
    o.fiveElementsChart = on(28);
    o.colour = on(31);
    o.smallFont = on(32);
    o.headerSpace = on(33);
    o.headerFirstPageOnly = on(34);
    o.headerInches = on(35);
    o.headerSpaceMm = 20;
    // The header space is read only when the string reaches position 38 and all three characters
    // are digits. "025" gives 25, while "0a5" leaves it at 20.
    if (f.size() >= 38) {
        int v = 0;
        bool digits = true;
        for (int i = 35; i < 38; ++i) {
            if (f[i] < '0' || f[i] > '9')
                digits = false;
            else
                v = v * 10 + (f[i] - '0');
        }
        if (digits)
            o.headerSpaceMm = v;
    }
    o.reportTitle = on(39);
    o.subjectData = on(40);
    o.compensatedValues = on(41);
    o.subjectComplete = on(42);
    return o;
}

std::string ReportOptions::ToFlags() const {
    // Starts all zeros, so unmapped positions come out "0".
    std::string f(42, '0');
    auto set = [&](int pos, bool on) { f[pos - 1] = on ? '1' : '0'; };
    set(1, detailed);
    set(2, measuredValues);
    set(3, barChart);
    set(4, indexBlock);
    set(5, findings);
    set(6, diet);
    set(7, expertPrograms);
    set(8, slopeChart);
    set(9, yinYangChart);
    set(10, qiBloodChart);
    set(11, treatmentRecord);
    set(14, prescriptions);
    set(15, ryodorakuFindings);
    set(16, singleCompound);
    set(17, ryodorakuChart);
    set(18, autonomicChart);
    set(19, energyBalanceChart);
    set(26, eciChart);
    set(28, fiveElementsChart);
    set(31, colour);
    set(32, smallFont);
    set(33, headerSpace);
    set(34, headerFirstPageOnly);
    set(35, headerInches);
    char digits[16];
    // Clamped to 0-999, rounded without decimals and zero-padded: 20.4 becomes "020". Only three
    // characters are copied into positions 36-38.
    std::snprintf(digits, sizeof digits, "%03.0f", std::clamp(headerSpaceMm, 0.0, 999.0));
    f.replace(35, 3, digits, 3);
    set(39, reportTitle);
    set(40, subjectData);
    set(41, compensatedValues);
    set(42, subjectComplete);
    return f;
}

ReportOptions ReportOptions::All() {
    return Parse("111111111110011111100000010100100000201111");
}

bool IsValidOptionString(std::string_view f) {
    if (f.size() != 42)
        return false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        // Zero-based 35-37 are positions 36-38, the only places allowed digits other than 0 and 1.
        bool digitField = i >= 35 && i < 38;
        if (digitField ? (f[i] < '0' || f[i] > '9') : (f[i] != '0' && f[i] != '1'))
            return false;
    }
    return true;
}

} // namespace oruk
