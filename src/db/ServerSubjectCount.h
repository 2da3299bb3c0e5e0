#pragma once

#include "db/DbSession.h"

#include <optional>

namespace oruk {

// On the server, counting the subjects reads every row (tens of milliseconds for a large clinic),
// and the list asks for the count on every refresh. The count is therefore kept in a one-row
// table that triggers on MECUST change in the same transaction as the rows, so it is exactly what
// count(*) would say to every reader.

// Creates the kept count on a server database that lacks it (started from the rows present).
// A role without the rights to create it goes on without: the count is then read from the rows.
void EnsureServerSubjectCount(DbSession& db);

// The kept count, or nothing when this database does not keep one (SQLite, or a server database
// whose role could not create it).
std::optional<long long> KeptSubjectCount(DbSession& db);

} // namespace oruk
