/*
 * Runs the analyze command. The measurement comes either from --values (with optional --std,
 * --sex, --birth and --date) or from a stored record picked by --mkey. It is analysed with display
 * tables chosen by --coefficients and --order, then program and reference data are added from
 * whichever databases are available, and the result prints as JSON or text. The --mkey path opens
 * the databases through the usual start-up, while plain values only open existing files read-only.
 * All checks and the whole rendering finish before anything is written to out.
 */
#include "analysis/Analysis.h"
#include "app/cli/AnalysisOutput.h"
#include "app/cli/AnalysisRecords.h"
#include "app/cli/CliArgs.h"
#include "app/cli/Commands.h"
#include "app/cli/RecordSupport.h"
#include "core/EntryRules.h"
#include "core/FileOps.h"
#include "core/OleDate.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "core/WorkDir.h"
#include "db/Schema.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <ostream>
#include <sstream>

namespace oruk::cli {

namespace {

std::string_view Trim(std::string_view s) {
    // Strips spaces and tabs at both ends only.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Exactly 24 comma-separated decimal numbers, by point index.
PointValues ParsePointList(const std::string& option, const std::string& text) {
    // Values go into values[1..24] by count, so the points are numbered from 1. Each field is
    // trimmed and must parse whole as a finite decimal: " 12.5 " passes, while "12.5x", an empty
    // field or "inf" fail with the point number.
    PointValues values{};
    std::string_view rest = text;
    int count = 0;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view field = Trim(rest.substr(0, comma));
        // The count is checked before parsing, so a 25th field fails as "got more" even if it is
        // not a number.
        ++count;
        if (count > kPointCount)
            throw CliError("--" + option + " needs exactly 24 numbers, got more");
        double v = 0;
        const auto res = std::from_chars(field.data(), field.data() + field.size(), v);
        if (field.empty() || res.ec != std::errc() || res.ptr != field.data() + field.size() ||
            !std::isfinite(v))
            throw CliError("--" + option + ": ME" + std::to_string(count) + " is not a number: '" +
                           std::string(field) + "'");
        values[count] = v;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    // Too few fields fail after the loop; for example, "1,2,3" reports "got 3". A trailing comma
    // leaves an empty last field, which fails as not a number.
    if (count != kPointCount)
        throw CliError("--" + option + " needs exactly 24 numbers, got " + std::to_string(count));
    return values;
}

double ParseDateOption(const std::string& option, const std::string& text, bool withTime) {
    const std::optional<double> date = ParseIsoDate(text);
    // ParseIsoDate may accept a time part. When withTime is false the text must be exactly 10
    // characters, so only YYYY-MM-DD passes for --birth.
    if (!date || (!withTime && text.size() != 10))
        throw CliError("--" + option + ": not a valid date: '" + text + "' (expected YYYY-MM-DD" +
                       (withTime ? "[THH:MM[:SS]])" : ")"));
    return *date;
}

// The birthday and measuring date given on the command line, held to the rules the records keep.
void RefuseBirth(double birth, double meDate, double today) {
    // The birthday is checked against today first, then against the measuring date. Either refusal
    // becomes a --birth error.
    if (auto why = BirthdayRefusal(birth, today))
        throw CliError("--birth: " + *why);
    if (auto why = MeasuredBeforeBirthRefusal(birth, meDate))
        throw CliError("--birth: " + *why);
}

std::string Choice(const CliArgs& args, const std::string& option,
                   std::initializer_list<const char*> allowed) {
    // With no value, the first allowed item is the default. Otherwise the value must equal an item
    // exactly, case included, and the error lists all the items.
    const std::optional<std::string> value = args.Value(option);
    if (!value)
        return *allowed.begin();
    std::string list;
    for (const char* a : allowed) {
        if (*value == a)
            return *value;
        list += (list.empty() ? "" : ", ") + std::string(a);
    }
    throw CliError("--" + option + " must be one of " + list + ", not '" + *value + "'");
}

} // namespace

int RunAnalyze(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(argv, {{"values", OptionKind::Value},
                              {"std", OptionKind::Value},
                              {"sex", OptionKind::Value},
                              {"birth", OptionKind::Value},
                              {"date", OptionKind::Value},
                              {"coefficients", OptionKind::Value},
                              {"order", OptionKind::Value},
                              {"workdir", OptionKind::Value},
                              {"database", OptionKind::Value},
                              {"mkey", OptionKind::Value},
                              {"json", OptionKind::Flag}});
    if (!args.Positional().empty())
        throw CliError("unexpected argument '" + args.Positional().front() + "'");
    const std::optional<std::string> mkeyText = args.Value("mkey");
    const std::optional<std::string> valuesText = args.Value("values");
    // --mkey takes the measurement, sex, birthday and date from the store, so giving any of those
    // options with it is an error. Without --mkey, --values is required.
    if (mkeyText) {
        for (const char* option : {"values", "std", "sex", "birth", "date"})
            if (args.Has(option))
                throw CliError(std::string("--") + option +
                               " cannot be used with --mkey: the stored measurement gives it");
    } else if (!valuesText) {
        throw CliError("--values V1,...,V24 or --mkey N is required");
    }

    MeasurementRecord record;
    AnalysisSubject subject;
    const double today = OleNow();
    // A stored measurement runs the database start-up first, as the program does; plain values
    // only read what the working directory already holds and never create a file.
    DatabaseConnections connections;
    std::unique_ptr<DbSession> readMain, readTexts, readPrograms;
    if (mkeyText) {
        connections = OpenDatabases(CommandWorkDir(args.Value("workdir")), args.Value("database"), err);
        Records::Loaded loaded = LoadStoredMeasurement(*connections.main, *mkeyText);
        record = std::move(loaded.record);
        // The stored subject's number, name, phone, sex and birthday are copied into the analysis
        // subject.
        subject.CustNo = loaded.subject.CustNo;
        subject.Name = loaded.subject.Name;
        subject.Tel = loaded.subject.Tel;
        subject.Male = loaded.subject.Male;
        subject.Birth = loaded.subject.Birth;
        // A stored value that is not above 0, including NaN, marks an unfinished measurement and
        // stops the command.
        for (int i = 1; i <= kPointCount; ++i)
            if (!(record.Values[i] > 0))
                throw CliError("the stored measurement " + *mkeyText + " is unfinished: ME" +
                               std::to_string(i) + " was not measured");
    } else {
        record.Values = ParsePointList("values", *valuesText);
        // Zero or negative values are refused, because only a complete measurement is analysed.
        for (int i = 1; i <= kPointCount; ++i)
            if (!(record.Values[i] > 0))
                throw CliError("--values: ME" + std::to_string(i) +
                               " must be above 0 (only a complete measurement "
                               "can be analysed)");
        if (const auto stdText = args.Value("std"))
            record.Std = ParsePointList("std", *stdText);

        subject.Male = Choice(args, "sex", {"male", "female"}) == "male";
        if (const auto birth = args.Value("birth"))
            subject.Birth = ParseDateOption("birth", *birth, false);
        // The measuring date defaults to now, and --date may also give a time of day.
        record.MeDate = today;
        if (const auto date = args.Value("date"))
            record.MeDate = ParseDateOption("date", *date, true);
        const auto dir = CommandWorkDir(args.Value("workdir"));
        // Each database file is looked up by name without regard to case. A missing file gives
        // null, the same as one that cannot be opened.
        const auto openIfThere = [&](const char* name) -> std::unique_ptr<DbSession> {
            const auto file = FindFileNoCase(dir, name);
            if (!file)
                return nullptr;
            try {
                return std::make_unique<DbSession>(*file, DbMode::ReadOnly);
            } catch (const DbError&) {
                return nullptr; // an unreadable file only leaves its part of the output empty
            }
        };
        readMain = openIfThere(dbfiles::Main);
        readTexts = openIfThere(dbfiles::Texts);
        readPrograms = openIfThere(dbfiles::Programs);
    }
    // The birthday rules are applied to command-line dates only; a stored measurement is taken as
    // it is.
    if (!mkeyText)
        RefuseBirth(subject.Birth, record.MeDate, today);

    const std::string coefficients = Choice(args, "coefficients", {"settings", "default", "unit"});
    const std::string order = Choice(args, "order", {"settings", "default", "alternative"});
    Settings settings;
    // The settings file is read only when one of the two choices asks for it. Otherwise the
    // default Settings stand, and their custom order and coefficient are passed to
    // BuildDisplayTables in either case.
    if (coefficients == "settings" || order == "settings") {
        const std::optional<std::filesystem::path> dir =
            args.Value("workdir") ? std::optional<std::filesystem::path>(*args.Value("workdir"))
                                  : std::nullopt;
        // Reading never creates the file: without one the defaults hold.
        if (auto stored = ReadSettingsFile(ResolveWorkDir(dir) / kSettingsFileName))
            settings = std::move(*stored);
    }
    // "default" maps to mode 0, "alternative" and "unit" map to mode 1, and "settings" takes the
    // stored mode.
    const int orderMode = order == "settings" ? settings.MeridianOrderMode : order == "default" ? 0 : 1;
    const int coefficientMode = coefficients == "settings"  ? settings.CoefficientMode
                                : coefficients == "default" ? 0
                                                            : 1;
    const DisplayTables tables = BuildDisplayTables(orderMode, settings.CustomMeridianOrder, coefficientMode,
                                                    settings.CustomCoefficient);

    AnalysisResult result;
    try {
        // An analysis error becomes a CliError, so the command reports it like any bad option.
        result = Analyse(record, subject.Male, subject.Birth, tables);
    } catch (const AnalysisError& e) {
        throw CliError(e.what());
    }

    // Everything is rendered first, so a failure writes nothing.
    AnalysisDatabases databases;
    // The extras read the start-up connections for --mkey and the read-only files otherwise.
    databases.main = mkeyText ? connections.main.get() : readMain.get();
    databases.texts = mkeyText ? connections.texts.get() : readTexts.get();
    databases.programs = mkeyText ? connections.programs.get() : readPrograms.get();
    MatchSubject matchSubject;
    matchSubject.Male = subject.Male;
    matchSubject.Birth = subject.Birth;
    matchSubject.Today = today;
    AnalysisExtras extras;
    try {
        // Plain values in a directory without databases give the analysis alone.
        if (databases.main || databases.texts || databases.programs)
            extras = RecordAnalysisExtras(result, matchSubject, databases);
    } catch (const DbError& e) {
        // For a stored measurement, a database error fails the command. For plain values it is
        // reported on err, and the analysis prints without extras.
        if (mkeyText)
            throw;
        err << "reference data not shown: " << e.what() << "\n";
        extras = {};
    }

    std::ostringstream text;
    if (args.Has("json"))
        WriteAnalysisJson(text, result, extras);
    else
        WriteAnalysisText(text, result, record, subject, tables, today, extras);
    out << text.str();
    return kExitOk;
}

} // namespace oruk::cli
