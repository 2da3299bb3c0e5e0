/*
 * Opens one SQLite connection with the access the caller picks, and keeps the last failure code
 * and message for the caller to read. The constructor never throws: when the open fails the handle
 * stays null, and Exec and Count then return failure without calling SQLite. Each later failure
 * goes through Remember, which prefers the connection's own message over the code's generic text.
 */
#include "db/SqliteFile.h"

#include <sqlite3.h>

namespace oruk {

SqliteFile::SqliteFile(const std::filesystem::path& file, Access access) {
    // NOMUTEX leaves the connection without SQLite's own locking, so one object must not be used
    // from two threads at once.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (access) {
    case Access::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Access::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Access::Create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        code_ = rc;
        // sqlite3_open_v2 can hand back a handle even when it fails; its message is the more
        // specific one, and the handle must still be closed.
        error_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return;
    }
    db_ = db;
    // Another program holding the file for a moment is waited for, as the Qt connections do.
    sqlite3_busy_timeout(db_, 5000);
}

SqliteFile::~SqliteFile() {
    if (db_)
        sqlite3_close(db_);
}

void SqliteFile::Remember(int code) {
    code_ = code;
    error_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
}

bool SqliteFile::Exec(const char* sql) {
    if (!db_)
        return false;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Remember(rc);
        return false;
    }
    return true;
}

std::optional<long long> SqliteFile::Count(const std::string& sql) {
    if (!db_)
        return std::nullopt;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        Remember(rc);
        // A failed prepare may leave stmt null, and finalizing a null statement does nothing in
        // SQLite.
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    rc = sqlite3_step(stmt);
    std::optional<long long> value;
    // A statement that yields no row also gives nullopt, with its step code remembered.
    if (rc == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    else
        Remember(rc);
    sqlite3_finalize(stmt);
    return value;
}

} // namespace oruk
