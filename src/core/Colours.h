#pragma once

#include <algorithm>
#include <cmath>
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

// Relative luminance of a screen colour (sRGB channels linearised, weighted 0.2126/0.7152/0.0722).
inline double RelativeLuminance(Rgb c) {
    const auto linear = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// How far apart two colours are for reading, 1 (same) to 21 (black on white); normal text wants
// at least kReadableContrast against its background.
inline double ContrastRatio(Rgb a, Rgb b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
inline constexpr double kReadableContrast = 4.5;

// Texts in colours of our own lie on white lists or on the window's light grey (the Fusion style's
// window colour). The classic pure red, green and orange read badly on both; these darker shades
// keep their meaning and reach kReadableContrast.
inline constexpr Rgb kWindowGrey{0xEF, 0xEF, 0xEF};
inline constexpr Rgb kTextRed{200, 0, 0};
inline constexpr Rgb kTextGreen{0, 120, 0};
inline constexpr Rgb kTextOrange{160, 80, 0};
// Under a selected row whose text keeps its own colour: a light tint instead of the dark highlight.
inline constexpr Rgb kColouredSelection{216, 230, 250};

} // namespace oruk
