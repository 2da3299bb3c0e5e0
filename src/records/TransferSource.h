#pragma once

#include "db/DbSession.h"

namespace oruk {

// What an export takes from the main database, as the transfer window lists and counts it. The
// lists are scrollable queries a list model fetches from as rows are shown (DbSession::OpenList:
// a failure leaves the query inactive); the counts throw DbError.
QSqlQuery TransferProgramList(DbSession& main); // ProNo, ProName by number
QSqlQuery TransferSubjectList(DbSession& main); // CUSTNO, NAME, ADDR by number
int TransferProgramCount(DbSession& main);
int TransferSubjectCount(DbSession& main);

} // namespace oruk
