#pragma once

#include "analysis/History.h"

#include <QAbstractTableModel>

namespace oruk::gui {

// The visit table of the history window over a history the window keeps: the cell texts and
// colours of HistoryTable.
class HistoryTableModel : public QAbstractTableModel {
public:
    explicit HistoryTableModel(const History& history, QObject* parent = nullptr)
        : QAbstractTableModel(parent), history_(history) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const History& history_;
};

} // namespace oruk::gui
