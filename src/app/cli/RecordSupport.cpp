/*
 * Shared helpers for the record commands. They resolve the working directory and the main database
 * address (a --database option first, then the working directory's setting file), check that a
 * local folder holds a practice, and open the databases. Start-up messages go to the caller's
 * error stream, and each kind of failure becomes an exception with its own wording. They also
 * parse an --mkey into a stored measurement, insist that a subject number is held by exactly one
 * subject, and parse a 24-value list. Errors in what the user typed are CliError; problems with
 * the folder or the databases are std::runtime_error.
 */
#include "app/cli/RecordSupport.h"

#include "app/cli/CliArgs.h"
#include "core/WorkDir.h"
#include "db/Backups.h"
#include "db/Provisioning.h"
#include "db/ServerDatabase.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace oruk::cli {

namespace {

// Passes each start-up message to a stream and drops the numeric first argument. It holds only a
// reference, so the stream must outlive it; OpenDatabases keeps it on its own stack.
struct ErrObserver : StartupObserver {
    explicit ErrObserver(std::ostream& e) : err(e) {}
    void Message(int, const std::string& text) override { err << text << "\n"; }
    std::ostream& err;
};

} // namespace

std::filesystem::path CommandWorkDir(const std::optional<std::string>& option) {
    // A present but empty --workdir is refused here rather than being passed on as an empty path.
    if (option && option->empty())
        throw CliError("--workdir needs a directory");
    return ResolveWorkDir(option ? std::optional<std::filesystem::path>(*option) : std::nullopt);
}

std::optional<ServerAddress> MainDatabaseAddress(const std::filesystem::path& workDir,
                                                 const std::optional<std::string>& option) {
    std::string why;
    if (option) {
        // The URL shape is checked first, so a folder path or other text gets the usage hint
        // rather than a parser message.
        if (!IsServerUrl(*option))
            throw CliError("--database needs a server address postgresql://user@host[:port]/dbname");
        auto address = ParseServerUrl(*option, &why);
        if (!address)
            throw CliError("--database: " + why);
        return address;
    }
    const auto setting = ReadMainDatabaseSetting(workDir);
    if (!setting)
        return std::nullopt;
    auto address = ParseServerUrl(*setting, &why);
    // A bad setting file is a std::runtime_error naming that file, not a CliError, because the
    // fault lies in the folder and not in what the user typed.
    if (!address)
        throw std::runtime_error((workDir / kMainDatabaseSettingFile).string() + ": " + why);
    return address;
}

void RequirePractice(const std::filesystem::path& workDir) {
    if (!HoldsPractice(workDir))
        throw std::runtime_error("no O.R.U.K. working directory at " + workDir.string() +
                                 " (no main database there: a folder that is not mounted, or a new one); "
                                 "'oruk-cli init --workdir " +
                                 workDir.string() + "' sets up a new one");
}

DatabaseConnections OpenDatabases(const std::filesystem::path& workDir,
                                  const std::optional<std::string>& database, std::ostream& err, bool setUp) {
    // This runs before the practice check, so a malformed --database or setting file is reported
    // before any missing-practice message.
    const auto server = MainDatabaseAddress(workDir, database);
    // The records of a server address given here are the server's; the folder keeps only the
    // reference databases.
    if (!setUp && !database)
        RequirePractice(workDir);
    // The folder is provisioned on every call, and before start-up, so the reference databases are
    // there when they are opened.
    ProvisionWorkDir(workDir, InstalledDataDir());
    ErrObserver observer(err);
    StartupResult result =
        server ? RunDatabaseStartup(workDir, observer, *server) : RunDatabaseStartup(workDir, observer);
    // The failures are checked in order: a server address first, then a damaged local main
    // database (with a restore hint), then any other failure.
    if (!result.ok && server)
        throw std::runtime_error("the main database on " + server->text + " cannot be used");
    if (!result.ok && !result.damagedMain.empty()) {
        // The hint names the newest good backup in the configured backup folder; when there is
        // none, the message says so instead.
        const auto good = NewestGoodBackup(ReadBackupSettings(workDir).folder);
        throw std::runtime_error("the main database " + result.damagedMain.string() +
                                 " is damaged and was not used" +
                                 (good ? "; restore the newest good backup with: oruk-cli restore " +
                                             good->file.string() + " --workdir " + workDir.string()
                                       : std::string("; no good backup was found")));
    }
    if (!result.ok)
        throw std::runtime_error("the databases in " + workDir.string() + " cannot be used");
    return std::move(result.connections);
}

Records::Loaded LoadStoredMeasurement(DbSession& main, const std::string& mkeyText) {
    int mkey = 0;
    const auto res = std::from_chars(mkeyText.data(), mkeyText.data() + mkeyText.size(), mkey);
    // The whole text must be digits that fit an int and give at least 1, so "12a", "0", "-3", "+5"
    // and out-of-range text are all refused.
    if (res.ec != std::errc() || res.ptr != mkeyText.data() + mkeyText.size() || mkey <= 0)
        throw CliError("--mkey needs a positive whole number, not '" + mkeyText + "'");
    Records records(main);
    auto loaded = records.LoadMeasurement(mkey);
    if (!loaded)
        throw CliError("no stored measurement has MKEY " + mkeyText);
    if (records.SubjectsNumbered(loaded->subject.CustNo).size() > 1)
        OnlySubjectNumbered(records, loaded->subject.CustNo); // names the subjects sharing it
    return *loaded;
}

Subject OnlySubjectNumbered(Records& records, const std::string& no) {
    const auto subjects = records.SubjectsNumbered(no);
    if (subjects.empty())
        throw CliError("no subject has the number " + no);
    if (subjects.size() > 1) {
        std::string names;
        for (const auto& s : subjects)
            names += (names.empty() ? "" : ", ") + TrimText(s.Name);
        throw CliError(std::to_string(subjects.size()) + " subjects share the number " +
                       TrimText(subjects.front().CustNo) + " (" + names +
                       "); renumber one of them in the record browser first");
    }
    return subjects.front();
}

PointValues ParseRecordValueList(const std::string& text, const char* option) {
    PointValues values{};
    std::size_t start = 0;
    int count = 0;
    // Uses <= so that a trailing comma or empty text still yields one last, empty field, which is
    // refused. After the final field, start becomes size+1 and the loop ends.
    while (start <= text.size()) {
        // With no further comma, the field runs to the end of the text.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string field = text.substr(start, comma - start);
        while (!field.empty() && field.front() == ' ')
            field.erase(field.begin());
        while (!field.empty() && field.back() == ' ')
            field.pop_back();
        double v = 0;
        const auto res = std::from_chars(field.data(), field.data() + field.size(), v);
        // Only spaces are trimmed. A leading '+', NaN, infinity or a negative value fails here.
        if (field.empty() || res.ec != std::errc() || res.ptr != field.data() + field.size() ||
            !std::isfinite(v) || v < 0)
            throw CliError(std::string("--") + option +
                           " needs 24 numbers of at least 0, separated by commas");
        // An extra field is still validated before this stops the loop. With 25 or more fields the
        // count is left at 25, so the error reports "got 25".
        if (++count > kPointCount)
            break;
        // The values land at indices 1 through kPointCount, because count is incremented first.
        values[count] = v;
        start = comma + 1;
    }
    if (count != kPointCount)
        throw CliError(std::string("--") + option + " needs exactly 24 numbers, got " +
                       std::to_string(count));
    return values;
}

} // namespace oruk::cli
