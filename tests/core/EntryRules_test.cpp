/*
 * Checks the entry rules that refuse a patient number, a birthday or a measurement date; each rule
 * returns an optional message that is empty when the value is taken. Dates are OLE day numbers
 * parsed from ISO text, and each table row runs under SCOPED_TRACE so a failure names its case.
 */
#include "core/EntryRules.h"
#include "core/OleDate.h"

#include <gtest/gtest.h>

using namespace oruk;

namespace {

double Day(const char* iso) {
    // The fraction carries the time of day: 10:30 adds 10.5 / 24 = 0.4375 to the day number.
    return ParseIsoDate(iso).value();
}

} // namespace

// Letters of any script, accents, full-width letters and a plain space are taken; zero-width and
// format characters, C0 and C1 controls, DEL, other spaces, fillers, variation selectors and
// private-use characters all get the same one refusal sentence.
TEST(EntryRules, NumbersWithInvisibleOrControlCharactersAreRefused) {
    const std::string refusal = "編號中有看不見的字元或控制字元（例如零寬空白、定位字元、全形空白），"
                                "看起來與另一個編號相同卻不相同。請刪除這些字元後重新輸入編號。";
    const struct {
        const char* what;
        std::string number;
        bool refused;
    } cases[] = {
        {"plain", "A-001", false},
        {"Chinese", "王小明01", false},
        {"plain space inside", "A 1", false},
        {"accented and full-width letters", "Émile ＡＢ", false},
        {"zero-width space", "A\u200B1", true},
        {"zero-width joiner", "A1\u200D", true},
        {"word joiner", "\u2060A1", true},
        {"byte order mark", "A\uFEFF1", true},
        {"soft hyphen", "A\u00AD1", true},
        {"right-to-left override", "A\u202E1", true},
        {"tab", "A\t1", true},
        {"line feed", "A\n1", true},
        {"escape", "A\x1B[31m", true},
        {"delete", "A\x7F", true},
        {"C1 control", "A\u00851", true},
        {"no-break space", "A\u00A01", true},
        {"ideographic space", "A\u30001", true},
        {"Hangul filler", "A\u31641", true},
        {"variation selector", "A\uFE0F1", true},
        {"private use", "A\uE0001", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = NumberRefusal(c.number);
        EXPECT_EQ(r.has_value(), c.refused);
        if (r) {
            EXPECT_EQ(*r, refusal);
        }
    }
}

TEST(EntryRules, BirthdaysLieBetween1910AndToday) {
    // Today is set mid-morning so a later time on the same day can be checked against it.
    const double today = Day("2026-12-14T10:30:00");
    const std::string early =
        "生日不可早於 1910年12月14日：更早的日期無法當作生日。沒有生日請取消生日的勾選。";
    const std::string future = "生日不可晚於今天。";
    const struct {
        const char* what;
        double birth;
        std::string refusal; // empty: taken
    } cases[] = {
        {"no birthday", 0, ""},
        {"the first day that shows as a birthday", Day("1910-12-14"), ""},
        {"the last day that would show as none", Day("1910-12-13"), early},
        {"1905", Day("1905-06-01"), early},
        {"before 1899", -400, early},
        {"today", Day("2026-12-14"), ""},
        {"today, late in the day", Day("2026-12-14T23:00:00"), ""},
        {"tomorrow", Day("2026-12-15"), future},
        {"far ahead", Day("2048-01-01"), future},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BirthdayRefusal(c.birth, today).value_or(""), c.refusal);
    }
}

TEST(EntryRules, AMeasurementMayNotPrecedeTheBirthday) {
    const double birth = Day("1980-05-01");
    const struct {
        const char* what;
        double birth, meDate;
        bool refused;
    } cases[] = {
        {"years later", birth, Day("2026-01-02T08:00:00"), false},
        {"on the birthday, early morning", birth, Day("1980-05-01T00:01:00"), false},
        {"the day before, late evening", birth, Day("1980-04-30T23:59:00"), true},
        {"decades before", birth, Day("1950-01-01"), true},
        {"no birthday", 0, Day("1950-01-01"), false},
        {"a stored value that counts as no birthday", 3000, Day("1905-01-01"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparison is by calendar day: one minute into the birthday is taken, one minute before
        // midnight the day before is refused.
        const auto r = MeasuredBeforeBirthRefusal(c.birth, c.meDate);
        EXPECT_EQ(r.has_value(), c.refused);
        if (r) {
            EXPECT_EQ(*r, "測量日期早於受測者的生日，測量年齡不可能是負數。請確認測量日期與生日。");
        }
    }
}
