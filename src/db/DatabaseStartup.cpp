#include "db/DatabaseStartup.h"

#include "core/FileOps.h"
#include "core/OleDate.h"
#include "db/Backups.h"
#include "db/DatabaseCheck.h"
#include "db/NumberKey.h"
#include "db/Schema.h"
#include "db/ServerDatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <cmath>
#include <cstdio>

namespace oruk {

namespace fs = std::filesystem;

namespace {

// How an old column is carried into the new row.
enum class Kind { Text, Bool, Float, Date };

struct CopyColumn {
    const char* name;
    Kind kind;
    int group = 0; // columns of a group after the first one the old table lacks stay empty
};

QString SourceExpression(const CopyColumn& c) {
    const QString col = QString("old_t.") + c.name;
    switch (c.kind) {
    case Kind::Text:
        return "COALESCE(" + col + ", '')";
    case Kind::Bool:
        return "(COALESCE(" + col + ", 0) <> 0)";
    case Kind::Float:
        return "COALESCE(" + col + ", 0)";
    case Kind::Date:
        // The birthday is a date: any time of day is dropped.
        return "CAST(COALESCE(" + col + ", 0) AS INTEGER)";
    }
    return col;
}

std::vector<CopyColumn> ConversionColumns(const std::string& table) {
    std::vector<CopyColumn> cols;
    if (table == "MECUST") {
        cols = {
            {"CustNo", Kind::Text}, {"Name", Kind::Text},    {"Sex", Kind::Bool},     {"DBirth", Kind::Date},
            {"Addr", Kind::Text},   {"Tel", Kind::Text},     {"Tel2", Kind::Text},    {"Tel3", Kind::Text},
            {"EMail", Kind::Text},  {"BType", Kind::Text},   {"Height", Kind::Float}, {"Weight", Kind::Float},
            {"Memo", Kind::Text},   {"CustCat", Kind::Text}, {"CustFG", Kind::Text},  {"PrtFG", Kind::Bool}};
    } else if (table == "MEDATA") {
        static const char* const kPoints[] = {"ME1",  "ME2",  "ME3",  "ME4",  "ME5",  "ME6",  "ME7",  "ME8",
                                              "ME9",  "ME10", "ME11", "ME12", "ME13", "ME14", "ME15", "ME16",
                                              "ME17", "ME18", "ME19", "ME20", "ME21", "ME22", "ME23", "ME24"};
        cols = {{"CustNo", Kind::Text}, {"MeDate", Kind::Float}, {"MeVota", Kind::Bool},
                {"MEMO1", Kind::Text},  {"MEMO2", Kind::Text},   {"AutoKey", Kind::Text}};
        for (const char* p : kPoints)
            cols.push_back({p, Kind::Float});
        cols.push_back({"PrtFG", Kind::Bool});
        cols.push_back({"STD", Kind::Text, 1});
    } else if (table == "MEPRO") {
        cols = {{"ProNo", Kind::Text},   {"ProName", Kind::Text}, {"ProData", Kind::Text},
                {"ProPict", Kind::Text}, {"ProScal", Kind::Bool}, {"PrtFG", Kind::Bool},
                {"ProFn", Kind::Text, 1}};
        static const char* const kKeys[] = {"ProScrp1", "ProScrp2", "ProScrp3", "ProScrp4",
                                            "ProPrg1",  "ProPrg2",  "ProPrg3",  "ProPrg4",
                                            "ProParm1", "ProParm2", "ProParm3", "ProParm4"};
        for (const char* k : kKeys)
            cols.push_back({k, Kind::Text, 1});
    } else if (table == "MEPRDT") {
        cols = {{"ProNo", Kind::Text},      {"ProSubN", Kind::Text},    {"ProNote", Kind::Text},
                {"ProAnd", Kind::Text},     {"ProCond", Kind::Text},    {"ProEng", Kind::Float},
                {"ProAGL", Kind::Float, 1}, {"ProAGH", Kind::Float, 1}, {"ProFlg", Kind::Bool},
                {"PrtFG", Kind::Bool}};
    }
    return cols;
}

std::string Lower(std::string s) {
    for (auto& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Copies one table in batches of rows (old row order kept), reporting progress per batch.
void CopyTable(DbSession& main, const std::string& table, StartupObserver& observer) {
    const QString t = QString::fromStdString(table);
    if (!main.HasTable(t, "old"))
        throw DbError("the old database has no table " + table);
    const auto present = main.Columns(t, "old");
    QStringList targets, sources;
    bool groupBroken = false;
    for (const auto& c : ConversionColumns(table)) {
        if (c.group != 0 && (groupBroken || !present.count(Lower(c.name)))) {
            groupBroken = true; // this column and the rest of its group stay empty
            continue;
        }
        targets << c.name;
        // A missing column outside the guarded groups fails here, as any other database error.
        sources << SourceExpression(c);
    }
    // ProPict is a picture: carried unchanged.
    for (int i = 0; i < sources.size(); ++i)
        if (targets[i] == "ProPict")
            sources[i] = "old_t.ProPict";

    const qint64 total = main.Scalar("SELECT count(*) FROM old." + t).toLongLong() + 1;
    const QString insert = "INSERT INTO main." + t + " (" + targets.join(", ") + ") SELECT " +
                           sources.join(", ") + " FROM old." + t +
                           " AS old_t WHERE old_t.rowid > ? AND old_t.rowid <= ? ORDER BY old_t.rowid";
    constexpr int kBatch = 2000;
    qint64 last = std::numeric_limits<qint64>::min();
    qint64 count = 0;
    observer.Progress(0);
    for (;;) {
        QSqlQuery upper = main.Exec("SELECT max(r), count(*) FROM (SELECT rowid AS r FROM old." + t +
                                        " WHERE rowid > ? ORDER BY rowid LIMIT ?)",
                                    {last, kBatch});
        upper.next();
        const qint64 n = upper.value(1).toLongLong();
        if (n == 0)
            break;
        const qint64 high = upper.value(0).toLongLong();
        upper.finish();
        main.Exec(insert, {last, high});
        last = high;
        count += n;
        observer.Progress(
            static_cast<int>(std::lround(100.0 * static_cast<double>(count) / static_cast<double>(total))));
        observer.ProcessEvents();
    }
}

std::string BackupName(double today) {
    const CivilDateTime d = FromOleDate(today);
    char name[32];
    std::snprintf(name, sizeof name, "oruk_%04d%02d%02d_BAK.mdb", d.year, d.month, d.day);
    return name;
}

// A connection the start-up could not open, with the sentence that tells the operator why.
struct ConnectionRefused {
    std::string reason;
    bool damaged = false;
    bool busy = false; // held by another program: worth another try
};

std::unique_ptr<DbSession> OpenConnection(const fs::path& workDir, const char* name, DbMode mode) {
    const auto found = FindFileNoCase(workDir, name);
    const fs::path file = found ? *found : workDir / name;
    if (!found)
        throw ConnectionRefused{DatabaseMissingText(file)};
    try {
        return std::make_unique<DbSession>(file, mode);
    } catch (const DbError& e) {
        throw ConnectionRefused{.reason =
                                    DatabaseRefusedText(file, e.GetKind(), DatabaseUnreadableText(file)),
                                .busy = e.GetKind() == DbError::Kind::Busy};
    }
}

// The main database must hold the tables and columns every window reads: a file of another
// program would otherwise open and fail later, on every command, with the database's own text.
std::unique_ptr<DbSession> OpenMainConnection(const fs::path& workDir) {
    auto main = OpenConnection(workDir, dbfiles::Main, DbMode::ReadWrite);
    std::vector<std::string> missing;
    try {
        missing = MissingMainSchema(*main);
    } catch (const DbError& e) {
        throw ConnectionRefused{
            .reason = DatabaseRefusedText(main->File(), e.GetKind(), DatabaseUnreadableText(main->File())),
            .busy = e.GetKind() == DbError::Kind::Busy};
    }
    if (!missing.empty())
        throw ConnectionRefused{DatabaseNotOursText(main->File(), missing)};
    // A damaged file is never used: reading it gives empty values that an export or a replace
    // import would carry on into good data.
    if (CheckDatabaseFile(main->File()).Damaged()) {
        const auto good = NewestGoodBackup(ReadBackupSettings(workDir).folder);
        throw ConnectionRefused{.reason = DatabaseDamagedText(main->File(), good ? good->file : fs::path()),
                                .damaged = true};
    }
    try {
        EnsureNumberKeys(*main);
    } catch (const DbError& e) {
        throw ConnectionRefused{
            .reason = DatabaseRefusedText(main->File(), e.GetKind(), DatabaseUnwritableText(main->File())),
            .busy = e.GetKind() == DbError::Kind::Busy};
    }
    return main;
}

bool IsEmptyFile(const std::optional<fs::path>& file) {
    std::error_code ec;
    return file && fs::file_size(*file, ec) == 0 && !ec;
}

void Shuffle(const fs::path& workDir) {
    // A failing move is ignored: the files stay as they are.
    if (FileExistsNoCase(workDir, dbfiles::Fresh)) {
        if (FileExistsNoCase(workDir, dbfiles::Main))
            MoveNoReplace(workDir, dbfiles::Main, dbfiles::Old);
        else if (FileExistsNoCase(workDir, dbfiles::Previous))
            MoveNoReplace(workDir, dbfiles::Previous, dbfiles::Old);
        MoveNoReplace(workDir, dbfiles::Fresh, dbfiles::Main);
    } else if (FileExistsNoCase(workDir, dbfiles::Previous)) {
        MoveNoReplace(workDir, dbfiles::Previous, dbfiles::Old);
    }
}

bool UpgradeSourceWaiting(const fs::path& workDir) {
    return FileExistsNoCase(workDir, dbfiles::Previous) ||
           (FileExistsNoCase(workDir, dbfiles::Fresh) && FileExistsNoCase(workDir, dbfiles::Main));
}

} // namespace

void RecomputeLatestMeasurementDates(DbSession& main) {
    // Numbers match exactly here, letter case included. The first comparison (in the column's
    // own collation) lets the index find the rows; the second keeps the exact ones.
    main.Exec("UPDATE MECUST SET PREMEA = COALESCE((SELECT max(MEDATE) FROM MEDATA "
              "WHERE MEDATA.CUSTNO = MECUST.CUSTNO AND MEDATA.CUSTNO = MECUST.CUSTNO COLLATE BINARY), 0)");
}

bool AlreadyConverted(DbSession& main, const fs::path& oldFile) {
    if (!main.HasTable("OrukConversions"))
        return false;
    return main.Scalar("SELECT count(*) FROM OrukConversions WHERE Source = ?", {ConversionSourceId(oldFile)})
               .toInt() > 0;
}

QString ConversionSourceId(const fs::path& oldFile) {
    QFile file(QString::fromStdString(oldFile.string()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw DbError("cannot read " + oldFile.string());
    return QString::fromLatin1(hash.result().toHex());
}

void ConvertOldDatabase(DbSession& main, const fs::path& oldFile, StartupObserver& observer) {
    const QString source = ConversionSourceId(oldFile);
    EnsureNumberKeys(main); // the copied rows get their keys inside the conversion's transaction
    main.Exec("ATTACH DATABASE ? AS old", {QString::fromStdString(ReadOnlyUri(oldFile))});
    try {
        DbTransaction tx(main);
        // The converted file is recorded with the copy, so a start that stops between the commit
        // and the backup rename finds it converted and only renames it.
        main.Exec("CREATE TABLE IF NOT EXISTS OrukConversions (Source TEXT PRIMARY KEY, ConvertedAt REAL)");
        main.Exec("INSERT OR REPLACE INTO OrukConversions (Source, ConvertedAt) VALUES (?, ?)",
                  {source, OleNow()});
        int lamp = 3;
        for (const char* table : {"MECUST", "MEDATA", "MEPRO", "MEPRDT"}) {
            observer.Lamp(lamp, LampState::Lit);
            CopyTable(main, table, observer);
            observer.Lamp(lamp, LampState::Done);
            ++lamp;
        }
        FillNumberKeys(main);
        observer.Lamp(7, LampState::Lit);
        RecomputeLatestMeasurementDates(main);
        tx.Commit();
    } catch (...) {
        try {
            main.Exec("DETACH DATABASE old");
        } catch (const DbError&) {
        }
        throw;
    }
    main.Exec("DETACH DATABASE old");
}

std::string BackupFailedText(const fs::path& backup, const fs::path& oldFile) {
    return "舊資料庫已經轉換，但無法備份為 " + backup.string() +
           "（這個名稱已被資料夾、裝置或連結占用，或無法寫入）。" + "舊資料庫 " + oldFile.string() +
           " 保留在原處，下次啟動時會再備份。";
}

std::string DatabaseMissingText(const fs::path& file) {
    return "找不到資料庫檔案 " + file.string() + "。";
}

std::string DatabaseUnreadableText(const fs::path& file) {
    return "資料庫檔案 " + file.string() + " 無法開啟：它不是資料庫檔案，或無法讀取。檔案保持原狀。";
}

std::string DatabaseUnwritableText(const fs::path& file) {
    return "資料庫檔案 " + file.string() + " 無法寫入，請確認檔案與資料夾可以寫入。檔案保持原狀。";
}

std::string DatabaseRefusedText(const fs::path& file, DbError::Kind kind, const std::string& otherwise) {
    const std::string name = file.string();
    switch (kind) {
    case DbError::Kind::Busy:
        return "資料庫檔案 " + name +
               " 正被另一個程式使用中（已等候 5 秒）。請關閉使用它的程式後再試一次。檔案保持原狀。";
    case DbError::Kind::DiskFull:
        return "磁碟已滿，資料庫檔案 " + name + " 無法寫入。請清出磁碟空間後再試一次。檔案保持原狀。";
    case DbError::Kind::Damaged:
        return "資料庫檔案 " + name + " 已經損壞，無法使用。檔案保持原狀；請由備份還原資料庫。";
    case DbError::Kind::DiskError:
        return "讀寫資料庫檔案 " + name + " 時磁碟發生錯誤。請檢查磁碟後再試一次。檔案保持原狀。";
    case DbError::Kind::NoAccess:
        return DatabaseUnwritableText(file);
    case DbError::Kind::Vanished:
        return "資料庫檔案 " + name + " 已經不在原處（資料夾被移除或磁碟被卸載）。";
    default:
        return otherwise;
    }
}

std::string MainDatabaseNotCreatedText(const fs::path& file, int error) {
    return "無法由範本建立主資料庫 " + file.string() + "：" + WriteErrorWords(error) +
           "。請排除問題後再試一次。";
}

std::string DatabaseNotOursText(const fs::path& file, const std::vector<std::string>& missing) {
    std::string list;
    for (const auto& m : missing)
        list += (list.empty() ? "" : ", ") + m;
    return "資料庫檔案 " + file.string() + " 不是 O.R.U.K. 的資料庫，缺少 " + list + "。檔案保持原狀。";
}

std::string ServerRefusedText(const DbError& e, const ServerAddress& server) {
    switch (e.GetKind()) {
    case DbError::Kind::Connection: {
        // The address never holds a password (refused when read), so it can be quoted whole.
        const std::string reason = ServerRefusalReason(e);
        return std::string(kMsgServerUnreachable) + server.text + (reason.empty() ? "" : "\n" + reason);
    }
    case DbError::Kind::WrongPassword:
        return "資料庫伺服器 " + server.text +
               " 拒絕登入：帳號或密碼錯誤。請確認 ~/.pgpass 中的密碼後再試一次。";
    case DbError::Kind::NoRights:
        return "資料庫伺服器 " + server.text +
               " 上的這個帳號沒有使用這個資料庫或其資料表的權限。請伺服器管理者授與權限後再試一次。";
    default:
        return e.what();
    }
}

StartupResult RunDatabaseStartup(const fs::path& workDir, StartupObserver& observer) {
    return RunDatabaseStartup(workDir, observer, OleNow());
}

StartupResult RunDatabaseStartup(const fs::path& workDir, StartupObserver& observer,
                                 const ServerAddress& server) {
    StartupResult result;
    observer.Lamp(1, LampState::Lit);
    for (int lamp = 2; lamp <= 7; ++lamp)
        observer.Lamp(lamp, LampState::Unlit);
    bool failed = false;
    if (!FileExistsNoCase(workDir, dbfiles::Template)) {
        observer.Message(6, kMsgNotInstalled);
        failed = true;
    }
    observer.Lamp(1, LampState::Done);
    observer.Lamp(2, LampState::Lit);
    try {
        result.connections.texts = OpenConnection(workDir, dbfiles::Texts, DbMode::ReadOnly);
        result.connections.programs = OpenConnection(workDir, dbfiles::Programs, DbMode::ReadOnly);
    } catch (const ConnectionRefused& refused) {
        observer.Message(6, std::string(kMsgStartError) + "\n" + refused.reason);
        failed = true;
    }
    if (!failed) {
        try {
            result.connections.main = OpenServerMainDatabase(server);
        } catch (const DbError& e) {
            observer.Message(6, ServerRefusedText(e, server));
            failed = true;
        }
    }
    observer.Lamp(2, LampState::Done);
    result.ok = !failed;
    if (failed)
        result.connections = {};
    return result;
}

namespace {

// One attempt of the start-up; a database held by another program is not told but left in `busy`
// for the caller to offer another try.
StartupResult StartOnce(const fs::path& workDir, StartupObserver& observer, double today, std::string& busy) {
    StartupResult result;
    observer.Lamp(1, LampState::Lit);
    for (int lamp = 2; lamp <= 7; ++lamp)
        observer.Lamp(lamp, LampState::Unlit);

    bool mayConvert = true;
    if (!FileExistsNoCase(workDir, dbfiles::Template)) {
        observer.Message(6, kMsgNotInstalled);
        mayConvert = false;
    }
    bool failed = !mayConvert;

    // An old database waiting beside an upgrade source: the waiting one is converted first, then
    // the shuffle runs again so the upgrade source is converted in the same start, instead of
    // staying behind until the next one.
    for (int pass = 0; pass < 3; ++pass) {
        result.connections = {};
        Shuffle(workDir);
        // A 0-byte main database holds nothing: it is provisioned like a missing one.
        const auto presentMain = FindFileNoCase(workDir, dbfiles::Main);
        if (IsEmptyFile(presentMain) && RemoveFileForce(*presentMain))
            RemoveFileForce(JournalOf(*presentMain));
        int copyError = 0; // why the template could not become the main database
        if (!FileExistsNoCase(workDir, dbfiles::Main)) {
            // A journal without its database would be played back into the new copy.
            RemoveFileForce(JournalOf(workDir / dbfiles::Main));
            if (const auto tmpl = FindFileNoCase(workDir, dbfiles::Template))
                copyError = CopyFileAtomically(*tmpl, workDir / dbfiles::Main);
        }
        if (pass == 0) {
            observer.Lamp(1, LampState::Done);
            observer.Lamp(2, LampState::Lit);
        }
        try {
            if (copyError != 0 && !FileExistsNoCase(workDir, dbfiles::Main))
                throw ConnectionRefused{MainDatabaseNotCreatedText(workDir / dbfiles::Main, copyError)};
            result.connections.main = OpenMainConnection(workDir);
            result.connections.texts = OpenConnection(workDir, dbfiles::Texts, DbMode::ReadOnly);
            result.connections.programs = OpenConnection(workDir, dbfiles::Programs, DbMode::ReadOnly);
        } catch (const ConnectionRefused& refused) {
            result.connections = {};
            // Shown after the missing-template notice as well: it names a different failure.
            if (refused.busy && mayConvert)
                busy = std::string(kMsgStartError) + "\n" + refused.reason;
            else
                observer.Message(6, std::string(kMsgStartError) + "\n" + refused.reason);
            if (refused.damaged)
                result.damagedMain = FindFileNoCase(workDir, dbfiles::Main).value_or(workDir / dbfiles::Main);
            failed = true;
            mayConvert = false;
        }
        if (pass == 0)
            observer.Lamp(2, LampState::Done);

        const auto oldFile = FindFileNoCase(workDir, dbfiles::Old);
        if (!mayConvert || !oldFile)
            break;
        const bool moreWaiting = UpgradeSourceWaiting(workDir);

        observer.Lamp(3, LampState::Lit);
        observer.LabelText(kConvertLabel);
        observer.StatusText(kStatusConverting);
        observer.ProcessEvents();
        QString sourceId;
        try {
            // A write the old database's program was stopped in is rolled back first, as any
            // opening would; the read-only conversion cannot do it.
            if (fs::exists(JournalOf(*oldFile)))
                DbSession(*oldFile, DbMode::ReadWrite).Close();
            sourceId = ConversionSourceId(*oldFile);
            if (!AlreadyConverted(*result.connections.main, *oldFile))
                ConvertOldDatabase(*result.connections.main, *oldFile, observer);
        } catch (const DbError& e) {
            result.conversionError = e.what();
            observer.Message(6, std::string(kMsgConversionFailed) + e.what());
            break;
        }
        // The old file becomes the backup by one rename over any earlier backup of the day, so
        // there is a backup at every moment; only a regular file is ever replaced.
        const fs::path backup = workDir / BackupName(today);
        std::error_code ec;
        const auto occupant = fs::symlink_status(backup, ec);
        if (fs::exists(occupant) && !fs::is_regular_file(occupant))
            ec = std::make_error_code(std::errc::file_exists);
        else
            fs::rename(*oldFile, backup, ec);
        if (ec) {
            result.backupError = BackupFailedText(backup, *oldFile);
            observer.Message(6, result.backupError);
        } else {
            result.converted.push_back(backup);
            // The record only bridges a stop between the commit and the rename. Once the file is
            // the backup it goes, so the same file brought back later (a backup restored as
            // "oruk.mdb") is converted again instead of being silently skipped.
            try {
                result.connections.main->Exec("DELETE FROM OrukConversions WHERE Source = ?", {sourceId});
            } catch (const DbError&) {
            }
        }
        observer.Progress(100);
        observer.Lamp(7, LampState::Done);
        if (ec || !moreWaiting)
            break;
    }
    result.ok = !failed;
    if (failed)
        result.connections = {};
    return result;
}

} // namespace

StartupResult RunDatabaseStartup(const fs::path& workDir, StartupObserver& observer, double today) {
    for (;;) {
        std::string busy;
        StartupResult result = StartOnce(workDir, observer, today, busy);
        if (result.ok || busy.empty() || !observer.AskTryAgain(6, busy))
            return result;
    }
}

} // namespace oruk
