#include "GuiFixture.h"
#include "widgets/SegmentDisplay.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

using oruk::gui::SegmentDisplay;

namespace {

// The columns holding lit (green) pixels of the display's text.
std::pair<int, int> LitColumns(const QImage& image) {
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > 120 && c.red() < 120 && c.blue() < 150) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    return {first, last};
}

} // namespace

// Squeezed to its minimum width, a display still shows its longest text whole: a clipped "1.0"
// reads as "l.6" on the glass. Lit pixels must stay clear of the glass edge (border 2 + padding 10).
TEST(SegmentDisplay, AtItsMinimumWidthTheLongestTextIsNotClipped) {
    oruk::test::App();
    const struct {
        int pointSize;
        const char* longest;
        const char* shown;
        Qt::Alignment align;
    } cases[] = {
        {14, "0.0", "1.0", Qt::AlignCenter},
        {14, "0.0", "5.0", Qt::AlignCenter},
        {16, "failure", "failure", Qt::AlignRight | Qt::AlignVCenter},
        {18, "failure", "188.8", Qt::AlignRight | Qt::AlignVCenter},
    };
    for (const auto& c : cases) {
        SegmentDisplay d(nullptr, c.pointSize);
        if (QString::fromLatin1(c.longest) != QStringLiteral("failure"))
            d.FitTo(QString::fromLatin1(c.longest));
        d.setAlignment(c.align);
        d.setText(QString::fromLatin1(c.shown));
        d.ensurePolished();
        d.resize(d.minimumWidth(), d.sizeHint().height());
        const QImage image = d.grab().toImage();
        const auto [first, last] = LitColumns(image);
        ASSERT_GE(last, 0) << c.shown;
        EXPECT_GT(first, 12) << c.shown << " at " << c.pointSize << " pt";
        EXPECT_LT(last, image.width() - 13) << c.shown << " at " << c.pointSize << " pt";
    }
}
