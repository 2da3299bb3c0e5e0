#pragma once

#include <cstdint>

namespace oruk {

// A colour as the settings file and the drawing canvas keep it.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb ChartGreen{0x91, 0xFF, 0x71};
inline constexpr Rgb ChartYellow{0xFE, 0xF9, 0x8D};
inline constexpr Rgb ChartRed{0xFF, 0x46, 0x46};
inline constexpr Rgb ChartBlue{0x3E, 0x3E, 0xFF};
inline constexpr Rgb ChartOrange{0xFF, 0x92, 0x40};

} // namespace oruk
