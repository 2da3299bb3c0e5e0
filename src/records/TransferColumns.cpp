#include "records/TransferColumns.h"

#include "records/Schema.h"

#include <map>

namespace oruk {

namespace {

using V = TransferValue;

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
    for (const QString& c : MedataValueColumns())
        cols.push_back({c, V::Number, false});
    cols.push_back({"STD", V::Text, true});
    cols.push_back({"PrtFG", V::YesNo, false});
    return cols;
}

// A trimmed text read as a number, or NULL. JSON's number grammar is a strict one: "12abc", "1,5"
// and "" are not numbers, where CAST would quietly take a prefix or give 0.
QString NumericText(const QString& t) {
    return QString("CASE WHEN json_valid(%1) THEN CASE WHEN json_type(%1) IN ('integer', 'real') THEN "
                   "CAST(%1 AS REAL) END END")
        .arg(t);
}

} // namespace

const std::vector<TransferColumn>& TransferColumnsOf(const QString& table) {
    static const std::map<QString, std::vector<TransferColumn>> tables = {{"MEPRO", ProgramColumns()},
                                                                          {"MEPRDT", ConditionColumns()},
                                                                          {"MECUST", SubjectColumns()},
                                                                          {"MEDATA", MeasurementColumns()}};
    return tables.at(table.toUpper());
}

QString ConversionSql(TransferValue kind, const QString& x) {
    const QString t = "trim(" + x + ")";
    switch (kind) {
    case V::Picture:
        return x;
    case V::Text:
        return QString("CASE typeof(%1) WHEN 'text' THEN %1 WHEN 'null' THEN '' WHEN 'blob' THEN NULL "
                       "ELSE CAST(%1 AS TEXT) END")
            .arg(x);
    case V::YesNo:
        return QString("CASE typeof(%1) WHEN 'integer' THEN %1 <> 0 WHEN 'real' THEN %1 <> 0 WHEN 'null' "
                       "THEN 0 WHEN 'text' THEN CASE lower(%2) WHEN '' THEN 0 WHEN 'true' THEN 1 WHEN 'yes' "
                       "THEN 1 WHEN 'false' THEN 0 WHEN 'no' THEN 0 ELSE (%3) <> 0 END END")
            .arg(x, t, NumericText(t));
    case V::Number:
        return QString("CASE typeof(%1) WHEN 'real' THEN %1 WHEN 'integer' THEN %1 WHEN 'null' THEN 0 "
                       "WHEN 'text' THEN CASE WHEN %2 = '' THEN 0 ELSE %3 END END")
            .arg(x, t, NumericText(t));
    case V::Integer:
        return "CAST(round(" + ConversionSql(V::Number, x) + ") AS INTEGER)";
    case V::Date:
        // 2415018.5 is the Julian day of 1899-12-30, the day count's origin.
        return QString("CASE typeof(%1) WHEN 'real' THEN %1 WHEN 'integer' THEN %1 WHEN 'null' THEN 0 "
                       "WHEN 'text' THEN CASE WHEN %2 = '' THEN 0 ELSE coalesce(%3, julianday(%2) - "
                       "2415018.5) END END")
            .arg(x, t, NumericText(t));
    }
    return x;
}

QString TransferValueName(TransferValue kind) {
    switch (kind) {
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
