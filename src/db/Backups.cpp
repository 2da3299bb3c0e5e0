/*
 * Makes verified copies of the SQLite main database in a backup folder, lists and prunes them, and
 * restores one over the main file. MakeBackup counts every table's rows and copies the pages
 * inside one read transaction into a fixed working file, then checks and recounts that copy, and
 * only then renames it to a timestamped name and prunes old copies. RestoreBackup checks the
 * chosen backup and saves the current file before it copies pages over it, then compares row
 * counts again. The folder and the number of copies kept come from a small text file in the
 * working directory.
 */
#include "db/Backups.h"

#include "core/FileOps.h"
#include "db/DatabaseCheck.h"
#include "db/SqliteFile.h"

#include <QRegularExpression>
#include <algorithm>
#include <fstream>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace oruk {

namespace fs = std::filesystem;

namespace {

using TableCounts = std::map<std::string, long long>;

// The word that ends a backup's file name; ReasonOfWord maps it back, and a value outside the four
// reasons is written as "request".
const char* ReasonWord(BackupReason r) {
    switch (r) {
    case BackupReason::Closing:
        return "closing";
    case BackupReason::BeforeImport:
        return "import";
    case BackupReason::BeforeRestore:
        return "restore";
    case BackupReason::ByRequest:
        return "request";
    }
    return "request";
}

// A word that is none of the four gives nullopt, so ListBackups skips that file.
std::optional<BackupReason> ReasonOfWord(const QString& w) {
    for (auto r : {BackupReason::Closing, BackupReason::BeforeImport, BackupReason::BeforeRestore,
                   BackupReason::ByRequest})
        if (w == QLatin1String(ReasonWord(r)))
            return r;
    return std::nullopt;
}

// Capture 1 is the timestamp and capture 2 the reason word; the optional "-n" is the suffix
// FreeName adds when a name of the same second is taken, as in
// oruk6_<yyyyMMdd-HHmmss>-2_closing.mdb.
const QRegularExpression& BackupNamePattern() {
    static const QRegularExpression re(QStringLiteral("^oruk6_(\\d{8}-\\d{6})(?:-\\d+)?_([a-z]+)\\.mdb$"));
    return re;
}

// Both the file and its folder must be writable, or the source is opened read-only.
bool Writable(const fs::path& file) {
    return access(file.c_str(), W_OK) == 0 && access(file.parent_path().c_str(), W_OK) == 0;
}

// Rows of every table of the file, counted in one read.
std::optional<TableCounts> CountRows(SqliteFile& db) {
    if (!db.IsOpen())
        return std::nullopt;
    std::vector<std::string> tables;
    sqlite3_stmt* stmt = nullptr;
    // Internal sqlite_ tables are left out; the underscore is escaped because LIKE reads a bare _
    // as any character.
    if (sqlite3_prepare_v2(
            db.Handle(),
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
            "ESCAPE '\\' ORDER BY name",
            -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    // A step that ends in an error gives nullopt rather than a partial list of tables.
    if (rc != SQLITE_DONE)
        return std::nullopt;
    TableCounts counts;
    for (const auto& t : tables) {
        // Embedded double quotes are doubled, so a table named a"b becomes "a""b"; the closing
        // quote is added in the query below.
        std::string quoted = "\"";
        for (char ch : t)
            quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        const auto n = db.Count("SELECT count(*) FROM " + quoted + "\"");
        // One failed count voids the whole map, so callers never compare partial counts.
        if (!n)
            return std::nullopt;
        counts[t] = *n;
    }
    return counts;
}

// The table is found without regard to case; -1 means it is absent, which callers read as
// unreadable or not this program's database.
long long CountOf(const TableCounts& counts, const char* table) {
    for (const auto& [name, n] : counts) {
        QString a = QString::fromStdString(name);
        if (a.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
            return n;
    }
    return -1;
}

// Returns true when nothing is there. symlink_status keeps a link from being followed: a link,
// folder or other non-regular entry is never removed, and the result is false.
bool RemoveIfRegular(const fs::path& file) {
    std::error_code ec;
    const auto st = fs::symlink_status(file, ec);
    if (!fs::exists(st))
        return true;
    return fs::is_regular_file(st) && fs::remove(file, ec);
}

// Copies src's pages into dst with the online backup; SQLITE_DONE on success.
int CopyPages(SqliteFile& dst, SqliteFile& src) {
    sqlite3_backup* b = sqlite3_backup_init(dst.Handle(), "main", src.Handle(), "main");
    if (!b)
        return sqlite3_extended_errcode(dst.Handle());
    // A step of -1 copies every page at once; an error from finish counts only when the step
    // itself succeeded.
    int rc = sqlite3_backup_step(b, -1);
    const int finish = sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE && finish != SQLITE_OK)
        rc = finish;
    return rc;
}

bool IsDamageCode(int code) {
    // Extended codes are masked to their primary code before they are compared.
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// Counts up from 1 until a name is free: 1 adds no suffix, 2 adds "-2". A dangling link also
// counts as taken, since symlink_status does not follow it.
fs::path FreeName(const fs::path& folder, const QDateTime& now, const char* word) {
    const std::string stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    std::error_code ec;
    for (int n = 1;; ++n) {
        const std::string name =
            "oruk6_" + stamp + (n == 1 ? std::string() : "-" + std::to_string(n)) + "_" + word + ".mdb";
        if (!fs::exists(fs::symlink_status(folder / name, ec)))
            return folder / name;
    }
}

// ListBackups sorts newest first, so index keep onward holds the oldest copies; with keep = 3 and
// five copies, the two oldest go. At least one copy is always kept. Files named "damaged" match no
// reason and are never listed, so they are never pruned.
void Prune(const BackupSettings& settings) {
    const auto entries = ListBackups(settings.folder);
    const std::size_t keep = static_cast<std::size_t>(std::max(1, settings.keep));
    for (std::size_t i = keep; i < entries.size(); ++i)
        RemoveIfRegular(entries[i].file);
}

std::string Counted(long long subjects, long long measurements) {
    return std::to_string(subjects) + " 位受測者、" + std::to_string(measurements) + " 筆檢測資料";
}

} // namespace

// The folder defaults to workDir/backup. A non-empty first line replaces it, and a relative path
// is taken under workDir. A line starting with keep= sets the count, at least 1, and if stoi fails
// the default is used.
BackupSettings ReadBackupSettings(const fs::path& workDir) {
    BackupSettings s;
    s.folder = workDir / "backup";
    const fs::path file = workDir / kBackupSettingFile;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return s;
    std::ifstream in(file);
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (n == 0 && !line.empty())
            s.folder = fs::path(line).is_absolute() ? fs::path(line) : workDir / line;
        if (line.rfind("keep=", 0) == 0) {
            try {
                s.keep = std::max(1, std::stoi(line.substr(5)));
            } catch (const std::exception&) {
                s.keep = kDefaultBackupsKept; // a garbled line keeps the default
            }
        }
    }
    return s;
}

// The trimmed first line as written, or empty when the file is absent or not a regular file.
std::string ReadBackupFolderSetting(const fs::path& workDir) {
    const fs::path file = workDir / kBackupSettingFile;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return {};
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

// Returns an empty string on success, or else the message to show. The current keep value is read
// before the file is rewritten, so changing the folder keeps it. An empty folder writes an empty
// first line, which ReadBackupSettings reads as the default folder.
std::string WriteBackupFolderSetting(const fs::path& workDir, const std::string& folder) {
    const fs::path file = workDir / kBackupSettingFile;
    std::error_code ec;
    const auto st = fs::symlink_status(file, ec);
    if (fs::exists(st) && !fs::is_regular_file(st))
        return file.string() + " 不是一般檔案，保留原狀";
    if (!folder.empty() && !fs::path(folder).is_absolute())
        return "備份資料夾請寫完整的路徑（例如 /media/usb/oruk-backup）";
    const int keep = ReadBackupSettings(workDir).keep;
    std::string content = folder + "\n";
    if (keep != kDefaultBackupsKept)
        content += "keep=" + std::to_string(keep) + "\n";
    return WriteSmallTextFile(file, content) ? std::string() : "無法寫入 " + file.string();
}

BackupOutcome MakeBackup(const fs::path& mainFile, const BackupSettings& settings, BackupReason reason,
                         const QDateTime& now) {
    BackupOutcome out;
    std::error_code ec;
    if (!fs::is_regular_file(mainFile, ec)) {
        out.message = "找不到資料庫檔案 " + mainFile.string() + "，沒有備份。";
        return out;
    }
    fs::create_directories(settings.folder, ec);
    if (!fs::is_directory(settings.folder, ec)) {
        out.message = "備份資料夾 " + settings.folder.string() + " 無法建立或不是資料夾，沒有備份。";
        return out;
    }
    // A fixed working name in the backup folder; any leftover from an earlier run is removed
    // first, and a non-regular entry under that name stops the backup.
    const fs::path working = settings.folder / ".oruk6-backup-working.mdb";
    if (!RemoveIfRegular(working) || !RemoveIfRegular(JournalOf(working))) {
        out.message = working.string() + " 不是一般檔案，保留原狀；沒有備份。";
        return out;
    }
    const std::string failed = "資料庫 " + mainFile.string() + " 無法備份到 " + settings.folder.string();
    std::optional<TableCounts> sourceCounts;
    int rc = SQLITE_OK;
    std::string why;
    {
        SqliteFile src(mainFile,
                       Writable(mainFile) ? SqliteFile::Access::ReadWrite : SqliteFile::Access::ReadOnly);
        SqliteFile dst(working, SqliteFile::Access::Create);
        if (!src.IsOpen() || !dst.IsOpen()) {
            RemoveIfRegular(working);
            out.message = failed + "（" + (src.IsOpen() ? dst.Error() : src.Error()) + "）。";
            return out;
        }
        // The counts and the copy come from one read, so they describe the same rows.
        src.Exec("BEGIN");
        sourceCounts = CountRows(src);
        // When counting fails, no pages are copied, and the source's last code becomes the error.
        rc = sourceCounts ? CopyPages(dst, src) : src.LastCode();
        why = sourceCounts ? std::string(sqlite3_errstr(rc)) : src.Error();
        src.Exec("COMMIT");
    }
    // Damage codes from the source get the damaged-database text instead of the raw SQLite reason.
    if (rc != SQLITE_DONE) {
        RemoveIfRegular(working);
        RemoveIfRegular(JournalOf(working));
        out.message = IsDamageCode(rc) ? DatabaseDamagedText(mainFile, {}) : failed + "（" + why + "）。";
        return out;
    }
    // The copy is checked and recounted only after both connections have closed at the end of the
    // block above.
    const DatabaseCheck check = CheckDatabaseFile(working);
    std::optional<TableCounts> copyCounts;
    {
        SqliteFile copy(working, SqliteFile::Access::ReadOnly);
        copyCounts = CountRows(copy);
    }
    // A copy whose counts differ from the source's in any table is deleted rather than kept.
    if (!check.Sound() || !copyCounts || *copyCounts != *sourceCounts) {
        RemoveIfRegular(working);
        out.message = failed + "：備份的檢查沒有通過（" + (check.Sound() ? "筆數不符" : check.detail) +
                      "），沒有留下備份。";
        return out;
    }
    // The rename stays inside one folder, so the copy either appears under its final name or stays
    // the working file.
    const fs::path target = FreeName(settings.folder, now, ReasonWord(reason));
    fs::rename(working, target, ec);
    if (ec) {
        RemoveIfRegular(working);
        out.message = failed + "（" + ec.message() + "）。";
        return out;
    }
    out.ok = true;
    out.entry.file = target;
    out.entry.made = now;
    out.entry.reason = reason;
    out.entry.subjects = CountOf(*copyCounts, "MECUST");
    out.entry.measurements = CountOf(*copyCounts, "MEDATA");
    out.message = "資料庫已備份為 " + target.string() + "（" +
                  Counted(out.entry.subjects, out.entry.measurements) + "）。";
    // Pruning runs after the new copy exists, so that copy counts toward keep.
    Prune(settings);
    return out;
}

// A closing backup is due unless one with today's date is already listed in the folder.
bool ClosingBackupDue(const BackupSettings& settings, const QDateTime& now) {
    for (const auto& e : ListBackups(settings.folder))
        if (e.reason == BackupReason::Closing && e.made.date() == now.date())
            return false;
    return true;
}

std::vector<BackupEntry> ListBackups(const fs::path& folder) {
    std::vector<BackupEntry> entries;
    std::error_code ec;
    // Any error ends the scan early, so a missing folder gives an empty list instead of an
    // exception.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const auto m = BackupNamePattern().match(QString::fromStdString(it->path().filename().string()));
        if (!m.hasMatch())
            continue;
        const auto reason = ReasonOfWord(m.captured(2));
        const QDateTime made = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        if (!reason || !made.isValid())
            continue;
        BackupEntry e;
        e.file = it->path();
        e.made = made;
        e.reason = *reason;
        // Each listed file is opened to count its rows; when that fails, the entry keeps its
        // default counts.
        SqliteFile db(e.file, SqliteFile::Access::ReadOnly);
        if (const auto counts = CountRows(db)) {
            e.subjects = CountOf(*counts, "MECUST");
            e.measurements = CountOf(*counts, "MEDATA");
        }
        entries.push_back(std::move(e));
    }
    // Newest first; copies made in the same second are ordered by file name, in descending order.
    std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
        return a.made != b.made ? a.made > b.made : a.file.filename() > b.file.filename();
    });
    return entries;
}

// Returns the first backup, newest first, whose counts could be read and whose database check
// passes.
std::optional<BackupEntry> NewestGoodBackup(const fs::path& folder) {
    for (const auto& e : ListBackups(folder))
        if (e.subjects >= 0 && e.measurements >= 0 && CheckDatabaseFile(e.file).Sound())
            return e;
    return std::nullopt;
}

RestoreOutcome RestoreBackup(const fs::path& backup, const fs::path& mainFile, const BackupSettings& settings,
                             const QDateTime& now) {
    RestoreOutcome out;
    const std::string unchanged = "現有的資料庫保持原狀。";
    std::error_code ec;
    if (!fs::is_regular_file(backup, ec)) {
        out.message = "備份檔 " + backup.string() + " 不存在或不是一般檔案，沒有還原。" + unchanged;
        return out;
    }
    // The backup is checked before anything else, and the main file is not touched while it fails.
    const DatabaseCheck check = CheckDatabaseFile(backup);
    if (!check.Sound()) {
        out.message = "備份檔 " + backup.string() + (check.Damaged() ? " 已經損壞" : " 無法讀取") +
                      "，沒有還原。" + unchanged;
        return out;
    }
    std::optional<TableCounts> backupCounts;
    {
        SqliteFile src(backup, SqliteFile::Access::ReadOnly);
        backupCounts = CountRows(src);
    }
    // Both MECUST and MEDATA must exist for a file to be taken as this program's database.
    if (!backupCounts || CountOf(*backupCounts, "MECUST") < 0 || CountOf(*backupCounts, "MEDATA") < 0) {
        out.message = "備份檔 " + backup.string() + " 不是 O.R.U.K. 的資料庫，沒有還原。" + unchanged;
        return out;
    }
    // symlink_status refuses a link or other non-regular entry standing at the main file's path.
    const auto mainStatus = fs::symlink_status(mainFile, ec);
    if (fs::exists(mainStatus) && !fs::is_regular_file(mainStatus)) {
        out.message = "資料庫 " + mainFile.string() + " 不是一般檔案，不會被取代；沒有還原。";
        return out;
    }
    // The current file is saved first. A damaged one is copied byte for byte under the word
    // "damaged", and a readable one goes through MakeBackup. When no main file exists,
    // savedCurrent stays empty.
    if (fs::exists(mainStatus)) {
        if (CheckDatabaseFile(mainFile).Damaged()) {
            // Its pages cannot be read as a database; the bytes are kept as they are.
            fs::create_directories(settings.folder, ec);
            const fs::path kept = FreeName(settings.folder, now, "damaged");
            if (CopyFileAtomically(mainFile, kept) != 0) {
                out.message = "損壞的資料庫 " + mainFile.string() + " 無法先複製保存到 " +
                              settings.folder.string() + "，沒有還原。" + unchanged;
                return out;
            }
            out.savedCurrent = kept;
        } else {
            const BackupOutcome saved = MakeBackup(mainFile, settings, BackupReason::BeforeRestore, now);
            if (!saved.ok) {
                out.message = "還原前無法備份現有的資料庫，沒有還原：" + saved.message;
                return out;
            }
            out.savedCurrent = saved.entry.file;
        }
    }

    int rc;
    {
        SqliteFile src(backup, SqliteFile::Access::ReadOnly);
        SqliteFile dst(mainFile, SqliteFile::Access::Create);
        // When one side fails to open, the error comes from whichever side did not open.
        rc = dst.IsOpen() && src.IsOpen() ? CopyPages(dst, src)
                                          : (dst.IsOpen() ? src.LastCode() : dst.LastCode());
    }
    if (rc != SQLITE_DONE && IsDamageCode(rc)) {
        // The damaged file cannot take pages through SQLite: the backup is copied beside it, and
        // the journal of the damaged file goes before the copy takes its name, so nothing of the
        // old file is played back into the restored one.
        const fs::path working = mainFile.parent_path() / ".oruk6-restore-working.mdb";
        RemoveIfRegular(working);
        {
            SqliteFile src(backup, SqliteFile::Access::ReadOnly);
            SqliteFile dst(working, SqliteFile::Access::Create);
            rc = dst.IsOpen() && src.IsOpen() ? CopyPages(dst, src) : SQLITE_CANTOPEN;
        }
        // The journal must be removed before the rename; if removing it fails, the restore counts
        // as an I/O error.
        if (rc == SQLITE_DONE && RemoveIfRegular(JournalOf(mainFile))) {
            fs::rename(working, mainFile, ec);
            if (ec)
                rc = SQLITE_IOERR;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_IOERR;
        }
        // Runs on every path; after a successful rename nothing is left under this name.
        RemoveIfRegular(working);
    }
    if (rc != SQLITE_DONE) {
        out.message = "無法把備份寫入資料庫 " + mainFile.string() + "（" + sqlite3_errstr(rc) +
                      "），沒有還原。" + unchanged;
        return out;
    }
    std::optional<TableCounts> restored;
    {
        SqliteFile db(mainFile, SqliteFile::Access::ReadOnly);
        restored = CountRows(db);
    }
    // After a restore the file must pass the check, and every table must hold the backup's row
    // counts.
    if (!CheckDatabaseFile(mainFile).Sound() || !restored || *restored != *backupCounts) {
        out.message = "資料庫 " + mainFile.string() + " 還原後的檢查沒有通過；原來的資料庫保存在 " +
                      out.savedCurrent.string() + "。";
        return out;
    }
    out.ok = true;
    out.message = "已從備份 " + backup.string() + " 還原資料庫（" +
                  Counted(CountOf(*restored, "MECUST"), CountOf(*restored, "MEDATA")) + "）。";
    if (!out.savedCurrent.empty())
        out.message += "原來的資料庫保存為 " + out.savedCurrent.string() + "。";
    return out;
}

std::string BackupDescription(const BackupEntry& entry) {
    std::string text = entry.made.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
    // A negative subject count means the backup's rows could not be counted.
    if (entry.subjects < 0)
        return text + "  無法讀取";
    return text + "  " + Counted(entry.subjects, entry.measurements);
}

// The reason as shown to the user; a value outside the four gives an empty text.
std::string BackupReasonText(BackupReason reason) {
    switch (reason) {
    case BackupReason::Closing:
        return "關閉系統時";
    case BackupReason::BeforeImport:
        return "取代匯入前";
    case BackupReason::BeforeRestore:
        return "還原前";
    case BackupReason::ByRequest:
        return "手動備份";
    }
    return {};
}

// The confirmation question, built from the backup's time and its counts.
std::string RestoreQuestion(const BackupEntry& entry) {
    return "確定要用 " + entry.made.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString() + " 的備份（" +
           Counted(entry.subjects, entry.measurements) + "）取代現有的資料庫嗎？現有的資料庫會先備份。";
}

} // namespace oruk
