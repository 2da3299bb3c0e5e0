/*
 * Builds the SQL that creates a main database's tables and indexes, the reference-text table
 * MEMTDB and a reference file's program tables, and checks an opened main database for the tables
 * and columns it needs. The MEPRO and MEPRDT definitions come from shared helpers (ProgramColumns,
 * kConditionTable), so the main and reference files start from the same program and condition
 * columns. MissingMainSchema expects the same names the create statements write.
 * CreateTemplateFile writes a fresh file holding only the main tables, in one transaction.
 * CreateMainFile builds on it and then adds the number keys through a second session, opened after
 * the first has closed.
 */
#include "records/Schema.h"

#include "records/NumberKey.h"

namespace oruk {

namespace {

// Yields the 24 point columns ME1 to ME24 as pieces of the form ", MEn REAL DEFAULT 0". Each piece
// has its leading comma, so the result splices straight in after MEVOTA. MedataValueColumns lists
// the same 24 names for the schema check.
QString PointColumns() {
    QString cols;
    for (int i = 1; i <= 24; ++i)
        cols += QString(", ME%1 REAL DEFAULT 0").arg(i);
    return cols;
}

// Columns shared by the main and the reference MEPRO: the fixed ones, then ProScrp1-4, ProPrg1-4
// and ProParm1-4 in group order (all four ProScrp before ProPrg1), then ProGrp last, which the
// reference file extends after.
QString ProgramColumns() {
    QString cols =
        "MKEY INTEGER PRIMARY KEY AUTOINCREMENT, ProNo TEXT COLLATE NOCASE DEFAULT '', "
        "ProName TEXT DEFAULT '', ProData TEXT DEFAULT '', ProPict BLOB, ProScal INTEGER DEFAULT 0, "
        "PrtFG INTEGER DEFAULT 0, ProFN TEXT DEFAULT ''";
    for (const char* group : {"ProScrp", "ProPrg", "ProParm"})
        for (int k = 1; k <= 4; ++k)
            cols += QString(", %1%2 TEXT DEFAULT ''").arg(group).arg(k);
    cols += ", ProGrp TEXT DEFAULT ''";
    return cols;
}

// A whole CREATE TABLE statement rather than a column list, because the main and the reference
// files create an identical MEPRDT.
const char* kConditionTable = "CREATE TABLE MEPRDT (MKEY INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "ProNo TEXT COLLATE NOCASE DEFAULT '', ProSubN TEXT DEFAULT '', "
                              "ProNote TEXT DEFAULT '', ProCond TEXT DEFAULT '', ProAnd TEXT DEFAULT '', "
                              "ProAGL INTEGER DEFAULT 0, ProAGH INTEGER DEFAULT 0, ProEng REAL DEFAULT 0, "
                              "ProFlg INTEGER DEFAULT 0, PrtFG INTEGER DEFAULT 0)";

} // namespace

// The statements carry no IF NOT EXISTS, so the session must not hold any of these tables yet;
// CreateTemplateFile guarantees that by starting from a removed file.
void CreateMainTables(DbSession& db) {
    // Text columns that lists sort and search by compare without letter case, so the number
    // search, the duplicate checks and the sort orders all agree.
    db.Exec(
        "CREATE TABLE MECUST (CUSTNO TEXT COLLATE NOCASE DEFAULT '', NAME TEXT COLLATE NOCASE DEFAULT '', "
        "SEX INTEGER DEFAULT 0, DBIRTH REAL DEFAULT 0, ADDR TEXT COLLATE NOCASE DEFAULT '', "
        "TEL TEXT COLLATE NOCASE DEFAULT '', TEL2 TEXT COLLATE NOCASE DEFAULT '', "
        "TEL3 TEXT COLLATE NOCASE DEFAULT '', EMAIL TEXT COLLATE NOCASE DEFAULT '', MEMO TEXT DEFAULT '', "
        "PREMEA REAL DEFAULT 0, BType TEXT DEFAULT '', Height REAL DEFAULT 0, Weight REAL DEFAULT 0, "
        "CustCat TEXT DEFAULT '', CustFG TEXT DEFAULT '', PrtFG INTEGER DEFAULT 0)");
    // One index per sort field: the first screen of any sort order is read from an index.
    for (const char* col :
         {"CUSTNO", "NAME", "SEX", "DBIRTH", "PREMEA", "TEL", "ADDR", "EMAIL", "TEL2", "TEL3"})
        db.Exec(QString("CREATE INDEX MeCust_%1 ON MECUST(%1)").arg(col));
    // One MEDATA row per visit: the 24 point columns go between MEVOTA and STD, the order
    // MissingMainSchema lists them in.
    db.Exec(
        "CREATE TABLE MEDATA (MKEY INTEGER PRIMARY KEY AUTOINCREMENT, CUSTNO TEXT COLLATE NOCASE DEFAULT '', "
        "MEDATE REAL DEFAULT 0, MEVOTA INTEGER DEFAULT 0" +
        PointColumns() +
        ", STD TEXT DEFAULT '', MEMO1 TEXT DEFAULT '', MEMO2 TEXT DEFAULT '', AutoKey TEXT DEFAULT '', "
        "PrtFG INTEGER DEFAULT 0)");
    // A composite index, so one subject's visits are found by CUSTNO and come out already in
    // MEDATE order.
    db.Exec("CREATE INDEX MeData_CustDate ON MEDATA(CUSTNO, MEDATE)");
    db.Exec("CREATE TABLE MEPRO (" + ProgramColumns() + ")");
    db.Exec("CREATE INDEX MeProB ON MEPRO(ProNo)");
    db.Exec(kConditionTable);
    db.Exec("CREATE INDEX MePrDt_ProNo ON MEPRDT(ProNo)");
    db.Exec(
        "CREATE TABLE MEProGP (MKEY INTEGER PRIMARY KEY AUTOINCREMENT, ProGrp TEXT DEFAULT '', "
        "ProName TEXT DEFAULT '', ProAss1 TEXT DEFAULT '', ProAss2 TEXT DEFAULT '', ProDsc TEXT DEFAULT '', "
        "ProFG1 INTEGER DEFAULT 0)");
    db.Exec("CREATE INDEX ProGrp ON MEProGP(ProGrp)");
}

// MEMTDB's MKEY is a plain INTEGER PRIMARY KEY without AUTOINCREMENT. It has 21 text columns
// (DtEA1-5, DtPot1-3, DtMA1-3, DtMH1-5, DtML1-5) and a final BLOB, DtGpM.
void CreateTextTables(DbSession& db) {
    QString cols = "MKEY INTEGER PRIMARY KEY";
    for (int i = 1; i <= 5; ++i)
        cols += QString(", DtEA%1 TEXT DEFAULT ''").arg(i);
    for (int i = 1; i <= 3; ++i)
        cols += QString(", DtPot%1 TEXT DEFAULT ''").arg(i);
    for (int i = 1; i <= 3; ++i)
        cols += QString(", DtMA%1 TEXT DEFAULT ''").arg(i);
    for (const char* g : {"DtMH", "DtML"})
        for (int i = 1; i <= 5; ++i)
            cols += QString(", %1%2 TEXT DEFAULT ''").arg(g).arg(i);
    cols += ", DtGpM BLOB";
    db.Exec("CREATE TABLE MEMTDB (" + cols + ")");
}

// A reference file's MEPRO is the main one plus ProMed1-3 and ProHel1-5 after ProGrp, with the
// same MEPRDT. It has no subject, visit or group tables.
void CreateReferenceProgramTables(DbSession& db) {
    QString cols = ProgramColumns();
    for (int i = 1; i <= 3; ++i)
        cols += QString(", ProMed%1 TEXT DEFAULT ''").arg(i);
    for (int i = 1; i <= 5; ++i)
        cols += QString(", ProHel%1 TEXT DEFAULT ''").arg(i);
    db.Exec("CREATE TABLE MEPRO (" + cols + ")");
    db.Exec("CREATE INDEX MeProB ON MEPRO(ProNo)");
    db.Exec(kConditionTable);
    db.Exec("CREATE INDEX MePrDt_ProNo ON MEPRDT(ProNo)");
}

// Errors from remove go into ec and are ignored, so a missing file is no failure, and the session
// never opens leftover tables. The transaction makes all tables and indexes appear together or not
// at all.
void CreateTemplateFile(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    DbSession db(file, DbMode::Create);
    DbTransaction tx(db);
    CreateMainTables(db);
    tx.Commit();
}

// The template session is closed before this ReadWrite session opens, so a main file is exactly
// the template's tables with the number keys added.
void CreateMainFile(const std::filesystem::path& file) {
    CreateTemplateFile(file);
    DbSession db(file, DbMode::ReadWrite);
    EnsureNumberKeys(db);
}

// Returns the table name alone for each absent table, else "TABLE.Column" for each expected column
// the table lacks; an empty result means complete. Entries follow table order, then column order.
// Example: a file without MEProGP whose MECUST lacks EMAIL gives {"MECUST.EMAIL", "MEProGP"}.
std::vector<std::string> MissingMainSchema(DbSession& db) {
    QStringList cust = {"CUSTNO", "NAME",   "SEX",   "DBIRTH", "ADDR",   "TEL",     "TEL2",   "TEL3", "EMAIL",
                        "MEMO",   "PREMEA", "BType", "Height", "Weight", "CustCat", "CustFG", "PrtFG"};
    QStringList data = {"MKEY", "CUSTNO", "MEDATE", "MEVOTA"};
    data += MedataValueColumns();
    data += {"STD", "MEMO1", "MEMO2", "AutoKey", "PrtFG"};
    QStringList pro = {"MKEY",    "ProNo", "ProName", "ProData", "ProPict",
                       "ProScal", "PrtFG", "ProFN",   "ProGrp"};
    for (const char* group : {"ProScrp", "ProPrg", "ProParm"})
        for (int k = 1; k <= 4; ++k)
            pro << QString("%1%2").arg(group).arg(k);
    const QStringList conditions = {"MKEY",   "ProNo",  "ProSubN", "ProNote", "ProCond", "ProAnd",
                                    "ProAGL", "ProAGH", "ProEng",  "ProFlg",  "PrtFG"};
    const QStringList groups = {"MKEY", "ProGrp", "ProName", "ProAss1", "ProAss2", "ProDsc", "ProFG1"};
    const std::pair<const char*, QStringList> tables[] = {
        {"MECUST", cust}, {"MEDATA", data}, {"MEPRO", pro}, {"MEPRDT", conditions}, {"MEProGP", groups}};
    std::vector<std::string> missing;
    for (const auto& [table, columns] : tables) {
        if (!db.HasTable(table)) {
            missing.push_back(table);
            continue;
        }
        // The set of present columns is looked up by lower-case name, so each expected name is
        // lowered first and the check ignores letter case.
        const auto present = db.Columns(table);
        for (const QString& c : columns)
            if (!present.count(c.toLower().toStdString()))
                missing.push_back(std::string(table) + "." + c.toStdString());
    }
    return missing;
}

QStringList MedataValueColumns() {
    QStringList cols;
    for (int i = 1; i <= 24; ++i)
        cols << QString("ME%1").arg(i);
    return cols;
}

} // namespace oruk
