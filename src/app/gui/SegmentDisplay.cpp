/*
 * A QLabel styled as a segment display: the font is fixed at construction, and each colour change
 * rebuilds the whole style sheet, which also carries the dark background and the inset border.
 */
#include "app/gui/SegmentDisplay.h"

namespace oruk::gui {

SegmentDisplay::SegmentDisplay(QWidget* parent, int pointSize) : QLabel(parent) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(pointSize);
    f.setBold(true);
    f.setItalic(true);
    setFont(f);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the longest text it shows ("failure") with the glass around it.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("failure0")) + 24);
    ApplyStyle();
}

void SegmentDisplay::SetColour(const QColor& colour) {
    // An unchanged colour returns early, so repeated calls do not reparse the style sheet.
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
