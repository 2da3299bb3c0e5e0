/*
 * Presents the visits of a history as a flat, read-only table: one row per visit, with cell texts
 * and headers from HistoryTable, colours as the foreground, and rows numbered from 1. The model
 * reads the history through a reference, so the history's owner must outlive the model.
 */
#include "records/gui/HistoryTableModel.h"

#include "analysis/HistoryTable.h"

#include <QColor>

namespace oruk::gui {

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(history_.visits.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kHistoryTableColumns;
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
    // Rows past the end give an empty value. The visit count is read from the referenced history
    // at each call.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const HistoryVisit& v = history_.visits[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(HistoryCellText(v, index.column()));
    case Qt::ForegroundRole: {
        const Rgb c = HistoryCellColour(v, index.column());
        return QColor(c.r, c.g, c.b);
    }
    case Qt::TextAlignmentRole:
        // The first column, and the cells of an incomplete visit, are left-aligned. The other
        // cells of a complete visit are right-aligned.
        return index.column() == 0 || !v.complete ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                  : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    // Row headers number the visits from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    const auto& headers = HistoryTableHeaders();
    return section >= 0 && section < static_cast<int>(headers.size())
               ? QString::fromStdString(headers[static_cast<std::size_t>(section)])
               : QVariant();
}

} // namespace oruk::gui
