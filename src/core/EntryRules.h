#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace oruk {

// What every window and command accepts as a subject's number and birthday, and which
// measurement dates a birthday allows. Each check gives nothing when the entry is fine, else the
// reason in words for the operator.

// A birthday of 4000 days or less (any day up to 1910-12-13) counts as none wherever one is shown.
inline constexpr double kNoBirthdayLimit = 4000;

// A number is refused when it holds a character that cannot be seen or that acts instead of
// showing (control and format characters such as a tab or a zero-width space, blanks other than
// the plain space, fillers): two numbers differing only there look alike but are not one.
std::optional<std::string> NumberRefusal(const std::string& number);

// 0 is no birthday. Anything else must be a day from 1910-12-14 (so that it shows as a birthday
// at all) up to today (days; the time of day counts for nothing).
std::optional<std::string> BirthdayRefusal(double birth, double today);

// A measurement cannot be dated before the subject's birthday (the day itself is fine): its age
// would be negative. A subject without birthday allows every date.
std::optional<std::string> MeasuredBeforeBirthRefusal(double birth, double meDate);
inline constexpr const char* kMeasuredBeforeBirthText =
    "測量日期早於受測者的生日，測量年齡不可能是負數。請確認測量日期與生日。";

// Thrown by a write the rules above refuse; what() is the reason in words. Nothing was written.
class EntryRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace oruk
