#pragma once

#include <filesystem>
#include <string>

namespace oruk {

// What SQLite's own check says of a database file.
struct DatabaseCheck {
    enum class State {
        Sound,
        Damaged,    // the check reports a fault, or the file is not a readable database
        Unreadable, // the file could not be checked (missing, in use, no permission): no verdict
    };
    State state = State::Unreadable;
    std::string detail; // SQLite's first findings, for logs and the operator's detail line

    bool Sound() const { return state == State::Sound; }
    bool Damaged() const { return state == State::Damaged; }
};

// Runs PRAGMA integrity_check on the file through a connection of its own. The full check and not
// quick_check: changed bytes inside a record leave every page well formed and show only as an
// index entry that no longer matches its row, which quick_check does not compare.
// A writable file is opened for writing so a journal left by a stopped write is rolled back first,
// as any use of the file would; a read-only one is checked as it is.
DatabaseCheck CheckDatabaseFile(const std::filesystem::path& file);

// "資料庫檔案 X 已經損壞…": the refusal of a damaged database, naming the file. newestGood names the
// newest backup that passed its check (empty: none).
std::string DatabaseDamagedText(const std::filesystem::path& file, const std::filesystem::path& newestGood);

} // namespace oruk
