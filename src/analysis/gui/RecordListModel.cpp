/*
 * Serves a subject's stored measurements to a list view in pages of kPage rows. SetSubject resets
 * the model, counts the subject's measurements into total_ and loads the first page. Later pages
 * come when the view calls fetchMore, or when RowAt or RowOfKey need a row beyond those already
 * held. rows_ is emptied only by SetSubject and grows only at its end, so list position i is
 * rows_[i] and the database offset of the next page is rows_.size().
 */
#include "analysis/gui/RecordListModel.h"

#include "analysis/AnalysisPage.h"

namespace oruk::gui {

RecordListModel::RecordListModel(DbSession* db, QObject* parent) : QAbstractTableModel(parent), db_(db) {}

void RecordListModel::SetSubject(const std::string& custNo) {
    // The reset brackets the whole change, so views drop the old rows before custNo_ and the count
    // change.
    beginResetModel();
    custNo_ = TrimText(custNo);
    rows_.clear();
    total_ = 0;
    // With no open database or a blank number, total_ stays 0, canFetchMore is false and the
    // fetchMore below does nothing.
    if (db_ && db_->IsOpen() && !custNo_.empty())
        total_ = Records(*db_).MeasurementCount(custNo_);
    endResetModel();
    fetchMore({}); // the first rows at once, so the list shows what it holds when it opens
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

bool RecordListModel::canFetchMore(const QModelIndex& parent) const {
    // Only the top level has rows, and more exist while fewer than total_ are held. For example, a
    // total_ of 150 loads as pages of 64, 64 and 22.
    return !parent.isValid() && static_cast<int>(rows_.size()) < total_;
}

void RecordListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    // The offset is the number of rows already held, so pages join end to end with no gap or
    // overlap.
    auto page = Records(*db_).MeasurementsOf(custNo_, static_cast<int>(rows_.size()), kPage);
    if (page.empty()) { // the table shrank meanwhile: show what there is
        total_ = static_cast<int>(rows_.size());
        return;
    }
    const int first = static_cast<int>(rows_.size());
    // Rows are announced before they are pushed. For example, with 64 held, a page of 22 inserts
    // rows 64 to 85.
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    for (auto& row : page)
        rows_.push_back(std::move(row));
    endInsertRows();
}

std::optional<StoredMeasurement> RecordListModel::RowAt(int row) {
    // Fetches page after page until the row is held or nothing more can come. A negative row, or
    // one past the total, gives nullopt.
    while (row >= static_cast<int>(rows_.size()) && canFetchMore({}))
        fetchMore({});
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return std::nullopt;
    return rows_[row];
}

std::optional<int> RecordListModel::RowOfKey(int mkey) {
    if (!db_ || !db_->IsOpen() || custNo_.empty() || mkey <= 0)
        return std::nullopt;
    // The database gives the measurement's position in list order. RowAt then fetches pages up to
    // that position so the view can select it; a position the fetched rows never reach gives
    // nullopt.
    const auto position = Records(*db_).PositionOfMeasurement(custNo_, mkey);
    if (!position || !RowAt(*position))
        return std::nullopt;
    return position;
}

void RecordListModel::MemoWritten(int mkey, const std::string& memo1) {
    for (StoredMeasurement& m : rows_)
        if (m.MKey == mkey)
            m.Memo1 = memo1; // not a shown column: no view needs telling
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    // Only display text is given. Column 0 numbers the rows from 1 (RecordNumberText also sees the
    // values), column 1 shows the date of MeDate, and any other column shows its time.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const StoredMeasurement& m = rows_[index.row()];
    switch (index.column()) {
    case 0:
        return QString::fromStdString(RecordNumberText(index.row() + 1, m.Values));
    case 1:
        return QString::fromStdString(ShortDateText(m.MeDate));
    default:
        return QString::fromStdString(TimeText(m.MeDate));
    }
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    static const char* const kTitles[] = {"No", "檢測日期", "時間"};
    return section >= 0 && section < 3 ? QString::fromUtf8(kTitles[section]) : QVariant();
}

} // namespace oruk::gui
