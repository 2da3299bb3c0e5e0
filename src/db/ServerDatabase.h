#pragma once

#include "db/DbSession.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace oruk {

// What a server database holds before the workstation uses it.
enum class ServerSchemaState {
    Empty,   // no tables at all: ours are created on the first connection
    Ours,    // every table and column the records need
    Foreign, // anything else: refused, nothing is created or changed
};
ServerSchemaState InspectServerSchema(DbSession& db);

// "連線到 ... 的資料庫不是 O.R.U.K. 的資料庫" and friends: the operator's words for each refusal.
inline constexpr const char* kMsgForeignServerDatabase =
    "伺服器上的這個資料庫已有其他資料表，不是 O.R.U.K. "
    "的主資料庫；為了不影響其中的資料，不會使用它。請指定一個空的資料庫。";

// Connects to the main database on a server; an empty database gets our tables (in one
// transaction, so two workstations starting at once cannot half-create them). Throws DbError
// with a message in words when the server cannot be reached or the database is not ours.
std::unique_ptr<DbSession> OpenServerMainDatabase(const ServerAddress& address);
// Why a connection to the server was refused, in the operator's words, when the server or libpq
// said so plainly (certificates, encryption, no answer); empty otherwise.
std::string ServerRefusalReason(const DbError& error);
void PrepareServerSchema(DbSession& db); // the same on a session already connected

// Copies the rows of one table into another session's table of the same name; both may be of
// either engine. Only the listed columns travel; `order` is the source's ORDER BY. Runs inside the
// caller's transaction on `to`. `copied` hears of every batch of rows written. `into` names a
// target table of another name (empty: the same name).
void CopyTableRows(DbSession& from, DbSession& to, const QString& table, const QStringList& columns,
                   const QString& order, const std::function<void(int rows)>& copied = {},
                   const QString& into = {});

// Streams every row of `source`, a read run on another session, into the server `to`'s `table` by
// COPY, its values in `columns` order. A read that fails half-way never passes for the end of the
// rows: the copy ends, nothing of it is kept, and `readFailure` of the read's error is thrown.
void StreamRowsToServer(QSqlQuery& source, DbSession& to, const QString& table, const QStringList& columns,
                        const std::function<void(int rows)>& sent,
                        const std::function<DbError(const QSqlError&)>& readFailure);

// Copies a working directory's SQLite main database into an empty server database, keys and all,
// in one transaction. Refuses (nothing written) when the server database holds any row already.
struct MigrationResult {
    bool ok = false;
    std::string refusal;             // why nothing was copied
    std::map<std::string, int> rows; // table -> rows copied
};
MigrationResult MigrateToServer(DbSession& local, DbSession& server);

// After the subjects were replaced in bulk (an import, the copy above): the server's statistics
// and its map of settled pages are brought up to date at once, so the list's counts are read from
// its indexes alone and planned on the real number of rows, not only after the server's own
// maintenance comes round. Outside a transaction; a failure changes nothing and is let pass.
void RefreshServerListStatistics(DbSession& server);

// Every column of a main-database table as the schema defines it, in definition order.
QStringList MainTableColumns(const QString& table);
inline const QStringList kMainTables = {"MECUST", "MEDATA", "MEPRO", "MEPRDT", "MEProGP"};

// The setting that puts the main database on a server: one line beside the settings file.
// No file (or an empty line): the SQLite file in the working directory.
inline constexpr const char* kMainDatabaseSettingFile = "oruk-database.conf";
std::optional<std::string> ReadMainDatabaseSetting(const std::filesystem::path& workDir);
// Empty text removes the setting. Returns an empty string, or the reason nothing was written.
std::string WriteMainDatabaseSetting(const std::filesystem::path& workDir, const std::string& address);

} // namespace oruk
