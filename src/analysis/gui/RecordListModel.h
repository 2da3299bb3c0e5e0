#pragma once

#include "records/Records.h"

#include <QAbstractTableModel>
#include <optional>
#include <string>
#include <vector>

namespace oruk::gui {

// The subject's measurements, newest first, fetched a page at a time as the list shows them:
// "No" (its position, "*" before it when a value is missing), "檢測日期", "時間".
class RecordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPage = 64;

    explicit RecordListModel(DbSession* db, QObject* parent = nullptr);

    // The measurements of this subject; an empty number or no database shows no row.
    void SetSubject(const std::string& custNo);
    int TotalRows() const { return total_; }
    // The stored row at a list position (fetched on demand).
    std::optional<StoredMeasurement> RowAt(int row);
    // The list position of a measurement, fetching up to it.
    std::optional<int> RowOfKey(int mkey);
    // A treatment record (MEMO1) was written: the fetched row takes it, so going back to the row
    // shows what is stored.
    void MemoWritten(int mkey, const std::string& memo1);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    DbSession* db_;
    std::string custNo_;
    int total_ = 0;
    std::vector<StoredMeasurement> rows_;
};

} // namespace oruk::gui
