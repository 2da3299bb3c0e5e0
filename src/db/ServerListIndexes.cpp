#include "db/ServerListIndexes.h"

#include "db/Schema.h"

namespace oruk {

namespace {

// The list index of the column holds no column beyond its keys.
bool LacksItsColumn(DbSession& db, const QString& column) {
    return db.Scalar("SELECT count(*) FROM pg_catalog.pg_index i WHERE i.indexrelid = to_regclass(?) "
                     "AND i.indnatts = i.indnkeyatts",
                     {SubjectSortIndexName(column).toLower()})
               .toInt() > 0;
}

} // namespace

void EnsureServerListIndexes(DbSession& db) {
    if (!db.IsServer())
        return;
    QStringList lacking;
    for (const QString& column : SubjectTextSortColumns())
        if (LacksItsColumn(db, column))
            lacking << column;
    for (const QString& column : lacking) {
        const QString name = SubjectSortIndexName(column);
        try {
            DbTransaction tx(db);
            // One workstation at a time; readers go on, writers wait for the build.
            db.Exec("LOCK TABLE MECUST IN SHARE ROW EXCLUSIVE MODE");
            if (!LacksItsColumn(db, column))
                continue; // another workstation did it meanwhile
            // Built beside the old one first, so the list is kept from its table only for the
            // moment the old index is dropped.
            db.Exec(SubjectSortIndexSql(db, column, name + "_new"));
            db.Exec("DROP INDEX " + name);
            db.Exec("ALTER INDEX " + name + "_new RENAME TO " + name.toLower());
            tx.Commit();
        } catch (const DbError& e) {
            if (e.GetKind() == DbError::Kind::Connection)
                throw;
            return; // not the owner of the table: the old indexes still give every answer
        }
    }
}

} // namespace oruk
