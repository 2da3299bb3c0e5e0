#pragma once

#include "db/DbSession.h"

#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

namespace oruk {

// File names in the working directory.
namespace dbfiles {
inline constexpr const char* Template = "MeSpa_60.mdb";
inline constexpr const char* Fresh = "oruk_60.mdb";
inline constexpr const char* Main = "oruk6.mdb";
inline constexpr const char* Previous = "oruk4.mdb";
inline constexpr const char* Old = "oruk.mdb";
inline constexpr const char* Texts = "orukTW.mdb";
inline constexpr const char* Programs = "orukMTW.mdb";
inline constexpr const char* Transfer = "MeTran.mdb";
inline constexpr const char* PictureFolder = "Data";
} // namespace dbfiles

// Tables of the main database (and of the template and transfer files): MECUST, MEDATA, MEPRO,
// MEPRDT, MEProGP with their indexes. Yes/no columns hold 0/1, dates days since 1899-12-30 in a
// REAL, pictures the image file's bytes in a BLOB.
void CreateMainTables(DbSession& db);
// The subject list's index over one sort column (on the server with the row id that breaks ties
// in the list's order), as this engine builds it; named MeCust_<column> unless `name` is given.
QString SubjectSortIndexName(const QString& column);
QString SubjectSortIndexSql(const DbSession& db, const QString& column, const QString& name = {});
// The sort columns compared without letter case (CUSTNO, NAME, the telephones, ADDR, EMAIL).
QStringList SubjectTextSortColumns();
// The reference texts (MEMTDB).
void CreateTextTables(DbSession& db);
// The reference programs: MEPRO with its advice columns and MEPRDT.
void CreateReferenceProgramTables(DbSession& db);

// A new, empty main-layout file (the template; transfer files are copies of it).
void CreateTemplateFile(const std::filesystem::path& file);
// A new, empty main database: the template's tables with the folded number keys the start-up
// adds to every main database.
void CreateMainFile(const std::filesystem::path& file);

// What an open main database lacks of the tables and columns the system reads and writes:
// "MEDATA" for a missing table, "MECUST.EMAIL" for a missing column; empty when it is complete.
// The folded number keys are not asked for: the start-up adds them to older files.
std::vector<std::string> MissingMainSchema(DbSession& db);

// Column names as the system writes them, in copy order.
QStringList MedataValueColumns(); // ME1 ... ME24

} // namespace oruk
