#pragma once

#include "db/DbSession.h"

#include <QSqlQueryModel>
#include <QStringList>
#include <optional>

namespace oruk::gui {

// A read-only grid of program library rows, fetched as the grid shows them. The query's first
// column is the row key (MKEY): shown as the row's position ("Index", CoNo) or hidden. A column
// named "ProFlg" shows as "必須" does: "X" for a mandatory condition.
class LibraryGridModel : public QSqlQueryModel {
    Q_OBJECT
public:
    enum class KeyColumn { Index, Hidden };

    LibraryGridModel(DbSession& db, QStringList headers, KeyColumn key, QObject* parent = nullptr);

    // Runs the query (parameters bound in order); an error leaves the grid empty.
    void Load(const QString& sql, const QVariantList& params = {});
    void Reload() { Load(sql_, params_); }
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

    DbSession& db_;
    QStringList headers_;
    KeyColumn key_;
    QString sql_;
    QVariantList params_;
    int flagColumn_ = -1; // source column of ProFlg
};

} // namespace oruk::gui
