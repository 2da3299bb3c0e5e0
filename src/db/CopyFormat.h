#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

namespace oruk {

// How rows travel in a COPY into the server. The text format makes the server parse every
// number from its digits; the binary one hands it the values as they are stored, which a table
// of a million rows of 24 doubles each feels. Binary needs every column to be of a type written
// here; any other type sends the whole table as text.
enum class CopyField { Integer, BigInteger, Double, Text, Bytes };

// The field of a column of the server's type `typeOid`, or nothing when binary cannot write it.
std::optional<CopyField> CopyFieldOf(unsigned typeOid);

// The binary stream's start and end; each COPY statement has its own.
QByteArray BinaryCopyHeader();
QByteArray BinaryCopyTrailer();

// One row of the binary stream: NULL as no value, numbers in network order, text as UTF-8 and
// written exactly as the text format would have them. A value its column cannot hold (a text
// that is no number, a fraction for an integer, a number out of range) throws DbError naming
// the column, as the server refuses it in the text format.
void AppendBinaryCopyRow(QByteArray& out, const std::vector<CopyField>& fields, const QStringList& columns,
                         const QVariantList& values);

// One row of the text stream: \N is NULL; backslash and the row and column separators are
// escaped, so any text arrives as it was.
void AppendTextCopyRow(QByteArray& out, const QVariantList& values);

} // namespace oruk
