#pragma once

#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStringList>
#include <functional>
#include <optional>

namespace oruk::gui {

// A read-only grid of program library rows, fetched as the grid shows them. The query's first
// column is the row key (MKEY): shown as the row's position ("Index", CoNo) or hidden. A column
// named "ProFlg" shows as "必須" does: "X" for a mandatory condition.
class LibraryGridModel : public QSqlQueryModel {
    Q_OBJECT
public:
    enum class KeyColumn { Index, Hidden };

    // Opens a library list: a scrollable query, inactive on an error.
    using ListOpener = std::function<QSqlQuery()>;

    LibraryGridModel(QStringList headers, KeyColumn key, QObject* parent = nullptr);

    // Shows the list the opener gives, and opens it again on Reload; an error leaves the grid empty.
    void Load(ListOpener open);
    void Reload() { Load(open_); }
    std::optional<int> KeyAt(int row);
    // The row of a key among the rows fetched so far, fetching on until it is found.
    std::optional<int> RowOfKey(int key);
    // Fetches until the row is there (or there are no more rows).
    void FetchTo(int row);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int SourceColumn(int column) const { return key_ == KeyColumn::Index ? column : column + 1; }

    QStringList headers_;
    KeyColumn key_;
    ListOpener open_;
    int flagColumn_ = -1; // source column of ProFlg
};

} // namespace oruk::gui
