#pragma once

#include <QColor>
#include <QLabel>

namespace oruk::gui {

// A segment display: bold italic digits in a colour on a dark glass.
class SegmentDisplay : public QLabel {
    Q_OBJECT
public:
    explicit SegmentDisplay(QWidget* parent = nullptr, int pointSize = 20);

    void SetColour(const QColor& colour);
    QColor Colour() const { return colour_; }

private:
    void ApplyStyle();
    QColor colour_ = QColor(0x39, 0xFF, 0x5A);
};

} // namespace oruk::gui
