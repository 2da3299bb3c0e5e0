#include "db/DbSession.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <sys/stat.h>

namespace oruk {

namespace {

std::atomic<int> g_connectionCounter{0};

// SQLite's primary result codes (the driver reports them as the native code).
DbError::Kind SQLiteKind(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (!ok)
        return DbError::Kind::Other;
    switch (code) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return DbError::Kind::Busy;
    case 13: // SQLITE_FULL
        return DbError::Kind::DiskFull;
    case 11: // SQLITE_CORRUPT
        return DbError::Kind::Damaged;
    case 26: // SQLITE_NOTADB
        return DbError::Kind::NotADatabase;
    case 3:  // SQLITE_PERM
    case 8:  // SQLITE_READONLY
    case 14: // SQLITE_CANTOPEN
    case 23: // SQLITE_AUTH
        return DbError::Kind::NoAccess;
    case 10: // SQLITE_IOERR
        return DbError::Kind::DiskError;
    default:
        return DbError::Kind::Other;
    }
}

// A refused login and a role without rights arrive at connection time without a state code,
// only in the server's words.
DbError::Kind ServerLoginKind(const QSqlError& error) {
    const QString text = error.databaseText().toLower() + " " + error.driverText().toLower();
    if (text.contains("password authentication failed") || text.contains("no password supplied") ||
        text.contains("authentication failed"))
        return DbError::Kind::WrongPassword;
    if (text.contains("permission denied"))
        return DbError::Kind::NoRights;
    return DbError::Kind::Connection;
}

// A taken key and a lost connection are told apart on the server by its state codes; on a file
// by SQLite's result code (Qt's SQLite driver calls every failed step a connection error).
DbError::Kind KindOf(const QSqlError& error, bool server) {
    if (!server)
        return SQLiteKind(error);
    const QString code = error.nativeErrorCode();
    if (code == "23505")
        return DbError::Kind::Duplicate;
    if (code == "42501")
        return DbError::Kind::NoRights;
    if (code == "28P01" || code == "28000")
        return DbError::Kind::WrongPassword;
    if (code == "53100")
        return DbError::Kind::DiskFull;
    // Class 08 is a connection exception; 57P01..57P03 a server shutting down or starting.
    if (code.startsWith("08") || code.startsWith("57P") || error.type() == QSqlError::ConnectionError)
        return DbError::Kind::Connection;
    const QString text = error.text().toLower();
    if (code.isEmpty() &&
        (text.contains("server closed the connection") || text.contains("no connection to the server") ||
         text.contains("could not send data") || text.contains("could not receive data") ||
         text.contains("connection to server")))
        return DbError::Kind::Connection;
    return DbError::Kind::Other;
}

[[noreturn]] void Fail(const QString& what, const QSqlError& error, bool server) {
    const std::string detail = (what + ": " + error.text()).toStdString();
    const DbError::Kind kind = KindOf(error, server);
    switch (kind) {
    case DbError::Kind::Connection:
        throw DbError("the database server cannot be reached; nothing was written", kind, detail);
    case DbError::Kind::Duplicate:
        throw DbError("the key is already taken; nothing was written", kind, detail);
    default:
        break;
    }
    throw DbError(detail, kind, detail);
}

// Device and inode of a file, or nothing when it cannot be seen.
std::optional<std::pair<unsigned long long, unsigned long long>>
FileIdentity(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    return std::make_pair(static_cast<unsigned long long>(st.st_dev),
                          static_cast<unsigned long long>(st.st_ino));
}

const QString kPostgresFold = "lower((%1) COLLATE \"C\")";

} // namespace

bool IsServerUrl(const std::string& text) {
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

std::optional<ServerAddress> ParseServerUrl(const std::string& text, std::string* why) {
    const auto reject = [&](const std::string& reason) -> std::optional<ServerAddress> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (!IsServerUrl(text))
        return reject("伺服器資料庫的位址寫法為 postgresql://user@host[:port]/dbname");
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid())
        return reject("「" + text + "」不是可讀的位址，寫法為 postgresql://user@host[:port]/dbname");
    if (!url.password().isEmpty())
        return reject("位址中不可含密碼，請將密碼放在 ~/.pgpass");
    ServerAddress a;
    a.text = text;
    a.host = url.host(QUrl::FullyDecoded);
    a.user = url.userName(QUrl::FullyDecoded);
    a.port = url.port(0);
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith('/'))
        path.remove(0, 1);
    a.database = path;
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == "host")
            a.host = value;
        else if (key == "user")
            a.user = value;
        else if (key == "dbname")
            a.database = value;
        else if (key == "port") {
            bool ok = false;
            a.port = value.toInt(&ok);
            if (!ok)
                return reject("位址「" + text + "」的連接埠不是數字");
        } else if (key == "password")
            return reject("位址中不可含密碼，請將密碼放在 ~/.pgpass");
        else
            return reject("不支援位址選項「" + key.toStdString() + "」（可用 host、port、user、dbname）");
    }
    if (a.port < 0 || a.port > 65535)
        return reject("位址「" + text + "」的連接埠超出範圍");
    if (a.database.isEmpty() || a.database.contains('/'))
        return reject("位址「" + text + "」沒有指定資料庫，寫法為 postgresql://user@host[:port]/dbname");
    return a;
}

DbSession::~DbSession() {
    Close();
}

std::string DbSession::Location() const {
    return engine_ == DbEngine::PostgreSQL ? server_.text : file_.string();
}

void DbSession::Open(const std::filesystem::path& file, DbMode mode) {
    Close();
    std::error_code ec;
    if (mode != DbMode::Create && !std::filesystem::is_regular_file(file, ec))
        throw DbError("database file not found: " + file.string());
    const QString name = QString("oruk-db-%1").arg(++g_connectionCounter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(QString::fromStdString(file.string()));
        QString options = "QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_URI";
        if (mode == DbMode::ReadOnly)
            options += ";QSQLITE_OPEN_READONLY";
        db.setConnectOptions(options);
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            Fail("cannot open " + QString::fromStdString(file.string()), error, false);
        }
    }
    name_ = name;
    file_ = file;
    engine_ = DbEngine::SQLite;
    try {
        // Reading the schema also proves the file is an SQLite database.
        Exec("SELECT count(*) FROM sqlite_master");
        if (mode != DbMode::ReadOnly) {
            Exec("PRAGMA journal_mode=DELETE");
            Exec("PRAGMA synchronous=FULL");
            if (const auto id = FileIdentity(file)) {
                device_ = id->first;
                inode_ = id->second;
            }
        }
    } catch (...) {
        Close();
        throw;
    }
}

void DbSession::OpenServer(const ServerAddress& server) {
    Close();
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
        throw DbError("the PostgreSQL driver of Qt is not installed (package libqt6sql6-psql)");
    name_ = QString("oruk-db-%1").arg(++g_connectionCounter);
    server_ = server;
    engine_ = DbEngine::PostgreSQL;
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name_);
    if (!server.host.isEmpty())
        db.setHostName(server.host);
    if (server.port > 0)
        db.setPort(server.port);
    if (!server.user.isEmpty())
        db.setUserName(server.user);
    db.setDatabaseName(server.database);
    // A server that does not answer ends the attempt instead of hanging the window.
    db.setConnectOptions("connect_timeout=10;application_name=oruk");
    try {
        Connect();
    } catch (...) {
        Close();
        throw;
    }
}

void DbSession::Connect() {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        const std::string detail = error.text().toStdString();
        const DbError::Kind kind = ServerLoginKind(error);
        throw DbError(kind == DbError::Kind::WrongPassword ? "the database server refused the login"
                      : kind == DbError::Kind::NoRights
                          ? "the role may not use the server database"
                          : "cannot connect to the database server " + server_.text,
                      kind, detail);
    }
    // Text travels as UTF-8 whatever the server's default is.
    QSqlQuery q(db);
    if (!q.exec("SET client_encoding TO 'UTF8'"))
        Fail("SET client_encoding", q.lastError(), true);
}

bool DbSession::Reconnect() {
    if (engine_ != DbEngine::PostgreSQL || inTransaction_)
        return false;
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    db.close();
    try {
        Connect();
    } catch (const DbError&) {
        return false;
    }
    return true;
}

void DbSession::Close() {
    if (name_.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen()) {
            if (inTransaction_ && db.driver()->hasFeature(QSqlDriver::Transactions))
                db.rollback();
            else if (engine_ == DbEngine::SQLite)
                db.rollback(); // no effect unless a transaction was left open
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
    file_.clear();
    device_ = inode_ = 0;
    server_ = {};
    inTransaction_ = false;
}

QSqlQuery DbSession::Prepare(const QString& sql) {
    if (name_.isEmpty())
        throw DbError("database not open");
    QSqlQuery query(QSqlDatabase::database(name_, false));
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        Fail(sql, query.lastError(), IsServer());
    return query;
}

QSqlQuery DbSession::OpenList(const QString& sql, const QVariantList& params) {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    if (!query.prepare(sql))
        return query;
    for (const QVariant& p : params)
        query.addBindValue(p);
    query.exec();
    return query;
}

void DbSession::Run(QSqlQuery& query, const QVariantList& params) {
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, params[i]);
    if (!query.exec())
        Fail(query.lastQuery(), query.lastError(),
             query.driver() && query.driver()->dbmsType() == QSqlDriver::PostgreSQL);
}

void DbSession::CheckFileInPlace() const {
    if (inode_ == 0)
        return;
    const auto id = FileIdentity(file_);
    if (!id || id->first != device_ || id->second != inode_)
        throw DbError("the database file " + file_.string() + " is gone or was replaced",
                      DbError::Kind::Vanished);
}

QSqlQuery DbSession::Exec(const QString& sql, const QVariantList& params) {
    if (name_.isEmpty())
        throw DbError("database not open");
    CheckFileInPlace();
    if (engine_ == DbEngine::PostgreSQL && !QSqlDatabase::database(name_, false).isOpen()) {
        // An earlier attempt to reconnect failed: try again now, or say the server is still away.
        if (inTransaction_)
            throw DbError("the database server cannot be reached; nothing was written",
                          DbError::Kind::Connection);
        Connect();
    }
    for (int attempt = 0;; ++attempt) {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        query.setForwardOnly(true);
        bool ok;
        if (engine_ == DbEngine::PostgreSQL && params.isEmpty()) {
            // The server prepares only queries and row changes; schema statements and
            // transaction control run as they are.
            ok = query.exec(sql);
        } else {
            ok = query.prepare(sql);
            if (ok) {
                for (int i = 0; i < params.size(); ++i)
                    query.bindValue(i, params[i]);
                ok = query.exec();
            }
        }
        if (ok) {
            // A write outside a transaction is on disk now: in a file that is still there?
            if (!inTransaction_)
                CheckFileInPlace();
            return query;
        }
        const QSqlError error = query.lastError();
        if (attempt == 0 && KindOf(error, true) == DbError::Kind::Connection && Reconnect())
            continue;
        Fail(sql, error, IsServer());
    }
}

QVariant DbSession::Scalar(const QString& sql, const QVariantList& params) {
    QSqlQuery query = Exec(sql, params);
    if (!query.next())
        return {};
    return query.value(0);
}

int DbSession::InsertReturningKey(const QString& sql, const QVariantList& params) {
    QSqlQuery query = Exec(sql, params);
    if (!query.next())
        throw DbError(sql.toStdString() + ": no key returned");
    return query.value(0).toInt();
}

void DbSession::Begin() {
    Exec(engine_ == DbEngine::PostgreSQL ? "BEGIN" : "BEGIN IMMEDIATE");
    inTransaction_ = true;
}
void DbSession::Commit() {
    // A COMMIT whose connection broke is never tried again on a new one (that would "succeed"
    // without the transaction); either way the transaction is over.
    struct Over {
        bool& flag;
        ~Over() { flag = false; }
    } over{inTransaction_};
    // Nothing is committed into a file that is gone; and a commit that went into one as it
    // vanished is no save.
    try {
        CheckFileInPlace();
    } catch (const DbError&) {
        QSqlQuery(QSqlDatabase::database(name_, false)).exec("ROLLBACK");
        throw;
    }
    Exec("COMMIT");
    CheckFileInPlace();
}
void DbSession::Rollback() {
    inTransaction_ = false;
    if (engine_ == DbEngine::SQLite && !name_.isEmpty()) {
        // Also when the file has vanished: the connection must leave its transaction.
        QSqlQuery query(QSqlDatabase::database(name_, false));
        if (!query.exec("ROLLBACK"))
            Fail("ROLLBACK", query.lastError(), false);
        return;
    }
    Exec("ROLLBACK");
}

bool DbSession::HasTable(const QString& table, const QString& schema) {
    if (engine_ == DbEngine::PostgreSQL)
        return Scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                      "AND lower(table_name) = lower(?)",
                      {table})
                   .toInt() > 0;
    return Scalar("SELECT count(*) FROM " + schema +
                      ".sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE",
                  {table})
               .toInt() > 0;
}

std::set<std::string> DbSession::Columns(const QString& table, const QString& schema) {
    std::set<std::string> names;
    QSqlQuery query =
        engine_ == DbEngine::PostgreSQL
            ? Exec("SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
                   "AND lower(table_name) = lower(?)",
                   {table})
            : Exec("SELECT name FROM pragma_table_info(?, ?)", {table, schema});
    while (query.next()) {
        std::string n = query.value(0).toString().toStdString();
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
        names.insert(n);
    }
    return names;
}

QString DbSession::KeyColumnType() const {
    return engine_ == DbEngine::PostgreSQL ? "INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                                           : "INTEGER PRIMARY KEY AUTOINCREMENT";
}
QString DbSession::RealType() const {
    return engine_ == DbEngine::PostgreSQL ? "DOUBLE PRECISION" : "REAL";
}
QString DbSession::BlobType() const {
    return engine_ == DbEngine::PostgreSQL ? "BYTEA" : "BLOB";
}
QString DbSession::NoCaseTextType() const {
    return engine_ == DbEngine::PostgreSQL ? "TEXT" : "TEXT COLLATE NOCASE";
}
QString DbSession::NoCase(const QString& column) const {
    // SQLite's NOCASE folds A-Z and compares bytes; lower() under the "C" collation does the
    // same on the server, and byte order of UTF-8 is code point order on both.
    return engine_ == DbEngine::PostgreSQL ? kPostgresFold.arg(column) : column;
}
QString DbSession::NoCaseParam() const {
    return engine_ == DbEngine::PostgreSQL ? kPostgresFold.arg("CAST(? AS TEXT)") : "?";
}
QString DbSession::ForUpdate() const {
    return engine_ == DbEngine::PostgreSQL ? " FOR UPDATE" : "";
}

QString DbSession::NullsAsSQLite(bool ascending) const {
    if (engine_ != DbEngine::PostgreSQL)
        return {};
    return ascending ? " NULLS FIRST" : " NULLS LAST";
}
QString DbSession::RowIdColumn(const QString& table) const {
    return engine_ == DbEngine::PostgreSQL && table.compare("MECUST", Qt::CaseInsensitive) != 0 ? "MKEY"
                                                                                                : "rowid";
}

DbTransaction::~DbTransaction() {
    if (!done_) {
        try {
            session_.Rollback();
        } catch (...) {
            // The connection already rolled back (or is gone); nothing more can be done here.
        }
    }
}

void DbTransaction::Commit() {
    session_.Commit();
    done_ = true;
}

std::string ToStd(const QVariant& v) {
    return v.isNull() ? std::string() : v.toString().toStdString();
}
QString ToQ(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace oruk
