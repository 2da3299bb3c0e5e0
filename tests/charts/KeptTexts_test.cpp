#include "PaintedImage.h"
#include "charts/painter/GuiApp.h"
#include "charts/painter/KeptTexts.h"
#include "charts/painter/PainterCanvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace oruk {
namespace {

struct Sample {
    Font font;
    std::string text;
};

// The texts of the radial charts: Latin, digits, CJK, both mixed, bold, the large serif figure.
std::vector<Sample> Samples() {
    const Font tahoma{"Tahoma", 8, Rgb{0, 0, 0}, false};
    const Font bold{"Tahoma", 8, Rgb{0, 0, 0x80}, true};
    const Font big{"Times New Roman", 23, Rgb{0, 0, 0xFF}, true};
    const Font mid{"Tahoma", 14, Rgb{0x35, 0xD2, 0x2D}, true};
    return {{tahoma, "肝經"},
            {tahoma, "7.5"},
            {tahoma, "整體平衡指標"},
            {bold, "平均"},
            {bold, "10.0"},
            {tahoma, "Avg: 45.2"},
            {mid, "8.0"},
            {big, "1.23"},
            {tahoma, "左手三陰 45.0"},
            {big, "7.9"},
            {tahoma, "木 - 肝經/膽經"},
            {tahoma, ""}};
}

// Each sample drawn twice (placed by its top-left corner) on an image at a device pixel ratio.
QImage Paint(double ratio, bool plainQt) {
    return test::PaintedImage(420, 260, ratio, plainQt, [](PainterCanvas& canvas) {
        int y = 4;
        for (const Sample& s : Samples()) {
            canvas.font = s.font;
            for (int x : {6, 217}) {
                canvas.Text(x, y, s.text);
                // A different size between the two draws must not reach the kept text of the other.
                canvas.font.size += 2;
                canvas.TextWidth(s.text);
                canvas.font.size -= 2;
            }
            y += canvas.TextHeight(s.text) - 2;
        }
    });
}

// Drawn from kept glyph runs, a text lands on exactly the pixels Qt's own text drawing gives it,
// on its first sighting and once kept, at 100 % and 150 %: a run placed on the wrong baseline (the
// fallback CJK face is taller than the Latin one), a glyph left out or a text kept under another
// font's key changes whole glyphs.
TEST(KeptTexts, DrawnLikeQtText) {
    EnsureGuiApplication();
    for (double ratio : {1.0, 1.5}) {
        SCOPED_TRACE(ratio);
        KeptTexts::ThisThread().Clear();
        const QImage plain = Paint(ratio, true);
        EXPECT_EQ(Paint(ratio, false), plain) << "first sighting";
        EXPECT_EQ(Paint(ratio, false), plain) << "kept";
    }
}

// Widths and heights given from kept layouts are those of the font in force: changing only the size,
// the weight or the face of the same text gives that font's measures.
TEST(KeptTexts, MeasuresFollowTheFont) {
    EnsureGuiApplication();
    KeptTexts::ThisThread().Clear();
    QImage img(200, 100, QImage::Format_RGB32);
    QPainter painter(&img);
    PainterCanvas kept(painter, 200, 100, 96);
    PainterCanvas plain(painter, 200, 100, 96);
    plain.SetPlainQt(true);
    for (const Sample& s : Samples())
        for (int size : {8, 14, 23})
            for (bool bold : {false, true})
                for (const char* face : {"Tahoma", "Times New Roman"}) {
                    SCOPED_TRACE(s.text + " " + face + " " + std::to_string(size) + (bold ? " bold" : ""));
                    kept.font = plain.font = Font{face, size, Rgb{}, bold};
                    for (int pass = 0; pass < 2; ++pass) {
                        EXPECT_EQ(kept.TextWidth(s.text), plain.TextWidth(s.text));
                        EXPECT_EQ(kept.TextHeight(s.text), plain.TextHeight(s.text));
                    }
                }
    // The widths differ between the sizes at all, so the comparison above can tell them apart.
    kept.font = Font{"Tahoma", 8, Rgb{}, false};
    const int small = kept.TextWidth("整體平衡指標");
    kept.font.size = 14;
    EXPECT_GT(kept.TextWidth("整體平衡指標"), small);
}

// The store is bounded: once full it starts afresh instead of growing with every new value.
TEST(KeptTexts, StoreIsBounded) {
    KeptTexts store;
    for (std::size_t i = 0; i < KeptTexts::kMaxTexts + 10; ++i)
        store.Keep(KeptTexts::Key{std::to_string(i), "Tahoma", 8, false, false, 96, 96, 0}, {});
    EXPECT_LE(store.Size(), KeptTexts::kMaxTexts);
    EXPECT_NE(store.Find(KeptTexts::Key{std::to_string(KeptTexts::kMaxTexts + 9), "Tahoma", 8, false, false,
                                        96, 96, 0}),
              nullptr);
}

} // namespace
} // namespace oruk
