#pragma once

#include "analysis/History.h"
#include "records/Records.h"

#include <optional>

namespace oruk {

// One subject's history over every stored visit, analysed with the subject's sex and birth date.
struct SubjectHistory {
    Subject subject;
    History history;
};

// The stored subject row of the current subject: the one with its number, and where several share
// the number the one whose name and birth date match too (else the first). Nothing when no row
// has the number. Throws DbError when the database cannot be read.
std::optional<Subject> StoredSubjectOf(Records& records, const SubjectInfo& current);

// Throws DbError when the database cannot be read.
SubjectHistory LoadSubjectHistory(Records& records, const Subject& subject, const DisplayTables& tables);

} // namespace oruk
