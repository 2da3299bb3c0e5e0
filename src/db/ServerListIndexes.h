#pragma once

#include "db/DbSession.h"

namespace oruk {

// A server database made by an earlier version has subject list indexes over the folded text
// alone: a search's count of the rows before it then reads the whole table. Each such index is
// built again holding its column too (see SubjectSortIndexSql), once, by the first workstation
// that opens the database; saves wait meanwhile, the list goes on reading. A role without the
// rights to do it goes on with the indexes as they are.
void EnsureServerListIndexes(DbSession& db);

} // namespace oruk
