#pragma once

#include <QGlyphRun>
#include <QList>
#include <compare>
#include <cstddef>
#include <map>
#include <string>

namespace oruk {

// Texts a chart box draws again and again: its names, captions and the few hundred values a score
// can print as. Resolving the font, its fallback faces and shaping the text cost more than drawing
// the glyphs, so a text is measured and shaped once and its glyphs are drawn from what was kept.
// One store per thread: fonts and glyph runs belong to the thread that made them. The application's
// thread lets go of its store when the application object goes, while the fonts still exist.
class KeptTexts {
public:
    // Everything that decides the glyphs: the text, the font and the device resolution.
    struct Key {
        std::string text;
        std::string family;
        int size = 0;
        bool bold = false;
        bool paper = false;
        int dpiX = 0, dpiY = 0;
        int engine = 0; // the paint engine type: printers may measure a font unlike the screen
        friend auto operator<=>(const Key&, const Key&) = default;
    };

    struct Layout {
        int width = 0;         // the width the font's metrics give the text
        int height = 0;        // the font's line height
        double ascent = 0;     // the font's ascent: a text placed by its top has its baseline this far down
        bool shaped = false;   // runs below were made (only raster devices draw from them)
        QList<QGlyphRun> runs; // positions from the top-left of the line they were laid out on
        double baseline = 0;   // that line's own baseline: its ascent, fallback faces included
    };

    static KeptTexts& ThisThread();

    // The kept layout of the key, or null.
    Layout* Find(const Key& key);
    // Keeps a layout; a full store starts afresh.
    Layout& Keep(const Key& key, Layout layout);

    void Clear() { layouts_.clear(); }
    std::size_t Size() const { return layouts_.size(); }

    static constexpr std::size_t kMaxTexts = 4096;

private:
    std::map<Key, Layout> layouts_;
};

} // namespace oruk
