#pragma once

// The throwaway PostgreSQL server the test command starts (tools/pgtest-server.sh, wired in as a
// CTest fixture): each test gets a database of its own on it and drops it afterwards.

#include "db/DbSession.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace oruk::test {

inline bool PostgresInstalled() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
        if (std::filesystem::exists(entry.path() / "bin" / "initdb", ec))
            return true;
    return false;
}

inline std::string TestServerSocket() {
    return ORUK_TEST_PG_SOCKET;
}

inline std::string TestServerUrl(const std::string& database,
                                 const std::string& socket = TestServerSocket()) {
    return "postgresql:///" + database + "?host=" + socket + "&port=54329&user=oruk";
}

// tools/pgtest-server.sh COMMAND LINK: start, stop, halt (stop keeping the data), resume.
inline int TestServerScript(const std::string& command, const std::string& link) {
    const std::string line = "bash '" + std::string(ORUK_SOURCE_DIR) + "/tools/pgtest-server.sh' " + command +
                             " '" + link + "' >/dev/null";
    return std::system(line.c_str());
}

// Skips the test when PostgreSQL is missing; a server that should be there but is not fails it.
#define ORUK_REQUIRE_TEST_SERVER()                                                                           \
    do {                                                                                                     \
        if (!::oruk::test::PostgresInstalled())                                                              \
            GTEST_SKIP() << "PostgreSQL is not installed: the server variant of this test is skipped";       \
    } while (0)

// A fresh, empty database on the test server for one test.
class ServerDatabase {
public:
    explicit ServerDatabase(std::string socket = TestServerSocket()) : socket_(std::move(socket)) {
        std::random_device rd;
        name_ = "oruk_t_" + std::to_string(rd()) + "_" + std::to_string(rd() % 100000);
        DbSession admin(*ParseServerUrl(TestServerUrl("postgres", socket_)));
        admin.Exec("CREATE DATABASE " + QString::fromStdString(name_));
    }
    ~ServerDatabase() {
        try {
            DbSession admin(*ParseServerUrl(TestServerUrl("postgres", socket_)));
            admin.Exec("DROP DATABASE IF EXISTS " + QString::fromStdString(name_) + " WITH (FORCE)");
        } catch (const DbError&) {
        }
    }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    std::string Url() const { return TestServerUrl(name_, socket_); }
    ServerAddress Address() const { return *ParseServerUrl(Url()); }
    const std::string& Name() const { return name_; }

private:
    std::string socket_;
    std::string name_;
};

inline std::string EngineName(const ::testing::TestParamInfo<DbEngine>& info) {
    return info.param == DbEngine::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace oruk::test
