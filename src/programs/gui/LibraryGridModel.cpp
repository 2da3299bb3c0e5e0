/*
 * Wraps a library list query in a grid model that fetches rows only as they are needed. Load keeps
 * the opener so that Reload can run it again, and notes which query column holds ProFlg. KeyAt and
 * RowOfKey fetch ahead as far as they need, then read the key from query column 0. columnCount,
 * data and headerData map view columns onto query columns: the key column is either hidden or
 * replaced by a one-based position, and the flag column is drawn as ProFlgC text.
 */
#include "programs/gui/LibraryGridModel.h"

#include "programs/ProgramLibrary.h"

#include <QSqlRecord>

namespace oruk::gui {

LibraryGridModel::LibraryGridModel(QStringList headers, KeyColumn key, QObject* parent)
    : QSqlQueryModel(parent), headers_(std::move(headers)), key_(key) {}

void LibraryGridModel::Load(ListOpener open) {
    open_ = std::move(open);
    QSqlQuery q = open_();
    // An inactive query clears the model, which drops the columns too, so the grid shows nothing
    // rather than the previous list.
    if (!q.isActive()) {
        clear();
        return;
    }
    setQuery(std::move(q));
    // Looked up after every load because the column set can differ between lists; it is -1 when
    // the list has no ProFlg, so no column matches.
    flagColumn_ = record().indexOf(QStringLiteral("ProFlg"));
}

void LibraryGridModel::FetchTo(int row) {
    // fetchMore adds one batch at a time, and canFetchMore ends the loop once the query is
    // exhausted, even if the row was never reached.
    while (rowCount() <= row && canFetchMore())
        fetchMore();
}

std::optional<int> LibraryGridModel::KeyAt(int row) {
    FetchTo(row);
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    // Query column 0 is the key in both modes; the base data() is called so the CoNo and flag
    // overrides are skipped.
    return QSqlQueryModel::data(createIndex(row, 0)).toInt();
}

std::optional<int> LibraryGridModel::RowOfKey(int key) {
    for (int row = 0;; ++row) {
        FetchTo(row);
        if (row >= rowCount())
            return std::nullopt;
        if (QSqlQueryModel::data(createIndex(row, 0)).toInt() == key)
            return row;
    }
}

int LibraryGridModel::columnCount(const QModelIndex& parent) const {
    const int n = QSqlQueryModel::columnCount(parent);
    // Hidden drops the key column: with three query columns the view shows two, and SourceColumn
    // maps view column 0 to query column 1.
    return key_ == KeyColumn::Index ? n : std::max(0, n - 1);
}

QVariant LibraryGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int source = SourceColumn(index.column());
    if (role == Qt::TextAlignmentRole && key_ == KeyColumn::Index && index.column() == 0)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::TextAlignmentRole && source == flagColumn_)
        return QVariant::fromValue(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return QSqlQueryModel::data(createIndex(index.row(), source), role);
    if (key_ == KeyColumn::Index && index.column() == 0)
        return CoNo(index.row() + 1);
    const QVariant v = QSqlQueryModel::data(createIndex(index.row(), source), role);
    if (source == flagColumn_) {
        // A Condition is built only to reuse the ProFlgC text for the flag.
        Condition c;
        c.ProFlg = v.toInt() != 0;
        return QString::fromStdString(ProFlgC(c));
    }
    return v;
}

QVariant LibraryGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_[section];
    return QSqlQueryModel::headerData(section, orientation, role);
}

} // namespace oruk::gui
