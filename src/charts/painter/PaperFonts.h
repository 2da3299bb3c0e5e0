#pragma once

#include <QString>

namespace oruk {

// The CJK face of the printed copies: a copy of the screen's CJK face whose character map reaches
// every glyph from one code point only (FaceCopy.h), so that a PDF's text is the printed text.
// Made from the installed face and registered with the application on first use, per weight;
// empty when it cannot be made (the printed copies then use the screen's face alone).
QString PaperCjkFamily(bool bold);

// The CJK face the screen uses, and whose copy the paper uses in front of it.
inline constexpr const char* kScreenCjkFamily = "Noto Sans CJK TC";

} // namespace oruk
