/*
 * Checks manual entry of point values. The tests cover how a typed cell is parsed, clamped and
 * reformatted, and how Enter moves through a grid of two rows by 12 columns. They also cover the
 * captions each mode uses, how the date pickers start, and how a day and a time of day combine.
 * ManualSheet is checked for placing typed values at point indexes through DisplayTables and for
 * keeping read values in cells that were not typed.
 */
#include "measurement/ManualEntry.h"

#include <gtest/gtest.h>

namespace oruk {
namespace {

TEST(ManualCellTest, TypedTextBecomesAValueInRangeOrIsRefused) {
    struct Case {
        const char* typed;
        bool valid;
        const char* text;
        double value;
    } cases[] = {
        {"0.09", true, "", 0},
        {"0.1", true, "  0.1", 0.1},
        {"250", true, "200.0", 200},
        {"200", true, "200.0", 200},
        {"", true, "", 0},
        {"  ", true, "", 0},
        {" 12.34 ", true, " 12.3", 12.34},
        {"-5", true, "", 0},
        {"7.", true, "  7.0", 7},
        {".5", true, "  0.5", 0.5},
        {"-", false, "", 0},
        {".", false, "", 0},
        {"1.2.3", false, "", 0},
        {"--1", false, "", 0},
        {"1-2", false, "", 0},
    };
    // Values below 0.1, including negatives, are accepted as an empty zero, while values above 200
    // become 200. Accepted values are shown right-aligned in five characters with one decimal, and
    // 12.34 is shown as " 12.3" but keeps its full value. Text with only a sign or a point, or
    // with more than one of either, is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const ManualCell cell = NormaliseManualCell(c.typed);
        EXPECT_EQ(cell.valid, c.valid);
        if (!c.valid) {
            EXPECT_NE(cell.message.find("不是數值"), std::string::npos);
            continue;
        }
        EXPECT_EQ(cell.text, c.text);
        EXPECT_DOUBLE_EQ(cell.value, c.value);
    }
    // Zero is shown as an empty cell, and other values are shown with one decimal.
    EXPECT_EQ(ManualCellText(0), "");
    EXPECT_EQ(ManualCellText(45.25), "45.2");
}

TEST(ManualCellTest, EnterMovesRightThenToTheSecondRowAndStopsAtTheEnd) {
    // Enter moves right along row 1, wraps from column 12 to column 1 of row 2, and stays put on
    // the last cell.
    EXPECT_EQ(CellAfterEnter({5, 1}), (GridCell{6, 1}));
    EXPECT_EQ(CellAfterEnter({12, 1}), (GridCell{1, 2}));
    EXPECT_EQ(CellAfterEnter({11, 2}), (GridCell{12, 2}));
    EXPECT_EQ(CellAfterEnter({12, 2}), (GridCell{12, 2}));
}

TEST(ManualEntryTest, TextsByMode) {
    EXPECT_EQ(ManualEntryTextsFor(ManualEntryMode::Change).caption, "經絡能量數據修改");
    EXPECT_EQ(ManualEntryTextsFor(ManualEntryMode::Change).title, "經絡能量修改值");
    EXPECT_EQ(ManualEntryTextsFor(ManualEntryMode::Change).status,
              "修改原有資料。請輸入 0.1 - 200.0 的數值，不在這個範圍內將視為無效的輸入值。");
    // Add and Current share one set of texts; only Change has its own.
    for (ManualEntryMode mode : {ManualEntryMode::Add, ManualEntryMode::Current}) {
        EXPECT_EQ(ManualEntryTextsFor(mode).caption, "經絡能量數據輸入");
        EXPECT_EQ(ManualEntryTextsFor(mode).title, "經絡能量新增輸入值");
        EXPECT_EQ(ManualEntryTextsFor(mode).status,
                  "輸入經絡能量資料。請輸入 0.1 - 200.0 的數值，不在這個範圍內將視為無效的輸入值。");
    }
}

TEST(ManualEntryTest, PickersOnShowByModeAndSourceDate) {
    const double now = 46000.5;
    struct Case {
        int mode;
        double source;
        double shown;
        bool ticked, enabled;
    } cases[] = {
        {2, 45000.25, now, true, true}, {1, 45000.25, 45000.25, true, true},
        {1, 3999, now, false, false},   {1, 4000, 4000, true, true},
        {3, 0, now, true, true},        {3, 45000.25, 45000.25, true, true},
    };
    // Mode 2 always shows now. Mode 1 shows the source date when it is at least 4000, and
    // otherwise shows now with the picker unticked and disabled. Mode 3 shows now for a zero
    // source and the source date otherwise.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " source " << c.source);
        const ManualPickers p = ManualPickersFor(static_cast<ManualEntryMode>(c.mode), c.source, now);
        EXPECT_DOUBLE_EQ(p.shown, c.shown);
        EXPECT_EQ(p.ticked, c.ticked);
        EXPECT_EQ(p.enabled, c.enabled);
    }
}

TEST(ManualEntryTest, StoredDateTimeIsTheDayWithTheTimeToTheSecond) {
    // An unticked picker stores 0 whatever the day and time.
    EXPECT_DOUBLE_EQ(ManualDateTime(false, 45000, 0.5), 0);
    // 14:30:15.6 keeps whole seconds; the date's own time of day does not count.
    const double time = (14 * 3600 + 30 * 60 + 15.6) / 86400.0;
    // The day's fraction is dropped (45000.9 becomes 45000) and the time is cut to whole seconds
    // (15.6 becomes 15).
    EXPECT_NEAR(ManualDateTime(true, 45000.9, time), 45000 + (14 * 3600 + 30 * 60 + 15) / 86400.0, 1e-9);
}

TEST(ManualEntryTest, TypedValuesLandAtThePointIndexesOfAnyOrder) {
    const DisplayTables standard = DefaultDisplayTables();
    // The alternative tables keep the standard meridian order but use a different first argument,
    // which changes how positions map to point indexes.
    const DisplayTables alt = BuildDisplayTables(1, standard.MeridianOrder, 0, DefaultMeridianCoefficients());
    for (const DisplayTables* tables : {&standard, &alt}) {
        ManualSheet sheet(PointValues{}, *tables);
        // Each position gets pos + 0.5, so any misplaced value would show up at the wrong index.
        for (int pos = 1; pos <= kPointCount; ++pos)
            sheet.Type(pos, std::to_string(pos) + ".5");
        // An empty cell stores 0 and 300 is clamped to 200.
        sheet.Type(3, "");
        sheet.Type(4, "300");
        const PointValues v = sheet.Values();
        for (int pos = 1; pos <= kPointCount; ++pos) {
            const double expected = pos == 3 ? 0 : (pos == 4 ? 200 : pos + 0.5);
            EXPECT_DOUBLE_EQ(v[tables->PointIndexByPos[pos]], expected) << "position " << pos;
        }
    }
    // Position 2 of the alternative order is the left large intestine point (index 6).
    ManualSheet one(PointValues{}, alt);
    one.Type(2, "33.3");
    EXPECT_DOUBLE_EQ(one.Values()[6], 33.3);
}

// What a cell stores and shows after typing, for values read as 123.456 (shown "123.5"), 250
// (above the 200 that typing allows) and 12.3.
TEST(ManualEntryTest, OnlyTypedCellsTakeTheTypedValue) {
    const DisplayTables tables = DefaultDisplayTables();
    const int point = tables.PointIndexByPos[1];
    const struct {
        double read;
        const char* typed; // nullptr: not typed
        double stored;
        const char* shown;
    } cases[] = {
        {123.456, nullptr, 123.456, "123.5"},
        {123.456, "123.5", 123.456, "123.5"}, // the number it showed: no change
        {123.456, "123.4", 123.4, "123.4"},
        {250, nullptr, 250, "250.0"},
        {250, "250", 250, "250.0"},
        {250, "300", 200, "200.0"},
        {250, "x", 250, "250.0"}, // no number: the cell keeps what it was
        {12.3, "0.05", 0, ""},
    };
    // The shown text is right-aligned, so leading spaces are removed before comparing.
    auto trimmed = [](std::string t) { return t.erase(0, t.find_first_not_of(' ')); };
    // Typing the text a cell already shows keeps the full read value, and 250, above the typing
    // range, survives until a different number is typed. Text that is not a number leaves the cell
    // unchanged, and 0.05 clears the cell to zero.
    for (const auto& c : cases) {
        PointValues read{};
        read[point] = c.read;
        ManualSheet sheet(read, tables);
        if (c.typed)
            sheet.Type(1, c.typed);
        EXPECT_EQ(sheet.Values()[point], c.stored) << c.read << " " << (c.typed ? c.typed : "-");
        EXPECT_EQ(trimmed(sheet.Text(1)), c.shown) << c.read << " " << (c.typed ? c.typed : "-");
    }
    PointValues read{};
    read[point] = 40;
    ManualSheet sheet(read, tables);
    // A nonzero read value counts as a value, and Clear sets every cell back to zero.
    EXPECT_TRUE(sheet.AnyValue());
    sheet.Clear();
    EXPECT_FALSE(sheet.AnyValue());
    EXPECT_EQ(sheet.Values()[point], 0);
}

} // namespace
} // namespace oruk
