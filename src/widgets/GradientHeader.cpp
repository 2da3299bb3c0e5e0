/*
 * Paints each horizontal header section itself: a vertical gradient between two stored colours, a
 * right and bottom border, the model's header text and, on the sorted column, a small triangle.
 * SetGradient swaps the colours and repaints at once. Section heights always leave room for the
 * font plus padding.
 */
#include "widgets/GradientHeader.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygon>

namespace oruk::gui {

GradientHeader::GradientHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Sections are not shaded for the selection; the gradient alone gives the header its look.
    setHighlightSections(false);
    setSectionsClickable(true);
}

void GradientHeader::SetGradient(const QColor& from, const QColor& to) {
    from_ = from;
    to_ = to;
    // Sections are painted only on a repaint, so the viewport is updated to show the new colours
    // right away.
    viewport()->update();
}

QSize GradientHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
    // The height is at least the font height plus 8 pixels, e.g. a 17-pixel font gives 25.
    s.setHeight(std::max(s.height(), fontMetrics().height() + 8));
    return s;
}

void GradientHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // With an invalid rect or no model, nothing is painted.
    if (!rect.isValid() || !model())
        return;
    // save/restore keeps the pen, brush, font and antialiasing set below from leaking into later
    // sections.
    painter->save();
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, from_);
    g.setColorAt(1, to_);
    painter->fillRect(rect, g);
    // The border is a little darker than the top colour and is drawn on the right and bottom edges
    // only, so neighbouring sections share one line.
    painter->setPen(from_.darker(135));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    const QVariant fontData = model()->headerData(logicalIndex, orientation(), Qt::FontRole);
    painter->setFont(fontData.isValid() ? fontData.value<QFont>() : font());
    const QVariant colour = model()->headerData(logicalIndex, orientation(), Qt::ForegroundRole);
    painter->setPen(colour.isValid() ? colour.value<QColor>() : QColor(Qt::black));
    const QVariant align = model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole);
    // The alignment comes from the model, otherwise left and vertically centred; AlignVCenter is
    // added again when the text is drawn.
    const auto alignment =
        align.isValid() ? Qt::Alignment(align.toInt()) : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
    QRect text = rect.adjusted(4, 0, -4, 0);
    const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
    // The sorted column gives up 10 pixels on the right for the arrow.
    if (sorted)
        text.setRight(text.right() - 10);
    painter->drawText(text, int(alignment | Qt::AlignVCenter),
                      model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString());
    if (sorted) {
        // The triangle is 6 pixels wide and 4 high and starts 10 pixels left of the right edge.
        // Ascending points up, descending points down.
        const int x = rect.right() - 10, y = rect.center().y();
        QPolygon arrow;
        if (sortIndicatorOrder() == Qt::AscendingOrder)
            arrow << QPoint(x, y + 2) << QPoint(x + 6, y + 2) << QPoint(x + 3, y - 2);
        else
            arrow << QPoint(x, y - 2) << QPoint(x + 6, y - 2) << QPoint(x + 3, y + 2);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(QColor(0x40, 0x40, 0x40));
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(arrow);
    }
    painter->restore();
}

} // namespace oruk::gui
