/*
 * Connects workstations to a PostgreSQL main database and moves rows into it. The expected column
 * set is derived once, from an in-memory SQLite build of the main tables plus the number keys.
 * InspectServerSchema compares the server catalogue with that set. PrepareServerSchema creates the
 * tables in an empty database, refuses any other, then ensures the subject count and list indexes.
 * CopyTableRows and MigrateToServer move rows, by COPY into a server or by batched INSERTs
 * otherwise, and the last two functions read and write the one-line setting that names the server.
 */
#include "db/ServerDatabase.h"

#include "core/FileOps.h"
#include "db/NumberKey.h"
#include "db/Schema.h"
#include "db/ServerListIndexes.h"
#include "db/ServerSubjectCount.h"

#include <QSqlError>
#include <QSqlRecord>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace oruk {

namespace fs = std::filesystem;

namespace {

QString Lower(const QString& s) {
    return s.toLower();
}

// The main tables as one SQLite definition builds them: the reference both engines are held to.
const std::map<QString, QStringList>& SchemaColumns() {
    // Filled once under call_once: concurrent first callers wait for the single build, and later
    // calls only read the map.
    static std::map<QString, QStringList> columns;
    static std::once_flag once;
    std::call_once(once, [] {
        DbSession mem(":memory:", DbMode::Create);
        CreateMainTables(mem);
        EnsureNumberKeys(mem);
        for (const QString& t : kMainTables) {
            QSqlQuery q = mem.Exec("SELECT name FROM pragma_table_info(?)", {t});
            while (q.next())
                columns[t] << q.value(0).toString();
        }
    });
    return columns;
}

} // namespace

QStringList MainTableColumns(const QString& table) {
    const auto& all = SchemaColumns();
    const auto it = all.find(table);
    // A table that is not a main table gets an empty list.
    return it == all.end() ? QStringList() : it->second;
}

ServerSchemaState InspectServerSchema(DbSession& db) {
    // The catalogue itself, not information_schema: that shows only the tables this role has
    // rights on, and a database holding another role's tables must not look empty. Every schema
    // but the system's counts.
    std::set<QString> present;
    // any records whether a non-system relation exists in any schema, while present holds only
    // those in the current schema. A database whose tables all sit in another schema is therefore
    // Foreign, not Empty.
    bool any = false;
    QSqlQuery q = db.Exec("SELECT n.nspname = current_schema(), lower(c.relname) FROM pg_catalog.pg_class c "
                          "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                          "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                          "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                          "AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp\\_%'");
    while (q.next()) {
        any = true;
        if (q.value(0).toBool())
            present.insert(q.value(1).toString());
    }
    q.finish();
    if (!any)
        return ServerSchemaState::Empty;
    // Each main table must exist in the current schema and hold every reference column. Extra
    // tables or columns are not checked, so they do not make the database Foreign.
    for (const QString& t : kMainTables) {
        if (!present.count(Lower(t)))
            return ServerSchemaState::Foreign;
        const auto have = db.Columns(t);
        for (const QString& c : MainTableColumns(t))
            if (!have.count(Lower(c).toStdString()))
                return ServerSchemaState::Foreign;
    }
    return ServerSchemaState::Ours;
}

std::unique_ptr<DbSession> OpenServerMainDatabase(const ServerAddress& address) {
    auto db = std::make_unique<DbSession>(address);
    PrepareServerSchema(*db);
    return db;
}

// The driver's detail is lowercased and searched for each marker in turn, and the first match
// wins. Two markers share the "no answer" message, and text that matches nothing gives an empty
// reason.
std::string ServerRefusalReason(const DbError& error) {
    const QString detail = QString::fromStdString(error.Detail()).toLower();
    const std::pair<const char*, const char*> reasons[] = {
        {"certificate verify failed",
         "伺服器的憑證無法以位址中 sslrootcert 指定的憑證驗證（憑證機構不符、過期或不是這台伺服器的憑證）。"},
        {"does not match host name", "伺服器憑證上的名稱與位址中的主機名稱不符。"},
        {"root certificate file", "找不到或無法讀取位址中 sslrootcert 指定的憑證檔。"},
        {"server does not support ssl",
         "伺服器不接受加密連線（SSL）；請確認伺服器的 ssl 設定或位址中的 sslmode。"},
        {"no encryption", "伺服器只接受加密連線；請在位址加上 sslmode=verify-full 與 sslrootcert。"},
        {"timeout expired", "伺服器沒有回應。"},
        {"no answer from the server", "伺服器沒有回應。"},
    };
    for (const auto& [marker, reason] : reasons)
        if (detail.contains(QLatin1String(marker)))
            return reason;
    return {};
}

void PrepareServerSchema(DbSession& db) {
    ServerSchemaState state = InspectServerSchema(db);
    // Only an Empty database is built on. The tables and the key columns are created in one
    // transaction.
    if (state == ServerSchemaState::Empty) {
        try {
            DbTransaction tx(db);
            CreateMainTables(db);
            // The folded numbers as a working directory's file has them; the subject's is unique
            // here, so two workstations cannot add the same number at once.
            db.Exec(QString("ALTER TABLE MECUST ADD COLUMN %1 TEXT").arg(kSubjectKeyColumn));
            // Unlike in the SQLite files, the subject key is unique here, while the program key
            // index stays non-unique.
            db.Exec(QString("CREATE UNIQUE INDEX MeCust_CustKey ON MECUST (%1)").arg(kSubjectKeyColumn));
            db.Exec(QString("ALTER TABLE MEPRO ADD COLUMN %1 TEXT").arg(kProgramKeyColumn));
            db.Exec(QString("CREATE INDEX MePro_ProKey ON MEPRO (%1)").arg(kProgramKeyColumn));
            tx.Commit();
        } catch (const DbError& e) {
            // Connection and rights failures propagate. Any other DbError is taken as a creation
            // on another workstation at the same time, and the inspection below settles the
            // outcome.
            if (e.GetKind() == DbError::Kind::Connection || e.GetKind() == DbError::Kind::NoRights)
                throw;
            // Another workstation created them at the same moment: theirs are used.
        }
        state = InspectServerSchema(db);
    }
    if (state != ServerSchemaState::Ours) {
        // Tables the role may not read look like none or like others': that is a matter of rights.
        for (const QString& t : kMainTables) {
            try {
                // A zero-row select per table makes a rights error or a lost connection surface as
                // such, instead of the general foreign-database refusal.
                db.Exec("SELECT * FROM " + t + " WHERE false");
            } catch (const DbError& e) {
                if (e.GetKind() == DbError::Kind::NoRights || e.GetKind() == DbError::Kind::Connection)
                    throw;
            }
        }
        throw DbError(kMsgForeignServerDatabase);
    }
    // Runs on every open, for a database that was already Ours as well as for one just created.
    EnsureServerSubjectCount(db);
    EnsureServerListIndexes(db);
}

void StreamRowsToServer(QSqlQuery& source, DbSession& to, const QString& table, const QStringList& columns,
                        const std::function<void(int rows)>& sent,
                        const std::function<DbError(const QSqlError&)>& readFailure) {
    const int n = static_cast<int>(columns.size());
    to.CopyRowsIn(
        table, columns,
        [&](QVariantList& values) {
            // Returning false ends the COPY. A read error throws instead, so a source cut short is
            // never taken as complete.
            if (!source.next()) {
                if (source.lastError().isValid())
                    throw readFailure(source.lastError());
                return false;
            }
            for (int i = 0; i < n; ++i)
                values << source.value(i);
            return true;
        },
        sent);
}

void CopyTableRows(DbSession& from, DbSession& to, const QString& table, const QStringList& columns,
                   const QString& order, const std::function<void(int rows)>& copied, const QString& into) {
    if (to.IsServer()) {
        // The server takes a stream of rows far faster than statements of them.
        QSqlQuery source =
            from.Exec("SELECT " + columns.join(", ") + " FROM " + table + " ORDER BY " + order);
        StreamRowsToServer(source, to, into.isEmpty() ? table : into, columns, copied,
                           [](const QSqlError& e) {
                               return DbError("the rows to copy could not be read", DbError::Kind::Other,
                                              e.text().toStdString());
                           });
        return;
    }
    // Up to 200 rows per INSERT: 450 rows go as two full batches through one prepared statement,
    // then one 50-row statement built for them alone.
    constexpr int kBatch = 200;
    const QString head =
        "INSERT INTO " + (into.isEmpty() ? table : into) + " (" + columns.join(", ") + ") VALUES ";
    QString oneRow = "(";
    for (int i = 0; i < columns.size(); ++i)
        oneRow += i == 0 ? "?" : ", ?";
    oneRow += ")";
    QSqlQuery source = from.Exec("SELECT " + columns.join(", ") + " FROM " + table + " ORDER BY " + order);
    QVariantList values;
    int rows = 0;
    // For the current row count, builds text such as "INSERT INTO t (a, b) VALUES (?, ?), (?, ?)"
    // for two rows.
    const auto statement = [&] {
        QStringList marks;
        for (int i = 0; i < rows; ++i)
            marks << oneRow;
        return head + marks.join(", ");
    };
    // Full batches share one prepared statement: the server parses and plans it once.
    std::optional<QSqlQuery> fullBatch;
    const auto flush = [&] {
        if (rows == 0)
            return;
        // Only full batches reuse the prepared statement. The final short batch has its own number
        // of placeholders, so it is executed once without preparing.
        if (rows == kBatch) {
            if (!fullBatch)
                fullBatch.emplace(to.Prepare(statement()));
            to.RunPrepared(*fullBatch, values);
        } else {
            to.Exec(statement(), values);
        }
        if (copied)
            copied(rows);
        values.clear();
        rows = 0;
    };
    while (source.next()) {
        for (int i = 0; i < columns.size(); ++i)
            values << source.value(i);
        if (++rows == kBatch)
            flush();
    }
    // Sends the remainder; when no rows are pending, flush returns at once and copied is not
    // called.
    flush();
}

MigrationResult MigrateToServer(DbSession& local, DbSession& server) {
    MigrationResult result;
    DbTransaction tx(server);
    // Workstations already pointed at the server wait until the copy is complete.
    server.Exec("LOCK TABLE MECUST, MEDATA, MEPRO, MEPRDT, MEProGP IN EXCLUSIVE MODE");
    QStringList held;
    for (const QString& t : kMainTables) {
        const int n = server.Scalar("SELECT count(*) FROM " + t).toInt();
        if (n > 0)
            held << QString("%1 %2").arg(n).arg(t);
    }
    // A single row in any main table refuses the whole copy; the return comes before Commit.
    if (!held.isEmpty()) {
        result.refusal = "the server database already holds records (" + held.join(", ").toStdString() +
                         "); the copy goes into an empty database only, so nothing was copied";
        return result;
    }
    for (const QString& t : kMainTables) {
        const bool subjects = t == "MECUST";
        // MECUST has no MKEY, so it is read in rowid order; the other tables are read in MKEY
        // order.
        CopyTableRows(local, server, t, MainTableColumns(t), subjects ? "rowid" : "MKEY");
        // The count reported is the source's row count, read after the copy.
        result.rows[t.toStdString()] = local.Scalar("SELECT count(*) FROM " + t).toInt();
        if (!subjects)
            // New rows continue after the copied keys.
            server.Exec(QString("SELECT setval(pg_get_serial_sequence('%1', 'mkey'), "
                                "(SELECT COALESCE(max(MKEY), 0) + 1 FROM %1), false)")
                            .arg(t.toLower()));
    }
    tx.Commit();
    result.ok = true;
    // Runs after Commit, because VACUUM cannot run inside a transaction block.
    RefreshServerListStatistics(server);
    return result;
}

void RefreshServerListStatistics(DbSession& server) {
    // Does nothing on a SQLite session.
    if (!server.IsServer())
        return;
    try {
        server.Exec("VACUUM (ANALYZE) MECUST");
    } catch (const DbError&) {
        // Not the table's owner, or the server is busy: its own maintenance does it later.
    }
}

// Only the first line is read. Leading blanks and tabs, and trailing blanks, tabs and CR, are
// stripped; a line left empty means there is no server setting.
std::optional<std::string> ReadMainDatabaseSetting(const fs::path& workDir) {
    const fs::path file = workDir / kMainDatabaseSettingFile;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.erase(line.begin());
    if (line.empty())
        return std::nullopt;
    return line;
}

std::string WriteMainDatabaseSetting(const fs::path& workDir, const std::string& address) {
    const fs::path file = workDir / kMainDatabaseSettingFile;
    std::error_code ec;
    // A symlink or any other non-regular entry at the setting's path is left as it is and
    // reported, instead of being written through.
    if (fs::exists(fs::symlink_status(file, ec)) && !fs::is_regular_file(fs::symlink_status(file, ec)))
        return file.string() + " 不是一般檔案，保留原狀";
    if (address.empty()) {
        // An empty address deletes the setting; std::filesystem::remove reports no error when the
        // file is already absent.
        fs::remove(file, ec);
        return ec ? "無法刪除 " + file.string() : std::string();
    }
    std::string why;
    // The address is checked before anything is written, and the parser's reason is returned as it
    // stands.
    if (!ParseServerUrl(address, &why))
        return why;
    return WriteSmallTextFile(file, address + "\n") ? std::string() : "無法寫入 " + file.string();
}

} // namespace oruk
