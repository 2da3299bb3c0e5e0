#include "db/ServerSubjectCount.h"

namespace oruk {

namespace {

constexpr const char* kCountTable = "OrukSubjectCount";

// Present and readable by this role (another role may have made it).
bool CountTableReadable(DbSession& db) {
    return db
        .Scalar("SELECT CASE WHEN to_regclass('oruksubjectcount') IS NULL THEN false "
                "ELSE has_table_privilege(to_regclass('oruksubjectcount'), 'SELECT') END")
        .toBool();
}

} // namespace

void EnsureServerSubjectCount(DbSession& db) {
    if (!db.IsServer())
        return;
    if (!db.Scalar("SELECT to_regclass('oruksubjectcount') IS NULL").toBool()) {
        db.SetKeepsSubjectCount(CountTableReadable(db));
        return;
    }
    try {
        DbTransaction tx(db);
        // No subject may come or go between the count taken here and the triggers taking over.
        db.Exec("LOCK TABLE MECUST IN SHARE ROW EXCLUSIVE MODE");
        db.Exec(QString("CREATE TABLE %1 (n BIGINT NOT NULL)").arg(kCountTable));
        db.Exec(QString("INSERT INTO %1 (n) SELECT count(*) FROM MECUST").arg(kCountTable));
        // Runs with its owner's rights, so a role that may add subjects need not be able to
        // change the count table itself; the search path is fixed for the same reason.
        db.Exec(QString("CREATE FUNCTION oruk_subject_count() RETURNS trigger LANGUAGE plpgsql "
                        "SECURITY DEFINER SET search_path FROM CURRENT AS $f$ BEGIN "
                        "IF TG_OP = 'INSERT' THEN UPDATE %1 SET n = n + (SELECT count(*) FROM added); "
                        "ELSIF TG_OP = 'DELETE' THEN UPDATE %1 SET n = n - (SELECT count(*) FROM removed); "
                        "ELSE UPDATE %1 SET n = 0; END IF; RETURN NULL; END $f$")
                    .arg(kCountTable));
        db.Exec("CREATE TRIGGER OrukSubjectAdded AFTER INSERT ON MECUST REFERENCING NEW TABLE AS added "
                "FOR EACH STATEMENT EXECUTE FUNCTION oruk_subject_count()");
        db.Exec("CREATE TRIGGER OrukSubjectRemoved AFTER DELETE ON MECUST REFERENCING OLD TABLE AS removed "
                "FOR EACH STATEMENT EXECUTE FUNCTION oruk_subject_count()");
        db.Exec("CREATE TRIGGER OrukSubjectsCleared AFTER TRUNCATE ON MECUST "
                "FOR EACH STATEMENT EXECUTE FUNCTION oruk_subject_count()");
        tx.Commit();
    } catch (const DbError& e) {
        if (e.GetKind() == DbError::Kind::Connection)
            throw;
        // No rights to create it, or another workstation made it at the same moment.
    }
    db.SetKeepsSubjectCount(CountTableReadable(db));
}

std::optional<long long> KeptSubjectCount(DbSession& db) {
    if (!db.KeepsSubjectCount())
        return std::nullopt;
    return db.ScalarKept(QString("SELECT n FROM %1").arg(kCountTable), {}).toLongLong();
}

} // namespace oruk
