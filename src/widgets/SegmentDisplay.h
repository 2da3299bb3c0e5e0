#pragma once

#include <QColor>
#include <QLabel>

namespace oruk::gui {

// A segment display: bold italic digits in a colour on a dark glass.
class SegmentDisplay : public QLabel {
    Q_OBJECT
public:
    explicit SegmentDisplay(QWidget* parent = nullptr, int pointSize = 20);

    // Wide enough for the longest text it will show, glass and italic lean included, so no
    // digit is clipped into looking like another.
    void FitTo(const QString& longest);
    void SetColour(const QColor& colour);
    QColor Colour() const { return colour_; }

    // The same size whatever it shows, so windows do not shift as values change.
    QSize sizeHint() const override;

private:
    void ApplyStyle();
    QColor colour_ = QColor(0x39, 0xFF, 0x5A);
};

} // namespace oruk::gui
