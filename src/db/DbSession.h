#pragma once

#include "db/ServerWatchdog.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace oruk {

// A database error. what() names the failure; Detail() keeps the driver's text and the statement
// for logs. Callers tell a taken key and a lost server apart by Kind().
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        Duplicate,     // a unique key already taken (another workstation was faster)
        Connection,    // the server cannot be reached or the connection broke
        Busy,          // another program holds the database file locked
        DiskFull,      // the disk (or the server's) has no room for the write
        Damaged,       // the file's pages or indexes are broken
        NotADatabase,  // the file is no database at all
        NoAccess,      // the file or its folder cannot be read or written (rights, read-only disk)
        DiskError,     // the disk reported an input/output error
        Vanished,      // the database file is gone or another file took its name
        WrongPassword, // the server refused the login
        NoRights,      // the server's role may not use the database or its tables
    };
    explicit DbError(const std::string& what, Kind kind = Kind::Other, std::string detail = {})
        : std::runtime_error(what), kind_(kind), detail_(std::move(detail)) {}
    Kind GetKind() const { return kind_; }
    const std::string& Detail() const { return detail_; }

private:
    Kind kind_;
    std::string detail_;
};

// What the operator reads when the server is gone: nothing was written, the data is still here.
inline constexpr const char* kServerLostMessage =
    "無法連線到資料庫伺服器，這次的變更沒有寫入，畫面上的資料仍然保留；請確認網路與伺服器後再試一次。";

enum class DbMode {
    ReadWrite, // the file must exist; a missing file is an error, never silently created
    ReadOnly,  // reference databases and sources of conversion and import: nothing is written
    Create,    // generators and the template copy: the file is created when missing
};

enum class DbEngine { SQLite, PostgreSQL };

// A main database on a PostgreSQL server: postgresql://user@host[:port]/dbname, or with the
// socket folder, port and user as query items (postgresql:///dbname?host=/run/postgresql);
// sslmode and sslrootcert ask for an encrypted, verified connection.
// Passwords never appear here: libpq takes them from ~/.pgpass or its environment.
struct ServerAddress {
    QString host, user, database;
    int port = 0; // 0: libpq's default
    QString sslMode, sslRootCert;
    std::string text; // as the operator wrote it
};
bool IsServerUrl(const std::string& text);
// nullopt with the reason in words when the text is not a usable address.
std::optional<ServerAddress> ParseServerUrl(const std::string& text, std::string* why = nullptr);
// The address as messages and logs may show it: a password written into it reads "****".
std::string MaskServerPassword(const std::string& text);

// One named Qt Sql connection on one SQLite file or one server database. Every value travels as a
// bound parameter. Writable files use a rollback journal with full syncs: a committed save is on
// disk when the call returns, and the file stays self-contained, so copying or moving it (backups,
// transfer files, generations) never leaves committed data behind in a side file.
// What differs between the engines (column types, letter-case rules, row locks) is answered here,
// so the records code writes one statement for both.
class DbSession {
public:
    DbSession() = default;
    DbSession(const std::filesystem::path& file, DbMode mode) { Open(file, mode); }
    explicit DbSession(const ServerAddress& server) { OpenServer(server); }
    ~DbSession();
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;

    void Open(const std::filesystem::path& file, DbMode mode);
    void OpenServer(const ServerAddress& server);
    void Close();
    bool IsOpen() const { return !name_.isEmpty(); }
    const std::filesystem::path& File() const { return file_; }
    // Throws DbError Kind::Vanished when the file opened is no longer under its name (deleted,
    // its folder removed or unmounted, or replaced): writes would go to a file nobody sees.
    void CheckFileInPlace() const;
    const QString& ConnectionName() const { return name_; }
    DbEngine Engine() const { return engine_; }
    bool IsServer() const { return engine_ == DbEngine::PostgreSQL; }
    // The file name or the server address, for messages.
    std::string Location() const;

    // Runs one statement with positional parameters ("?"); throws DbError on failure.
    QSqlQuery Exec(const QString& sql, const QVariantList& params = {});
    // Every row of a read that runs again and again with new values (each page and search of a
    // list), each row its columns' values: on the server the statement is prepared once per
    // connection and kept, which saves the parse and two round trips on every later call.
    std::vector<QVariantList> ReadKept(const QString& sql, const QVariantList& params);
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant Scalar(const QString& sql, const QVariantList& params = {});
    QVariant ScalarKept(const QString& sql, const QVariantList& params);
    // An INSERT ending in "RETURNING MKEY": the new row's key.
    int InsertReturningKey(const QString& sql, const QVariantList& params);
    // A scrollable query for a Qt list model, which fetches its rows as the list shows them.
    // A failure does not throw: the query is inactive, lastError() says why, the list stays empty.
    QSqlQuery OpenList(const QString& sql, const QVariantList& params = {});
    // A prepared statement for repeated use with Run() (RunPrepared() on a server session, which
    // bounds the wait for the server).
    QSqlQuery Prepare(const QString& sql);
    static void Run(QSqlQuery& query, const QVariantList& params);
    void RunPrepared(QSqlQuery& query, const QVariantList& params);
    // Server only: rows streamed into a table by COPY instead of a statement per batch, as binary
    // values where the columns' types allow (see CopyFormat.h), as text otherwise. `next`
    // fills the values of one row (in `columns` order) and says false when there are no more;
    // `sent` hears of every part of the rows sent. Throws DbError as Exec does; a failure (or a
    // throw from `next`) ends the copy with nothing of it kept.
    void CopyRowsIn(const QString& table, const QStringList& columns,
                    const std::function<bool(QVariantList&)>& next,
                    const std::function<void(int rows)>& sent);

    void Begin();
    void Commit();
    void Rollback();

    bool HasTable(const QString& table, const QString& schema = "main");
    // Column names in lower case (names reach the same column in any letter case).
    std::set<std::string> Columns(const QString& table, const QString& schema = "main");

    // ---- dialect
    QString KeyColumnType() const; // an INTEGER key the database numbers itself
    QString RealType() const;
    QString BlobType() const;
    QString NoCaseTextType() const; // text compared without letter case (see NoCase)
    // The expression a case-blind text column is compared and sorted by; NoCaseParam() is the
    // same for a bound value. Letter case is folded for A-Z only on both engines.
    QString NoCase(const QString& column) const;
    QString NoCaseParam() const;
    // Appended to a SELECT that reads a row the transaction then changes: on the server it locks
    // the row, so two workstations changing one subject take turns (SQLite writes one at a time).
    QString ForUpdate() const;
    // Appended to an ORDER BY term: NULL sorts first ascending and last descending, as in SQLite.
    QString NullsAsSQLite(bool ascending) const;
    // The column that numbers a table's rows: SQLite's rowid, on the server MKEY (MECUST keeps a
    // row number column of that name).
    QString RowIdColumn(const QString& table) const;

    // Whether this server database keeps its subject count up to date (see ServerSubjectCount.h).
    bool KeepsSubjectCount() const { return keepsSubjectCount_; }
    void SetKeepsSubjectCount(bool kept) { keepsSubjectCount_ = kept; }

private:
    void Connect();
    // One call into the server, cut off by the watchdog when the server stays silent; the
    // connection is then given up and the call throws.
    bool Guarded(const std::function<bool()>& call, const QString& what);
    // A read outside a transaction that lost its connection is tried once more on a new one.
    bool Reconnect();
    // Runs one statement on a new query (`fresh`) or, with keep, on the one kept for its text;
    // returns the query that holds the result.
    QSqlQuery* Execute(const QString& sql, const QVariantList& params, bool keep, QSqlQuery& fresh);
    // Closes the connection; the statements kept on it go first.
    void Disconnect();
    void DropKept();
    // Statements prepared on the server by ReadKept, by their text; they belong to the connection.
    std::map<QString, QSqlQuery> kept_;
    QString name_;
    std::filesystem::path file_;
    DbEngine engine_ = DbEngine::SQLite;
    ServerAddress server_;
    bool inTransaction_ = false;
    bool keepsSubjectCount_ = false;
    std::unique_ptr<ServerWatchdog> watchdog_;
    bool lost_ = false; // the watchdog cut the connection off: reconnect before the next use
    // The device and inode the connection opened (writable files only; 0 when not watched).
    unsigned long long device_ = 0, inode_ = 0;
};

// One transaction: rolled back unless committed, so an exception leaves the file as it was.
class DbTransaction {
public:
    explicit DbTransaction(DbSession& session) : session_(session) { session_.Begin(); }
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;
    void Commit();

private:
    DbSession& session_;
    bool done_ = false;
};

// Text columns come back as UTF-8; NULL reads as empty or 0.
std::string ToStd(const QVariant& v);
QString ToQ(const std::string& s);

} // namespace oruk
