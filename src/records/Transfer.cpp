#include "records/Transfer.h"

#include "core/FileOps.h"
#include "db/Backups.h"
#include "db/DatabaseCheck.h"
#include "db/NumberKey.h"
#include "db/Schema.h"
#include "db/ServerDatabase.h"
#include "db/WriteFailure.h"
#include "records/TransferAppend.h"
#include "records/TransferColumns.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cerrno>
#include <map>

namespace oruk {

namespace fs = std::filesystem;

namespace {

// Removes the working copy with any rollback journal a stopped run left beside it: a stale
// journal would be played back into the next working copy and spoil it.
void RemoveWorkingCopy(const fs::path& working) {
    RemoveFileForce(working);
    RemoveFileForce(fs::path(working.string() + "-journal"));
}

// A transfer refused before anything changed, with the sentence for the operator.
struct Refusal {
    std::string message;
};

QString Quoted(const QString& column) {
    return "\"" + column + "\"";
}

// The order the window walks each table in.
QString TransferOrder(const QString& table) {
    if (table == "MEPRO")
        return "ProNo, rowid";
    if (table == "MECUST")
        return "CUSTNO, rowid";
    return "rowid";
}

void RequireReadableValues(DbSession& db, const QString& table);

// Moves the observer on over the parts of one operation, each weighed by the rows it handles.
class ProgressParts {
public:
    ProgressParts(TransferObserver& observer, int from, int to) : observer_(observer), from_(from), to_(to) {}
    void Plan(double weight) { total_ += weight; }
    void Advance(double weight) {
        done_ += weight;
        const double share = total_ > 0 ? std::min(1.0, done_ / total_) : 1.0;
        observer_.Progress(from_ + static_cast<int>((to_ - from_) * share));
    }

private:
    TransferObserver& observer_;
    int from_, to_;
    double total_ = 0, done_ = 0;
};

// The large table goes over in slices of its row keys, so the bar moves while it is copied.
constexpr int kMeasurementSlices = 10;

int RowCount(DbSession& db, const QString& schema, const QString& table) {
    return db.Scalar("SELECT count(*) FROM " + schema + "." + table).toInt();
}

// The folded number key column of subjects and programs; empty for the other tables.
QString KeyColumnOf(const QString& table) {
    return table == "MECUST" ? kSubjectKeyColumn : table == "MEPRO" ? kProgramKeyColumn : "";
}

// The columns of a transfer table the source has, and the values read for them from `from`.table
// AS s: on import each through its conversion, with the folded number key last where the target
// has that column.
struct SourceColumns {
    QStringList targets, values;
};
SourceColumns ReadColumns(DbSession& db, const QString& table, const QString& from, bool convert,
                          bool targetHasKey) {
    const auto present = db.Columns(table, from);
    SourceColumns out;
    for (const TransferColumn& c : TransferColumnsOf(table)) {
        if (!present.count(c.name.toLower().toStdString()))
            continue;
        out.targets << c.name;
        out.values << (convert ? StrictConversionSql(c.kind, "s." + Quoted(c.name)) : "s." + Quoted(c.name));
    }
    // Imported subjects and programs get their folded number key in the same statement.
    const QString key = KeyColumnOf(table);
    if (convert && !key.isEmpty() && targetHasKey) {
        out.values << "oruk_fold(" + out.values.first() + ")";
        out.targets << key;
    }
    return out;
}

// Whether `target` (in `schema` of a file; a server has one) has the number key column of `table`.
bool HasKeyColumn(DbSession& db, const QString& table, const QString& target, const QString& schema) {
    const QString key = KeyColumnOf(table);
    return !key.isEmpty() && (schema.isEmpty() ? db.Columns(target) : db.Columns(target, schema))
                                 .count(key.toLower().toStdString());
}

// Copies one table between two attached schemas, into the table of that name or into `into`. On
// import every value goes through its conversion; columns the source lacks are left out and keep
// their defaults. Returns the columns written.
QStringList CopyRows(DbSession& db, const QString& table, const QString& from, const QString& to,
                     bool convert, ProgressParts& progress, const QString& into = {}) {
    const QString target = into.isEmpty() ? table : into;
    const SourceColumns columns = ReadColumns(db, table, from, convert, HasKeyColumn(db, table, target, to));
    const QStringList& targets = columns.targets;
    const QString insert = "INSERT INTO " + to + "." + target + " (" + targets.join(", ") + ") SELECT " +
                           columns.values.join(", ") + " FROM " + from + "." + table + " AS s";
    const int rows = RowCount(db, from, table);
    if (table != "MEDATA" || rows < kMeasurementSlices) {
        db.Exec(insert + " ORDER BY " + TransferOrder(table));
        progress.Advance(rows + 1);
        return targets;
    }
    QSqlQuery range = db.Exec("SELECT min(rowid), max(rowid) FROM " + from + "." + table);
    range.next();
    const qint64 low = range.value(0).toLongLong(), high = range.value(1).toLongLong();
    const qint64 step = (high - low) / kMeasurementSlices + 1;
    for (qint64 first = low; first <= high; first += step) {
        db.Exec(insert + " WHERE s.rowid BETWEEN ? AND ? ORDER BY s.rowid", {first, first + step - 1});
        progress.Advance(static_cast<double>(rows) / kMeasurementSlices);
    }
    progress.Advance(1);
    return targets;
}

// Copies a transfer table with its conversions; a value that cannot be read refuses the import
// naming it.
QStringList CopyChecked(DbSession& db, const QString& table, const QString& to, ProgressParts& progress,
                        const QString& into = {}) {
    try {
        return CopyRows(db, table, "xfer", to, true, progress, into);
    } catch (const DbError& e) {
        if (IsUnreadableValue(e))
            RequireReadableValues(db, table);
        throw;
    }
}

// The tables of the chosen data sets must be there, with every copied column but those older
// files lack.
void RequireTable(DbSession& db, const QString& table) {
    if (!db.HasTable(table, "xfer"))
        throw Refusal{QString("匯入檔案缺少 %1 資料表，未匯入任何資料。").arg(table).toStdString()};
    const auto present = db.Columns(table, "xfer");
    for (const TransferColumn& c : TransferColumnsOf(table))
        if (!c.optional && !present.count(c.name.toLower().toStdString()))
            throw Refusal{QString("匯入檔案的 %1 資料表缺少 %2 欄位，未匯入任何資料。")
                              .arg(table, c.name)
                              .toStdString()};
}

// Finds the first value of a transfer table that cannot be read as its column's kind and refuses
// the import naming its row and column.
void RequireReadableValues(DbSession& db, const QString& table) {
    const auto present = db.Columns(table, "xfer");
    std::vector<const TransferColumn*> checked;
    QStringList failing, which;
    for (const TransferColumn& c : TransferColumnsOf(table)) {
        if (c.kind == TransferValue::Picture || !present.count(c.name.toLower().toStdString()))
            continue;
        const QString test = "(" + ConversionSql(c.kind, "s." + Quoted(c.name)) + ") IS NULL";
        which << QString("WHEN %1 THEN %2").arg(test).arg(checked.size());
        failing << test;
        checked.push_back(&c);
    }
    QSqlQuery bad = db.Exec("SELECT s.rowid, CASE " + which.join(" ") + " END FROM xfer." + table +
                            " AS s WHERE " + failing.join(" OR ") + " ORDER BY s.rowid LIMIT 1");
    if (!bad.next())
        return;
    const qint64 rowid = bad.value(0).toLongLong();
    const TransferColumn& column = *checked.at(bad.value(1).toInt());
    const int position =
        db.Scalar("SELECT count(*) FROM xfer." + table + " WHERE rowid <= ?", {rowid}).toInt();
    QSqlQuery value =
        db.Exec("SELECT typeof(" + Quoted(column.name) + "), substr(CAST(" + Quoted(column.name) +
                    " AS TEXT), 1, 30) FROM xfer." + table + " WHERE rowid = ?",
                {rowid});
    value.next();
    const QString shown = value.value(0).toString() == "blob" ? QStringLiteral("二進位資料")
                                                              : "「" + value.value(1).toString() + "」";
    throw Refusal{QString("匯入檔案的 %1 資料表第 %2 筆資料，%3 欄位的內容%4無法作為%5，未匯入任何資料。")
                      .arg(table)
                      .arg(position)
                      .arg(column.name, shown, TransferValueName(column.kind))
                      .toStdString()};
}

struct Attachment {
    Attachment(DbSession& db, const std::string& uriOrPath) : db_(db) {
        db_.Exec("ATTACH DATABASE ? AS xfer", {QString::fromStdString(uriOrPath)});
    }
    ~Attachment() {
        try {
            db_.Exec("DETACH DATABASE xfer");
        } catch (const DbError&) {
        }
    }
    DbSession& db_;
};

// Copies the chosen data sets of the transfer file, converted and checked, into db's own tables in
// one transaction: a missing table or column or an unreadable value refuses the whole import and
// leaves db as it was. Returns the sets copied (head and detail table).
// Which data sets of the attached transfer file come over (head and detail table); their tables
// must be complete, and an empty source set is skipped with its notice.
std::vector<QStringList> ChosenSets(DbSession& db, TransferChoice choice, TransferOutcome& out) {
    std::vector<QStringList> sets;
    auto choose = [&](bool chosen, const QString& head, const QString& detail, const char* skip) {
        if (!chosen)
            return;
        RequireTable(db, head);
        RequireTable(db, detail);
        if (RowCount(db, "xfer", head) == 0)
            out.skipped.push_back(skip);
        else
            sets.push_back({head, detail});
    };
    choose(choice.programs, "MEPRO", "MEPRDT", kSkipPrograms);
    choose(choice.records, "MECUST", "MEDATA", kSkipRecords);
    return sets;
}

std::vector<QStringList> ImportChecked(DbSession& db, const std::string& source, TransferChoice choice,
                                       bool replace, ProgressParts& progress, TransferOutcome& out,
                                       const std::function<void()>& beforeChange = {}) {
    Attachment attach(db, source);
    RegisterTransferConversions(db);
    const std::vector<QStringList> sets = ChosenSets(db, choice, out);
    if (beforeChange)
        beforeChange();

    for (const QStringList& set : sets)
        for (const QString& t : set)
            progress.Plan(RowCount(db, "xfer", t) + 1);
    // One transaction: a value that cannot be read stops the copy and leaves everything as it
    // was, and the whole import is refused naming the first such value.
    DbTransaction tx(db);
    for (const QStringList& set : sets) {
        if (replace)
            for (const QString& t : set)
                db.Exec("DELETE FROM main." + t);
        for (const QString& t : set)
            CopyChecked(db, t, "main", progress);
    }
    FillNumberKeys(db); // the copied subjects and programs get their folded numbers
    tx.Commit();
    return sets;
}

// Where an import appending to a server stages the checked rows, beside the working copy.
fs::path StagingFile(const fs::path& workDir) {
    return workDir / ".MeTran-staging.db";
}

// Shows the counts, asks, and adds what is new in one transaction. A conflict refuses the whole
// import before anything is written; so does one that appeared meanwhile (another workstation).
void AppendIncomingRows(DbSession& db, const IncomingTables& incoming, TransferObserver& observer,
                        TransferOutcome& out) {
    out.counts = PreviewAppend(db, incoming);
    observer.Progress(55);
    if (!out.counts.conflicts.empty())
        throw Refusal{ConflictText(out.counts.conflicts)};
    if (!observer.ConfirmAppend(out.counts)) {
        out.declined = true;
        return;
    }
    DbTransaction tx(db);
    out.counts = AppendIncoming(db, incoming);
    if (!out.counts.conflicts.empty())
        throw Refusal{ConflictText(out.counts.conflicts)};
    FillNumberKeys(db);
    tx.Commit();
    observer.Progress(95);
}

// Appending into a file database: the transfer file's rows, converted and checked, go into the
// incoming tables first; only what is new goes on into the main tables.
void AppendToFile(DbSession& main, const std::string& source, TransferChoice choice,
                  TransferObserver& observer, TransferOutcome& out) {
    EnsureNumberKeys(main); // the comparisons go by the folded numbers
    Attachment attach(main, source);
    RegisterTransferConversions(main);
    IncomingTables incoming(main, ChosenSets(main, choice, out));
    ProgressParts filling(observer, 10, 50);
    for (const auto& table : incoming.Tables())
        filling.Plan(RowCount(main, "xfer", table) + 1);
    for (const auto& table : incoming.Tables())
        incoming.filled[table] = CopyChecked(main, table, "temp", filling, IncomingTable(table));
    AppendIncomingRows(main, incoming, observer, out);
}

// Appending to a server: the rows checked and converted in the staging file go into the server's
// incoming tables, where the same statements decide what is new.
void AppendToServer(DbSession& stage, DbSession& server, const std::vector<QStringList>& sets,
                    TransferObserver& observer, TransferOutcome& out) {
    IncomingTables incoming(server, sets);
    ProgressParts sending(observer, 35, 50);
    for (const auto& table : incoming.Tables())
        sending.Plan(RowCount(stage, "main", table) + 1);
    {
        DbTransaction tx(server); // the incoming tables only: nothing the other workstations read
        for (const auto& table : incoming.Tables()) {
            const QStringList columns = IncomingColumns(table);
            CopyTableRows(
                stage, server, table, columns, "rowid", [&](int copied) { sending.Advance(copied); },
                IncomingTable(table));
            incoming.filled[table] = columns;
            sending.Advance(1);
        }
        tx.Commit();
    }
    AppendIncomingRows(server, incoming, observer, out);
}

// Every value of one transfer table read, converted and checked by `reader` (the file attached
// as xfer) and streamed into the server's table in the order a file import writes them. A value
// that cannot be read ends the copy, and the import is refused naming it.
void StreamTable(DbSession& reader, DbSession& server, const QString& table, ProgressParts& progress) {
    const SourceColumns columns =
        ReadColumns(reader, table, "xfer", true, HasKeyColumn(server, table, table, {}));
    const QString order = table == "MEDATA" ? QString("s.rowid") : TransferOrder(table);
    try {
        // A conversion that failed ends the reading with its error, which names the value as
        // unreadable; the first row's comes with the read's start.
        QSqlQuery rows = reader.Exec("SELECT " + columns.values.join(", ") + " FROM xfer." + table +
                                     " AS s ORDER BY " + order);
        StreamRowsToServer(
            rows, server, table, columns.targets, [&](int copied) { progress.Advance(copied); },
            [](const QSqlError& e) { return DbError(e.text().toStdString()); });
    } catch (const DbError& e) {
        if (IsUnreadableValue(e))
            RequireReadableValues(reader, table);
        throw;
    }
    progress.Advance(1);
}

// A replacing import into a server, which cannot attach the file: the file is read here, every
// value converted and checked as for a file database, and the rows go straight into the server's
// tables in one transaction of their own.
void ReplaceOnServer(DbSession& server, const std::string& source, TransferChoice choice,
                     ProgressParts& progress, TransferOutcome& out) {
    DbSession reader(":memory:", DbMode::Create);
    Attachment attach(reader, source);
    RegisterTransferConversions(reader);
    const std::vector<QStringList> sets = ChosenSets(reader, choice, out);
    for (const QStringList& set : sets)
        for (const QString& t : set)
            progress.Plan(RowCount(reader, "xfer", t) + 1);
    {
        DbTransaction tx(server);
        for (const QStringList& set : sets) {
            for (const QString& t : set)
                server.Exec("DELETE FROM " + t);
            for (const QString& t : set)
                StreamTable(reader, server, t, progress);
        }
        tx.Commit();
    }
    RefreshServerListStatistics(server);
}

// The order an export reads the server's tables in, as a file database's export reads its own.
QString ServerOrder(const DbSession& server, const QString& table) {
    const QString row = server.RowIdColumn(table);
    if (table == "MEPRO")
        return server.NoCase("ProNo") + ", " + row;
    if (table == "MECUST")
        return server.NoCase("CUSTNO") + ", " + row;
    return row;
}

// Writes the chosen tables of a server database into the working copy: one consistent snapshot of
// the server, whatever other workstations write meanwhile, and one transaction on the file.
void ExportFromServer(DbSession& server, const fs::path& working, const QStringList& tables,
                      ProgressParts& progress) {
    DbSession file(working, DbMode::ReadWrite);
    DbTransaction read(server);
    server.Exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    std::map<QString, QStringList> columns;
    for (const QString& t : tables) {
        const auto present = server.Columns(t);
        for (const TransferColumn& c : TransferColumnsOf(t))
            if (present.count(c.name.toLower().toStdString()))
                columns[t] << c.name;
        progress.Plan(server.Scalar("SELECT count(*) FROM " + t).toInt() + 1);
    }
    DbTransaction tx(file);
    for (const QString& t : tables) {
        CopyTableRows(server, file, t, columns[t], ServerOrder(server, t),
                      [&](int copied) { progress.Advance(copied); });
        progress.Advance(1);
    }
    tx.Commit();
    read.Commit();
}

TransferOutcome Failure(int code, bool exporting) {
    TransferOutcome out;
    out.errorCode = code;
    out.message = TransferErrorText(code, exporting) + (exporting ? kExportRetry : kImportRetry);
    return out;
}

TransferOutcome DatabaseFailure(const DbError& e, bool exporting) {
    TransferOutcome out;
    out.detail = e.what();
    if (e.GetKind() == DbError::Kind::Connection) {
        out.message = std::string(kTransferServerLost) + (exporting ? kExportRetry : kImportRetry);
        return out;
    }
    if (e.GetKind() == DbError::Kind::Duplicate && !exporting) {
        out.message = std::string(kImportDuplicateNumbers) + kImportRetry;
        return out;
    }
    // A full disk, a file in use, a damaged or vanished database: its own cause, not the file's.
    if (const char* cause = DbCauseText(e.GetKind())) {
        out.message = std::string(exporting ? "資料匯出錯誤 !! " : "資料匯入錯誤 !! ") + cause +
                      (exporting ? kExportRetry : kImportRetry);
        return out;
    }
    out.message = exporting
                      ? std::string("資料匯出錯誤 !! 無法建立匯出檔案。") + kExportRetry
                      : std::string("資料匯入錯誤 !! 匯入檔案無法讀取，原有的資料未變更。") + kImportRetry;
    return out;
}

// A damaged main database is neither exported nor imported into: its unreadable rows would travel
// as empty values, and a replace import of them would destroy good data elsewhere.
std::optional<TransferOutcome> RefuseDamagedMain(DbSession& main, const fs::path& workDir, bool exporting) {
    if (main.IsServer() || !CheckDatabaseFile(main.File()).Damaged())
        return std::nullopt;
    const auto good = NewestGoodBackup(ReadBackupSettings(workDir).folder);
    TransferOutcome out;
    out.message = DatabaseDamagedText(main.File(), good ? good->file : fs::path()) +
                  (exporting ? "沒有匯出任何資料。" : "沒有匯入任何資料。");
    return out;
}

TransferOutcome Refused(const Refusal& r) {
    TransferOutcome out;
    out.message = r.message + kImportRetry;
    return out;
}

} // namespace

// Its name differs from "MeTran.mdb", so a transfer to or from the working directory itself never
// deletes the very file it writes or reads.
fs::path WorkingTransferFile(const fs::path& workDir) {
    return workDir / ".MeTran-working.mdb";
}

std::string ExportDestinationRefusedText(const fs::path& destination) {
    return "匯出的目的地 " + destination.string() + " 不是一般檔案（資料夾、裝置或管道），不會被取代。" +
           kExportRetry;
}

int TransferErrorCode(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return 2;
    case EACCES:
    case EPERM:
        return 5;
    case EROFS:
        return 19;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
        return 21;
    case EIO:
        return 30;
    case EBUSY:
        return 32;
    case ENOSPC:
    case EDQUOT:
        return 112;
    default:
        return e;
    }
}

std::string TransferErrorText(int code, bool exporting) {
    switch (code) {
    case 2:
        return "來源的檔案資料不存在 !!";
    case 5:
        return "磁片或檔案是唯讀格式 !!";
    case 19:
        return "磁碟片防寫 !!";
    case 21:
        return "磁碟機尚未準備妥當，或沒有磁片 !!";
    case 30:
    case 31:
    case 32:
        return "無法讀取指定裝置，或磁碟格式化錯誤 !!";
    case 112:
        return "磁碟容量不足 !!";
    default:
        return std::string(exporting ? "資料匯出錯誤 !! ErrorCode[" : "資料匯入錯誤 !! ErrorCode[") +
               std::to_string(code) + "]，";
    }
}

bool TransferFileAvailable(const fs::path& folder) {
    return FileExistsNoCase(folder, dbfiles::Transfer);
}

TransferOutcome ExportTransfer(DbSession& main, const fs::path& workDir, const fs::path& folder,
                               TransferChoice choice, TransferObserver& observer,
                               const TransferFileCopy& copy) {
    if (!MayWriteFile(folder / dbfiles::Transfer)) {
        TransferOutcome refused;
        refused.message = ExportDestinationRefusedText(folder / dbfiles::Transfer);
        return refused;
    }
    if (auto refused = RefuseDamagedMain(main, workDir, true))
        return *refused;
    const fs::path working = WorkingTransferFile(workDir);
    const TransferFileCopy copyFile = copy ? copy : CopyFileAtomically;
    observer.Progress(0);
    RemoveWorkingCopy(working);
    const auto tmpl = FindFileNoCase(workDir, dbfiles::Template);
    if (!tmpl)
        return Failure(2, true);
    if (const int e = copyFile(*tmpl, working))
        return Failure(TransferErrorCode(e), true);
    observer.Progress(10);
    try {
        QStringList tables;
        if (choice.programs)
            tables << "MEPRO"
                   << "MEPRDT";
        if (choice.records)
            tables << "MECUST"
                   << "MEDATA";
        ProgressParts progress(observer, 10, 90);
        if (main.IsServer()) {
            ExportFromServer(main, working, tables, progress);
        } else {
            Attachment attach(main, working.string());
            for (const QString& t : tables)
                progress.Plan(RowCount(main, "main", t) + 1);
            DbTransaction tx(main);
            for (const QString& t : tables)
                CopyRows(main, t, "main", "xfer", false, progress);
            tx.Commit();
        }
    } catch (const DbError& e) {
        RemoveWorkingCopy(working);
        return DatabaseFailure(e, true);
    }
    observer.Progress(90);
    const int e = copyFile(working, folder / dbfiles::Transfer);
    RemoveWorkingCopy(working);
    if (e != 0)
        return Failure(TransferErrorCode(e), true);
    observer.Progress(100);
    TransferOutcome out;
    out.ok = true;
    out.message = kExportOk;
    return out;
}

TransferOutcome ImportTransferDatabase(DbSession& main, const std::string& source, const fs::path& workDir,
                                       TransferChoice choice, bool replace, TransferObserver& observer) {
    const fs::path staging = StagingFile(workDir);
    TransferOutcome out;
    try {
        if (!replace && main.IsServer()) {
            {
                DbSession stage(staging, DbMode::Create);
                CreateMainTables(stage);
                EnsureNumberKeys(stage);
                ProgressParts checking(observer, 10, 35);
                const auto sets = ImportChecked(stage, source, choice, false, checking, out);
                AppendToServer(stage, main, sets, observer, out);
            }
            RemoveWorkingCopy(staging);
        } else if (!replace) {
            AppendToFile(main, source, choice, observer, out);
        } else if (main.IsServer()) {
            ProgressParts sending(observer, 10, 95);
            ReplaceOnServer(main, source, choice, sending, out);
        } else {
            ProgressParts progress(observer, 10, 95);
            // What a replace deletes can always be brought back: a checked backup comes first.
            ImportChecked(main, source, choice, replace, progress, out, [&] {
                const BackupOutcome saved =
                    MakeBackup(main.File(), ReadBackupSettings(workDir), BackupReason::BeforeImport,
                               QDateTime::currentDateTime());
                if (!saved.ok)
                    throw Refusal{"匯入前無法備份資料庫，沒有匯入任何資料：" + saved.message};
            });
        }
    } catch (const Refusal& r) {
        RemoveWorkingCopy(staging);
        TransferOutcome refused = Refused(r);
        refused.counts = out.counts; // the preview shows what stood in the way
        return refused;
    } catch (const DbError& e) {
        RemoveWorkingCopy(staging);
        return DatabaseFailure(e, false);
    }
    if (out.declined)
        return out;
    observer.Progress(100);
    out.ok = true;
    out.message =
        replace ? kImportReplaced : std::string(kImportAppended) + "\n" + AppendedCountsText(out.counts);
    return out;
}

TransferOutcome ImportTransfer(DbSession& main, const fs::path& workDir, const fs::path& folder,
                               TransferChoice choice, bool replace, TransferObserver& observer,
                               const TransferFileCopy& copy) {
    const fs::path working = WorkingTransferFile(workDir);
    const TransferFileCopy copyFile = copy ? copy : CopyFileAtomically;
    observer.Progress(0);
    RemoveWorkingCopy(working);
    RemoveWorkingCopy(StagingFile(workDir));
    const auto source = FindFileNoCase(folder, dbfiles::Transfer);
    if (!source)
        return Failure(2, false);
    if (const int e = copyFile(*source, working))
        return Failure(TransferErrorCode(e), false);
    if (CheckDatabaseFile(working).Damaged()) {
        RemoveWorkingCopy(working);
        TransferOutcome refused;
        refused.message = "匯入檔案 " + source->string() + " 已經損壞，沒有匯入任何資料。" + kImportRetry;
        return refused;
    }
    if (auto refused = RefuseDamagedMain(main, workDir, false)) {
        RemoveWorkingCopy(working);
        return *refused;
    }
    observer.Progress(10);
    TransferOutcome out =
        ImportTransferDatabase(main, ReadOnlyUri(working), workDir, choice, replace, observer);
    RemoveWorkingCopy(working);
    return out;
}

} // namespace oruk
