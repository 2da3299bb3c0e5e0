/*
 * Checks entries before they are written. A subject number is scanned code point by code point for
 * characters that draw nothing or act instead of showing. Birthdays and measurement dates, counted
 * in days, are compared by whole day against the no-birthday limit and against each other. Each
 * check returns the refusal text, or nothing when the entry passes.
 */
#include "core/EntryRules.h"

#include <QChar>
#include <QList>
#include <QString>
#include <cmath>

namespace oruk {

namespace {

// Characters that draw nothing although their category says otherwise (Unicode's default
// ignorable letters and marks, the Hangul fillers, the blank Braille pattern).
bool IsInvisibleLetterOrMark(char32_t c) {
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
           (c >= 0x180B && c <= 0x180F) || c == 0x2800 || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFFA0 || (c >= 0xE0100 && c <= 0xE01EF);
}

bool IsInvisibleOrControl(char32_t c) {
    // The plain space is the one blank allowed; it must be tested before the category switch,
    // which would refuse it as Separator_Space.
    if (c == U' ')
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return IsInvisibleLetterOrMark(c);
    }
}

} // namespace

std::optional<std::string> NumberRefusal(const std::string& number) {
    // toUcs4 joins surrogate pairs, so a character beyond the BMP, such as one in the 0xE0100
    // range, is tested whole.
    for (const char32_t c : QString::fromStdString(number).toUcs4())
        if (IsInvisibleOrControl(c))
            return "編號中有看不見的字元或控制字元（例如零寬空白、定位字元、全形空白），"
                   "看起來與另一個編號相同卻不相同。請刪除這些字元後重新輸入編號。";
    return std::nullopt;
}

std::optional<std::string> BirthdayRefusal(double birth, double today) {
    // 0 means no birthday and passes. NaN, infinities and any value up to 4000 are refused.
    if (birth == 0)
        return std::nullopt;
    if (!std::isfinite(birth) || birth <= kNoBirthdayLimit)
        return std::string("生日不可早於 1910年12月14日：更早的日期無法當作生日。沒有生日請取消生日的勾選。");
    // Only whole days count: with birth 45000.9 and today 45000.1 both floor to 45000, so the
    // birthday passes.
    if (std::floor(birth) > std::floor(today))
        return std::string("生日不可晚於今天。");
    return std::nullopt;
}

std::optional<std::string> MeasuredBeforeBirthRefusal(double birth, double meDate) {
    // Written as a negated greater-than, so NaN also counts as no birthday and allows every date.
    if (!(birth > kNoBirthdayLimit))
        return std::nullopt;
    if (std::floor(meDate) < std::floor(birth))
        return std::string(kMeasuredBeforeBirthText);
    return std::nullopt;
}

} // namespace oruk
