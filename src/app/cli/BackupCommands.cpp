/*
 * Runs the backup and restore commands on the main database file of a work directory. Both first
 * ask MainDatabaseAddress whether the records are on a server; if so they print
 * kServerKeepsRecords and exit 1 without touching any file. Backup either lists the backups in the
 * configured backup folder, or finds the main file, checks it for damage and then makes a new
 * backup by request. Restore hands one named backup file and the main database path to
 * RestoreBackup. Success messages go to out and failure messages go to err.
 */
#include "app/cli/CliArgs.h"
#include "app/cli/Commands.h"
#include "app/cli/RecordSupport.h"
#include "core/FileOps.h"
#include "db/Backups.h"
#include "db/DatabaseCheck.h"
#include "db/Schema.h"

#include <QDateTime>
#include <ostream>

namespace oruk::cli {

namespace fs = std::filesystem;

namespace {

const OptionSpec kWorkDirOption{"workdir", OptionKind::Value};
const OptionSpec kDatabaseOption{"database", OptionKind::Value};

// The records are on a server: the server's own tools back them up, nothing is done here.
bool TellServerKeepsRecords(const fs::path& workDir, const std::optional<std::string>& database,
                            std::ostream& err) {
    // No server address means the records are local files, so the caller goes on to back them up
    // or restore them itself.
    if (!MainDatabaseAddress(workDir, database))
        return false;
    err << kServerKeepsRecords << "\n";
    return true;
}

// Column text for --list; a value outside the four named reasons gives an empty column.
const char* ReasonText(BackupReason r) {
    switch (r) {
    case BackupReason::Closing:
        return "closing";
    case BackupReason::BeforeImport:
        return "before-import";
    case BackupReason::BeforeRestore:
        return "before-restore";
    case BackupReason::ByRequest:
        return "request";
    }
    return "";
}

} // namespace

int RunBackup(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(argv, {kWorkDirOption, kDatabaseOption, {"list", OptionKind::Flag}});
    // Backup takes options only, so any positional word is a usage error (CliError, exit 2).
    if (!args.Positional().empty())
        throw CliError("unexpected word '" + args.Positional().front() + "'");
    const auto workDir = CommandWorkDir(args.Value("workdir"));
    if (TellServerKeepsRecords(workDir, args.Value("database"), err))
        return kExitFailure;
    const BackupSettings settings = ReadBackupSettings(workDir);
    if (args.Has("list")) {
        // file, made, subjects, measurements, why: one backup a line, newest first.
        for (const auto& e : ListBackups(settings.folder))
            out << e.file.string() << "\t"
                << e.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString() << "\t" << e.subjects
                << "\t" << e.measurements << "\t" << ReasonText(e.reason) << "\n";
        return kExitOk;
    }
    // The main database is looked up without regard to case; when it is absent nothing is written
    // and the exit code is 1.
    const auto main = FindFileNoCase(workDir, dbfiles::Main);
    if (!main) {
        err << "oruk-cli backup: there is no main database " << (workDir / dbfiles::Main).string()
            << "; nothing was backed up\n";
        return kExitFailure;
    }
    // A damaged main file is never copied into a backup. The newest good backup, if there is one,
    // is named together with a ready-made restore command for this work directory.
    if (CheckDatabaseFile(*main).Damaged()) {
        const auto good = NewestGoodBackup(settings.folder);
        err << DatabaseDamagedText(*main, good ? good->file : fs::path()) << "\n";
        if (good)
            err << "restore it with: oruk-cli restore " << good->file.string() << " --workdir "
                << workDir.string() << "\n";
        return kExitFailure;
    }
    const BackupOutcome made =
        MakeBackup(*main, settings, BackupReason::ByRequest, QDateTime::currentDateTime());
    (made.ok ? out : err) << made.message << "\n";
    return made.ok ? kExitOk : kExitFailure;
}

int RunRestore(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(argv, {kWorkDirOption, kDatabaseOption});
    if (args.Positional().size() != 1)
        throw CliError(
            "restore needs one backup file: oruk-cli restore FILE (oruk-cli backup --list shows them)");
    const auto workDir = CommandWorkDir(args.Value("workdir"));
    if (TellServerKeepsRecords(workDir, args.Value("database"), err))
        return kExitFailure;
    // Made absolute against the process's current directory, not the work directory, so a relative
    // FILE means what the shell sees.
    const fs::path backup = fs::absolute(args.Positional().front());
    // When no main file exists in any letter case, the restore target is workDir/Main under its
    // standard name.
    const fs::path main = FindFileNoCase(workDir, dbfiles::Main).value_or(workDir / dbfiles::Main);
    const RestoreOutcome restored =
        RestoreBackup(backup, main, ReadBackupSettings(workDir), QDateTime::currentDateTime());
    (restored.ok ? out : err) << restored.message << "\n";
    return restored.ok ? kExitOk : kExitFailure;
}

} // namespace oruk::cli
