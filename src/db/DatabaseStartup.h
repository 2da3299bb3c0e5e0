#pragma once

#include "db/DbSession.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace oruk {

// The status window's seven step lamps: yellow and unlit, lit (the step runs), green (done).
enum class LampState { Unlit, Lit, Done };

// What the database start-up shows on the status window. Every call may repaint; ProcessEvents is
// called between batches of copied rows so the window stays responsive during a conversion.
class StartupObserver {
public:
    virtual ~StartupObserver() = default;
    virtual void Lamp(int /*lamp 1..7*/, LampState) {}
    virtual void Progress(int /*percent 0..100*/) {}
    virtual void StatusText(const std::string&) {}
    virtual void LabelText(const std::string&) {} // "USB Status:" becomes "DBT Prog:" while converting
    // A ShowMsg notice (type 6); the window shows it modally.
    virtual void Message(int /*type*/, const std::string&) {}
    virtual void ProcessEvents() {}
    // A database is held by another program: whether to try again (the window asks the operator).
    // Without an answer the notice is shown and the start ends.
    virtual bool AskTryAgain(int type, const std::string& text) {
        Message(type, text);
        return false;
    }
};

inline constexpr const char* kMsgNotInstalled = "您沒有完全安裝 O.R.U.K.，資料庫不存在！請重新安裝O.R.U.K.";
inline constexpr const char* kMsgStartError = "O.R.U.K.資料庫啟動錯誤！如果您的作業系統是 Windows 98, SE 或 "
                                              "NT 4.0，請先安裝 Microsoft ADO 驅動程式再執行";
inline constexpr const char* kStatusConverting = "O.R.U.K. 資料庫轉換中，請稍候..";
inline constexpr const char* kConvertLabel = "DBT Prog:";
// A conversion that fails leaves the main database as it was and the old file in place.
inline constexpr const char* kMsgConversionFailed = "O.R.U.K. 舊資料庫轉換失敗，原有資料未變更：";

// What follows kMsgStartError when a database cannot be used; each names the file.
std::string DatabaseMissingText(const std::filesystem::path& file);
std::string DatabaseUnreadableText(const std::filesystem::path& file); // not a database, or unreadable
std::string DatabaseUnwritableText(const std::filesystem::path& file);
// The true cause (in use by another program, disk full, damaged...), or `otherwise`.
std::string DatabaseRefusedText(const std::filesystem::path& file, DbError::Kind kind,
                                const std::string& otherwise);
// The template could not be copied to a new main database (errno error: a full disk, say).
std::string MainDatabaseNotCreatedText(const std::filesystem::path& file, int error);
// Why a server main database could not be used: unreachable, login refused, no rights...
std::string ServerRefusedText(const DbError& e, const ServerAddress& server);
// "...缺少 MECUST.EMAIL, MEDATA。...": the missing tables and columns.
std::string DatabaseNotOursText(const std::filesystem::path& file, const std::vector<std::string>& missing);

// The converted old file could not become the dated backup: it stays where it was.
std::string BackupFailedText(const std::filesystem::path& backup, const std::filesystem::path& oldFile);

// The three shared connections of the main window.
struct DatabaseConnections {
    std::unique_ptr<DbSession> main;     // oruk6.mdb
    std::unique_ptr<DbSession> texts;    // orukTW.mdb, read only
    std::unique_ptr<DbSession> programs; // orukMTW.mdb, read only
};

struct StartupResult {
    bool ok = false; // false: DeviceOnline becomes false and the program ends after the status window
    std::vector<std::filesystem::path> converted; // backups written by this start, in order
    std::string conversionError;                  // empty unless a conversion failed and was rolled back
    std::string backupError; // empty unless the converted file could not become the backup (it stays)
    std::filesystem::path damagedMain; // set when the main database was refused as damaged
    DatabaseConnections connections;
};

// Generation shuffle, template copy, the three connections, conversion of a waiting old database
// (all of it in one transaction), the dated backup and the latest-measurement dates.
// today: days since 1899-12-30, names the backup "oruk_yyyymmdd_BAK.mdb".
StartupResult RunDatabaseStartup(const std::filesystem::path& workDir, StartupObserver& observer,
                                 double today);
StartupResult RunDatabaseStartup(const std::filesystem::path& workDir, StartupObserver& observer);

// The same with the main database on a server: the reference databases stay in the working
// directory; generations and the conversion of older files are matters of the local file and do
// not run. A server that cannot be reached or a database that is not ours ends the start with
// its message.
inline constexpr const char* kMsgServerUnreachable = "無法連線到資料庫伺服器：";
StartupResult RunDatabaseStartup(const std::filesystem::path& workDir, StartupObserver& observer,
                                 const ServerAddress& server);

// Copies oldFile's tables into the open main database in one transaction and recomputes PREMEA.
// Throws DbError (the main database is then unchanged).
void ConvertOldDatabase(DbSession& main, const std::filesystem::path& oldFile, StartupObserver& observer);

// The identity of an old database file (a hash of its bytes), and whether the main database has
// already taken in that file's contents (known from the commit until the file became the backup).
QString ConversionSourceId(const std::filesystem::path& oldFile);
bool AlreadyConverted(DbSession& main, const std::filesystem::path& oldFile);

// Sets every subject's PREMEA to the latest MEDATE of its measurements, 0 when it has none.
void RecomputeLatestMeasurementDates(DbSession& main);

} // namespace oruk
