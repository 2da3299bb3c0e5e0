#pragma once

#include "core/EntryRules.h"
#include "core/MeasurementRecord.h"
#include "core/SharedState.h"
#include "db/DbSession.h"
#include "db/FieldLimits.h"

#include <optional>
#include <string>
#include <vector>

namespace oruk {

// One MECUST row.
struct Subject {
    // The row's identity (SQLite's row id, the server's identity column); 0 = not stored. Two rows
    // may share a number (an older file, an appending import), so a chosen row is acted on by this.
    long long RowId = 0;
    std::string CustNo, Name, Addr, Tel, Tel2, Tel3, Email, Memo;
    bool Male = true;
    double Birth = 0;  // DBIRTH, 0 = none
    double Premea = 0; // latest measurement
    // Carried with the row; no window shows them.
    std::string BType, CustCat, CustFG;
    double Height = 0, Weight = 0;
    bool PrtFG = false;

    SubjectInfo Info() const;
};

// One MEDATA row.
struct StoredMeasurement {
    int MKey = 0;
    std::string CustNo;
    double MeDate = 0;
    bool HighVoltage = false;
    PointValues Values{};
    std::string Std; // the stored STD text
    std::string Memo1, Memo2, AutoKey;
    bool PrtFG = false;

    MeasurementRecord ToRecord() const; // STD parsed, memo split into lines
};

// The calculated columns of the subject and measurement lists, computed one way for every list.
struct SubjectDisplay {
    std::string RENO, Sex_S, DBIRTH_C, MEAGE, PREMEA_C;
};
struct MeasurementDisplay {
    std::string STNO, MEDATE_C, MEDATE_T, MEVOTA_C, Mea_Age, Dta_Avg;
};
// position: 1-based row number in the list; now: days. Dates use the system's short formats.
SubjectDisplay SubjectDisplayColumns(const Subject& s, int position, double now);
MeasurementDisplay MeasurementDisplayColumns(const StoredMeasurement& m, int position, double subjectBirth);
std::string FormatAge(double fromDays, double toDays); // "%3.1f" of the difference / 365
std::string ShortDateText(double days);
std::string TimeText(double days);

// The subject list's sort column: |c| is the grid column 1..11, 0 or negative = descending.
const char* SortField(int sortColumn); // "CustNo", "Name", ... (column 0 counts as 1)
std::string SortSql(int sortColumn);   // "select * from MeCust ORDER BY <field>[ DESC]"
int SortColumnAfterHeaderClick(int sortColumn, int clickedColumn);
int SortColumnOnOpen(int sortColumn); // 0 becomes -1

// Search-box state for a sort column.
struct SearchBoxState {
    bool enabled = false; // false: box and button disabled, drawn silver
    int icon = 0;         // 0 not available, 1 ready, 2 found, 3 not found
    bool showExample = false;
    std::string example; // "範例：" + the date 5000 days before now
    // The box's grey hint naming the column it searches: "依「姓名」搜尋…", or why it cannot.
    std::string placeholder;
};
SearchBoxState SearchBoxStateFor(int sortColumn, double now);

// A subject number as the windows take it: trimmed; the editor allows at most 15 characters.
std::string TrimText(const std::string& s);
inline constexpr int kCustNoMaxLength = 15;
inline constexpr int kNameMaxLength = 20;
inline constexpr int kAddrMaxLength = 50;
inline constexpr int kEmailMaxLength = 50;
inline constexpr int kTelMaxLength = 30;

enum class SubjectChange { Done, Duplicate, NotFound, EmptyNumber, TooLong, Refused };
struct SubjectChangeResult {
    SubjectChange outcome = SubjectChange::Done;
    std::string duplicateName; // the name of the subject that already has the number
    FieldTooLong tooLong;      // with TooLong
    std::string refusal;       // with Refused: why, in words (the number or birthday rules)
};
// The first shown field of a subject whose trimmed text is longer than the editor takes (number
// 15, name 20, address 50, e-mail 50, telephones 30 characters); nothing when all fit.
std::optional<FieldTooLong> SubjectFieldTooLong(const Subject& s);
// "您所輸入的受測者編號已經與姓名為\n[ name ]\n重覆!!請重新指定另一個編號。"
std::string DuplicateSubjectMessage(const std::string& name);

// "資料總筆數:" count text: subjects six places wide, then "  -  [ " + measurements trimmed + " ]".
std::string RecordCountText(int subjects, int measurements);

// The records service the windows call; all work goes through one session on the main database.
class Records {
public:
    explicit Records(DbSession& main) : db_(main) {}

    // Subject list.
    int SubjectCount();
    // Rows [offset, offset + limit) in the order of the sort column.
    std::vector<Subject> ListSubjects(int sortColumn, int offset, int limit);
    // 0-based row of the subject with this number (exact, letter case ignored) in that order.
    std::optional<int> PositionOfSubject(int sortColumn, const std::string& custNo);
    // Positioning by partial key: the first row whose number begins with the text.
    std::optional<int> PositionOfNumberPrefix(int sortColumn, const std::string& prefix);
    // The search box: the first row, in the list's order, whose sort field begins with the text
    // (birthday column: the text is a date, the birthday on that day). Sex, age and latest
    // measurement columns cannot be searched.
    std::optional<int> Search(int sortColumn, const std::string& text);

    // 0-based row of one subject row in the list's order.
    std::optional<int> PositionOfSubjectRow(int sortColumn, long long rowId);

    std::optional<Subject> FindSubject(const std::string& custNo); // exact, letter case ignored
    std::optional<Subject> FindSubjectByRow(long long rowId);
    // Every subject with the number (letter case ignored), in the order they were stored.
    std::vector<Subject> SubjectsNumbered(const std::string& custNo);
    // A number or birthday the entry rules refuse is not written (Refused); a change is held to
    // them only where it changes the number or the birthday.
    SubjectChangeResult AddSubject(const Subject& s);
    // Writes every shown field of the subject row; a new number takes its measurements along in
    // the same transaction, unless another subject shares the old number: measurements are linked
    // by number only, so they then stay where they are. PREMEA and the carried columns stay.
    SubjectChangeResult ChangeSubject(long long rowId, const Subject& s);
    // The subject row, with the measurements of its number unless another subject shares that
    // number (they stay with it), in one transaction. Returns the rows removed.
    int DeleteSubject(long long rowId);

    // Measurements.
    std::vector<StoredMeasurement> MeasurementsOf(const std::string& custNo); // newest first
    // Rows [offset, offset + limit) of the same list, for lists that fetch as rows are shown.
    std::vector<StoredMeasurement> MeasurementsOf(const std::string& custNo, int offset, int limit);
    // 0-based row of a measurement in that list; nothing when the subject has no such row.
    std::optional<int> PositionOfMeasurement(const std::string& custNo, int mkey);
    int MeasurementCount(const std::string& custNo);
    // The subject's measurements oldest first (equal dates by key), with only key, date, voltage
    // mode and the 24 values: what a history over every visit needs.
    std::vector<MeasurementRecord> VisitsOf(const std::string& custNo);
    std::optional<StoredMeasurement> FindMeasurement(int mkey);
    // Every write of a measurement below throws EntryRefused, writing nothing, when its date lies
    // before the subject's birthday.
    // Appends the measurement under the subject, raising PREMEA only when newer; one transaction.
    // Returns the new MKEY; nullopt (nothing written) when no subject has that number.
    std::optional<int> SaveMeasurement(const std::string& custNo, const MeasurementRecord& record);
    // The same under one subject row (its stored number); nullopt when the row is gone.
    std::optional<int> SaveMeasurementUnderRow(long long rowId, const MeasurementRecord& record);
    // Manual entry: add to a subject, or change one stored measurement; PREMEA becomes the newest.
    // Neither writes STD (the record's scores are ignored): a change keeps the stored ones.
    std::optional<int> AddMeasurementByHand(const std::string& custNo, const MeasurementRecord& record);
    bool ChangeMeasurement(int mkey, const MeasurementRecord& record);
    // Deletes one measurement; PREMEA becomes the newest remaining MEDATE, 0 when none is left.
    bool DeleteMeasurement(int mkey);
    // PREMEA set again to the subject's newest MEDATE (0 when none is left), after the
    // measurements changed elsewhere.
    void KeepLatestMeasurement(const std::string& custNo);
    // The treatment record of a stored measurement (MEMO1).
    bool WriteTreatmentMemo(int mkey, const std::vector<std::string>& lines);

    // Loading a record: the subject and the measurement as the shared state holds them.
    struct Loaded {
        SubjectInfo subject;
        MeasurementRecord record;
    };
    // The subject is the first with the measurement's number.
    std::optional<Loaded> LoadMeasurement(int mkey);
    // The subject is the chosen row (several may share the measurement's number).
    std::optional<Loaded> LoadMeasurement(int mkey, long long subjectRowId);

    DbSession& Session() { return db_; }

private:
    void SetLatestToNewest(const std::string& custNo);
    int InsertMeasurement(const std::string& custNo, const MeasurementRecord& record, bool withStd);
    struct SubjectRow {
        qint64 rowid = 0;
        std::string custNo; // as stored
    };
    // By the folded number, or by the row. On the server the row stays locked until the
    // transaction ends, so changes of two workstations to one subject take turns and PREMEA ends
    // at the newest.
    std::optional<SubjectRow> FindSubjectRow(const std::string& custNo);
    std::optional<SubjectRow> LockSubjectRow(long long rowId);
    // Another subject row has the same number (letter case ignored).
    bool NumberShared(const SubjectRow& row);
    std::optional<int> SaveUnder(const std::optional<SubjectRow>& subject, const MeasurementRecord& record);
    SubjectChangeResult TakenBy(const std::string& number);
    SubjectChangeResult ChangeSubjectRow(long long rowId, const std::string& newNo, const Subject& s);
    // The first field over its limit among those that differ from the stored row.
    std::optional<FieldTooLong> ChangedFieldTooLong(const QVariant& rowid, const Subject& changed);
    QString SortExpression(int sortColumn) const;
    QString MeasurementsOfNumber() const; // "CUSTNO = ?" for MEDATA, without letter case
    std::optional<int> PositionOfRow(int sortColumn, const QString& where, const QVariantList& params);
    // How many rows the server's list shows before the row (value, rowid) of sort expression f.
    int RowsAheadOnServer(const QString& f, bool asc, const QVariant& value, qint64 rowid);
    DbSession& db_;
};

// Loading a record: the subject and measurement become current, the analysis window starts on its
// first page with every chart chosen, and no point counts as freshly measured.
void LoadIntoSharedState(SharedState& state, const Records::Loaded& loaded);

// A change is held to the limits only in the fields it changes (trimmed texts compared): a longer
// text an import or an older file stored stays whole until someone edits that field.
std::optional<FieldTooLong> ChangedSubjectFieldTooLong(const Subject& stored, const Subject& changed);

// A subject row was changed (before and after): when it is the current subject, the shared state
// takes its new fields; the current measurement stays. The current subject is known by its
// number, and where two rows share that number (numberShared) by all of its fields as well.
void FollowChangedSubject(SharedState& state, const Subject& before, const Subject& after, bool numberShared);

} // namespace oruk
