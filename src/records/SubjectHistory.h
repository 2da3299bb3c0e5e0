#pragma once

#include "analysis/History.h"
#include "records/Records.h"

namespace oruk {

// One subject's history over every stored visit, analysed with the subject's sex and birth date.
struct SubjectHistory {
    Subject subject;
    History history;
};

// Throws DbError when the database cannot be read.
SubjectHistory LoadSubjectHistory(Records& records, const Subject& subject, const DisplayTables& tables);

} // namespace oruk
