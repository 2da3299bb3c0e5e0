#pragma once

#include "records/Records.h"

#include <QAbstractTableModel>
#include <map>
#include <optional>
#include <vector>

namespace oruk::gui {

// The subject list's rows over the database: the row count comes from one count, the rows
// themselves are read a page at a time when the grid first shows them, and only a few pages are
// kept, so a list of any length costs a screen's worth of reading.
class SubjectListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 128;
    static constexpr std::size_t kKeptPages = 12;

    explicit SubjectListModel(Records& records, QObject* parent = nullptr);

    // Runs the list in the order of a sort column (the sort text of that column). False when
    // the database could not be read; the list is then empty.
    bool Run(int sortColumn);
    int SortColumn() const { return sortColumn_; }
    // The rows are read again where the grid shows them (a subject's latest measurement changed);
    // the count and the order stay.
    void Refresh();

    std::optional<Subject> SubjectAt(int row) const;

    // Privacy: names, phones, addresses and e-mail show masked, except in the one revealed row
    // (by Subject::RowId, so it stays revealed wherever a new order puts it).
    void SetPrivacy(bool on);
    bool Privacy() const { return privacy_; }
    void Reveal(std::optional<long long> rowId);
    std::optional<long long> Revealed() const { return revealed_; }
    bool ShowsInFull(const Subject& subject) const { return !privacy_ || revealed_ == subject.RowId; }
    // Rows read from the database since the last Run (the grid's reading, not the list's length).
    long long RowsRead() const { return rowsRead_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<Subject>* Page(int page) const;
    void AllCellsChanged();

    Records& records_;
    int sortColumn_ = 1;
    int count_ = 0;
    double now_ = 0;
    mutable std::map<int, std::vector<Subject>> pages_;
    mutable std::vector<int> pageUse_; // least recently used first
    mutable long long rowsRead_ = 0;
    bool privacy_ = false;
    std::optional<long long> revealed_;
};

} // namespace oruk::gui
