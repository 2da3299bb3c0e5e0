#pragma once

#include "TestServer.h"
#include "db/DbSession.h"
#include "db/Schema.h"
#include "db/ServerDatabase.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace oruk::test {

// A temporary working directory, removed after the test.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() /
              ("oruk-records-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The installed files of a working directory: template and both reference databases.
    void InstallBase() {
        CreateTemplateFile(dir / dbfiles::Template);
        {
            DbSession t(dir / dbfiles::Texts, DbMode::Create);
            CreateTextTables(t);
        }
        DbSession p(dir / dbfiles::Programs, DbMode::Create);
        CreateReferenceProgramTables(p);
    }

    bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

    std::filesystem::path dir;
};

// A test that runs once on a SQLite main database in the working directory and once on an
// empty database of the test server that the workstation gave its tables.
class MainDatabaseTest : public TempDirTest, public ::testing::WithParamInterface<DbEngine> {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (OnServer() && !PostgresInstalled())
            GTEST_SKIP() << "PostgreSQL is not installed: the server variant of this test is skipped";
        OpenMain(db);
    }
    void TearDown() override {
        db.Close();
        for (auto* s : extra)
            s->Close();
        servers.clear();
        TempDirTest::TearDown();
    }
    bool OnServer() const { return GetParam() == DbEngine::PostgreSQL; }
    // Opens a new main database of the engine under test: a template copy under `sub`, or a
    // server database of its own.
    void OpenMain(DbSession& session, const std::string& sub = {}) {
        if (&session != &db)
            extra.push_back(&session);
        if (OnServer()) {
            servers.push_back(std::make_unique<ServerDatabase>());
            session.OpenServer(servers.back()->Address());
            PrepareServerSchema(session);
        } else {
            const auto file = (sub.empty() ? dir : dir / sub) / dbfiles::Main;
            std::filesystem::create_directories(file.parent_path());
            CreateMainFile(file);
            session.Open(file, DbMode::ReadWrite);
        }
    }

    std::vector<std::unique_ptr<ServerDatabase>> servers;
    std::vector<DbSession*> extra;
    DbSession db;
};

// The rows a list query gives, each its columns joined by "|"; the query must be ready for a list
// model: active and scrollable.
inline std::vector<std::string> ListRows(QSqlQuery query) {
    EXPECT_TRUE(query.isActive()) << query.lastError().text().toStdString();
    EXPECT_FALSE(query.isForwardOnly()); // a list model shows nothing of a forward-only query
    std::vector<std::string> rows;
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i)
            columns << query.value(i).toString();
        rows.push_back(columns.join('|').toStdString());
    }
    return rows;
}

#define ORUK_ON_BOTH_ENGINES(Suite)                                                                          \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(DbEngine::SQLite, DbEngine::PostgreSQL),      \
                             EngineName)

} // namespace oruk::test
