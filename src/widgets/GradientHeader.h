#pragma once

#include <QColor>
#include <QHeaderView>

namespace oruk::gui {

// A grid header painted with a top-to-bottom gradient: the record windows tell the active grid
// from the other one by it. Text, font, colour and alignment come from the model's header data;
// the sort indicator is drawn as a small triangle.
class GradientHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GradientHeader(QWidget* parent = nullptr);

    void SetGradient(const QColor& from, const QColor& to);
    QColor From() const { return from_; }
    QColor To() const { return to_; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QColor from_{0xD5, 0xDE, 0xF2};
    QColor to_{0xCC, 0xD7, 0xEE};
};

} // namespace oruk::gui
