/*
 * Checks the grid that lists one subject's measurements. It loads by subject number and birth date
 * and puts the newest first. It shows 30 columns with their texts, colours, fonts and alignment,
 * turns the header gradient orange when active, and loads an unknown subject as empty.
 */
#include "RecordsGuiFixture.h"
#include "widgets/GradientHeader.h"
#include "widgets/MeasurementGrid.h"

#include <QFont>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::Cell;

namespace {

using MeasurementGridTest = oruk::test::RecordsGuiTest;

TEST_F(MeasurementGridTest, OneSubjectsMeasurementsNewestFirstWithTheirLooks) {
    AddSubject("M1", "Lu", true, 45000 - 3650);
    AddSubject("M2", "Ye");
    AddMeasurement("M1", 45000.25, 10, false);
    AddMeasurement("M1", 45100.5, 20, true);
    AddMeasurement("M2", 45200, 30);
    MeasurementGrid grid;
    grid.resize(1200, 300);
    grid.show();
    // Only M1's two rows load; M2's measurement stays out.
    ASSERT_TRUE(grid.Load(*records, "M1", 45000 - 3650));
    ASSERT_EQ(grid.Count(), 2);
    EXPECT_EQ(grid.model()->columnCount(), 30);
    EXPECT_EQ(grid.CurrentRow(), 0);
    // 45100.5 is newer than 45000.25, so it is row 0, and its day fraction .5 shows as 12:00:00.
    EXPECT_EQ(grid.CurrentMeasurement()->MeDate, 45100.5);
    EXPECT_EQ(Cell(&grid, 0, 0), "1");
    EXPECT_EQ(Cell(&grid, 0, 2), "12:00:00");
    EXPECT_EQ(Cell(&grid, 0, 3), "32.5"); // 20 + the mean of 1 .. 24
    EXPECT_EQ(Cell(&grid, 1, 4), "10.0");
    EXPECT_EQ(Cell(&grid, 0, 5), "HI");
    EXPECT_EQ(Cell(&grid, 1, 5), "NRM");
    // Columns 6 to 29 hold the 24 point values, so row 0 (base 20) shows 21 for ME1 and row 1
    // (base 10) shows 34 for ME24.
    EXPECT_EQ(Cell(&grid, 0, 6), "21");  // ME1
    EXPECT_EQ(Cell(&grid, 1, 29), "34"); // ME24

    auto role = [&](int row, int column, int r) { return grid.model()->index(row, column).data(r); };
    EXPECT_EQ(role(0, 5, Qt::ForegroundRole).value<QColor>(), QColor(200, 0, 0));
    EXPECT_EQ(role(1, 5, Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
    EXPECT_TRUE(role(0, 3, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(role(0, 3, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    EXPECT_EQ(role(0, 7, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
    EXPECT_EQ(role(0, 7, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    auto header = [&](int column, int r) { return grid.model()->headerData(column, Qt::Horizontal, r); };
    EXPECT_EQ(header(6, Qt::DisplayRole).toString(), "左-肺經");
    EXPECT_EQ(header(6, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 128));
    EXPECT_EQ(header(12, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));

    EXPECT_EQ(grid.Header()->From(), QColor(0xD5, 0xDE, 0xF2));
    grid.SetActive(true);
    EXPECT_EQ(grid.Header()->From(), QColor(0xFF, 0x9F, 0x35));
    EXPECT_EQ(grid.Header()->To(), QColor(0xFF, 0xD8, 0xAC));

    // An unknown subject still loads successfully, with no rows and no current measurement.
    ASSERT_TRUE(grid.Load(*records, "nobody", 0));
    EXPECT_EQ(grid.Count(), 0);
    EXPECT_FALSE(grid.CurrentMeasurement());
}

} // namespace
