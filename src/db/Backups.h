#pragma once

#include <QDateTime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace oruk {

// Where backups go and how many are kept. The choice lives in a small file of its own beside the
// settings file (the settings file's lines are fixed): line 1 the folder (empty: "backup" in the
// working directory), line 2 "keep=N".
inline constexpr const char* kBackupSettingFile = "oruk-backup.conf";
inline constexpr int kDefaultBackupsKept = 14;
struct BackupSettings {
    std::filesystem::path folder;
    int keep = kDefaultBackupsKept;
};
BackupSettings ReadBackupSettings(const std::filesystem::path& workDir);
// The folder as the operator wrote it (empty: the working directory's own), for the dialog.
std::string ReadBackupFolderSetting(const std::filesystem::path& workDir);
// Empty on success, else why nothing was written. Only a regular file is ever replaced.
std::string WriteBackupFolderSetting(const std::filesystem::path& workDir, const std::string& folder);

// Why a backup was made; part of its file name "oruk6_yyyyMMdd-HHmmss_<why>.mdb".
enum class BackupReason { Closing, BeforeImport, BeforeRestore, ByRequest };

struct BackupEntry {
    std::filesystem::path file;
    QDateTime made;
    BackupReason reason = BackupReason::ByRequest;
    long long subjects = -1;     // -1: the file could not be read
    long long measurements = -1; // -1: the file could not be read
};

struct BackupOutcome {
    bool ok = false;
    std::string message; // for the operator: what was written, or why nothing was
    BackupEntry entry;
};

// Copies the main database with SQLite's online backup into the backup folder, checks the copy
// (integrity check, and the rows of every table counted against the source) and only then gives
// it its name; older backups beyond the number kept are removed. A refused backup leaves no file.
BackupOutcome MakeBackup(const std::filesystem::path& mainFile, const BackupSettings& settings,
                         BackupReason reason, const QDateTime& now);

// Whether the closing backup of `now`'s day is still to be made (one a day).
bool ClosingBackupDue(const BackupSettings& settings, const QDateTime& now);

// The backups in a folder, newest first, with their counts (the files are not checked here).
std::vector<BackupEntry> ListBackups(const std::filesystem::path& folder);

// The newest backup that passes the integrity check, if any.
std::optional<BackupEntry> NewestGoodBackup(const std::filesystem::path& folder);

struct RestoreOutcome {
    bool ok = false;
    std::string message;
    std::filesystem::path savedCurrent; // the backup of the database that was replaced, if any
};

// Puts a checked backup in place of the main database. The database it replaces is backed up
// first (a damaged one is kept as a plain copy, which is never offered for a restore). The pages
// are written by SQLite's online backup into the main file itself, as one transaction of that file:
// a journal left beside it by a stopped write is rolled back before, and cannot undo the restore
// after. The main file may be open in this program meanwhile; a file that is not a regular file is
// never replaced.
RestoreOutcome RestoreBackup(const std::filesystem::path& backup, const std::filesystem::path& mainFile,
                             const BackupSettings& settings, const QDateTime& now);

// "2026-12-14 07:05" with the counts: one line of the restore list and the command line's list.
std::string BackupDescription(const BackupEntry& entry);

// "關閉系統時" …: why a backup was made, as the restore list shows it.
std::string BackupReasonText(BackupReason reason);
// The question before a restore, naming the backup and what it holds.
std::string RestoreQuestion(const BackupEntry& entry);

// The backup commands' answer when the records are on a server.
inline constexpr const char* kServerKeepsRecords =
    "主資料庫在資料庫伺服器上，紀錄由伺服器保存；請在伺服器上用 pg_dump 備份，用 pg_restore 或 psql 還原。"
    "工作站沒有備份或還原任何資料。";

} // namespace oruk
