/*
 * Reads and writes subjects (MECUST) and measurements (MEDATA) through db_, and derives the
 * display texts and the sort and search settings of the subject list. Measurements link to a
 * subject only by number. MEDATA.CUSTNO is compared through NoCase, and MECUST is looked up by its
 * folded CUSTKEY. Each changing method opens a DbTransaction, locks the subject row with
 * FindSubjectRow or LockSubjectRow (ForUpdate), checks, writes and then commits. PREMEA is either
 * raised by a newer save or recomputed by SetLatestToNewest. List pages are ordered by the sort
 * expression and then rowid, and PositionOfRow counts rows ahead in exactly that order. Dates are
 * day counts from 1899-12-30.
 */
#include "records/Records.h"

#include "core/OleDate.h"
#include "db/NumberKey.h"
#include "db/ServerSubjectCount.h"
#include "records/RecordGrids.h"

#include <QDate>
#include <QLocale>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace oruk {

namespace {

// A row ReadKept read, read as a query's row is.
struct ReadRow {
    // Holds a reference, so a ReadRow must not outlive the list it wraps. QList::value gives an
    // invalid QVariant past the end, which reads as empty or zero.
    const QVariantList& values;
    QVariant value(int i) const { return values.value(i); }
};

// The order must match ReadSubject's indexes (starting at 1, after rowid) and the placeholder
// order of the INSERT in AddSubject.
const char* const kSubjectColumns =
    "CUSTNO, NAME, SEX, DBIRTH, ADDR, TEL, TEL2, TEL3, EMAIL, MEMO, PREMEA, BType, "
    "Height, Weight, CustCat, CustFG, PrtFG";

// The order must match ReadMeasurement: MKEY 0, CUSTNO 1, MEDATE 2, MEVOTA 3, then the points. The
// fixed indexes 28 to 32 there rely on the points filling 4 to 27.
QString MeasurementColumns() {
    QString cols = "MKEY, CUSTNO, MEDATE, MEVOTA";
    for (int i = 1; i <= kPointCount; ++i)
        cols += QString(", ME%1").arg(i);
    return cols + ", STD, MEMO1, MEMO2, AutoKey, PrtFG";
}

// Reads "rowid, " + kSubjectColumns from a query's row or from a row read before.
template <typename Row> Subject ReadSubject(const Row& q) {
    // Column 0 is the rowid, so the subject fields start at index 1.
    const int first = 1;
    Subject s;
    s.RowId = q.value(0).toLongLong();
    s.CustNo = ToStd(q.value(first + 0));
    s.Name = ToStd(q.value(first + 1));
    s.Male = q.value(first + 2).toInt() != 0;
    s.Birth = q.value(first + 3).toDouble();
    s.Addr = ToStd(q.value(first + 4));
    s.Tel = ToStd(q.value(first + 5));
    s.Tel2 = ToStd(q.value(first + 6));
    s.Tel3 = ToStd(q.value(first + 7));
    s.Email = ToStd(q.value(first + 8));
    s.Memo = ToStd(q.value(first + 9));
    s.Premea = q.value(first + 10).toDouble();
    s.BType = ToStd(q.value(first + 11));
    s.Height = q.value(first + 12).toDouble();
    s.Weight = q.value(first + 13).toDouble();
    s.CustCat = ToStd(q.value(first + 14));
    s.CustFG = ToStd(q.value(first + 15));
    s.PrtFG = q.value(first + 16).toInt() != 0;
    return s;
}

StoredMeasurement ReadMeasurement(const QSqlQuery& q) {
    StoredMeasurement m;
    m.MKey = q.value(0).toInt();
    m.CustNo = ToStd(q.value(1));
    m.MeDate = q.value(2).toDouble();
    m.HighVoltage = q.value(3).toInt() != 0;
    for (int i = 1; i <= kPointCount; ++i)
        m.Values[i] = q.value(3 + i).toDouble();
    m.Std = ToStd(q.value(28));
    m.Memo1 = ToStd(q.value(29));
    m.Memo2 = ToStd(q.value(30));
    m.AutoKey = ToStd(q.value(31));
    m.PrtFG = q.value(32).toInt() != 0;
    return m;
}

// Entry by hand carries no quality values: it never writes STD, so a changed measurement keeps
// the scores of its measuring run and a measurement added by hand has none.
QVariantList MeasurementValues(const MeasurementRecord& r, bool withStd) {
    // The order follows MeasurementSetList (MEDATE, MEVOTA, ME1…, MEMO1) when withStd is false.
    // With withStd it follows InsertMeasurement's column list, where STD comes before MEMO1.
    QVariantList v{r.MeDate, r.HighVoltage ? 1 : 0};
    for (int i = 1; i <= kPointCount; ++i)
        v << r.Values[i];
    if (withStd)
        v << QString::fromStdString(FormatStd(r.Std));
    v << QString::fromStdString(JoinMemo(r.Memo));
    return v;
}

// Has no STD assignment, so it must be paired with MeasurementValues(record, false).
QString MeasurementSetList() {
    QString cols = "MEDATE = ?, MEVOTA = ?";
    for (int i = 1; i <= kPointCount; ++i)
        cols += QString(", ME%1 = ?").arg(i);
    return cols + ", MEMO1 = ?";
}

SubjectChangeResult Refused(std::string why) {
    return {SubjectChange::Refused, {}, {}, std::move(why)};
}

// A measurement dated before the birthday of the subject row it goes under is not written.
void RefuseBeforeBirth(DbSession& db, const QVariant& subjectRow, double meDate) {
    // The birthday is read from the stored row inside the caller's transaction, not taken from a
    // caller's copy.
    const double birth = db.Scalar("SELECT DBIRTH FROM MECUST WHERE rowid = ?", {subjectRow}).toDouble();
    if (auto why = MeasuredBeforeBirthRefusal(birth, meDate))
        throw EntryRefused(*why);
}

double BirthdayValue(double birth) {
    // The time of day is dropped, and zero or a negative value is stored as 0 (no birthday). For
    // example, 30000.7 gives 30000.
    return birth > 0 ? std::trunc(birth) : 0.0;
}

QDate DateOf(double days) {
    // floor moves a negative fraction to the earlier day: -0.5 becomes -1, which is 1899-12-29.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days)));
}

std::string Format31(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%3.1f", v);
    return buf;
}

std::optional<double> ParseUserDate(const std::string& text) {
    // The ISO form is tried first, then the system locale's short date. Either way the result is a
    // whole day number.
    if (auto iso = ParseIsoDate(text))
        return std::floor(*iso);
    const QDate d = QLocale::system().toDate(QString::fromStdString(text), QLocale::ShortFormat);
    if (!d.isValid())
        return std::nullopt;
    return static_cast<double>(QDate(1899, 12, 30).daysTo(d));
}

// The upper bound of every text that begins with a prefix (the highest code point appended).
QString PrefixEnd(const QString& prefix) {
    // The range [prefix, prefix + U+10FFFF) holds the texts that begin with prefix. For example,
    // "AB" covers "AB" and "ABZ" but not "AC".
    return prefix + QString::fromUcs4(U"\U0010FFFF");
}

} // namespace

SubjectInfo Subject::Info() const {
    SubjectInfo i;
    i.CustNo = CustNo;
    i.Name = Name;
    i.Addr = Addr;
    i.Tel = Tel;
    i.Tel2 = Tel2;
    i.Tel3 = Tel3;
    i.Email = Email;
    i.Male = Male;
    i.Birth = Birth;
    return i;
}

MeasurementRecord StoredMeasurement::ToRecord() const {
    MeasurementRecord r;
    r.MeDate = MeDate;
    r.HighVoltage = HighVoltage;
    r.Values = Values;
    r.Std = ParseStd(Std);
    r.MKey = MKey;
    r.Memo = SplitMemo(Memo1);
    return r;
}

std::string TrimText(const std::string& s) {
    // Only space, tab, CR and LF are trimmed. A text made only of these gives an empty string.
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string ShortDateText(double days) {
    return QLocale::system().toString(DateOf(days), QLocale::ShortFormat).toStdString();
}

std::string TimeText(double days) {
    // Whole seconds of the day, counted down from the millisecond: a time just before midnight
    // stays 23:59:59 of its own day instead of rounding to 00:00:00 of the same date.
    const double fraction = days - std::floor(days);
    const long long ms = std::min(std::llround(fraction * 86400000.0), 86399999LL);
    // Examples: a fraction of 0.5 gives 43200000 ms, shown as 12:00:00, and 0.25 gives 06:00:00.
    const int seconds = static_cast<int>(ms / 1000);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

std::string FormatAge(double fromDays, double toDays) {
    // Years are counted as days / 365 with one decimal and no leap-year correction. For example,
    // 3652.5 days gives "10.0".
    return Format31((toDays - fromDays) / 365.0);
}

SubjectDisplay SubjectDisplayColumns(const Subject& s, int position, double now) {
    SubjectDisplay d;
    // The absolute value is shown, so a negative position displays its magnitude.
    d.RENO = std::to_string(std::abs(position));
    d.Sex_S = s.Male ? "男" : "女";
    // A birthday at or below kNoBirthdayLimit counts as unknown, which leaves both the birthday
    // and the age empty.
    if (s.Birth > kNoBirthdayLimit) {
        d.DBIRTH_C = ShortDateText(s.Birth);
        d.MEAGE = FormatAge(s.Birth, now);
    }
    if (s.Premea > kNoBirthdayLimit)
        d.PREMEA_C = ShortDateText(s.Premea) + " " + TimeText(s.Premea);
    return d;
}

MeasurementDisplay MeasurementDisplayColumns(const StoredMeasurement& m, int position, double subjectBirth) {
    MeasurementDisplay d;
    d.STNO = std::to_string(std::abs(position));
    d.MEDATE_C = ShortDateText(m.MeDate);
    d.MEDATE_T = TimeText(m.MeDate);
    d.MEVOTA_C = m.HighVoltage ? "HI" : "NRM";
    if (subjectBirth > kNoBirthdayLimit)
        d.Mea_Age = FormatAge(subjectBirth, m.MeDate);
    // Every entry of Values is summed and the total divided by kPointCount, then shown with one
    // decimal.
    double sum = 0;
    for (double v : m.Values)
        sum += v;
    d.Dta_Avg = Format31(sum / kPointCount);
    return d;
}

const char* SortField(int sortColumn) {
    // Columns 0 (row number) and 1 both sort by CustNo, and columns 4 and 5 (birthday, age) both
    // sort by DBirth.
    static const char* const kFields[] = {"CustNo", "CustNo", "Name", "Sex",   "DBirth", "DBirth",
                                          "Premea", "Tel",    "Addr", "email", "Tel2",   "Tel3"};
    const int c = SortedGridColumn(sortColumn);
    // A column past 11 falls back to CustNo.
    return kFields[c <= 11 ? c : 1];
}

std::string SortSql(int sortColumn) {
    std::string sql = std::string("select * from MeCust ORDER BY ") + SortField(sortColumn);
    if (!SortsAscending(sortColumn))
        sql += " DESC";
    return sql;
}

int SortColumnAfterHeaderClick(int sortColumn, int clickedColumn) {
    // A click on the row-number column is treated as a click on the number column.
    const int column = clickedColumn == 0 ? 1 : clickedColumn;
    const bool ascending = SortsAscending(sortColumn);
    // A click on the sorted column turns its direction; 0 has sorted by no column yet.
    const bool sortedColumn = sortColumn != 0 && column == SortedGridColumn(sortColumn);
    return SortColumnOf(column, sortedColumn ? !ascending : ascending);
}

int SortColumnOnOpen(int sortColumn) {
    // With no sort saved yet, the list opens on the number column, descending.
    return sortColumn == 0 ? SortColumnOf(1, false) : sortColumn;
}

SearchBoxState SearchBoxStateFor(int sortColumn, double now) {
    SearchBoxState st;
    const int c = SortedGridColumn(sortColumn);
    // Sex, age and latest measurement cannot be searched, matching the early return in Search.
    st.enabled = !(c == 3 || c == 5 || c == 6);
    st.icon = st.enabled ? 1 : 0;
    if (c == 4) {
        st.showExample = true;
        // Shows a date 5000 days back in the locale's short format, as an example of the input
        // form the search accepts.
        st.example = "範例：" + ShortDateText(now - 5000);
    }
    const std::string column = std::string("「") + SubjectListHeaders()[c] + "」";
    st.placeholder = st.enabled ? "依" + column + "搜尋…" : column + "欄不能搜尋";
    return st;
}

std::optional<FieldTooLong> SubjectFieldTooLong(const Subject& s) {
    const std::tuple<const std::string*, const char*, int> fields[] = {
        {&s.CustNo, "編號", kCustNoMaxLength}, {&s.Name, "姓名", kNameMaxLength},
        {&s.Addr, "地址", kAddrMaxLength},     {&s.Email, "E-Mail", kEmailMaxLength},
        {&s.Tel, "電話", kTelMaxLength},       {&s.Tel2, "行動", kTelMaxLength},
        {&s.Tel3, "傳真", kTelMaxLength}};
    for (const auto& [text, caption, limit] : fields)
        if (CharacterCount(TrimText(*text)) > limit)
            return FieldTooLong{caption, limit};
    return std::nullopt;
}

std::string DuplicateSubjectMessage(const std::string& name) {
    return "您所輸入的受測者編號已經與姓名為\n[ " + TrimText(name) + " ]\n重覆!!請重新指定另一個編號。";
}

// ---- subject list

QString Records::SortExpression(int sortColumn) const {
    const QString f = SortField(sortColumn);
    const int c = SortedGridColumn(sortColumn);
    // Sex, birthday, age and latest measurement are compared raw. Text columns go through NoCase,
    // so both sorting and searching ignore case.
    const bool numeric = c == 3 || c == 4 || c == 5 || c == 6;
    return numeric ? f : db_.NoCase(f);
}

QString Records::MeasurementsOfNumber() const {
    return db_.NoCase("CUSTNO") + " = " + db_.NoCaseParam();
}

int Records::SubjectCount() {
    // A kept count is used when available. Otherwise the whole table is counted.
    if (const auto kept = KeptSubjectCount(db_))
        return static_cast<int>(*kept);
    return db_.Scalar("SELECT count(*) FROM MECUST").toInt();
}

std::vector<Subject> Records::ListSubjects(int sortColumn, int offset, int limit) {
    const QString f = SortExpression(sortColumn);
    const bool asc = SortsAscending(sortColumn);
    const QString dir = asc ? "" : " DESC";
    // The row id breaks ties in the same direction, so the order is one index walk.
    const auto read =
        db_.ReadKept(QString("SELECT rowid, %1 FROM MECUST ORDER BY %2%3%4, rowid%3 LIMIT ? OFFSET ?")
                         .arg(kSubjectColumns, f, dir, db_.NullsAsSQLite(asc)),
                     {limit, offset});
    std::vector<Subject> rows;
    rows.reserve(read.size());
    for (const QVariantList& row : read)
        rows.push_back(ReadSubject(ReadRow{row}));
    return rows;
}

std::optional<int> Records::PositionOfRow(int sortColumn, const QString& where, const QVariantList& params) {
    // On the server the sort value read back is already folded, so it is compared as it is.
    const QString f = SortExpression(sortColumn);
    const bool asc = SortsAscending(sortColumn);
    const QString dir = asc ? "" : " DESC";
    const auto hit =
        db_.ReadKept(QString("SELECT rowid, %1 FROM MECUST WHERE %2 ORDER BY %1%3%4, rowid%3 LIMIT 1")
                         .arg(f, where, dir, db_.NullsAsSQLite(asc)),
                     params);
    // Returns the 0-based list position of the first matching row in list order, or nothing when
    // no row matches.
    if (hit.empty())
        return std::nullopt;
    const qint64 rowid = hit.front().value(0).toLongLong();
    const QVariant value = hit.front().value(1);
    if (db_.IsServer())
        return RowsAheadOnServer(f, asc, value, rowid);
    // Counted as the list orders them: NULL sorts before every value (first ascending, last
    // descending), which a plain comparison with NULL would never count.
    const QString before = asc ? "<" : ">";
    QString ahead, tie;
    QVariantList params2;
    // A NULL value with ascending sort counts only the NULL rows of lower rowid. With descending
    // sort, every non-NULL row is ahead of it.
    if (value.isNull()) {
        ahead = asc ? "1 = 0" : QString("%1 IS NOT NULL").arg(f);
        tie = QString("%1 IS NULL").arg(f);
    } else {
        // Ascending with value 5: rows below 5 or NULL, plus rows equal to 5 with a lower rowid.
        ahead = asc ? QString("(%1 < ? OR %1 IS NULL)").arg(f) : QString("%1 > ?").arg(f);
        tie = QString("%1 = ?").arg(f);
        params2 = {value, value};
    }
    return db_
        .Scalar(
            QString("SELECT count(*) FROM MECUST WHERE %1 OR (%2 AND rowid %3 ?)").arg(ahead, tie, before),
            params2 + QVariantList{rowid})
        .toInt();
}

int Records::RowsAheadOnServer(const QString& f, bool asc, const QVariant& value, qint64 rowid) {
    // The list's order is the index order (value NULLS FIRST, then rowid), read backwards when
    // descending: the rows ahead are one range of that index each, counted from the index alone
    // (a row comparison is a range; an OR of conditions would read the whole table).
    const QString nulls = QString("(SELECT count(*) FROM MECUST WHERE %1 IS NULL)").arg(f);
    QString sql;
    QVariantList params;
    if (value.isNull()) {
        sql = asc ? QString("SELECT count(*) FROM MECUST WHERE %1 IS NULL AND rowid < ?").arg(f)
                  : QString("SELECT (SELECT count(*) FROM MECUST WHERE %1 IS NOT NULL) + "
                            "(SELECT count(*) FROM MECUST WHERE %1 IS NULL AND rowid > ?)")
                        .arg(f);
        params = {rowid};
    } else {
        // The row comparison (f, rowid) < (value, rowid) is never true for a NULL f, so NULL rows
        // are added separately when ascending. When descending they come last and are not counted.
        sql = asc ? QString("SELECT %2 + (SELECT count(*) FROM MECUST WHERE (%1, rowid) < (?, ?))")
                        .arg(f, nulls)
                  : QString("SELECT count(*) FROM MECUST WHERE (%1, rowid) > (?, ?)").arg(f);
        params = {value, rowid};
    }
    return db_.ScalarKept(sql, params).toInt();
}

std::optional<int> Records::PositionOfSubject(int sortColumn, const std::string& custNo) {
    // CUSTKEY holds the folded number, so the typed number's case does not matter.
    return PositionOfRow(sortColumn, "CUSTKEY = ?", {ToQ(FoldedNumber(custNo))});
}

std::optional<int> Records::PositionOfSubjectRow(int sortColumn, long long rowId) {
    return PositionOfRow(sortColumn, "rowid = ?", {rowId});
}

std::optional<int> Records::PositionOfNumberPrefix(int sortColumn, const std::string& prefix) {
    const QString p = ToQ(prefix);
    const QString n = db_.NoCase("CUSTNO"), v = db_.NoCaseParam();
    // A case-insensitive prefix range on the number, with both bounds passed through NoCaseParam.
    return PositionOfRow(sortColumn, n + " >= " + v + " AND " + n + " < " + v, {p, PrefixEnd(p)});
}

std::optional<int> Records::Search(int sortColumn, const std::string& text) {
    const std::string t = TrimText(text);
    // Blank search text finds nothing.
    if (t.empty())
        return std::nullopt;
    const int c = SortedGridColumn(sortColumn);
    if (c == 3 || c == 5 || c == 6)
        return std::nullopt;
    if (c == 4) {
        const auto day = ParseUserDate(t);
        if (!day)
            return std::nullopt;
        // A birthday matches the whole day [day, day + 1), so a stored time fraction still
        // matches.
        return PositionOfRow(sortColumn, "DBIRTH >= ? AND DBIRTH < ?", {*day, *day + 1});
    }
    const QString f = SortExpression(sortColumn), v = db_.NoCaseParam();
    const QString p = ToQ(t);
    // The prefix is matched on the same expression the list sorts by, so the hit is the first row
    // in list order that starts with the text.
    return PositionOfRow(sortColumn, f + " >= " + v + " AND " + f + " < " + v, {p, PrefixEnd(p)});
}

// ---- subjects

std::optional<Subject> Records::FindSubject(const std::string& custNo) {
    // When several subjects share a number, the lowest rowid is returned.
    QSqlQuery q = db_.Exec(
        QString("SELECT rowid, %1 FROM MECUST WHERE CUSTKEY = ? ORDER BY rowid LIMIT 1").arg(kSubjectColumns),
        {ToQ(FoldedNumber(custNo))});
    if (!q.next())
        return std::nullopt;
    return ReadSubject(q);
}

std::optional<Subject> Records::FindSubjectByRow(long long rowId) {
    QSqlQuery q =
        db_.Exec(QString("SELECT rowid, %1 FROM MECUST WHERE rowid = ?").arg(kSubjectColumns), {rowId});
    if (!q.next())
        return std::nullopt;
    return ReadSubject(q);
}

std::vector<Subject> Records::SubjectsNumbered(const std::string& custNo) {
    QSqlQuery q = db_.Exec(
        QString("SELECT rowid, %1 FROM MECUST WHERE CUSTKEY = ? ORDER BY rowid").arg(kSubjectColumns),
        {ToQ(FoldedNumber(custNo))});
    std::vector<Subject> rows;
    while (q.next())
        rows.push_back(ReadSubject(q));
    return rows;
}

std::optional<Records::SubjectRow> Records::FindSubjectRow(const std::string& custNo) {
    // ForUpdate locks the row until the transaction ends. The stored CUSTNO is returned, not the
    // caller's spelling.
    QSqlQuery q = db_.Exec("SELECT rowid, CUSTNO FROM MECUST WHERE CUSTKEY = ? ORDER BY rowid LIMIT 1" +
                               db_.ForUpdate(),
                           {ToQ(FoldedNumber(custNo))});
    if (!q.next())
        return std::nullopt;
    return SubjectRow{q.value(0).toLongLong(), ToStd(q.value(1))};
}

std::optional<Records::SubjectRow> Records::LockSubjectRow(long long rowId) {
    QSqlQuery q = db_.Exec("SELECT rowid, CUSTNO FROM MECUST WHERE rowid = ?" + db_.ForUpdate(), {rowId});
    if (!q.next())
        return std::nullopt;
    return SubjectRow{q.value(0).toLongLong(), ToStd(q.value(1))};
}

bool Records::NumberShared(const SubjectRow& row) {
    // True when some other row has the same folded number.
    return db_.Scalar("SELECT count(*) FROM MECUST WHERE CUSTKEY = ? AND rowid <> ?",
                      {ToQ(FoldedNumber(row.custNo)), row.rowid})
               .toInt() > 0;
}

SubjectChangeResult Records::AddSubject(const Subject& s) {
    const std::string n = TrimText(s.CustNo);
    // Checks run in order: empty number, lengths, number rules, birthday, and finally the
    // duplicate test inside the transaction.
    if (n.empty())
        return {SubjectChange::EmptyNumber, {}, {}, {}};
    if (const auto tooLong = SubjectFieldTooLong(s))
        return {SubjectChange::TooLong, {}, *tooLong, {}};
    if (auto why = NumberRefusal(n))
        return Refused(std::move(*why));
    if (auto why = BirthdayRefusal(s.Birth, OleNow()))
        return Refused(std::move(*why));
    try {
        DbTransaction tx(db_);
        if (auto other = FindSubject(n))
            return {SubjectChange::Duplicate, TrimText(other->Name), {}, {}};
        // 18 placeholders: the 17 kSubjectColumns plus kSubjectKeyColumn, which takes the folded
        // number last.
        db_.Exec(
            QString(
                "INSERT INTO MECUST (%1, %2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(kSubjectColumns, kSubjectKeyColumn),
            {ToQ(n), ToQ(TrimText(s.Name)), s.Male ? 1 : 0, BirthdayValue(s.Birth), ToQ(TrimText(s.Addr)),
             ToQ(TrimText(s.Tel)), ToQ(TrimText(s.Tel2)), ToQ(TrimText(s.Tel3)), ToQ(TrimText(s.Email)),
             ToQ(s.Memo), s.Premea, ToQ(s.BType), s.Height, s.Weight, ToQ(s.CustCat), ToQ(s.CustFG),
             s.PrtFG ? 1 : 0, ToQ(FoldedNumber(n))});
        tx.Commit();
    } catch (const DbError& e) {
        // Another workstation added the number between our check and our insert.
        if (e.GetKind() != DbError::Kind::Duplicate)
            throw;
        return TakenBy(n);
    }
    return {};
}

SubjectChangeResult Records::TakenBy(const std::string& number) {
    const auto other = FindSubject(number);
    // The name is empty when the holder of the number cannot be found again.
    return {SubjectChange::Duplicate, other ? TrimText(other->Name) : std::string(), {}, {}};
}

SubjectChangeResult Records::ChangeSubject(long long rowId, const Subject& s) {
    const std::string n = TrimText(s.CustNo);
    if (n.empty())
        return {SubjectChange::EmptyNumber, {}, {}, {}};
    try {
        // A Duplicate error from a concurrent insert or rename is caught here and reported with
        // the holder's name.
        return ChangeSubjectRow(rowId, n, s);
    } catch (const DbError& e) {
        if (e.GetKind() != DbError::Kind::Duplicate)
            throw;
        return TakenBy(n);
    }
}

SubjectChangeResult Records::ChangeSubjectRow(long long rowId, const std::string& n, const Subject& s) {
    DbTransaction tx(db_);
    // The row is locked first, so the checks and the writes below see a row that cannot change
    // under them.
    const auto row = LockSubjectRow(rowId);
    if (!row)
        return {SubjectChange::NotFound, {}, {}, {}};
    const std::string o = TrimText(row->custNo);
    const QVariant rowid = row->rowid;
    // Only fields that differ from the stored row are length-checked, so an over-long stored value
    // can be kept.
    if (const auto tooLong = ChangedFieldTooLong(rowid, s))
        return {SubjectChange::TooLong, {}, *tooLong, {}};
    // The number rules apply only when the trimmed number actually changes.
    if (auto why = n != o ? NumberRefusal(n) : std::nullopt)
        return Refused(std::move(*why));
    const double storedBirth = db_.Scalar("SELECT DBIRTH FROM MECUST WHERE rowid = ?", {rowid}).toDouble();
    // The birthday rules apply only when its day changes. Both sides go through BirthdayValue, so
    // a time fraction does not count.
    if (auto why = BirthdayValue(s.Birth) != BirthdayValue(storedBirth) ? BirthdayRefusal(s.Birth, OleNow())
                                                                        : std::nullopt)
        return Refused(std::move(*why));
    const QVariantList fields{ToQ(TrimText(s.Name)), s.Male ? 1 : 0,         BirthdayValue(s.Birth),
                              ToQ(TrimText(s.Addr)), ToQ(TrimText(s.Tel)),   ToQ(TrimText(s.Tel2)),
                              ToQ(TrimText(s.Tel3)), ToQ(TrimText(s.Email)), ToQ(s.Memo)};
    const QString set =
        "NAME = ?, SEX = ?, DBIRTH = ?, ADDR = ?, TEL = ?, TEL2 = ?, TEL3 = ?, EMAIL = ?, MEMO = ?";
    // This is an exact, case-sensitive text comparison. A case-only change still goes through
    // FindSubject, which finds this very row.
    if (n != o) {
        // A number differing only in letter case counts as taken, even by the subject itself.
        if (auto other = FindSubject(n))
            return {SubjectChange::Duplicate, TrimText(other->Name), {}, {}};
        // Measurements name their subject by number only: where another subject shares the old
        // number nobody can tell whose they are, so they stay under it rather than leave with one.
        const bool shared = NumberShared(*row);
        db_.Exec("UPDATE MECUST SET CUSTNO = ?, CUSTKEY = ?, " + set + " WHERE rowid = ?",
                 QVariantList{ToQ(n), ToQ(FoldedNumber(n))} + fields + QVariantList{rowid});
        if (!shared)
            db_.Exec("UPDATE MEDATA SET CUSTNO = ? WHERE " + MeasurementsOfNumber(),
                     {ToQ(n), ToQ(row->custNo)});
    } else {
        db_.Exec("UPDATE MECUST SET " + set + " WHERE rowid = ?", fields + QVariantList{rowid});
    }
    tx.Commit();
    return {};
}

int Records::DeleteSubject(long long rowId) {
    DbTransaction tx(db_);
    // Locks the row, so no measurement can be saved under this number while the deletion runs.
    const auto row = LockSubjectRow(rowId);
    if (!row)
        return 0; // no subject, nothing removed
    // The measurements of a number another subject shares may be that person's: they stay.
    const int measurements =
        NumberShared(*row)
            ? 0
            : db_.Exec("DELETE FROM MEDATA WHERE " + MeasurementsOfNumber(), {ToQ(row->custNo)})
                  .numRowsAffected();
    db_.Exec("DELETE FROM MECUST WHERE rowid = ?", {row->rowid});
    tx.Commit();
    // Counts the removed measurements plus the subject row. Three measurements give 4, and a
    // shared number gives 1.
    return measurements + 1;
}

// ---- measurements

std::vector<StoredMeasurement> Records::MeasurementsOf(const std::string& custNo) {
    QSqlQuery q = db_.Exec("SELECT " + MeasurementColumns() + " FROM MEDATA WHERE " + MeasurementsOfNumber() +
                               " ORDER BY MEDATE DESC, MKEY DESC",
                           {ToQ(TrimText(custNo))});
    std::vector<StoredMeasurement> rows;
    while (q.next())
        rows.push_back(ReadMeasurement(q));
    return rows;
}

std::vector<StoredMeasurement> Records::MeasurementsOf(const std::string& custNo, int offset, int limit) {
    QSqlQuery q =
        db_.Exec("SELECT " + MeasurementColumns() +
                     " FROM MEDATA WHERE CUSTNO = ? ORDER BY MEDATE DESC, MKEY DESC LIMIT ? OFFSET ?",
                 {ToQ(TrimText(custNo)), limit, offset});
    std::vector<StoredMeasurement> rows;
    while (q.next())
        rows.push_back(ReadMeasurement(q));
    return rows;
}

std::optional<int> Records::PositionOfMeasurement(const std::string& custNo, int mkey) {
    const auto row = FindMeasurement(mkey);
    const std::string no = TrimText(custNo);
    // The measurement must exist and be stored under the given trimmed number.
    if (!row || TrimText(row->CustNo) != no)
        return std::nullopt;
    // Rows before it in the list's order (newest first, then the higher key).
    return db_
        .Scalar("SELECT count(*) FROM MEDATA WHERE CUSTNO = ? AND (MEDATE > ? OR (MEDATE = ? AND MKEY > ?))",
                {ToQ(no), row->MeDate, row->MeDate, mkey})
        .toInt();
}

std::vector<MeasurementRecord> Records::VisitsOf(const std::string& custNo) {
    // Oldest first, unlike MeasurementsOf, and without STD or the memos.
    QString cols = "MKEY, MEDATE, MEVOTA";
    for (int i = 1; i <= kPointCount; ++i)
        cols += QString(", ME%1").arg(i);
    QSqlQuery q =
        db_.Exec("SELECT " + cols + " FROM MEDATA WHERE " + MeasurementsOfNumber() + " ORDER BY MEDATE, MKEY",
                 {ToQ(TrimText(custNo))});
    std::vector<MeasurementRecord> rows;
    while (q.next()) {
        MeasurementRecord& r = rows.emplace_back();
        r.MKey = q.value(0).toInt();
        r.MeDate = q.value(1).toDouble();
        r.HighVoltage = q.value(2).toInt() != 0;
        for (int i = 1; i <= kPointCount; ++i)
            r.Values[i] = q.value(2 + i).toDouble();
    }
    return rows;
}

int Records::MeasurementCount(const std::string& custNo) {
    return db_.Scalar("SELECT count(*) FROM MEDATA WHERE " + MeasurementsOfNumber(), {ToQ(TrimText(custNo))})
        .toInt();
}

std::optional<StoredMeasurement> Records::FindMeasurement(int mkey) {
    QSqlQuery q = db_.Exec("SELECT " + MeasurementColumns() + " FROM MEDATA WHERE MKEY = ?", {mkey});
    if (!q.next())
        return std::nullopt;
    return ReadMeasurement(q);
}

int Records::InsertMeasurement(const std::string& custNo, const MeasurementRecord& record, bool withStd) {
    QString cols = "CUSTNO, MEDATE, MEVOTA", marks = "?, ?, ?";
    for (int i = 1; i <= kPointCount; ++i) {
        cols += QString(", ME%1").arg(i);
        marks += ", ?";
    }
    cols += withStd ? ", STD, MEMO1" : ", MEMO1";
    marks += withStd ? ", ?, ?" : ", ?";
    // The new row's MKEY is returned from the RETURNING clause.
    return db_.InsertReturningKey("INSERT INTO MEDATA (" + cols + ") VALUES (" + marks + ") RETURNING MKEY",
                                  QVariantList{ToQ(TrimText(custNo))} + MeasurementValues(record, withStd));
}

void Records::SetLatestToNewest(const std::string& custNo) {
    // PREMEA is set to the newest MEDATE of the number, or 0 when it has none. Every subject row
    // with that folded number is updated.
    db_.Exec("UPDATE MECUST SET PREMEA = COALESCE((SELECT max(MEDATE) FROM MEDATA WHERE " +
                 MeasurementsOfNumber() + "), 0) WHERE CUSTKEY = ?",
             {ToQ(TrimText(custNo)), ToQ(FoldedNumber(custNo))});
}

// A measurement is stored under the subject's own number as the subject row holds it, so the
// link never depends on how the number was typed.
std::optional<int> Records::SaveMeasurement(const std::string& custNo, const MeasurementRecord& record) {
    DbTransaction tx(db_);
    // FindSubjectRow locks the row and supplies the stored CUSTNO. When no subject exists, the
    // empty transaction is committed and nothing is returned.
    const auto mkey = SaveUnder(FindSubjectRow(custNo), record);
    tx.Commit();
    return mkey;
}

std::optional<int> Records::SaveMeasurementUnderRow(long long rowId, const MeasurementRecord& record) {
    DbTransaction tx(db_);
    // Same as SaveMeasurement, but the subject is chosen by row, which tells apart subjects
    // sharing a number.
    const auto mkey = SaveUnder(LockSubjectRow(rowId), record);
    tx.Commit();
    return mkey;
}

std::optional<int> Records::SaveUnder(const std::optional<SubjectRow>& subject,
                                      const MeasurementRecord& record) {
    if (!subject)
        return std::nullopt;
    // Throws EntryRefused before anything is inserted, so the caller's transaction is left
    // uncommitted.
    RefuseBeforeBirth(db_, subject->rowid, record.MeDate);
    const int mkey = InsertMeasurement(subject->custNo, record, true);
    // PREMEA is only ever raised. For example, with PREMEA at 45000.5, saving 45000.2 leaves it
    // unchanged.
    db_.Exec("UPDATE MECUST SET PREMEA = ? WHERE rowid = ? AND PREMEA < ?",
             {record.MeDate, subject->rowid, record.MeDate});
    return mkey;
}

std::optional<int> Records::AddMeasurementByHand(const std::string& custNo, const MeasurementRecord& record) {
    DbTransaction tx(db_);
    const auto subject = FindSubjectRow(custNo);
    if (!subject)
        return std::nullopt;
    RefuseBeforeBirth(db_, subject->rowid, record.MeDate);
    // Entered by hand, so no STD is written.
    const int mkey = InsertMeasurement(subject->custNo, record, false);
    // Recomputed rather than raised, because a measurement entered by hand may be older than the
    // latest one.
    SetLatestToNewest(subject->custNo);
    tx.Commit();
    return mkey;
}

bool Records::ChangeMeasurement(int mkey, const MeasurementRecord& record) {
    DbTransaction tx(db_);
    const auto row = FindMeasurement(mkey);
    if (!row)
        return false;
    // When no subject holds the number, the birthday check is skipped.
    if (const auto subject = FindSubjectRow(row->CustNo)) // the lock
        RefuseBeforeBirth(db_, subject->rowid, record.MeDate);
    // STD is not in the SET list, so the measuring run's quality scores stay.
    db_.Exec("UPDATE MEDATA SET " + MeasurementSetList() + " WHERE MKEY = ?",
             MeasurementValues(record, false) + QVariantList{mkey});
    // The date may have moved either way, so the latest date is recomputed.
    SetLatestToNewest(row->CustNo);
    tx.Commit();
    return true;
}

bool Records::DeleteMeasurement(int mkey) {
    DbTransaction tx(db_);
    const auto row = FindMeasurement(mkey);
    if (!row)
        return false;
    // The result is unused; the call only takes the subject row's lock.
    FindSubjectRow(row->CustNo); // the lock
    db_.Exec("DELETE FROM MEDATA WHERE MKEY = ?", {mkey});
    SetLatestToNewest(row->CustNo);
    tx.Commit();
    return true;
}

void Records::KeepLatestMeasurement(const std::string& custNo) {
    DbTransaction tx(db_);
    SetLatestToNewest(custNo);
    tx.Commit();
}

bool Records::WriteTreatmentMemo(int mkey, const std::vector<std::string>& lines) {
    DbTransaction tx(db_);
    // Only MEMO1 changes. The result says whether a row with that key existed.
    const int n = db_.Exec("UPDATE MEDATA SET MEMO1 = ? WHERE MKEY = ?", {ToQ(JoinMemo(lines)), mkey})
                      .numRowsAffected();
    tx.Commit();
    return n > 0;
}

std::optional<Records::Loaded> Records::LoadMeasurement(int mkey) {
    const auto m = FindMeasurement(mkey);
    if (!m)
        return std::nullopt;
    Loaded loaded;
    loaded.record = m->ToRecord();
    // The subject is found by number (lowest rowid). Without one, only the number is carried.
    if (const auto s = FindSubject(m->CustNo))
        loaded.subject = s->Info();
    else
        loaded.subject.CustNo = m->CustNo;
    return loaded;
}

std::optional<Records::Loaded> Records::LoadMeasurement(int mkey, long long subjectRowId) {
    const auto m = FindMeasurement(mkey);
    if (!m)
        return std::nullopt;
    Loaded loaded;
    loaded.record = m->ToRecord();
    // Uses the given row, so when subjects share a number the chosen one is loaded.
    if (const auto s = FindSubjectByRow(subjectRowId))
        loaded.subject = s->Info();
    else
        loaded.subject.CustNo = m->CustNo;
    return loaded;
}

std::string RecordCountText(int subjects, int measurements) {
    // Six places wide; a count of 0 still shows its digit (C's "%6.0d" would print only blanks).
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%6d", subjects);
    std::snprintf(b, sizeof b, "%6d", measurements);
    // For example, 5 subjects and 12 measurements give "     5  -  [ 12 ]".
    return std::string(a) + "  -  [ " + TrimText(b) + " ]";
}

void LoadIntoSharedState(SharedState& state, const Records::Loaded& loaded) {
    state.subject = loaded.subject;
    state.current = loaded.record;
    state.NewMeasurementData();
    // Set after NewMeasurementData, so it always ends at 0.
    state.MeasuredPointCount = 0;
}

std::optional<FieldTooLong> ChangedSubjectFieldTooLong(const Subject& stored, const Subject& changed) {
    // Fields left as stored count as fitting, whatever their length.
    Subject checked = changed;
    for (std::string Subject::*field : {&Subject::CustNo, &Subject::Name, &Subject::Addr, &Subject::Email,
                                        &Subject::Tel, &Subject::Tel2, &Subject::Tel3})
        if (TrimText(changed.*field) == TrimText(stored.*field))
            (checked.*field).clear();
    return SubjectFieldTooLong(checked);
}

std::optional<FieldTooLong> Records::ChangedFieldTooLong(const QVariant& rowid, const Subject& changed) {
    QSqlQuery q =
        db_.Exec(QString("SELECT rowid, %1 FROM MECUST WHERE rowid = ?").arg(kSubjectColumns), {rowid});
    // When the row is gone, every field is checked.
    return q.next() ? ChangedSubjectFieldTooLong(ReadSubject(q), changed) : SubjectFieldTooLong(changed);
}

namespace {

bool SameFields(const SubjectInfo& a, const SubjectInfo& b) {
    // Male and Birth must match exactly as well, alongside the text fields.
    return std::tie(a.CustNo, a.Name, a.Addr, a.Tel, a.Tel2, a.Tel3, a.Email, a.Male, a.Birth) ==
           std::tie(b.CustNo, b.Name, b.Addr, b.Tel, b.Tel2, b.Tel3, b.Email, b.Male, b.Birth);
}

} // namespace

void FollowChangedSubject(SharedState& state, const Subject& before, const Subject& after,
                          bool numberShared) {
    // The state follows only when its current subject's number folds to the old number. An empty
    // current number is never followed.
    if (TrimText(state.subject.CustNo).empty() ||
        FoldedNumber(state.subject.CustNo) != FoldedNumber(before.CustNo))
        return;
    // When the number is shared, every field must also match, so another subject with the same
    // number is not overwritten.
    if (numberShared && !SameFields(state.subject, before.Info()))
        return;
    state.subject = after.Info();
}

} // namespace oruk
