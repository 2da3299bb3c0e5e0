#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct sqlite3;

namespace oruk {

// One connection of SQLite's own on a database file, beside the Qt connections: the check and the
// online backup work on files the Qt driver may not have open (backups, a refused main database).
class SqliteFile {
public:
    enum class Access { ReadOnly, ReadWrite, Create };
    // Throws nothing: IsOpen() tells, Error() says why.
    SqliteFile(const std::filesystem::path& file, Access access);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool IsOpen() const { return db_ != nullptr; }
    sqlite3* Handle() const { return db_; }
    int LastCode() const { return code_; }
    const std::string& Error() const { return error_; }

    // Runs statements without results; false with Error() set on failure.
    bool Exec(const char* sql);
    // The first column of the first row as a number; nullopt when the statement fails.
    std::optional<long long> Count(const std::string& sql);

private:
    void Remember(int code);
    sqlite3* db_ = nullptr;
    int code_ = 0;
    std::string error_;
};

} // namespace oruk
