#include "db/DbSession.h"

#include "db/CopyFormat.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <libpq-fe.h>
#include <sys/stat.h>

namespace oruk {

namespace {

std::atomic<int> g_connectionCounter{0};

const QString kStatementCancelled = "57014";

// The socket of a server connection, for the watchdog; -1 when there is none.
int ServerSocket(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver hands out libpq's connection; its type reads by the struct's own name.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return -1;
    PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    return connection ? PQsocket(connection) : -1;
}

// A value of a libpq connection option, quoted so that spaces and quotes stay inside it.
QString ConnectionValue(const QString& value) {
    QString quoted = value;
    quoted.replace('\\', "\\\\").replace('\'', "\\'");
    return "'" + quoted + "'";
}

std::string SilenceMessage() {
    return "the database server did not answer within " + std::to_string(ServerSilenceLimit().count()) +
           " s; nothing was written";
}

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
    // The statement outlived its time on the server: to the operator the server did not answer.
    if (code == kStatementCancelled)
        return DbError::Kind::Connection;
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

PGconn* ServerConnection(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// A failed libpq call as the error Qt would have reported for it.
QSqlError CopyError(PGconn* connection, const PGresult* result) {
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString text =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection));
    const bool lost = PQstatus(connection) != CONNECTION_OK;
    return QSqlError("COPY", text.trimmed(), lost ? QSqlError::ConnectionError : QSqlError::StatementError,
                     code ? QString::fromLatin1(code) : QString());
}

const QString kPostgresFold = "lower((%1) COLLATE \"C\")";

} // namespace

bool IsServerUrl(const std::string& text) {
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

std::string MaskServerPassword(const std::string& text) {
    constexpr const char* kMask = "****";
    std::string out = text;
    const size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        // user:password@ in the part before the path
        const size_t start = scheme + 3;
        const size_t end = std::min(out.find_first_of("/?#", start), out.size());
        const size_t at = out.substr(start, end - start).rfind('@');
        if (at != std::string::npos) {
            const size_t colon = out.find(':', start);
            if (colon < start + at)
                out.replace(colon + 1, start + at - colon - 1, kMask);
        }
    }
    // password=... among the query items
    const size_t query = out.find('?');
    if (query == std::string::npos)
        return out;
    const size_t fragment = std::min(out.find('#', query), out.size());
    std::string items = out.substr(query + 1, fragment - query - 1);
    std::string masked;
    size_t from = 0;
    while (true) {
        const size_t amp = std::min(items.find('&', from), items.size());
        std::string item = items.substr(from, amp - from);
        const size_t eq = item.find('=');
        std::string key = item.substr(0, eq);
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        if (key == "password" && eq != std::string::npos)
            item = item.substr(0, eq + 1) + kMask;
        masked += item;
        if (amp == items.size())
            break;
        masked += '&';
        from = amp + 1;
    }
    return out.substr(0, query + 1) + masked + out.substr(fragment);
}

std::optional<ServerAddress> ParseServerUrl(const std::string& text, std::string* why) {
    const auto reject = [&](const std::string& reason) -> std::optional<ServerAddress> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (!IsServerUrl(text))
        return reject("伺服器資料庫的位址寫法為 postgresql://user@host[:port]/dbname");
    // Before anything quotes the address: a password in it is never repeated back.
    const std::string shown = MaskServerPassword(text);
    if (shown != text)
        return reject("位址中不可含密碼，請將密碼放在 ~/.pgpass");
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid())
        return reject("「" + shown + "」不是可讀的位址，寫法為 postgresql://user@host[:port]/dbname");
    if (!url.password().isEmpty())
        return reject("位址中不可含密碼，請將密碼放在 ~/.pgpass");
    ServerAddress a;
    a.text = shown;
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
                return reject("位址「" + shown + "」的連接埠不是數字");
        } else if (key == "password")
            return reject("位址中不可含密碼，請將密碼放在 ~/.pgpass");
        else if (key == "sslmode") {
            static const QStringList modes = {"disable", "allow",     "prefer",
                                              "require", "verify-ca", "verify-full"};
            if (!modes.contains(value))
                return reject(
                    "位址選項 sslmode 只能是 disable、allow、prefer、require、verify-ca 或 verify-full");
            a.sslMode = value;
        } else if (key == "sslrootcert") {
            // The connection options are separated by ';', so the path cannot hold one.
            const bool plain = std::none_of(value.begin(), value.end(), [](QChar c) {
                return c == ';' || c.category() == QChar::Other_Control;
            });
            if (!value.startsWith('/') || !plain)
                return reject("位址選項 sslrootcert 需要憑證檔的完整路徑（以 / 開頭，不含分號）");
            a.sslRootCert = value;
        } else
            return reject("不支援位址選項「" + key.toStdString() +
                          "」（可用 host、port、user、dbname、sslmode、sslrootcert）");
    }
    if (a.port < 0 || a.port > 65535)
        return reject("位址「" + shown + "」的連接埠超出範圍");
    if (a.database.isEmpty() || a.database.contains('/'))
        return reject("位址「" + shown + "」沒有指定資料庫，寫法為 postgresql://user@host[:port]/dbname");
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
    watchdog_ = std::make_unique<ServerWatchdog>();
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name_);
    if (!server.host.isEmpty())
        db.setHostName(server.host);
    if (server.port > 0)
        db.setPort(server.port);
    if (!server.user.isEmpty())
        db.setUserName(server.user);
    db.setDatabaseName(server.database);
    // A server that does not answer ends the attempt instead of hanging the window; over TCP the
    // keepalives and the user timeout notice a vanished server or network within the same time.
    const long limit = ServerStatementTimeout().count();
    QStringList options = {
        QString("connect_timeout=%1").arg(std::clamp(limit, 2L, 10L)),
        "application_name=oruk",
        "keepalives=1",
        "keepalives_idle=5",
        "keepalives_interval=2",
        "keepalives_count=3",
        QString("tcp_user_timeout=%1").arg(ServerSilenceLimit().count() * 1000),
    };
    if (!server.sslMode.isEmpty())
        options << "sslmode=" + server.sslMode;
    if (!server.sslRootCert.isEmpty())
        options << "sslrootcert=" + ConnectionValue(server.sslRootCert);
    db.setConnectOptions(options.join(';'));
    try {
        Connect();
    } catch (...) {
        Close();
        throw;
    }
}

void DbSession::Connect() {
    // Statements kept on a connection that broke (the driver then counts it as closed) are gone
    // with it: the new one prepares its own.
    DropKept();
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
    lost_ = false;
    // Text travels as UTF-8 whatever the server's default is; every statement is limited in time,
    // so a statement stuck behind a lock ends in a message too.
    for (const QString& set :
         {QString("SET client_encoding TO 'UTF8'"),
          QString("SET statement_timeout TO %1").arg(ServerStatementTimeout().count() * 1000)}) {
        QSqlQuery q(db);
        if (!Guarded([&] { return q.exec(set); }, set))
            Fail(set, q.lastError(), true);
    }
}

bool DbSession::Guarded(const std::function<bool()>& call, const QString& what) {
    if (!watchdog_)
        return call();
    watchdog_->Arm(ServerSocket(QSqlDatabase::database(name_, false)), ServerSilenceLimit());
    const bool ok = call();
    if (!watchdog_->Disarm())
        return ok;
    // The connection is cut off; results already read stay valid until the next use reconnects.
    lost_ = true;
    if (ok)
        return true;
    throw DbError(SilenceMessage(), DbError::Kind::Connection,
                  (what + ": no answer from the server").toStdString());
}

void DbSession::DropKept() {
    if (kept_.empty())
        return;
    // Each kept statement is deallocated on the server as it goes: a server fallen silent
    // meanwhile must not hold the workstation here either.
    Guarded(
        [&] {
            kept_.clear();
            return true;
        },
        "DEALLOCATE");
}

void DbSession::Disconnect() {
    DropKept();
    QSqlDatabase::database(name_, false).close();
}

bool DbSession::Reconnect() {
    if (engine_ != DbEngine::PostgreSQL || inTransaction_)
        return false;
    Disconnect();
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
    DropKept();
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen()) {
            // A server connection that is gone took its transaction with it.
            if (!lost_ && inTransaction_ && db.driver()->hasFeature(QSqlDriver::Transactions))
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
    keepsSubjectCount_ = false;
    watchdog_.reset();
    lost_ = false;
}

QSqlQuery DbSession::Prepare(const QString& sql) {
    if (name_.isEmpty())
        throw DbError("database not open");
    QSqlQuery query(QSqlDatabase::database(name_, false));
    query.setForwardOnly(true);
    if (!Guarded([&] { return query.prepare(sql); }, sql))
        Fail(sql, query.lastError(), IsServer());
    return query;
}

QSqlQuery DbSession::OpenList(const QString& sql, const QVariantList& params) {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    if (!query.prepare(sql))
        return query;
    for (const QVariant& p : params)
        query.addBindValue(p);
    try {
        Guarded([&] { return query.exec(); }, sql);
    } catch (const DbError&) {
        // As any other failure here: the list stays empty, the query says why.
    }
    return query;
}

void DbSession::Run(QSqlQuery& query, const QVariantList& params) {
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, params[i]);
    if (!query.exec())
        Fail(query.lastQuery(), query.lastError(),
             query.driver() && query.driver()->dbmsType() == QSqlDriver::PostgreSQL);
}

void DbSession::RunPrepared(QSqlQuery& query, const QVariantList& params) {
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, params[i]);
    if (!Guarded([&] { return query.exec(); }, query.lastQuery()))
        Fail(query.lastQuery(), query.lastError(), IsServer());
}

void DbSession::CopyRowsIn(const QString& table, const QStringList& columns,
                           const std::function<bool(QVariantList&)>& next,
                           const std::function<void(int rows)>& sent) {
    if (name_.isEmpty() || engine_ != DbEngine::PostgreSQL)
        throw DbError("database not open");
    // Binary rows when the server's types of all the columns allow it: the server then parses no
    // numbers. A column of another type (a table made elsewhere) sends the table as text. Reading
    // the types also makes sure the connection is up (reconnecting as Exec does).
    std::map<QString, unsigned> types;
    {
        QSqlQuery q = Exec("SELECT lower(a.attname), a.atttypid::int FROM pg_catalog.pg_attribute a "
                           "WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped",
                           {table.toLower()});
        while (q.next())
            types[q.value(0).toString()] = q.value(1).toUInt();
    }
    std::vector<CopyField> fields;
    for (const QString& column : columns) {
        const auto type = types.find(column.toLower());
        const auto field = type == types.end() ? std::nullopt : CopyFieldOf(type->second);
        if (!field) {
            fields.clear();
            break;
        }
        fields.push_back(*field);
    }
    const bool binary = !fields.empty();
    PGconn* connection = ServerConnection(QSqlDatabase::database(name_, false));
    if (!connection)
        throw DbError("the server connection cannot take a copy");
    const QString sql =
        "COPY " + table + " (" + columns.join(", ") + ") FROM STDIN" + (binary ? " (FORMAT binary)" : "");
    const auto fail = [&](const PGresult* result) {
        const QSqlError error = CopyError(connection, result);
        Fail(sql, error, true);
    };
    const auto start = [&] {
        PGresult* result = nullptr;
        Guarded(
            [&] {
                result = PQexec(connection, sql.toUtf8().constData());
                return true;
            },
            sql);
        const bool ready = PQresultStatus(result) == PGRES_COPY_IN;
        if (!ready) {
            const QSqlError error = CopyError(connection, result);
            PQclear(result);
            Fail(sql, error, true);
        }
        PQclear(result);
    };
    // Waits for the server's verdict; the copy's own statement is then over.
    const auto finish = [&](const char* abandon) {
        std::optional<QSqlError> error;
        if (!Guarded([&] { return PQputCopyEnd(connection, abandon) == 1; }, sql))
            error = CopyError(connection, nullptr);
        for (;;) {
            PGresult* result = nullptr;
            Guarded(
                [&] {
                    result = PQgetResult(connection);
                    return true;
                },
                sql);
            if (!result)
                break;
            if (PQresultStatus(result) != PGRES_COMMAND_OK && !error)
                error = CopyError(connection, result);
            PQclear(result);
        }
        return error;
    };
    // Parts well inside the socket's buffer: a send returns at once while the server still works
    // on the parts before, so our reading and the server's writing overlap instead of taking turns.
    constexpr int kPartBytes = 1 << 15;
    QByteArray part;
    part.reserve(kPartBytes + 4096);
    int rows = 0;
    const auto send = [&] {
        if (part.isEmpty())
            return;
        if (!Guarded([&] { return PQputCopyData(connection, part.constData(), part.size()) == 1; }, sql))
            fail(nullptr);
        if (sent)
            sent(rows);
        part.clear();
        rows = 0;
    };
    // Every statement on the server is limited in time: a copy of any size is cut into statements
    // that each end well inside that limit.
    constexpr int kRowsPerStatement = 20000;
    QVariantList values;
    for (bool more = true; more;) {
        start();
        if (binary)
            part += BinaryCopyHeader();
        try {
            for (int inStatement = 0; inStatement < kRowsPerStatement && (more = next(values));
                 ++inStatement) {
                if (binary)
                    AppendBinaryCopyRow(part, fields, columns, values);
                else
                    AppendTextCopyRow(part, values);
                ++rows;
                values.clear();
                if (part.size() >= kPartBytes)
                    send();
            }
            if (binary)
                part += BinaryCopyTrailer();
            send();
        } catch (...) {
            // The server drops what it took of this copy; the connection is ready for the rollback.
            if (!lost_)
                finish("the rows could not be read");
            throw;
        }
        if (const auto error = finish(nullptr))
            Fail(sql, *error, true);
    }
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
    QSqlQuery query;
    Execute(sql, params, false, query);
    return query;
}

std::vector<QVariantList> DbSession::ReadKept(const QString& sql, const QVariantList& params) {
    QSqlQuery fresh;
    QSqlQuery* query = Execute(sql, params, engine_ == DbEngine::PostgreSQL, fresh);
    std::vector<QVariantList> rows;
    const int columns = query->record().count();
    while (query->next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << query->value(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

QSqlQuery* DbSession::Execute(const QString& sql, const QVariantList& params, bool keep, QSqlQuery& fresh) {
    if (name_.isEmpty())
        throw DbError("database not open");
    if (lost_) {
        Disconnect();
        lost_ = false;
    }
    CheckFileInPlace();
    if (engine_ == DbEngine::PostgreSQL && !QSqlDatabase::database(name_, false).isOpen()) {
        // An earlier attempt to reconnect failed: try again now, or say the server is still away.
        if (inTransaction_)
            throw DbError("the database server cannot be reached; nothing was written",
                          DbError::Kind::Connection);
        Connect();
    }
    // A connection holds a few dozen list statements at most (sort orders and searches).
    constexpr std::size_t kKeptStatements = 64;
    if (keep && kept_.size() >= kKeptStatements && !kept_.count(sql))
        DropKept();
    for (int attempt = 0;; ++attempt) {
        QSqlQuery* query = &fresh;
        bool prepared = false;
        if (keep) {
            const auto [at, added] = kept_.try_emplace(sql, QSqlDatabase::database(name_, false));
            query = &at->second;
            prepared = !added;
        } else {
            fresh = QSqlQuery(QSqlDatabase::database(name_, false));
        }
        // On the server the whole result arrives inside the call the watchdog bounds, not row by
        // row while the caller reads it.
        if (!prepared)
            query->setForwardOnly(engine_ != DbEngine::PostgreSQL);
        bool ok = false;
        try {
            ok = Guarded(
                [&] {
                    if (!prepared && !keep && engine_ == DbEngine::PostgreSQL && params.isEmpty()) {
                        // The server prepares only queries and row changes; schema statements and
                        // transaction control run as they are.
                        return query->exec(sql);
                    }
                    if (!prepared && !query->prepare(sql))
                        return false;
                    for (int i = 0; i < params.size(); ++i)
                        query->bindValue(i, params[i]);
                    return query->exec();
                },
                sql);
        } catch (const DbError&) {
            if (keep)
                kept_.erase(sql);
            throw;
        }
        if (ok) {
            // A write outside a transaction is on disk now: in a file that is still there?
            if (!inTransaction_)
                CheckFileInPlace();
            return query;
        }
        const QSqlError error = query->lastError();
        if (keep)
            kept_.erase(sql); // prepared again on the next call, or on the new connection
        // A statement the server cancelled for its time is not tried again: it would wait as long.
        if (attempt == 0 && KindOf(error, true) == DbError::Kind::Connection &&
            error.nativeErrorCode() != kStatementCancelled && Reconnect())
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

QVariant DbSession::ScalarKept(const QString& sql, const QVariantList& params) {
    const auto rows = ReadKept(sql, params);
    return rows.empty() || rows.front().isEmpty() ? QVariant() : rows.front().front();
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
    // A connection that is gone took its transaction with it; waiting for a new one to say
    // ROLLBACK would only keep the operator waiting.
    if (engine_ == DbEngine::PostgreSQL && (lost_ || !QSqlDatabase::database(name_, false).isOpen()))
        return;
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
