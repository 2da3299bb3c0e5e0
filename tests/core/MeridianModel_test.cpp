/*
 * Checks the meridian model: the fixed meridian table, and BuildDisplayTables, which turns an
 * order mode, a twelve-column order, a coefficient mode and custom coefficients into position,
 * point and coefficient tables. It also covers the picture file names, the 24-field fixed-width
 * value text and the memo line helpers. Every BuildDisplayTables call here starts from the
 * identity order and all-one coefficients, so a change in its output comes from the mode or the
 * one entry a test alters. MeasurementRecord::Compensate is checked against tables built the same
 * way.
 */
#include "core/MeasurementRecord.h"
#include "core/MeridianModel.h"

#include <gtest/gtest.h>

using namespace oruk;

namespace {
// Builds the order in which column k holds meridian k, for indices 1 to 12.
OneBased<int, 12> IdentityOrder() {
    OneBased<int, 12> o;
    for (int k = 1; k <= 12; ++k)
        o[k] = k;
    return o;
}
// All twelve custom coefficients are 1.0, so a mode that takes them leaves values unchanged.
OneBased<double, 12> Ones() {
    OneBased<double, 12> c;
    c.fill(1.0);
    return c;
}
} // namespace

TEST(MeridianModel, TableOrderAndTexts) {
    const auto& t = MeridianTable();
    EXPECT_EQ(t[1].Code, "LU");
    EXPECT_EQ(t[8].Name, "肝經");
    EXPECT_EQ(t[10].SourcePoint, "束骨 BL65");
    EXPECT_EQ(t[12].EnglishName, "Stomach Meridian(ST)");
}

TEST(MeridianModel, DefaultOrderMapsPositionsToPoints) {
    const auto t = BuildDisplayTables(0, IdentityOrder(), 0, Ones());
    // Columns 1-6 fill positions 1-6 and again 7-12, and columns 7-12 fill 13-18 and again 19-24,
    // so position 15 shows meridian 9.
    const int byPos[] = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 7, 8, 9, 10, 11, 12};
    for (int p = 1; p <= 24; ++p) {
        EXPECT_EQ(t.PointIndexByPos[p], p);
        EXPECT_EQ(t.MeridianByPos[p], byPos[p - 1]);
    }
}

TEST(MeridianModel, AlternativeOrderPairsYinWithYang) {
    const auto t = BuildDisplayTables(1, IdentityOrder(), 0, Ones());
    EXPECT_EQ(t.PointIndexByPos[2], 6);
    EXPECT_EQ(t.PointIndexByPos[8], 12);
    EXPECT_EQ(t.PointIndexByPos[14], 18);
    EXPECT_EQ(t.PointIndexByPos[20], 24);
    // MeridianPointPair[8] holds the points at column 8's two positions, 14 and 20, which are the
    // 18 and 24 checked above.
    EXPECT_EQ(t.MeridianPointPair[8], std::make_pair(18, 24));
}

TEST(MeridianModel, CustomOrderWithFootMeridianFirst) {
    auto order = IdentityOrder();
    std::swap(order[1], order[7]); // SP in column 1, LU in column 7
    const auto t = BuildDisplayTables(2, order, 0, Ones());
    // Meridian 7 now sits in column 1, so column 1's positions 1 and 7 show its points 13 and 19.
    // Meridian 1, moved to column 7, shows its point 1 at position 13.
    EXPECT_EQ(t.PointIndexByPos[1], 13);
    EXPECT_EQ(t.PointIndexByPos[7], 19);
    // The side comes from the position (1 or 7, the two halves of column 1) and the 腳 part from
    // the foot meridian placed there.
    EXPECT_EQ(PositionText(DisplayTables::SideOfPosition(1), t.MeridianByPos[1]), "左  腳");
    EXPECT_EQ(PositionText(DisplayTables::SideOfPosition(7), t.MeridianByPos[7]), "右  腳");
    EXPECT_EQ(t.PointIndexByPos[13], 1);
}

TEST(MeridianModel, CustomOrderOutsideTheTableFallsBackToTheColumnsMeridian) {
    // A hand-edited settings file may hold any integer; every reader of the order indexes the
    // meridian table with it, so the order itself must name a meridian.
    auto order = IdentityOrder();
    // Zero, one past the table and a negative value are each replaced by the column's own number,
    // as the loop below checks for every column.
    order[1] = 0;
    order[9] = 13;
    order[12] = -4;
    const auto t = BuildDisplayTables(2, order, 0, Ones());
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(t.MeridianOrder[k], k) << "column " << k;
    // Column 9 keeps meridian 9 with its points 15 and 21, so position 15 still maps to meridian
    // 9.
    EXPECT_EQ(t.MeridianPointPair[9], std::make_pair(15, 21));
    EXPECT_EQ(t.MeridianByPos[15], 9);
}

TEST(MeridianModel, CoefficientModes) {
    auto custom = Ones();
    custom[3] = 2.5;
    // Mode 0 gives meridian 8 a built-in coefficient, not one from the custom array. Mode 1 gives
    // 1.0, and mode 7 takes the custom entry, here 2.5 for meridian 3.
    EXPECT_DOUBLE_EQ(BuildDisplayTables(0, IdentityOrder(), 0, custom).MeridianCoefficient[8], 1.2424);
    EXPECT_DOUBLE_EQ(BuildDisplayTables(0, IdentityOrder(), 1, custom).MeridianCoefficient[8], 1.0);
    EXPECT_DOUBLE_EQ(BuildDisplayTables(0, IdentityOrder(), 7, custom).MeridianCoefficient[3], 2.5);

    MeasurementRecord r;
    for (int i = 1; i <= 24; ++i)
        r.Values[i] = 10 + i;
    // With mode 1 every coefficient is 1.0, so compensation must give back the raw values 11 to 34
    // unchanged.
    r.Compensate(BuildDisplayTables(0, IdentityOrder(), 1, custom));
    EXPECT_EQ(r.Compensated, r.Values);
}

TEST(MeridianModel, PictureFileNames) {
    // Points 1-12 take h and 13-24 take f, numbered 1 to 6 within each group of six: point 12 is
    // h6, 19 is f1 and 18 is f6. The second argument picks the prefix, and style 1 gives PL for
    // both groups.
    EXPECT_EQ(PointPictureFileName(1, 1), "PLh1.bmp");
    EXPECT_EQ(PointPictureFileName(12, 2), "GRh6.bmp");
    EXPECT_EQ(PointPictureFileName(19, 3), "CRf1.bmp");
    EXPECT_EQ(PointPictureFileName(18, 1), "PLf6.bmp");
}

TEST(StdColumn, FormatsFiveCharacterFields) {
    PointValues zeros{};
    std::string expected;
    // Each of the 24 fields is five characters wide with one decimal, right aligned, giving 120
    // characters in all.
    for (int i = 0; i < 24; ++i)
        expected += "  0.0";
    EXPECT_EQ(FormatStd(zeros), expected);

    PointValues s{};
    s[1] = 5.0;
    s[2] = 12.34;
    s[3] = 100.0;
    s[4] = -250; // would widen the field; held at the edge so later slices stay in place
    s[5] = 97.5;
    const std::string text = FormatStd(s);
    EXPECT_EQ(text.size(), 120u);
    // 12.34 rounds to 12.3, 100.0 fills its field with no blank and -250 is held at -99.9, so
    // fields 1-4 are exactly the first 20 characters.
    EXPECT_EQ(text.substr(0, 20), "  5.0 12.3100.0-99.9");
    // Each five-character slice is read back. The rounded 12.34 returns as 12.3, and field 4's
    // clamped value is not compared.
    const PointValues back = ParseStd(text);
    EXPECT_DOUBLE_EQ(back[1], 5.0);
    EXPECT_DOUBLE_EQ(back[2], 12.3);
    EXPECT_DOUBLE_EQ(back[3], 100.0);
    EXPECT_DOUBLE_EQ(back[5], 97.5);
}

TEST(StdColumn, EmptyAndUnreadableFieldsReadAsZero) {
    EXPECT_EQ(ParseStd(""), PointValues{});
    // The slices are "  5.0", "  abc" and " 12.3". The unreadable middle one and the fourth field,
    // beyond the end of the text, both read as zero.
    const PointValues back = ParseStd("  5.0  abc 12.3");
    EXPECT_DOUBLE_EQ(back[1], 5.0);
    EXPECT_DOUBLE_EQ(back[2], 0.0);
    EXPECT_DOUBLE_EQ(back[3], 12.3);
    EXPECT_DOUBLE_EQ(back[4], 0.0);
}

TEST(MemoText, SplitsAndJoinsLines) {
    const std::vector<std::string> lines{"第一行", "", "third"};
    // Joining then splitting gives back the same lines, including the empty middle one. An empty
    // text splits into no lines, not into one empty line.
    EXPECT_EQ(SplitMemo(JoinMemo(lines)), lines);
    EXPECT_EQ(SplitMemo("a\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitMemo("").empty());
}
