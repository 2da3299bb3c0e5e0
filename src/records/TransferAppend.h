#pragma once

#include "db/DbSession.h"
#include "records/TransferPreview.h"

#include <QStringList>
#include <map>
#include <vector>

namespace oruk {

// An append import first converts the transfer file's rows into temporary tables beside the main
// tables ("in_MECUST", "in_MEDATA", "in_MEPRO", "in_MEPRDT"), so the same statements decide what is
// new on a file database and on a server, each over whole tables at once.
QString IncomingTable(const QString& table);
// The columns that come over into one: the transferred ones and, for subjects and programs, the
// folded number key.
QStringList IncomingColumns(const QString& table);

// The incoming tables of the chosen data sets (each set a head and a detail table), created empty
// with the main tables' column types: the transferred columns and the folded number key of
// subjects and programs. They are dropped again when the guard ends.
class IncomingTables {
public:
    IncomingTables(DbSession& db, const std::vector<QStringList>& sets);
    ~IncomingTables();
    IncomingTables(const IncomingTables&) = delete;
    IncomingTables& operator=(const IncomingTables&) = delete;

    // The columns each table was filled with, in the order the rows came; set by the filler
    // (a column the transfer file lacks is not filled and keeps the main table's default).
    std::map<QString, QStringList> filled;
    // The column that numbers each incoming table's rows in the order they came.
    QString RowId() const;
    bool Holds(const QString& table) const { return filled.count(table) > 0; }
    // The main tables that have an incoming table, head before detail.
    const std::vector<QString>& Tables() const { return tables_; }

private:
    DbSession& db_;
    std::vector<QString> tables_;
};

// What appending the incoming rows would add, skip as already present and cannot take. Reads
// only. A measurement is present when one of the same subject number, date-time and 24 values is
// stored; a subject when its number is stored for the same name and birthday; a program when its
// number is stored with the same content and conditions. A number stored for another subject or
// program, or used in the file for two different ones, is a conflict.
ImportPreview PreviewAppend(DbSession& db, const IncomingTables& incoming);

// Adds what is new, in the caller's transaction, and raises the latest-measurement date of the
// subjects that got measurements. With conflicts nothing is written and they are returned.
ImportPreview AppendIncoming(DbSession& db, const IncomingTables& incoming);

} // namespace oruk
