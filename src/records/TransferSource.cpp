/*
 * Builds the export side's reads of the main database: programs and subjects as number-ordered
 * scrollable lists for the list models, and each table's row count.
 */
#include "records/TransferSource.h"

namespace oruk {

// The column order here is the order the list model reads.
QSqlQuery TransferProgramList(DbSession& main) {
    return main.OpenList("SELECT ProNo, ProName FROM MEPRO ORDER BY ProNo ASC");
}

QSqlQuery TransferSubjectList(DbSession& main) {
    return main.OpenList("SELECT CUSTNO, NAME, ADDR FROM MECUST ORDER BY CUSTNO ASC");
}

int TransferProgramCount(DbSession& main) {
    return main.Scalar("SELECT count(*) FROM MEPRO").toInt();
}

int TransferSubjectCount(DbSession& main) {
    return main.Scalar("SELECT count(*) FROM MECUST").toInt();
}

} // namespace oruk
