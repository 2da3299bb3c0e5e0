/*
 * Lists for each transfer table the columns that are copied and the kind each value must be read
 * as. It also supplies the SQLite functions that convert a transfer file's raw values into those
 * kinds during the copy. RegisterTransferConversions installs the functions on the session's
 * SQLite connection. ConversionSql and StrictConversionSql then wrap a column expression in them,
 * and the strict form turns a failed conversion, which yields NULL, into an error that
 * IsUnreadableValue recognises. TransferValueName gives each kind's wording for messages.
 */
#include "records/TransferColumns.h"

#include "db/NumberKey.h"
#include "db/Schema.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace oruk {

namespace {

using V = TransferValue;

// Number and name come first, which ReadPrograms relies on; then come twelve script, program and
// parameter columns, numbered 1 to 4 in each group.
std::vector<TransferColumn> ProgramColumns() {
    std::vector<TransferColumn> cols = {{"ProNo", V::Text, false},    {"ProName", V::Text, false},
                                        {"ProData", V::Text, false},  {"ProPict", V::Picture, false},
                                        {"ProScal", V::YesNo, false}, {"ProFn", V::Text, true}};
    for (const char* group : {"ProScrp", "ProPrg", "ProParm"})
        for (int k = 1; k <= 4; ++k)
            cols.push_back({QString("%1%2").arg(group).arg(k), V::Text, true});
    cols.push_back({"PrtFG", V::YesNo, false});
    return cols;
}

std::vector<TransferColumn> ConditionColumns() {
    return {{"ProNo", V::Text, false},    {"ProSubN", V::Text, false},  {"ProNote", V::Text, false},
            {"ProAnd", V::Text, false},   {"ProCond", V::Text, false},  {"ProEng", V::Number, false},
            {"ProAGL", V::Integer, true}, {"ProAGH", V::Integer, true}, {"ProFlg", V::YesNo, false},
            {"PrtFG", V::YesNo, false}};
}

std::vector<TransferColumn> SubjectColumns() {
    return {{"CustNo", V::Text, false}, {"Name", V::Text, false},     {"Sex", V::YesNo, false},
            {"DBirth", V::Date, false}, {"Addr", V::Text, false},     {"Tel", V::Text, false},
            {"Tel2", V::Text, false},   {"Tel3", V::Text, false},     {"EMail", V::Text, false},
            {"BType", V::Text, false},  {"Height", V::Number, false}, {"Weight", V::Number, false},
            {"Memo", V::Text, false},   {"CustCat", V::Text, false},  {"CustFG", V::Text, false},
            {"PrtFG", V::YesNo, false}, {"PREMEA", V::Date, true}};
}

std::vector<TransferColumn> MeasurementColumns() {
    std::vector<TransferColumn> cols = {{"CustNo", V::Text, false},  {"MeDate", V::Date, false},
                                        {"MeVota", V::YesNo, false}, {"MEMO1", V::Text, false},
                                        {"MEMO2", V::Text, false},   {"AutoKey", V::Text, false}};
    // The value columns from MedataValueColumns sit between the fixed columns and STD.
    for (const QString& c : MedataValueColumns())
        cols.push_back({c, V::Number, false});
    cols.push_back({"STD", V::Text, true});
    cols.push_back({"PrtFG", V::YesNo, false});
    return cols;
}

// The text of a value without surrounding blanks.
std::string_view Trimmed(sqlite3_value* v) {
    // sqlite3_value_text is called before sqlite3_value_bytes so the byte count is that of the
    // text form; the length is taken from it rather than from a terminator.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    std::string_view t(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
    const auto first = t.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return t.substr(first, t.find_last_not_of(" \t\r\n") - first + 1);
}

// A decimal number written out in full ("12", "-3.5", "1e3"); "12abc", "1,5", "inf" and hex are
// not numbers, where a cast would quietly take a prefix or give 0. Independent of the locale.
std::optional<double> NumberText(std::string_view t) {
    // This screen rejects characters from_chars would stop at, and demands a digit, so "." or "e"
    // alone is no number.
    if (t.empty() || t.find_first_not_of("0123456789+-.eE") != std::string_view::npos ||
        t.find_first_of("0123456789") == std::string_view::npos)
        return std::nullopt;
    // from_chars takes no leading '+', so it is dropped.
    if (t.front() == '+')
        t.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    // Example: "1e3" gives 1000, but "1.2.3" stops after "1.2" and falls short of the end, so it
    // is no number.
    if (error != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return value;
}

// The conversions run once per copied value, so they are SQL functions of their own: a CASE
// expression per value made an import nearly twice as slow as the copy itself.
void TextValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_TEXT:
        // Text passes through unchanged.
        sqlite3_result_value(ctx, argv[0]);
        return;
    case SQLITE_NULL:
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    case SQLITE_BLOB:
        // NULL here makes the strict form fail on a picture stored in a text column.
        sqlite3_result_null(ctx); // bytes are not text
        return;
    default: // a number in its text form
        // SQLITE_TRANSIENT makes SQLite copy the text, since the buffer belongs to the argument.
        sqlite3_result_text(ctx, reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                            sqlite3_value_bytes(argv[0]), SQLITE_TRANSIENT);
    }
}

// A number, 0 for nothing, or no value (NULL) for text that is not a number.
std::optional<double> NumberOf(sqlite3_value* v, bool& asIs) {
    asIs = false;
    switch (sqlite3_value_type(v)) {
    // Stored numbers are flagged so callers can keep them as they are.
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        asIs = true;
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return 0.0;
    case SQLITE_TEXT: {
        const std::string_view t = Trimmed(v);
        // Blank text counts as 0, like NULL; other text must pass NumberText.
        return t.empty() ? std::optional<double>(0.0) : NumberText(t);
    }
    default:
        return std::nullopt;
    }
}

void NumberValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool asIs = false;
    const auto n = NumberOf(argv[0], asIs);
    // A stored number is returned as is, so an integer stays an integer.
    if (asIs)
        sqlite3_result_value(ctx, argv[0]);
    else if (n)
        sqlite3_result_double(ctx, *n);
    else
        sqlite3_result_null(ctx);
}

void IntegerValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool asIs = false;
    const auto n = NumberOf(argv[0], asIs);
    // llround rounds halves away from zero, so 2.5 becomes 3. Magnitudes of 9e15 or more and
    // non-finite values give NULL, which keeps llround within range.
    if (n && std::isfinite(*n) && std::abs(*n) < 9e15)
        sqlite3_result_int64(ctx, std::llround(*n));
    else
        sqlite3_result_null(ctx);
}

void YesNoValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    // The words true, yes, false and no are matched first, in any letter case. Other text goes
    // through NumberOf, so "2" gives 1, blank text gives 0 and "maybe" gives NULL.
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        std::string t(Trimmed(v));
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
        if (t == "true" || t == "yes") {
            sqlite3_result_int(ctx, 1);
            return;
        }
        if (t == "false" || t == "no") {
            sqlite3_result_int(ctx, 0);
            return;
        }
    }
    bool asIs = false;
    const auto n = NumberOf(v, asIs);
    if (n)
        sqlite3_result_int(ctx, *n != 0 ? 1 : 0);
    else
        sqlite3_result_null(ctx);
}

constexpr char kUnreadable[] = "oruk_unreadable_value";
// Words that appear in no statement, so only this function's error is taken for an unreadable value.
constexpr char kUnreadableError[] = "transfer value cannot be read as its column's kind";

void UnreadableValue(sqlite3_context* ctx, int, sqlite3_value**) {
    // -1 makes SQLite read the message up to its terminator.
    sqlite3_result_error(ctx, kUnreadableError, -1);
}

// The folded number key of the copied subjects and programs, by the one folding rule.
void FoldedNumberValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // NULL is folded as empty text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string key =
        FoldedNumber(p ? std::string(p, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))) : "");
    sqlite3_result_text(ctx, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

} // namespace

// The map is built once; upper-casing lets "mecust" find MECUST, and at() throws for any other
// name.
const std::vector<TransferColumn>& TransferColumnsOf(const QString& table) {
    static const std::map<QString, std::vector<TransferColumn>> tables = {{"MEPRO", ProgramColumns()},
                                                                          {"MEPRDT", ConditionColumns()},
                                                                          {"MECUST", SubjectColumns()},
                                                                          {"MEDATA", MeasurementColumns()}};
    return tables.at(table.toUpper());
}

void RegisterTransferConversions(DbSession& db) {
    // The false argument fetches the connection without opening it. The driver's handle holds a
    // sqlite3* only for the SQLite driver, so any other driver is refused.
    const QVariant handle = QSqlDatabase::database(db.ConnectionName(), false).driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError("the database driver gives no SQLite handle");
    sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
    using Function = void (*)(sqlite3_context*, int, sqlite3_value**);
    const std::pair<const char*, Function> functions[] = {{"oruk_text", TextValue},
                                                          {"oruk_number", NumberValue},
                                                          {"oruk_integer", IntegerValue},
                                                          {"oruk_yesno", YesNoValue},
                                                          {"oruk_fold", FoldedNumberValue}};
    // SQLITE_DETERMINISTIC lets SQLite treat equal calls as equal; each function takes exactly one
    // argument.
    for (const auto& [name, f] : functions)
        if (sqlite3_create_function_v2(h, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f, nullptr,
                                       nullptr, nullptr) != SQLITE_OK)
            throw DbError(std::string("cannot register ") + name + ": " + sqlite3_errmsg(h));
    // Not deterministic: it must run only where the copy reaches it, never be folded as a constant.
    if (sqlite3_create_function_v2(h, kUnreadable, 0, SQLITE_UTF8, nullptr, UnreadableValue, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        throw DbError(std::string("cannot register ") + kUnreadable + ": " + sqlite3_errmsg(h));
}

QString ConversionSql(TransferValue kind, const QString& x) {
    switch (kind) {
    case V::Picture:
        return x;
    case V::Text:
        return "oruk_text(" + x + ")";
    case V::YesNo:
        return "oruk_yesno(" + x + ")";
    case V::Number:
        return "oruk_number(" + x + ")";
    case V::Integer:
        return "oruk_integer(" + x + ")";
    case V::Date:
        // A day count, or an ISO date and time; 2415018.5 is the Julian day of 1899-12-30.
        return "coalesce(oruk_number(" + x + "), julianday(trim(" + x + ")) - 2415018.5)";
    }
    return x;
}

QString StrictConversionSql(TransferValue kind, const QString& x) {
    // Pictures are copied as stored and never fail.
    if (kind == V::Picture)
        return x;
    // coalesce stops at the first value, so the error is raised only for a value that failed.
    return "coalesce(" + ConversionSql(kind, x) + ", " + kUnreadable + "())";
}

bool IsUnreadableValue(const DbError& error) {
    // The error is recognised by its message text, since a DbError carries no separate code here.
    return std::string_view(error.what()).find(kUnreadableError) != std::string_view::npos;
}

QString TransferValueName(TransferValue kind) {
    switch (kind) {
    // Number and Integer share one wording; Text, Picture and any other kind fall to the wording
    // for text.
    case V::YesNo:
        return QStringLiteral("是/否值");
    case V::Number:
    case V::Integer:
        return QStringLiteral("數值");
    case V::Date:
        return QStringLiteral("日期");
    case V::Text:
    case V::Picture:
        break;
    }
    return QStringLiteral("文字");
}

} // namespace oruk
