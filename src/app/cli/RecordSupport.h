#pragma once

#include "db/DatabaseStartup.h"
#include "records/Records.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace oruk::cli {

// The working directory of a command: --workdir, else the default one.
std::filesystem::path CommandWorkDir(const std::optional<std::string>& option);

// Refreshes the working directory from the installed data and runs the database start-up as the
// program does. Messages go to err. Throws std::runtime_error when the databases cannot be opened,
// and when a local working directory holds no practice yet, unless setUp asks for a new one.
// The main database: --database postgresql://..., else the working directory's setting file, else
// the SQLite file in the working directory.
std::optional<ServerAddress> MainDatabaseAddress(const std::filesystem::path& workDir,
                                                 const std::optional<std::string>& option);
DatabaseConnections OpenDatabases(const std::filesystem::path& workDir,
                                  const std::optional<std::string>& database, std::ostream& err,
                                  bool setUp = false);
// Throws std::runtime_error, naming `oruk-cli init`, when workDir holds no practice.
void RequirePractice(const std::filesystem::path& workDir);

// A stored measurement with its subject (for --mkey). Throws CliError when there is no such key,
// or when two subjects share its number (whose sex and age would count cannot be told).
Records::Loaded LoadStoredMeasurement(DbSession& main, const std::string& mkeyText);

// The one subject with a number (letter case ignored). Throws CliError when there is none, or when
// two or more share it: a command line addresses subjects by number and must not pick one.
Subject OnlySubjectNumbered(Records& records, const std::string& no);

// "--values 1,2,...,24": exactly 24 numbers, each at least 0. Throws CliError.
PointValues ParseRecordValueList(const std::string& text, const char* option);

} // namespace oruk::cli
