/*
 * Tests the text, colour, boldness and alignment of cells in the subject list, the measurement
 * grid and the browser value grid, the formatting of point values, and which toolbar commands the
 * record browser enables. Every function tested here is called directly on values built in the
 * test; no database is opened.
 */
#include "core/Settings.h"
#include "records/RecordGrids.h"

#include <gtest/gtest.h>

using namespace oruk;

TEST(RecordGrids, PointValuesShowWithoutSpareZeros) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, ""},         {0.04, ""},     {0.05, ".1"}, {0.5, ".5"},  {12.0, "12"},
                 {12.34, "12.3"}, {99.96, "100"}, {200, "200"}, {7.25, "7.3"}};
    for (const auto& c : cases)
        EXPECT_EQ(PointValueText(c.value), c.text) << c.value;
}

TEST(RecordGrids, SubjectListCellsTextColourAndAlignment) {
    Subject woman;
    woman.CustNo = "A1";
    woman.Name = "王小華";
    woman.Male = false;
    woman.Tel = "02-1234";
    woman.Email = "w@x.example";
    Subject man = woman;
    man.Male = true;

    // The fourth argument is the day ages are measured against. Column 3 is the sex, centred and
    // coloured.
    const GridCellLook sexF = SubjectListCell(woman, 0, 3, 50000);
    EXPECT_EQ(sexF.text, "女");
    EXPECT_EQ(sexF.colour, (Rgb{200, 0, 0}));
    EXPECT_TRUE(sexF.centred);
    const GridCellLook sexM = SubjectListCell(man, 0, 3, 50000);
    EXPECT_EQ(sexM.text, "男");
    EXPECT_EQ(sexM.colour, (Rgb{0, 128, 0}));

    // Every other cell is black, not bold; the row number counts from 1.
    const struct {
        int column;
        const char* text;
        bool centred;
    } cells[] = {{0, "8", false}, {1, "A1", false}, {2, "王小華", false},  {4, "", true},
                 {5, "", true},   {6, "", true},    {7, "02-1234", false}, {9, "w@x.example", false}};
    for (const auto& c : cells) {
        const GridCellLook look = SubjectListCell(woman, 7, c.column, 50000);
        EXPECT_EQ(look.text, c.text) << c.column;
        EXPECT_EQ(look.centred, c.centred) << c.column;
        EXPECT_EQ(look.colour, (Rgb{0, 0, 0})) << c.column;
        EXPECT_FALSE(look.bold);
    }
    // A birth 40 years of 365 days before day 50000 shows age "40.0" in column 5; column 4 then
    // shows something too.
    woman.Birth = 50000 - 365 * 40;
    EXPECT_EQ(SubjectListCell(woman, 0, 5, 50000).text, "40.0");
    EXPECT_FALSE(SubjectListCell(woman, 0, 4, 50000).text.empty());
}

TEST(RecordGrids, MeasurementGridColumnsFormatsAndColours) {
    StoredMeasurement m;
    // The fraction .5 of the day is noon, hence "12:00:00" in column 2.
    m.MeDate = 45000.5;
    m.HighVoltage = true;
    for (int p = 1; p <= kPointCount; ++p)
        m.Values[p] = p * 2.5;
    m.Values[7] = 0;

    // Row index 2 shows as "3" in column 0.
    EXPECT_EQ(MeasurementGridCell(m, 2, 0, 0).text, "3");
    EXPECT_EQ(MeasurementGridCell(m, 0, 2, 0).text, "12:00:00");
    const GridCellLook avg = MeasurementGridCell(m, 0, 3, 0);
    EXPECT_EQ(avg.text, "30.5"); // (750 - 17.5) / 24: the unmeasured point counts as its 0
    EXPECT_EQ(avg.colour, (Rgb{0, 0, 255}));
    EXPECT_TRUE(avg.bold);
    EXPECT_EQ(MeasurementGridCell(m, 0, 4, 0).text, "");
    // Column 4 is the age at measurement: blank with no birth date, and "10.0" for a birth 3650
    // days before the measurement.
    EXPECT_EQ(MeasurementGridCell(m, 0, 4, 45000.5 - 3650).text, "10.0");
    const GridCellLook hi = MeasurementGridCell(m, 0, 5, 0);
    EXPECT_EQ(hi.text, "HI");
    EXPECT_EQ(hi.colour, (Rgb{200, 0, 0}));
    EXPECT_TRUE(hi.bold);
    m.HighVoltage = false;
    const GridCellLook nrm = MeasurementGridCell(m, 0, 5, 0);
    EXPECT_EQ(nrm.text, "NRM");
    EXPECT_EQ(nrm.colour, (Rgb{0, 128, 0}));
    // Columns 6 to 29 hold points 1 to 24 in order. Column 6 is point 1 at 2.5, column 12 is the
    // zeroed point 7, and column 29 is point 24 at 60.
    EXPECT_EQ(MeasurementGridCell(m, 0, 6, 0).text, "2.5"); // ME1
    EXPECT_EQ(MeasurementGridCell(m, 0, 12, 0).text, "");   // ME7 = 0
    EXPECT_EQ(MeasurementGridCell(m, 0, 29, 0).text, "60"); // ME24
    EXPECT_EQ(MeasurementGridCell(m, 0, 29, 0).colour, (Rgb{0, 0, 0}));
    EXPECT_FALSE(MeasurementGridCell(m, 0, 29, 0).bold);
    EXPECT_FALSE(MeasurementGridCell(m, 0, 0, 0).centred);
    EXPECT_TRUE(MeasurementGridCell(m, 0, 1, 0).centred);

    // Headers: the left side's points in bold navy, everything else plain.
    for (int c = 0; c < kMeasurementGridColumns; ++c) {
        // Columns 6 to 11 and 18 to 23 are the left side's points.
        const bool left = (c >= 6 && c <= 11) || (c >= 18 && c <= 23);
        const GridCellLook h = MeasurementHeaderLook(c);
        EXPECT_EQ(h.bold, left) << c;
        EXPECT_EQ(h.colour, left ? (Rgb{0, 0, 128}) : (Rgb{0, 0, 0})) << c;
    }
    EXPECT_EQ(MeasurementHeaderLook(6).text, "左-肺經");
    EXPECT_EQ(MeasurementHeaderLook(24).text, "右-脾經");
    EXPECT_EQ(MeasurementHeaderLook(4).text, " 測量年齡");
}

TEST(RecordGrids, BrowserToolbarFollowsTheActiveGrid) {
    using G = BrowserGrid;
    const struct {
        G grid;
        int subjects, measurements;
        BrowserCommands
            expected; // Load, AddSubject, ChangeSubject, DeleteSubject, AddData, ChangeData, DeleteData
    } cases[] = {
        {G::Subjects, 0, 0, {false, true, false, false, false, false, false}},
        {G::Subjects, 5, 3, {false, true, true, true, false, false, false}},
        {G::Measurements, 0, 0, {false, false, false, false, false, false, false}},
        {G::Measurements, 5, 0, {false, false, false, false, true, false, false}},
        {G::Measurements, 5, 3, {true, false, false, false, true, true, true}},
    };
    // AddSubject belongs to the subject grid only. On the measurement grid, AddData needs at least
    // one subject, and Load, ChangeData and DeleteData need at least one measurement.
    for (const auto& c : cases)
        EXPECT_EQ(BrowserCommandsFor(c.grid, c.subjects, c.measurements), c.expected)
            << int(c.grid) << " " << c.subjects << " " << c.measurements;
}

TEST(RecordGrids, BrowserValuesFollowTheMeridianOrderAndLeaveZerosEmpty) {
    Settings s;
    s.MeridianOrderMode = 1; // LU LI PC TE HT SI SP ST LR GB KI BL
    const DisplayTables tables = s.Tables();
    PointValues v{};
    for (int p = 1; p <= kPointCount; ++p)
        v[p] = 100 + p + 0.25;
    v[12] = 0;
    const GridContent c = BrowserValuesContent(v, tables);
    // Cells are indexed [row][column]: row 1 is the left side, row 2 the right, and column 1 is
    // the first meridian of the order.
    EXPECT_EQ(c.cells[1][1].text, "101.2"); // LU left: point 1
    EXPECT_EQ(c.cells[1][2].text, "106.2"); // LI left: point 6
    EXPECT_EQ(c.cells[2][2].text, "");      // LI right: point 12 is 0
    EXPECT_EQ(c.cells[2][8].text, "124.2"); // ST right: point 24
    for (const auto& row : c.cells)
        for (const auto& cell : row)
            EXPECT_EQ(cell.colour, (Rgb{0, 0, 0}));
    const GridHeaders h = BrowserValuesHeaders(tables);
    EXPECT_EQ(h.columns[2], "大腸");
    EXPECT_EQ(h.left, "左側");
    EXPECT_EQ(h.right, "右側");
}
