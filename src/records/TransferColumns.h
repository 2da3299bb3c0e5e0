#pragma once

#include "db/DbSession.h"

#include <QString>
#include <vector>

namespace oruk {

// What a transfer column holds once stored in the main database.
enum class TransferValue {
    Text,    // any text; numbers are taken in their text form
    Picture, // carried as it is
    YesNo,   // 1 or 0
    Number,  // a floating-point number
    Integer, // a whole number
    Date,    // days since 1899-12-30 with the time as fraction
};

struct TransferColumn {
    QString name;
    TransferValue kind;
    bool optional; // older transfer files lack it; it is then left at its default
};

// The copied columns of MEPRO, MEPRDT, MECUST and MEDATA, in their copying order.
const std::vector<TransferColumn>& TransferColumnsOf(const QString& table);

// Registers the SQL functions the conversions use on the connection.
void RegisterTransferConversions(DbSession& db);

// An SQL expression that reads `source` (a column reference) as the column's kind: NULL and empty
// text give the column's default, a value that cannot be read gives NULL. Yes/no accepts numbers
// (non-zero is yes) and the texts true/false, yes/no; numbers accept numeric text; dates accept
// numbers and ISO date/time texts.
QString ConversionSql(TransferValue kind, const QString& source);

// The same expression for the copy itself: a value that cannot be read ends the statement with an
// error that IsUnreadableValue recognises, so the copy needs no separate reading pass.
QString StrictConversionSql(TransferValue kind, const QString& source);
bool IsUnreadableValue(const DbError& error);

// How a message names the kind a value failed to be read as.
QString TransferValueName(TransferValue kind);

} // namespace oruk
