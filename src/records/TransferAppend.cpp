/*
 * Decides and performs an append import over the temporary in_ tables. Each chosen data set is
 * compared with the main tables and counted as added, already present or conflicting before
 * anything is copied. Decide gathers the subject conflicts and counts, the measurement counts and
 * a program plan. PreviewAppend stops there, while AppendIncoming writes only when Decide found no
 * conflict at all. Subjects and measurements are compared by SQL over whole tables; programs are
 * read into memory on both sides and compared by sorted signatures per folded number. The
 * IncomingTables guard and its filled map must be set first, because Holds and Filled read that
 * map.
 */
#include "records/TransferAppend.h"

#include "db/NumberKey.h"
#include "db/Schema.h"
#include "records/TransferColumns.h"

#include <QSqlQuery>
#include <algorithm>

namespace oruk {

namespace {

// Only subjects and programs carry a folded number key; any other table gets an empty name, so
// IncomingColumns adds no key column for it.
QString KeyColumnOf(const QString& table) {
    if (table == "MECUST")
        return kSubjectKeyColumn;
    if (table == "MEPRO")
        return kProgramKeyColumn;
    return {};
}

// ---- subjects

// Name and birthday, as one comparable text: names compare trimmed and without letter case (A-Z,
// as every search of the system), a birthday of 4000 days or less is no birthday.
QString Person(const DbSession& db, const QString& row) {
    const QString name = "trim(coalesce(" + row + ".NAME, ''))";
    // On a server the session's NoCase expression folds the name; on a file database SQLite's
    // lower() does.
    const QString folded = db.IsServer() ? db.NoCase(name) : "lower(" + name + ")";
    // The '|' joins name and birthday into one value, so count(DISTINCT) in ConflictingKeys
    // compares whole persons; a birthday of 3000 becomes 0 and so matches a row with no birthday.
    return folded + " || '|' || (CASE WHEN coalesce(" + row + ".DBIRTH, 0) <= 4000 THEN 0 ELSE " + row +
           ".DBIRTH END)";
}

// The folded numbers of the file's subjects that belong to more than one person, counting the
// main database's subjects with that number and the file's own.
QString ConflictingKeys(const DbSession& db) {
    // UNION ALL keeps repeated rows, but count(DISTINCT p) ignores them, so a file that repeats
    // the same person is no conflict. Example: main holds key K for "ann|0" and the file holds K
    // for "bob|0", which gives 2 distinct persons, so K is returned.
    return QString("SELECT k FROM (SELECT m.%1 AS k, %2 AS p FROM MECUST m WHERE m.%1 IN (SELECT %1 FROM %3) "
                   "UNION ALL SELECT s.%1, %4 FROM %3 s) people GROUP BY k HAVING count(DISTINCT p) > 1")
        .arg(kSubjectKeyColumn, Person(db, "m"), IncomingTable("MECUST"), Person(db, "s"));
}

// Every subject on either side of a conflicting number, as the message names them.
std::vector<NumberConflict> SubjectConflicts(DbSession& db, const IncomingTables& in, int& incomingRows) {
    // Rows of both sides for each conflicting key are tagged 0 for the main table and 1 for the
    // file. They are ordered by key, then side, then row id, so each key's rows arrive together
    // with main rows first.
    QSqlQuery q =
        db.Exec(QString("SELECT 0, m.%1, m.CUSTNO, m.NAME, m.DBIRTH, m.%2 FROM MECUST m WHERE m.%1 "
                        "IN (%3) UNION ALL SELECT 1, s.%1, s.CUSTNO, s.NAME, s.DBIRTH, s.%4 FROM %5 s "
                        "WHERE s.%1 IN (%3) ORDER BY 2, 1, 6")
                    .arg(kSubjectKeyColumn, db.RowIdColumn("MECUST"), ConflictingKeys(db), in.RowId(),
                         IncomingTable("MECUST")));
    std::vector<NumberConflict> conflicts;
    QString lastKey;
    incomingRows = 0;
    // A person is listed once per side even when several rows repeat them.
    auto addOnce = [](std::vector<std::string>& names, const std::string& n) {
        if (std::find(names.begin(), names.end(), n) == names.end())
            names.push_back(n);
    };
    while (q.next()) {
        const bool incoming = q.value(0).toInt() == 1;
        // A changed key starts a new conflict entry; this relies on the ORDER BY keeping each
        // key's rows together.
        if (conflicts.empty() || q.value(1).toString() != lastKey) {
            conflicts.push_back({});
            lastKey = q.value(1).toString();
        }
        NumberConflict& c = conflicts.back();
        const std::string person = PersonText(ToStd(q.value(3)), q.value(4).toDouble());
        if (incoming) {
            // Every incoming row of a conflicting key is counted, repeats included; the total
            // becomes the subjects' conflicting count.
            ++incomingRows;
            // The number shown is the first incoming row's CUSTNO as written, not the folded key.
            if (c.number.empty())
                c.number = ToStd(q.value(2));
            addOnce(c.incoming, person);
        } else {
            addOnce(c.here, person);
        }
    }
    return conflicts;
}

TransferCounts SubjectCounts(DbSession& db, const std::vector<NumberConflict>& conflicts,
                             int conflictingRows) {
    TransferCounts c;
    c.inFile = db.Scalar("SELECT count(*) FROM " + IncomingTable("MECUST")).toInt();
    // Folded keys the main table lacks are counted once each, so a file that repeats one new
    // subject adds one.
    const int newNumbers = db.Scalar(QString("SELECT count(DISTINCT s.%1) FROM %2 s WHERE NOT EXISTS "
                                             "(SELECT 1 FROM MECUST m WHERE m.%1 = s.%1)")
                                         .arg(kSubjectKeyColumn, IncomingTable("MECUST")))
                               .toInt();
    // A number the file uses for two people and the main database does not know is no addition.
    const auto fileOnly = std::count_if(conflicts.begin(), conflicts.end(),
                                        [](const NumberConflict& k) { return k.here.empty(); });
    // Example: a file of 5 rows with 3 new keys, one of them a file-only conflict on 2 rows, gives
    // added 2, conflicting 2 and present 1. Present also takes up the repeated rows of a new key.
    c.conflicting = conflictingRows;
    c.added = newNumbers - static_cast<int>(fileOnly);
    c.present = c.inFile - c.added - c.conflicting;
    return c;
}

// ---- measurements

// The same subject number, date-time and 24 values; the number compares as the subject's
// measurements are found (through the index on number and date).
QString SameMeasurement(const DbSession& db) {
    QString same = db.NoCase("m.CUSTNO") + " = " + db.NoCase("s.CUSTNO") + " AND m.MEDATE = s.MEDATE";
    // Each value column is compared with =, so a NULL on either side never matches and that row
    // counts as new.
    for (const QString& c : MedataValueColumns())
        same += " AND m." + c + " = s." + c;
    return same;
}

TransferCounts MeasurementCounts(DbSession& db, bool conflicts) {
    TransferCounts c;
    const QString in = IncomingTable("MEDATA");
    c.inFile = db.Scalar("SELECT count(*) FROM " + in).toInt();
    QString notConflicting;
    // Measurements of subjects whose key conflicts are counted apart and excluded from present, so
    // the remainder in added leaves them out too.
    if (conflicts) {
        const QString ofConflicts = db.NoCase("s.CUSTNO") + " IN (SELECT " + db.NoCase("c.CUSTNO") +
                                    " FROM " + IncomingTable("MECUST") + " c WHERE c." + kSubjectKeyColumn +
                                    " IN (" + ConflictingKeys(db) + "))";
        c.conflicting = db.Scalar("SELECT count(*) FROM " + in + " s WHERE " + ofConflicts).toInt();
        notConflicting = " AND NOT (" + ofConflicts + ")";
    }
    c.present = db.Scalar("SELECT count(*) FROM " + in + " s WHERE EXISTS (SELECT 1 FROM MEDATA m WHERE " +
                          SameMeasurement(db) + ")" + notConflicting)
                    .toInt();
    // Added is whatever is neither present nor conflicting, so it also includes measurements
    // repeated within the file.
    c.added = c.inFile - c.present - c.conflicting;
    return c;
}

// ---- programs

// One number's program rows and conditions, as comparable texts.
struct ProgramPackage {
    std::string number;
    std::vector<std::string> programs, conditions, names;
    std::vector<qint64> programRows, conditionRows; // incoming row ids
    // Sorting makes the signature independent of row order. The separator bytes keep row
    // boundaries and the split between programs and conditions, so one row never equals the same
    // text spread over two.
    std::string Signature() const {
        auto p = programs, c = conditions;
        std::sort(p.begin(), p.end());
        std::sort(c.begin(), c.end());
        std::string s;
        for (const auto& r : p)
            s += r + '\x1e';
        s += '\x1d';
        for (const auto& r : c)
            s += r + '\x1e';
        return s;
    }
};

// A value as it compares: an empty cell and the column's default are the same.
std::string ValueText(const QVariant& v, TransferValue kind) {
    switch (kind) {
    case TransferValue::Picture:
        // Pictures compare by their bytes in hex.
        return v.toByteArray().toHex().toStdString();
    case TransferValue::YesNo:
        return v.toDouble() != 0 ? "1" : "0";
    case TransferValue::Number:
    case TransferValue::Integer:
    case TransferValue::Date:
        // Numbers, integers and dates print as a double with 17 significant digits, so an integer
        // 5 and a real 5.0 compare equal.
        return QString::number(v.toDouble(), 'g', 17).toStdString();
    case TransferValue::Text:
        break;
    }
    return ToStd(v);
}

using Packages = std::map<std::string, ProgramPackage>;

// Reads a program table or its conditions into the packages by folded number; `rowId` names the
// incoming row id column, empty for the main tables.
void ReadPrograms(DbSession& db, const QString& from, const QString& table, const QString& rowId,
                  Packages& packages) {
    const auto& columns = TransferColumnsOf(table);
    QStringList names;
    for (const TransferColumn& c : columns)
        names << c.name;
    QSqlQuery q =
        db.Exec("SELECT " + names.join(", ") + (rowId.isEmpty() ? "" : ", " + rowId) + " FROM " + from);
    // Both column lists start with ProNo, and MEPRO's second column is ProName, which the reads of
    // value 0 and value 1 rely on.
    const bool head = table == "MEPRO";
    while (q.next()) {
        std::string row;
        for (int i = 0; i < static_cast<int>(columns.size()); ++i)
            row += ValueText(q.value(i), columns[i].kind) + '\x1f';
        const std::string number = ToStd(q.value(0));
        // Packages are keyed by the FoldedNumber of the number, so both sides meet under the same
        // key.
        ProgramPackage& p = packages[FoldedNumber(number)];
        // A head row always sets the shown number; a condition row sets it only when no head row
        // came first.
        if (p.number.empty() || head)
            p.number = number;
        (head ? p.programs : p.conditions).push_back(row);
        if (head) {
            const std::string name = ToStd(q.value(1));
            // Each distinct program name is kept once for the conflict message.
            if (std::find(p.names.begin(), p.names.end(), name) == p.names.end())
                p.names.push_back(name.empty() ? "（未命名）" : name);
        }
        // Only incoming packages record row ids, which AppendIncoming later uses to copy exactly
        // the planned rows.
        if (!rowId.isEmpty())
            (head ? p.programRows : p.conditionRows)
                .push_back(q.value(static_cast<int>(columns.size())).toLongLong());
    }
}

struct ProgramPlan {
    TransferCounts counts;
    std::vector<NumberConflict> conflicts;
    std::vector<qint64> programRows, conditionRows; // incoming rows to add
};

// Programs are few: both sides are read whole and compared number by number.
ProgramPlan PlanPrograms(DbSession& db, const IncomingTables& in) {
    Packages here, incoming;
    ReadPrograms(db, "MEPRO", "MEPRO", {}, here);
    ReadPrograms(db, "MEPRDT", "MEPRDT", {}, here);
    ReadPrograms(db, IncomingTable("MEPRO"), "MEPRO", in.RowId(), incoming);
    ReadPrograms(db, IncomingTable("MEPRDT"), "MEPRDT", in.RowId(), incoming);
    ProgramPlan plan;
    // Counts are in program rows; conditions are not counted, but they follow their program number
    // into the same outcome.
    for (const auto& [key, p] : incoming) {
        const int rows = static_cast<int>(p.programRows.size());
        plan.counts.inFile += rows;
        const auto stored = here.find(key);
        // A number the main tables lack brings all of its program and condition rows.
        if (stored == here.end()) {
            plan.counts.added += rows;
            plan.programRows.insert(plan.programRows.end(), p.programRows.begin(), p.programRows.end());
            plan.conditionRows.insert(plan.conditionRows.end(), p.conditionRows.begin(),
                                      p.conditionRows.end());
        } else if (stored->second.Signature() == p.Signature()) {
            plan.counts.present += rows;
        } else {
            // Different content under a stored number is a conflict, naming the stored programs
            // and the incoming ones.
            plan.counts.conflicting += rows;
            plan.conflicts.push_back({true, p.number, stored->second.names,
                                      p.names.empty() ? std::vector<std::string>{"（未命名）"} : p.names});
        }
    }
    return plan;
}

// AppendIncoming calls this only for a non-empty list, because an empty list would leave the IN
// clause without values.
QString RowList(const std::vector<qint64>& rows) {
    QStringList ids;
    for (qint64 r : rows)
        ids << QString::number(r);
    return ids.join(", ");
}

// The columns of an insert from an incoming table: those filled, without the row id.
QString Filled(const IncomingTables& in, const QString& table) {
    // at() throws std::out_of_range for a table the filler did not record.
    return in.filled.at(table).join(", ");
}

// Records are judged when MECUST was filled and programs when MEPRO was. Program conflicts follow
// subject conflicts in one list. The plan is written only when programs are held.
ImportPreview Decide(DbSession& db, const IncomingTables& in, ProgramPlan* plan) {
    ImportPreview p;
    p.records = in.Holds("MECUST");
    p.programs = in.Holds("MEPRO");
    if (p.records) {
        int conflictingRows = 0;
        p.conflicts = SubjectConflicts(db, in, conflictingRows);
        p.subjects = SubjectCounts(db, p.conflicts, conflictingRows);
        p.measurements = MeasurementCounts(db, !p.conflicts.empty());
    }
    if (p.programs) {
        *plan = PlanPrograms(db, in);
        p.programRows = plan->counts;
        p.conflicts.insert(p.conflicts.end(), plan->conflicts.begin(), plan->conflicts.end());
    }
    return p;
}

} // namespace

QString IncomingTable(const QString& table) {
    return "in_" + table;
}

QStringList IncomingColumns(const QString& table) {
    // The key column comes last, after the transferred columns.
    QStringList cols;
    for (const TransferColumn& c : TransferColumnsOf(table))
        cols << c.name;
    if (const QString key = KeyColumnOf(table); !key.isEmpty())
        cols << key;
    return cols;
}

// The WHERE 1 = 0 copy takes the main table's column names and types without any rows. On a
// server, a BIGSERIAL rid numbers rows in insert order, the job SQLite's rowid does on a file
// database.
IncomingTables::IncomingTables(DbSession& db, const std::vector<QStringList>& sets) : db_(db) {
    for (const QStringList& set : sets)
        for (const QString& t : set) {
            const QString name = IncomingTable(t);
            db_.Exec("DROP TABLE IF EXISTS " + name); // left by a run that lost its connection
            tables_.push_back(t);
            db_.Exec("CREATE TEMP TABLE " + name + " AS SELECT " + IncomingColumns(t).join(", ") + " FROM " +
                     t + " WHERE 1 = 0");
            if (db_.IsServer())
                db_.Exec("ALTER TABLE " + name + " ADD COLUMN rid BIGSERIAL");
        }
}

IncomingTables::~IncomingTables() {
    // A drop is tried for each table, and DbError is swallowed so a cleanup after a lost
    // connection does not throw from the destructor.
    for (const QString& t : tables_) {
        try {
            db_.Exec("DROP TABLE IF EXISTS " + IncomingTable(t));
        } catch (const DbError&) {
            // A lost connection took the temporary tables with it.
        }
    }
}

QString IncomingTables::RowId() const {
    return db_.IsServer() ? "rid" : "rowid";
}

// Makes the same decisions as AppendIncoming and discards the program plan.
ImportPreview PreviewAppend(DbSession& db, const IncomingTables& incoming) {
    ProgramPlan plan;
    return Decide(db, incoming, &plan);
}

ImportPreview AppendIncoming(DbSession& db, const IncomingTables& in) {
    ProgramPlan plan;
    ImportPreview done = Decide(db, in, &plan);
    // Any conflict, whether subject or program, stops the whole append before the first write.
    if (!done.conflicts.empty())
        return done;
    const QString rid = in.RowId();
    if (done.records) {
        const QString row = db.RowIdColumn("MECUST");
        // Only rows whose id is at most this value get the PREMEA update below, which leaves
        // subjects inserted by this append alone.
        const qint64 storedBefore =
            db.Scalar("SELECT coalesce(max(" + row + "), 0) FROM MECUST").toLongLong();
        // One row per new number: a file may hold the same subject twice.
        done.subjects.added =
            db.Exec(
                  QString(
                      "INSERT INTO MECUST (%1) SELECT %1 FROM %2 s WHERE NOT EXISTS (SELECT 1 FROM MECUST m "
                      "WHERE m.%3 = s.%3) AND s.%4 IN (SELECT min(%4) FROM %2 GROUP BY %3) ORDER BY s.%4")
                      .arg(Filled(in, "MECUST"), IncomingTable("MECUST"), kSubjectKeyColumn, rid))
                .numRowsAffected();
        // Present here also takes up the repeated rows of a new number, since only one per number
        // was inserted.
        done.subjects.present = done.subjects.inFile - done.subjects.added;
        // No conflict exists at this point, so every measurement without a stored match is
        // inserted, in file order.
        done.measurements.added =
            db.Exec(
                  QString(
                      "INSERT INTO MEDATA (%1) SELECT %1 FROM %2 s WHERE NOT EXISTS (SELECT 1 FROM MEDATA m "
                      "WHERE %3) ORDER BY s.%4")
                      .arg(Filled(in, "MEDATA"), IncomingTable("MEDATA"), SameMeasurement(db), rid))
                .numRowsAffected();
        done.measurements.present = done.measurements.inFile - done.measurements.added;
        // A stored subject that got newer measurements shows them as its latest (a new one keeps
        // the date its file gave).
        const QString latest = "(SELECT max(m.MEDATE) FROM MEDATA m WHERE " + db.NoCase("m.CUSTNO") + " = " +
                               db.NoCase("MECUST.CUSTNO") + ")";
        // PREMEA only rises, and only for earlier subjects whose key came in; coalesce treats a
        // missing date as 0.
        db.Exec(QString("UPDATE MECUST SET PREMEA = %1 WHERE %2 <= ? AND %3 IN (SELECT %3 FROM %4) AND "
                        "coalesce(PREMEA, 0) < %1")
                    .arg(latest, row, kSubjectKeyColumn, IncomingTable("MECUST")),
                {storedBefore});
    }
    if (done.programs) {
        // Heads go before details, and only the rows the plan chose are copied, selected by
        // incoming row id.
        const std::pair<QString, const std::vector<qint64>*> tables[] = {{"MEPRO", &plan.programRows},
                                                                         {"MEPRDT", &plan.conditionRows}};
        for (const auto& [t, rows] : tables)
            if (!rows->empty())
                db.Exec(QString("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE %4 IN (%5) ORDER BY %4")
                            .arg(t, Filled(in, t), IncomingTable(t), rid, RowList(*rows)));
    }
    return done;
}

} // namespace oruk
