#pragma once

#include "db/DbSession.h"

#include <string>

namespace oruk {

// Subject and program numbers compare without letter case in every script: "Émile" and "émile",
// "ＡＢ" and "ａｂ" are one number. The rule is computed here, not by a database collation, so
// every database engine stores and compares the same key.
std::string FoldedNumber(const std::string& number); // trimmed, canonically composed, case folded

// The main database keeps each subject's and each program's folded number in an indexed column
// (MECUST.CUSTKEY, MEPRO.ProKey), which the duplicate checks and look-ups compare with.
inline constexpr const char* kSubjectKeyColumn = "CUSTKEY";
inline constexpr const char* kProgramKeyColumn = "ProKey";

// Adds the key columns and their indexes when a file lacks them (files of an older release) and
// sets every key that is not set yet, in one transaction of its own; a file that needs nothing is
// not written.
void EnsureNumberKeys(DbSession& main);
// Sets the keys of rows written without one (a conversion or an import copies rows in bulk):
// every writer of MECUST or MEPRO rows that does not set the key itself calls this before it
// commits.
void FillNumberKeys(DbSession& main);

} // namespace oruk
