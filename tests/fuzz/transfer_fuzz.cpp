// The transfer file import on a SQLite file built from the fuzz input: the template's tables
// dropped, recreated with other columns, widened, and filled with values of any type, plus tables
// of any name. The import never crashes, and when it fails the main database is as before.
#include "records/DbSession.h"
#include "records/Schema.h"
#include "records/Transfer.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fuzzer/FuzzedDataProvider.h>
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

// The scratch files live in memory where the system offers it: the import syncs its copy and its
// directory, and on a disk each input would spend most of its time waiting for that.
fs::path ScratchRoot() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

long long Rows(oruk::DbSession& db) {
    long long total = 0;
    for (const char* t : {"MEPRO", "MEPRDT", "MECUST", "MEDATA"})
        total = total * 1000003 + db.Scalar(QString("SELECT count(*) FROM ") + t).toLongLong();
    return total;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    g_dir = ScratchRoot() / ("oruk-transfer-fuzz-" + std::to_string(getpid()));
    fs::create_directories(g_dir / "work");
    fs::create_directories(g_dir / "usb");
    oruk::CreateTemplateFile(g_dir / "template.db");
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const fs::path transfer = g_dir / "usb" / oruk::dbfiles::Transfer;
    const fs::path main = g_dir / "work" / oruk::dbfiles::Main;
    fs::copy_file(g_dir / "template.db", transfer, fs::copy_options::overwrite_existing);
    fs::copy_file(g_dir / "template.db", main, fs::copy_options::overwrite_existing);
    {
        oruk::DbSession file(transfer, oruk::DbMode::ReadWrite);
        Mutate(file, in);
    }
    oruk::DbSession db(main, oruk::DbMode::ReadWrite);
    db.Exec("PRAGMA synchronous=OFF"); // a scratch copy as well
    // Rows already in the main database, so a replace or a failure has something to lose.
    db.Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES ('K1', 'Kept')");
    db.Exec("INSERT INTO MEPRO (ProNo, ProName) VALUES ('P9', 'Kept')");
    const long long before = Rows(db);
    oruk::TransferObserver observer;
    const oruk::TransferChoice choice{in.ConsumeBool(), in.ConsumeBool()};
    const auto out =
        oruk::ImportTransfer(db, g_dir / "work", g_dir / "usb", choice, in.ConsumeBool(), observer);
    if (out.message.empty())
        std::abort();
    if (!out.ok && Rows(db) != before)
        std::abort();
    return 0;
}
