/*
 * Builds the main, reference-text and reference-program tables as SQL text shaped by the session's
 * engine, and lists what an existing main database lacks. Column types (key, real, blob,
 * case-blind text) come from the DbSession. On the server, indexes over case-blind text are built
 * on the session's NoCase expression, and the subject list's indexes also get NULLS FIRST and the
 * row id. CreateMainFile adds the folded number keys on top of the template layout.
 * MissingMainSchema checks a fixed column list per table, and that list leaves the keys out.
 */
#include "db/Schema.h"

#include "db/NumberKey.h"

namespace oruk {

namespace {

// Yields ", ME1 <real> DEFAULT 0" up to ME24, to be appended after MEVOTA; the names are the ones
// MedataValueColumns lists.
QString PointColumns(const DbSession& db) {
    QString cols;
    for (int i = 1; i <= 24; ++i)
        cols += QString(", ME%1 %2 DEFAULT 0").arg(i).arg(db.RealType());
    return cols;
}

// Shared by the main and the reference MEPRO, so both start with the same columns; the loops add
// ProScrp1-4, ProPrg1-4 and ProParm1-4 (twelve columns) before ProGrp.
QString ProgramColumns(const DbSession& db) {
    QString cols = "MKEY " + db.KeyColumnType() + ", ProNo " + db.NoCaseTextType() +
                   " DEFAULT '', ProName TEXT DEFAULT '', ProData TEXT DEFAULT '', ProPict " + db.BlobType() +
                   ", ProScal INTEGER DEFAULT 0, PrtFG INTEGER DEFAULT 0, ProFN TEXT DEFAULT ''";
    for (const char* group : {"ProScrp", "ProPrg", "ProParm"})
        for (int k = 1; k <= 4; ++k)
            cols += QString(", %1%2 TEXT DEFAULT ''").arg(group).arg(k);
    cols += ", ProGrp TEXT DEFAULT ''";
    return cols;
}

// The single MEPRDT definition used by both the main and the reference program files.
QString ConditionTable(const DbSession& db) {
    return "CREATE TABLE MEPRDT (MKEY " + db.KeyColumnType() + ", ProNo " + db.NoCaseTextType() +
           " DEFAULT '', ProSubN TEXT DEFAULT '', ProNote TEXT DEFAULT '', ProCond TEXT DEFAULT '', "
           "ProAnd TEXT DEFAULT '', ProAGL INTEGER DEFAULT 0, ProAGH INTEGER DEFAULT 0, ProEng " +
           db.RealType() + " DEFAULT 0, ProFlg INTEGER DEFAULT 0, PrtFG INTEGER DEFAULT 0)";
}

// An index over case-blind text columns is built on the expression the queries compare by.
QString IndexSql(const DbSession& db, const QString& name, const QString& table, const QStringList& columns,
                 const QStringList& noCase) {
    QStringList parts;
    for (const QString& c : columns) {
        // Only on the server is a case-blind column wrapped in the session's NoCase expression; on
        // SQLite the plain column name is indexed.
        QString part = noCase.contains(c) && db.IsServer() ? "(" + db.NoCase(c) + ")" : c;
        // The subject list sorts NULL first as SQLite does; its indexes are built that way on
        // the server, so every order is still one index walk.
        if (db.IsServer() && table == "MECUST" && c != "rowid")
            part += " NULLS FIRST";
        parts << part;
    }
    // Worked case, server, SubjectSortIndexSql for NAME: columns {NAME, rowid} give "CREATE INDEX
    // MeCust_NAME ON MECUST ((<NoCase of NAME>) NULLS FIRST, rowid) INCLUDE (NAME)"; for SEX the
    // result is "SEX NULLS FIRST, rowid" with no INCLUDE, since SEX is not case-blind.
    QString sql = QString("CREATE INDEX %1 ON %2 (%3)").arg(name, table, parts.join(", "));
    // The server answers a count over a range of folded text (a search's position in the list)
    // from the index alone only when the index holds the text column itself too.
    if (db.IsServer() && table == "MECUST" && noCase.contains(columns.first()))
        sql += " INCLUDE (" + columns.first() + ")";
    return sql;
}

void CreateIndex(DbSession& db, const QString& name, const QString& table, const QStringList& columns,
                 const QStringList& noCase) {
    db.Exec(IndexSql(db, name, table, columns, noCase));
}

// The case-blind columns of MECUST: IndexSql wraps these on the server, and SubjectTextSortColumns
// returns this same list.
const QStringList kSubjectTextColumns = {"CUSTNO", "NAME", "TEL", "ADDR", "EMAIL", "TEL2", "TEL3"};
// Ten sort columns, each given its own MeCust_<column> index by CreateMainTables; SEX, DBIRTH and
// PREMEA are indexed plainly because they are not in the case-blind list.
const char* const kSubjectSortColumns[] = {"CUSTNO", "NAME", "SEX",   "DBIRTH", "PREMEA",
                                           "TEL",    "ADDR", "EMAIL", "TEL2",   "TEL3"};

} // namespace

// Runs its statements in the caller's session without opening a transaction of its own
// (CreateTemplateFile wraps it in one); each table is created before its index.
void CreateMainTables(DbSession& db) {
    const QString nc = db.NoCaseTextType();
    const QString real = db.RealType();
    // Text columns that lists sort and search by compare without letter case, so the number
    // search, the duplicate checks and the sort orders all agree. SQLite numbers rows itself;
    // on the server the same row number is an identity column, so the list order breaks ties alike.
    db.Exec("CREATE TABLE MECUST (" +
            QString(db.IsServer() ? "rowid BIGINT GENERATED ALWAYS AS IDENTITY, " : "") + "CUSTNO " + nc +
            " DEFAULT '', NAME " + nc + " DEFAULT '', SEX INTEGER DEFAULT 0, DBIRTH " + real +
            " DEFAULT 0, ADDR " + nc + " DEFAULT '', TEL " + nc + " DEFAULT '', TEL2 " + nc +
            " DEFAULT '', TEL3 " + nc + " DEFAULT '', EMAIL " + nc +
            " DEFAULT '', MEMO TEXT DEFAULT '', PREMEA " + real +
            " DEFAULT 0, BType TEXT DEFAULT '', Height " + real + " DEFAULT 0, Weight " + real +
            " DEFAULT 0, CustCat TEXT DEFAULT '', CustFG TEXT DEFAULT '', PrtFG INTEGER DEFAULT 0)");
    // One index per sort field: the first screen of any sort order is read from an index.
    for (const char* col : kSubjectSortColumns)
        db.Exec(SubjectSortIndexSql(db, col));
    // CUSTNO is case-blind here as in MECUST, and the index over CUSTNO then MEDATE treats only
    // CUSTNO as case-blind.
    db.Exec("CREATE TABLE MEDATA (MKEY " + db.KeyColumnType() + ", CUSTNO " + nc + " DEFAULT '', MEDATE " +
            real + " DEFAULT 0, MEVOTA INTEGER DEFAULT 0" + PointColumns(db) +
            ", STD TEXT DEFAULT '', MEMO1 TEXT DEFAULT '', MEMO2 TEXT DEFAULT '', AutoKey TEXT DEFAULT '', "
            "PrtFG INTEGER DEFAULT 0)");
    CreateIndex(db, "MeData_CustDate", "MEDATA", {"CUSTNO", "MEDATE"}, {"CUSTNO"});
    // The subject key columns are not made here; EnsureNumberKeys or PrepareServerSchema adds them
    // afterwards.
    db.Exec("CREATE TABLE MEPRO (" + ProgramColumns(db) + ")");
    CreateIndex(db, "MeProB", "MEPRO", {"ProNo"}, {"ProNo"});
    db.Exec(ConditionTable(db));
    CreateIndex(db, "MePrDt_ProNo", "MEPRDT", {"ProNo"}, {"ProNo"});
    db.Exec("CREATE TABLE MEProGP (MKEY " + db.KeyColumnType() +
            ", ProGrp TEXT DEFAULT '', ProName TEXT DEFAULT '', ProAss1 TEXT DEFAULT '', ProAss2 TEXT "
            "DEFAULT '', "
            "ProDsc TEXT DEFAULT '', ProFG1 INTEGER DEFAULT 0)");
    // A plain index on both engines, because ProGrp is not declared case-blind.
    db.Exec("CREATE INDEX ProGrp ON MEProGP(ProGrp)");
}

QString SubjectSortIndexName(const QString& column) {
    return "MeCust_" + column;
}

// On SQLite the index holds the column alone; on the server the row id is appended so that ties
// sort in a stable way. A given name only replaces MeCust_<column>, and the definition stays the
// same.
QString SubjectSortIndexSql(const DbSession& db, const QString& column, const QString& name) {
    return IndexSql(db, name.isEmpty() ? SubjectSortIndexName(column) : name, "MECUST",
                    db.IsServer() ? QStringList{column, "rowid"} : QStringList{column}, kSubjectTextColumns);
}

QStringList SubjectTextSortColumns() {
    return kSubjectTextColumns;
}

// MEMTDB: MKEY, then DtEA1-5, DtPot1-3, DtMA1-3, DtMH1-5, DtML1-5 and DtGpM. Here MKEY and BLOB
// are written as literal types and not taken from the session.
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

// The reference MEPRO adds ProMed1-3 and ProHel1-5 to the shared program columns. Its indexes are
// always plain column indexes, unlike the main tables' server expression indexes.
void CreateReferenceProgramTables(DbSession& db) {
    QString cols = ProgramColumns(db);
    for (int i = 1; i <= 3; ++i)
        cols += QString(", ProMed%1 TEXT DEFAULT ''").arg(i);
    for (int i = 1; i <= 5; ++i)
        cols += QString(", ProHel%1 TEXT DEFAULT ''").arg(i);
    db.Exec("CREATE TABLE MEPRO (" + cols + ")");
    db.Exec("CREATE INDEX MeProB ON MEPRO(ProNo)");
    db.Exec(ConditionTable(db));
    db.Exec("CREATE INDEX MePrDt_ProNo ON MEPRDT(ProNo)");
}

// An existing file is removed first, ignoring any failure, so Create starts from nothing. All
// tables are created inside one DbTransaction that is committed only after every statement has
// run.
void CreateTemplateFile(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    DbSession db(file, DbMode::Create);
    DbTransaction tx(db);
    CreateMainTables(db);
    tx.Commit();
}

// The template session ends when CreateTemplateFile returns. The file is then opened again
// read-write, where EnsureNumberKeys finds the key columns lacking and adds them with their
// indexes and values.
void CreateMainFile(const std::filesystem::path& file) {
    CreateTemplateFile(file);
    DbSession db(file, DbMode::ReadWrite);
    EnsureNumberKeys(db);
}

// Names are lowercased before they are looked up in db.Columns, so "BType" matches "btype". A
// missing table is reported once and its columns are not checked; for example, a MECUST without
// EMAIL yields "MECUST.EMAIL".
std::vector<std::string> MissingMainSchema(DbSession& db) {
    QStringList cust = {"CUSTNO", "NAME",   "SEX",   "DBIRTH", "ADDR",   "TEL",     "TEL2",   "TEL3", "EMAIL",
                        "MEMO",   "PREMEA", "BType", "Height", "Weight", "CustCat", "CustFG", "PrtFG"};
    QStringList data = {"MKEY", "CUSTNO", "MEDATE", "MEVOTA"};
    // MEDATA's expected columns are listed in definition order: the keys, then ME1 to ME24, then
    // the memo and flag columns.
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
        const auto present = db.Columns(table);
        for (const QString& c : columns)
            if (!present.count(c.toLower().toStdString()))
                missing.push_back(std::string(table) + "." + c.toStdString());
    }
    return missing;
}

// The same ME1 to ME24 names that PointColumns declares, in the same order.
QStringList MedataValueColumns() {
    QStringList cols;
    for (int i = 1; i <= 24; ++i)
        cols << QString("ME%1").arg(i);
    return cols;
}

} // namespace oruk
