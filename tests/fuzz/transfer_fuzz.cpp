// The transfer import on a SQLite database built from the fuzz input: the template's tables
// dropped, recreated with other columns, widened, and filled with values of any type, plus tables
// of any name. The import never crashes, and when it fails the main database is as before.
#include "db/DbSession.h"
#include "db/NumberKey.h"
#include "db/Schema.h"
#include "records/Transfer.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kTables[] = {"MEPRO", "MEPRDT", "MECUST", "MEDATA", "MEProGP"};
const char* const kTypes[] = {"", "INTEGER", "REAL", "TEXT", "BLOB", "TEXT COLLATE NOCASE", "NUMERIC"};

fs::path g_dir;

QString Quoted(const std::string& name) {
    return "\"" + QString::fromStdString(name).replace("\"", "\"\"") + "\"";
}

std::string TableName(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange<int>(0, 5) == 0)
        return in.ConsumeRandomLengthString(12);
    return in.PickValueInArray(kTables);
}

QVariant Value(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
        return QVariant();
    case 1:
        return QVariant(static_cast<qlonglong>(in.ConsumeIntegral<std::int64_t>()));
    case 2:
        return QVariant(in.ConsumeFloatingPoint<double>());
    case 3:
        return QVariant(QString::fromStdString(in.ConsumeRandomLengthString(64)));
    default: {
        const std::string bytes = in.ConsumeRandomLengthString(64);
        return QVariant(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    }
}

QStringList Columns(oruk::DbSession& db, const std::string& table) {
    QStringList names;
    QSqlQuery q = db.Exec("SELECT name FROM pragma_table_info(?)", {QString::fromStdString(table)});
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void Mutate(oruk::DbSession& db, FuzzedDataProvider& in) {
    // A scratch file: one transaction without syncing, or every statement waits for the disk.
    db.Exec("PRAGMA synchronous=OFF");
    db.Begin();
    const int ops = in.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < ops && in.remaining_bytes() > 0; ++i) {
        const std::string table = TableName(in);
        try {
            switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                db.Exec("DROP TABLE IF EXISTS " + Quoted(table));
                break;
            case 1: {
                db.Exec("DROP TABLE IF EXISTS " + Quoted(table));
                QStringList cols;
                const int n = in.ConsumeIntegralInRange<int>(1, 5);
                for (int c = 0; c < n; ++c)
                    cols << Quoted(in.ConsumeRandomLengthString(10)) + " " + in.PickValueInArray(kTypes);
                db.Exec("CREATE TABLE " + Quoted(table) + " (" + cols.join(", ") + ")");
                break;
            }
            case 2:
                db.Exec("ALTER TABLE " + Quoted(table) + " ADD COLUMN " +
                        Quoted(in.ConsumeRandomLengthString(10)) + " " + in.PickValueInArray(kTypes));
                break;
            default: {
                const QStringList all = Columns(db, table);
                if (all.isEmpty())
                    break;
                QStringList cols, marks;
                QVariantList values;
                for (const QString& c : all)
                    if (in.ConsumeBool()) {
                        cols << Quoted(c.toStdString());
                        marks << "?";
                        values << Value(in);
                    }
                if (cols.isEmpty())
                    db.Exec("INSERT INTO " + Quoted(table) + " DEFAULT VALUES");
                else
                    db.Exec("INSERT INTO " + Quoted(table) + " (" + cols.join(", ") + ") VALUES (" +
                                marks.join(", ") + ")",
                            values);
                break;
            }
            }
        } catch (const oruk::DbError&) {
            // The statement did not fit the file as it stands: the next one goes on from there.
        }
    }
    try {
        db.Commit();
    } catch (const oruk::DbError&) {
        // SQLite ended the transaction itself on a statement's error: the file holds what came
        // before, as good a transfer file to import as any.
    }
}

long long Rows(oruk::DbSession& db) {
    long long total = 0;
    for (const char* t : {"MEPRO", "MEPRDT", "MECUST", "MEDATA"})
        total = total * 1000003 + db.Scalar(QString("SELECT count(*) FROM ") + t).toLongLong();
    return total;
}

sqlite3* Handle(oruk::DbSession& db) {
    const QVariant handle = QSqlDatabase::database(db.ConnectionName(), false).driver()->handle();
    return *static_cast<sqlite3* const*>(handle.constData());
}

// The databases live in SQLite's memory, shared by name inside this process, and stay open: each
// input gets the transfer database back as the template by a page copy, and the main database
// emptied and refilled. On files, or with the template's tables created anew, each input spent
// most of its time opening, creating and syncing rather than importing.
std::string g_transferUri;
oruk::DbSession* g_template = nullptr;
oruk::DbSession* g_transfer = nullptr;
oruk::DbSession* g_main = nullptr;

oruk::DbSession* MemoryDatabase(const std::string& uri) {
    return new oruk::DbSession(fs::path(uri), oruk::DbMode::Create);
}

void ResetTransferToTemplate() {
    sqlite3_backup* copy = sqlite3_backup_init(Handle(*g_transfer), "main", Handle(*g_template), "main");
    if (!copy || sqlite3_backup_step(copy, -1) != SQLITE_DONE || sqlite3_backup_finish(copy) != SQLITE_OK)
        std::abort(); // the harness itself failed, not the import
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    const std::string prefix = "file:/oruk-fuzz-" + std::to_string(getpid()) + "-";
    g_template = MemoryDatabase(prefix + "template?vfs=memdb");
    oruk::CreateMainTables(*g_template);
    g_transferUri = prefix + "transfer?vfs=memdb";
    g_transfer = MemoryDatabase(g_transferUri);
    g_main = MemoryDatabase(prefix + "main?vfs=memdb");
    oruk::CreateMainTables(*g_main);
    oruk::EnsureNumberKeys(*g_main);
    // A server import would stage here; the main database above is SQLite, so nothing is written.
    g_dir = fs::temp_directory_path() / ("oruk-transfer-fuzz-" + std::to_string(getpid()));
    fs::create_directories(g_dir);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    oruk::DbSession& db = *g_main;
    for (const char* t : kTables)
        db.Exec(QString("DELETE FROM ") + t);
    // Rows already in the main database, so a replace or a failure has something to lose.
    db.Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES ('K1', 'Kept')");
    db.Exec("INSERT INTO MEPRO (ProNo, ProName) VALUES ('P9', 'Kept')");
    const long long before = Rows(db);
    ResetTransferToTemplate();
    Mutate(*g_transfer, in);
    oruk::TransferObserver observer;
    const oruk::TransferChoice choice{in.ConsumeBool(), in.ConsumeBool()};
    const auto out = oruk::ImportTransferDatabase(db, g_transferUri + "&mode=ro", g_dir, choice,
                                                  in.ConsumeBool(), observer);
    if (out.message.empty())
        std::abort();
    if (!out.ok && Rows(db) != before)
        std::abort();
    return 0;
}
