#include "db/CopyFormat.h"

#include "db/DbSession.h"

#include <QtEndian>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace oruk {

namespace {

// The server's type numbers (pg_type.oid; fixed for the built-in types).
constexpr unsigned kInt8Oid = 20, kInt4Oid = 23, kTextOid = 25, kFloat8Oid = 701, kByteaOid = 17;

template <typename T> void AppendBigEndian(QByteArray& out, T value) {
    const T big = qToBigEndian(value);
    out.append(reinterpret_cast<const char*>(&big), sizeof big);
}

// A value as the text format spells it. Numbers go straight into the row (a million rows hold tens
// of millions of them): the shortest text that reads back as the same double, integers as they
// are. Bytes are the server's hex text of them. With `escaped`, the characters that separate rows
// and columns (and the backslash) are written as their escapes.
void AppendValueText(QByteArray& out, const QVariant& value, bool escaped) {
    char digits[32];
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isnan(d))
            out += "NaN";
        else if (std::isinf(d))
            out += d > 0 ? "Infinity" : "-Infinity";
        else
            out.append(digits, std::to_chars(digits, digits + sizeof digits, d).ptr - digits);
        return;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
        out.append(digits, std::to_chars(digits, digits + sizeof digits, value.toLongLong()).ptr - digits);
        return;
    case QMetaType::QByteArray:
        out += escaped ? "\\\\x" : "\\x";
        out += value.toByteArray().toHex();
        return;
    default:
        break;
    }
    const QByteArray text = value.toString().toUtf8();
    if (!escaped) {
        out += text;
        return;
    }
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

std::optional<qint64> IntegerOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Only a whole number within the 64-bit range: a fraction is not silently cut off.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -0x1p63 || d >= 0x1p63)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    default: {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    }
}

std::optional<double> DoubleOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return static_cast<double>(value.toLongLong());
    default:
        break;
    }
    // The spellings the server reads for a text that stands for a number.
    const QString text = value.toString().trimmed();
    const QString lower = text.toLower();
    if (lower == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (lower == "infinity" || lower == "+infinity" || lower == "inf" || lower == "+inf")
        return std::numeric_limits<double>::infinity();
    if (lower == "-infinity" || lower == "-inf")
        return -std::numeric_limits<double>::infinity();
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

[[noreturn]] void Unstorable(const QVariant& value, const QString& column, const char* type) {
    const std::string what = "the value \"" + value.toString().left(30).toStdString() +
                             "\" cannot be stored in the column " + column.toStdString() + " (" + type + ")";
    throw DbError(what, DbError::Kind::Other, what);
}

// A whole number as a field of the column's width, refused when it does not fit.
template <typename Int>
void AppendInteger(QByteArray& out, const QVariant& value, const QString& column, const char* type) {
    const auto n = IntegerOf(value);
    if (!n || *n < std::numeric_limits<Int>::min() || *n > std::numeric_limits<Int>::max())
        Unstorable(value, column, type);
    AppendBigEndian(out, static_cast<std::int32_t>(sizeof(Int)));
    AppendBigEndian(out, static_cast<Int>(*n));
}

} // namespace

std::optional<CopyField> CopyFieldOf(unsigned typeOid) {
    switch (typeOid) {
    case kInt4Oid:
        return CopyField::Integer;
    case kInt8Oid:
        return CopyField::BigInteger;
    case kFloat8Oid:
        return CopyField::Double;
    case kTextOid:
        return CopyField::Text;
    case kByteaOid:
        return CopyField::Bytes;
    default:
        return std::nullopt;
    }
}

QByteArray BinaryCopyHeader() {
    QByteArray header("PGCOPY\n\xff\r\n", 11); // the signature ends in a zero byte
    AppendBigEndian<std::int32_t>(header, 0);  // flags: no row identifiers
    AppendBigEndian<std::int32_t>(header, 0);  // no header extension
    return header;
}

QByteArray BinaryCopyTrailer() {
    QByteArray trailer;
    AppendBigEndian<std::int16_t>(trailer, -1);
    return trailer;
}

void AppendBinaryCopyRow(QByteArray& out, const std::vector<CopyField>& fields, const QStringList& columns,
                         const QVariantList& values) {
    if (values.size() != static_cast<qsizetype>(fields.size()))
        throw DbError("a row to copy has " + std::to_string(values.size()) + " values for " +
                      std::to_string(fields.size()) + " columns");
    AppendBigEndian(out, static_cast<std::int16_t>(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant& value = values[i];
        if (value.isNull()) {
            AppendBigEndian<std::int32_t>(out, -1);
            continue;
        }
        switch (fields[i]) {
        case CopyField::Integer:
            AppendInteger<std::int32_t>(out, value, columns[i], "integer");
            break;
        case CopyField::BigInteger:
            AppendInteger<std::int64_t>(out, value, columns[i], "bigint");
            break;
        case CopyField::Double: {
            const auto d = DoubleOf(value);
            if (!d)
                Unstorable(value, columns[i], "double precision");
            AppendBigEndian<std::int32_t>(out, 8);
            AppendBigEndian(out, std::bit_cast<std::uint64_t>(*d));
            break;
        }
        case CopyField::Bytes:
            if (value.typeId() == QMetaType::QByteArray) {
                const QByteArray bytes = value.toByteArray();
                AppendBigEndian(out, static_cast<std::int32_t>(bytes.size()));
                out += bytes;
                break;
            }
            // A picture kept as text (or a number) is stored as the bytes of that text, as a file
            // database keeps it, and not read as the server's escaped byte notation.
            [[fallthrough]];
        case CopyField::Text: {
            // The length goes in front once the text is written.
            const qsizetype at = out.size();
            AppendBigEndian<std::int32_t>(out, 0);
            AppendValueText(out, value, false);
            const std::int32_t length = qToBigEndian(static_cast<std::int32_t>(out.size() - at - 4));
            std::memcpy(out.data() + at, &length, sizeof length);
            break;
        }
        }
    }
}

void AppendTextCopyRow(QByteArray& out, const QVariantList& values) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += '\t';
        if (values[i].isNull())
            out += "\\N";
        else
            AppendValueText(out, values[i], true);
    }
    out += '\n';
}

} // namespace oruk
