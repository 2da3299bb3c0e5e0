/*
 * Checks the visit history built from stored measurement records and its CSV export. Each visit's
 * series values and grades must equal those of analysing its record alone, and visits come out
 * oldest first. Changes and trends count from the previous complete visit, while incomplete visits
 * are listed but skipped. Cell texts and colours must stay readable on white, and the CSV must
 * read back with one row per visit. BuildHistory takes the records, the limits flag, a birth date
 * and the display tables. The tests read each visit back through SeriesSlot, ValueColumn,
 * HistoryCellText and HistoryCellColour.
 */
#include "analysis/History.h"
#include "analysis/HistoryCsv.h"
#include "analysis/HistoryTable.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace oruk {
namespace {

// Every point gets the same value, so the body energy is that value and every ratio is 1.
MeasurementRecord Visit(int mkey, double date, double value) {
    MeasurementRecord r;
    r.MKey = mkey;
    r.MeDate = date;
    r.Values.fill(value);
    return r;
}

// Values that differ per point, so every ratio and grade moves between visits.
MeasurementRecord Uneven(int mkey, double date, double base, double spread) {
    MeasurementRecord r = Visit(mkey, date, base);
    for (int i = 1; i <= kPointCount; ++i)
        r.Values[i] = base + spread * std::sin(i * 1.7 + mkey);
    return r;
}

TEST(History, EveryVisitShowsWhatItsOwnAnalysisGives) {
    const DisplayTables tables = DefaultDisplayTables();
    const double birth = 29221; // 1980-01-01
    // The records are given out of date order to check that BuildHistory sorts them.
    std::vector<MeasurementRecord> records{Uneven(3, 46030, 45, 20), Uneven(1, 46000, 30, 8),
                                           Uneven(2, 46010, 60, 25), Uneven(4, 46100, 20, 12)};
    const History h = BuildHistory(records, false, birth, tables);
    ASSERT_EQ(h.visits.size(), 4u);
    const HistoryVisit* before = nullptr;
    for (const HistoryVisit& v : h.visits) {
        SCOPED_TRACE("MKEY " + std::to_string(v.mkey));
        // Falls back to the first record, then takes the one whose MKey matches this visit.
        MeasurementRecord own = records[0];
        for (const auto& r : records)
            if (r.MKey == v.mkey)
                own = r;
        // Each record is analysed on its own here; the history must agree with this, not with any
        // value carried over from an earlier visit.
        const AnalysisResult a = Analyse(own, false, birth, tables);
        ASSERT_TRUE(v.complete);
        EXPECT_DOUBLE_EQ(v.value[SeriesSlot(HistorySeries::BodyEnergy)], a.BodyEnergy);
        EXPECT_DOUBLE_EQ(v.value[SeriesSlot(HistorySeries::Balance)], a.OverallBalance);
        EXPECT_DOUBLE_EQ(v.value[SeriesSlot(HistorySeries::UpperLower)], a.UpperMean / a.LowerMean);
        EXPECT_DOUBLE_EQ(v.value[SeriesSlot(HistorySeries::LeftRight)], a.LeftMean / a.RightMean);
        EXPECT_DOUBLE_EQ(v.value[SeriesSlot(HistorySeries::YinYang)], a.YinMean / a.YangMean);
        EXPECT_DOUBLE_EQ(v.value[SeriesSlot(HistorySeries::Autonomic)], a.GroupMax / a.GroupMin);
        EXPECT_EQ(v.grade[SeriesSlot(HistorySeries::BodyEnergy)], a.IndexGrade[1]);
        EXPECT_EQ(v.grade[SeriesSlot(HistorySeries::UpperLower)], a.IndexGrade[2]);
        EXPECT_EQ(v.grade[SeriesSlot(HistorySeries::LeftRight)], a.IndexGrade[3]);
        EXPECT_EQ(v.grade[SeriesSlot(HistorySeries::YinYang)], a.IndexGrade[4]);
        EXPECT_EQ(v.grade[SeriesSlot(HistorySeries::Autonomic)], a.IndexGrade[5]);
        EXPECT_DOUBLE_EQ(v.meridianBalance, a.MeridianBalance);
        for (HistorySeries s : kAllHistorySeries) {
            const int k = SeriesSlot(s);
            // The first visit has nothing to compare with: no change and Trend::None in every
            // series.
            if (!before) {
                EXPECT_FALSE(v.change[k]);
                EXPECT_EQ(v.trend[k], Trend::None);
                continue;
            }
            ASSERT_TRUE(v.change[k]);
            // Every visit here is complete, so the previous complete visit is simply the one
            // before.
            EXPECT_DOUBLE_EQ(*v.change[k], v.value[k] - before->value[k]);
        }
        if (before) {
            EXPECT_LT(before->date, v.date) << "oldest first";
        }
        before = &v;
    }
    EXPECT_EQ(h.visits.front().mkey, 1);
    EXPECT_EQ(h.visits.back().mkey, 4);
}

// Two visits of uniform values: the body energy is the value, graded on the male limits
// 19, 28, 30, 65, 70, 75.
TEST(History, BodyEnergyTrendFollowsTheGradeTowardOrAwayFromNormal) {
    struct Case {
        double before, after;
        int gradeBefore, gradeAfter;
        Trend trend;
        const char* changeText;
    };
    // With the limits above, 25 lies between 19 and 28 (grade -2), 29 between 28 and 30 (-1), 66
    // between 65 and 70 (1), and 72 between 70 and 75 (2). The trend compares how far each grade
    // is from 0. The change text is the signed difference with one decimal, followed by the trend
    // word.
    const Case cases[] = {
        {25, 40, -2, 0, Trend::Better, "+15.0 改善"}, {40, 29, 0, -1, Trend::Worse, "-11.0 惡化"},
        {25, 66, -2, 1, Trend::Better, "+41.0 改善"}, // crosses normal, ends nearer
        {29, 72, -1, 2, Trend::Worse, "+43.0 惡化"},  // crosses normal, ends farther
        {25, 71, -2, 2, Trend::Same, "+46.0 持平"},   // crosses to the same distance
        {35, 50, 0, 0, Trend::Same, "+15.0 持平"},    {72, 66, 2, 1, Trend::Better, "-6.0 改善"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after));
        const History h = BuildHistory({Visit(1, 46000, c.before), Visit(2, 46020, c.after)}, true, 0,
                                       DefaultDisplayTables());
        const HistoryVisit& a = h.visits[0];
        const HistoryVisit& b = h.visits[1];
        const int k = SeriesSlot(HistorySeries::BodyEnergy);
        EXPECT_EQ(a.grade[k], c.gradeBefore);
        EXPECT_EQ(b.grade[k], c.gradeAfter);
        EXPECT_EQ(b.trend[k], c.trend);
        EXPECT_EQ(HistoryCellText(b, ValueColumn(HistorySeries::BodyEnergy) + 1), c.changeText);
    }
}

TEST(History, GradeTrendTable) {
    struct Case {
        int before, after;
        Trend trend;
    };
    // Only the distance from 0 counts, so -1 to 1 is unchanged, and a grade moving to a larger
    // magnitude is worse even on the high side.
    const Case cases[] = {{-2, 1, Trend::Better}, {1, -2, Trend::Worse}, {-1, 1, Trend::Same},
                          {0, 0, Trend::Same},    {3, 0, Trend::Better}, {0, -3, Trend::Worse},
                          {2, 3, Trend::Worse}};
    for (const Case& c : cases)
        EXPECT_EQ(GradeTrend(c.before, c.after), c.trend) << c.before << " -> " << c.after;
    // For the balance series a higher value is better.
    EXPECT_EQ(BalanceTrend(70, 75.5), Trend::Better);
    EXPECT_EQ(BalanceTrend(75.5, 70), Trend::Worse);
    EXPECT_EQ(BalanceTrend(70, 70), Trend::Same);
}

TEST(History, IncompleteVisitIsListedButNotCountedFrom) {
    MeasurementRecord partial = Visit(2, 46010, 40);
    // Two points at zero leave 22 of 24 measured, which makes the visit incomplete.
    partial.Values[7] = 0;
    partial.Values[8] = 0;
    const History h =
        BuildHistory({Visit(1, 46000, 25), partial, Visit(3, 46020, 40)}, true, 0, DefaultDisplayTables());
    ASSERT_EQ(h.visits.size(), 3u);
    EXPECT_EQ(h.CompleteCount(), 2);
    const HistoryVisit& gap = h.visits[1];
    EXPECT_FALSE(gap.complete);
    EXPECT_EQ(gap.measuredPoints, 22);
    // Column 0 still shows the date and column 1 the reason it is left out; every column after
    // that is empty.
    EXPECT_EQ(HistoryCellText(gap, 0), "2025-12-19 00:00");
    EXPECT_EQ(HistoryCellText(gap, 1), "未完成（22/24 點），不列入圖表");
    EXPECT_EQ(HistoryCellText(gap, 2), "");
    // The change after the gap counts from the complete visit before it.
    const HistoryVisit& last = h.visits[2];
    EXPECT_EQ(HistoryCellText(last, ValueColumn(HistorySeries::BodyEnergy)), "40.0 正常");
    // The last visit's +15.0 is 40 against the first visit's 25, not against the incomplete visit
    // between them.
    EXPECT_EQ(HistoryCellText(last, ValueColumn(HistorySeries::BodyEnergy) + 1), "+15.0 改善");
    EXPECT_EQ(HistoryCellText(h.visits[0], ValueColumn(HistorySeries::BodyEnergy)), "25.0 偏低-2");
    // The first complete visit shows a dash where a change would go.
    EXPECT_EQ(HistoryCellText(h.visits[0], ValueColumn(HistorySeries::BodyEnergy) + 1), "—");
}

TEST(History, MarksAreReadableOnWhite) {
    const Rgb white{255, 255, 255};
    for (Trend t : {Trend::Better, Trend::Worse, Trend::Same})
        EXPECT_GE(ContrastRatio(TrendColour(t), white), kReadableContrast);
    for (int g = -3; g <= 3; ++g)
        EXPECT_GE(ContrastRatio(GradeColour(g), white), kReadableContrast) << g;
    EXPECT_NE(TrendColour(Trend::Better), TrendColour(Trend::Worse));
    const History h =
        BuildHistory({Visit(1, 46000, 25), Visit(2, 46010, 40)}, true, 0, DefaultDisplayTables());
    const int change = ValueColumn(HistorySeries::BodyEnergy) + 1;
    // An improved change is drawn in a fixed dark green; a low-graded value is drawn in a fixed
    // dark blue.
    EXPECT_EQ(HistoryCellColour(h.visits[1], change), (Rgb{0x00, 0x70, 0x00}));
    EXPECT_EQ(HistoryCellColour(h.visits[0], ValueColumn(HistorySeries::BodyEnergy)),
              (Rgb{0x00, 0x00, 0x80}));
}

// A plain RFC 4180 reader: fields split at commas outside quotes, "" inside quotes is a quote.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote becomes one quote, and the second one is skipped.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(field);
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Text that does not end in CR LF leaves a field or row pending; that row is dropped from the
    // result and the expectation fails.
    EXPECT_TRUE(field.empty() && row.empty()) << "the last line ends in CR LF";
    return rows;
}

TEST(HistoryCsv, ReadsBackAsOneRowPerVisitWithEveryValue) {
    MeasurementRecord partial = Uneven(5, 46050, 33, 9);
    // Point 24 missing makes this visit incomplete. The fractional dates check the time of day,
    // and HighVoltage on the second record checks the flag column.
    partial.Values[24] = 0;
    std::vector<MeasurementRecord> records{Uneven(1, 46000.25, 30, 8), Uneven(2, 46010.5, 60, 25), partial};
    records[1].HighVoltage = true;
    const History h = BuildHistory(records, true, 0, DefaultDisplayTables());
    const std::string csv = HistoryCsv(h);
    ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u) << "byte-order mark";
    // The three mark bytes are dropped before parsing.
    const auto rows = ReadCsv(csv.substr(3));
    ASSERT_EQ(rows.size(), 4u);
    const auto& header = rows[0];
    // Date, MKEY, the high-voltage flag and the complete flag come first, then ME1..ME24 at
    // columns 4..27. Next are 11 series columns from 28 to 38: body energy and its grade, the
    // overall balance without a grade, then a value and a grade for each of the four ratios. The
    // meridian balance ends the row.
    ASSERT_EQ(header.size(), 4u + 24 + 11 + 1);
    EXPECT_EQ(header[0], "日期");
    EXPECT_EQ(header[4], "ME1");
    EXPECT_EQ(header[27], "ME24");
    EXPECT_EQ(header[28], "身體能量");
    EXPECT_EQ(header[29], "身體能量等級");
    EXPECT_EQ(header[30], "整體平衡");
    EXPECT_EQ(header.back(), "經絡平衡");
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const HistoryVisit& v = h.visits[r - 1];
        const auto& row = rows[r];
        SCOPED_TRACE("row " + std::to_string(r));
        ASSERT_EQ(row.size(), header.size());
        EXPECT_EQ(row[1], std::to_string(v.mkey));
        EXPECT_EQ(row[2], v.highVoltage ? "HI" : "NRM");
        for (int i = 1; i <= kPointCount; ++i)
            EXPECT_NEAR(std::stod(row[3 + static_cast<std::size_t>(i)]), v.values[i], 1e-8);
        if (!v.complete) {
            EXPECT_EQ(row[3], "否");
            // An incomplete visit keeps its point values but leaves the series columns empty.
            EXPECT_EQ(row[28], "");
            continue;
        }
        EXPECT_EQ(row[3], "是");
        EXPECT_NEAR(std::stod(row[28]), v.value[0], 1e-8);
        EXPECT_EQ(std::stoi(row[29]), v.grade[0]);
        EXPECT_NEAR(std::stod(row[30]), v.value[1], 1e-8);
        EXPECT_NEAR(std::stod(row[37]), v.value[5], 1e-8);
        EXPECT_EQ(std::stoi(row[38]), v.grade[5]);
        EXPECT_NEAR(std::stod(row.back()), v.meridianBalance, 1e-8);
    }
    // The fractional day of the first record comes out as the time of day, with seconds.
    EXPECT_EQ(rows[1][0], "2025-12-09T06:00:00");
}

TEST(HistoryCsv, TextFieldsAreQuotedAndNeverTakenForFormulas) {
    struct Case {
        const char* text;
        const char* field;
    };
    // A field is quoted when it holds a comma, a quote or a newline, and inner quotes are doubled.
    // A leading =, +, - or @ gets an apostrophe, so a spreadsheet shows it as text instead of
    // evaluating it.
    const Case cases[] = {{"plain", "plain"},
                          {"a,b", "\"a,b\""},
                          {"say \"hi\"", "\"say \"\"hi\"\"\""},
                          {"two\nlines", "\"two\nlines\""},
                          {"=SUM(A1)", "'=SUM(A1)"},
                          {"+1", "'+1"},
                          {"-2", "'-2"},
                          {"@x", "'@x"},
                          {"王,小明", "\"王,小明\""}};
    for (const Case& c : cases)
        EXPECT_EQ(CsvTextField(c.text), c.field) << c.text;
}

} // namespace
} // namespace oruk
