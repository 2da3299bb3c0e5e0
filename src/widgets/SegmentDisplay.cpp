#include "widgets/SegmentDisplay.h"

namespace oruk::gui {

SegmentDisplay::SegmentDisplay(QWidget* parent, int pointSize) : QLabel(parent) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(pointSize);
    f.setBold(true);
    f.setItalic(true);
    setFont(f);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FitTo(QStringLiteral("failure"));
    ApplyStyle();
}

void SegmentDisplay::FitTo(const QString& longest) {
    constexpr int kGlass = 2 * (2 + 10); // border and padding on both sides
    // One digit more than the text: the italic lean reaches past the last glyph's advance.
    setMinimumWidth(fontMetrics().horizontalAdvance(longest + QLatin1Char('0')) + kGlass);
}

QSize SegmentDisplay::sizeHint() const {
    return {minimumWidth(), QLabel::sizeHint().height()};
}

void SegmentDisplay::SetColour(const QColor& colour) {
    if (colour == colour_)
        return;
    colour_ = colour;
    ApplyStyle();
}

void SegmentDisplay::ApplyStyle() {
    setStyleSheet(QStringLiteral("QLabel { background: #050805; color: %1; border: 2px inset #3A3F44; "
                                 "padding: 2px 10px; }")
                      .arg(colour_.name()));
}

} // namespace oruk::gui
