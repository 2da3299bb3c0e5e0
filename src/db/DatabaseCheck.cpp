/*
 * Decides whether a SQLite database file is sound, damaged or could not be checked, by running an
 * integrity check over a connection of its own, and words the refusal shown for a damaged file.
 * CheckDatabaseFile sends every failure through Verdict, which sorts SQLite codes into damage or
 * unreadability.
 */
#include "db/DatabaseCheck.h"

#include "db/SqliteFile.h"

#include <sqlite3.h>
#include <unistd.h>

namespace oruk {

namespace fs = std::filesystem;

namespace {

bool IsDamageCode(int code) {
    // Extended codes keep the primary code in the low byte, so SQLITE_CORRUPT_INDEX masks to
    // SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

DatabaseCheck Verdict(int code, const std::string& what) {
    DatabaseCheck c;
    c.state = IsDamageCode(code) ? DatabaseCheck::State::Damaged : DatabaseCheck::State::Unreadable;
    c.detail = what;
    return c;
}

} // namespace

DatabaseCheck CheckDatabaseFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return Verdict(SQLITE_CANTOPEN, file.string() + " is not a regular file");
    // The folder must be writable as well, since rolling back a journal deletes it there.
    const bool writable = access(file.c_str(), W_OK) == 0 && access(file.parent_path().c_str(), W_OK) == 0;
    SqliteFile db(file, writable ? SqliteFile::Access::ReadWrite : SqliteFile::Access::ReadOnly);
    if (!db.IsOpen())
        return Verdict(db.LastCode(), db.Error());
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db.Handle(), "PRAGMA integrity_check(20)", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return Verdict(sqlite3_extended_errcode(db.Handle()), sqlite3_errmsg(db.Handle()));
    }
    std::string findings;
    bool ok = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const std::string line = text ? text : "";
        // A sound file yields the single row "ok"; otherwise up to 20 findings are joined with ";
        // ".
        if (line == "ok" && findings.empty())
            ok = true;
        else
            findings += (findings.empty() ? "" : "; ") + line;
    }
    // Taken before finalizing, so the step's own code and message are reported.
    const int stepCode = sqlite3_extended_errcode(db.Handle());
    const std::string stepError = sqlite3_errmsg(db.Handle());
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return Verdict(stepCode, stepError);
    DatabaseCheck c;
    c.state = ok && findings.empty() ? DatabaseCheck::State::Sound : DatabaseCheck::State::Damaged;
    c.detail = findings;
    return c;
}

std::string DatabaseDamagedText(const fs::path& file, const fs::path& newestGood) {
    std::string text = "資料庫檔案 " + file.string() +
                       " 已經損壞（資料庫的完整性檢查發現錯誤）。為了不讓損壞的資料擴散，系統不使用它，"
                       "檔案保持原狀。";
    // An empty path means no backup passed its check.
    if (newestGood.empty())
        text += "找不到完好的備份。";
    else
        text += "最新的完好備份是 " + newestGood.string() + "，可以用它還原。";
    return text;
}

} // namespace oruk
