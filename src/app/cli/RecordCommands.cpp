/*
 * Command-line record commands: initialising a working directory, listing subjects, adding,
 * changing and deleting a subject, listing and saving measurements, export and import through a
 * transfer folder, and copying the local database to a server. Each Run function parses its own
 * options with CliArgs and checks what it can before opening any database. It then works through
 * Records or the transfer and migration calls. Argument errors and refused records are thrown as
 * CliError; a failed search, transfer or migration is reported on err with kExitFailure. Listings
 * go to out as tab-separated lines escaped by ListingField, or as indented JSON.
 */
#include "app/cli/CliArgs.h"
#include "app/cli/Commands.h"
#include "app/cli/ListingText.h"
#include "app/cli/RecordSupport.h"
#include "core/EntryRules.h"
#include "core/OleDate.h"
#include "core/WorkDir.h"
#include "db/Provisioning.h"
#include "db/ServerDatabase.h"
#include "records/Transfer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <charconv>
#include <ostream>

namespace oruk::cli {

namespace {

// Option specs reused by the Run functions below; each Run names the ones it accepts.
const OptionSpec kWorkDir{"workdir", OptionKind::Value};
const OptionSpec kDatabase{"database", OptionKind::Value};
const OptionSpec kJson{"json", OptionKind::Flag};

// An array is printed as an array and anything else through toObject, so a value that is not an
// object prints as an empty object; the output is indented.
void PrintJson(std::ostream& out, const QJsonValue& value) {
    const QJsonDocument doc =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    out << doc.toJson(QJsonDocument::Indented).toStdString();
}

// Days at or below kNoBirthdayLimit count as no date and become JSON null.
QJsonValue DateOrNull(double days) {
    return days > kNoBirthdayLimit ? QJsonValue(QString::fromStdString(FormatIsoDate(days))) : QJsonValue();
}

QJsonObject SubjectJson(const Subject& s, int position, double now) {
    const SubjectDisplay d = SubjectDisplayColumns(s, position, now);
    QJsonObject o;
    o["RENO"] = position;
    o["CUSTNO"] = ToQ(s.CustNo);
    o["NAME"] = ToQ(s.Name);
    o["SEX"] = s.Male ? "male" : "female";
    o["Sex_S"] = ToQ(d.Sex_S);
    o["DBIRTH"] = DateOrNull(s.Birth);
    o["MEAGE"] = ToQ(d.MEAGE);
    // PREMEA uses the same limit but keeps the time of day.
    o["PREMEA"] = s.Premea > kNoBirthdayLimit ? QJsonValue(ToQ(FormatIsoDateTime(s.Premea))) : QJsonValue();
    o["TEL"] = ToQ(s.Tel);
    o["ADDR"] = ToQ(s.Addr);
    o["EMAIL"] = ToQ(s.Email);
    o["TEL2"] = ToQ(s.Tel2);
    o["TEL3"] = ToQ(s.Tel3);
    o["MEMO"] = ToQ(s.Memo);
    return o;
}

// One tab-separated line per subject; the free-text fields go through ListingField so a tab or
// line break in them cannot split the line. MEMO appears only in the JSON form.
void PrintSubjectLine(std::ostream& out, const Subject& s, int position, double now) {
    const SubjectDisplay d = SubjectDisplayColumns(s, position, now);
    out << d.RENO << '\t' << ListingField(s.CustNo) << '\t' << ListingField(s.Name) << '\t' << d.Sex_S << '\t'
        << (s.Birth > kNoBirthdayLimit ? FormatIsoDate(s.Birth) : "") << '\t' << d.MEAGE << '\t'
        << (s.Premea > kNoBirthdayLimit ? FormatIsoDateTime(s.Premea) : "") << '\t' << ListingField(s.Tel)
        << '\t' << ListingField(s.Addr) << '\t' << ListingField(s.Email) << '\t' << ListingField(s.Tel2)
        << '\t' << ListingField(s.Tel3) << '\n';
}

// Without --sort the result is 1, returned without mapping. A given number must make up the whole
// text and lie in -11..11, and is then mapped by SortColumnOnOpen.
int ParseSortColumn(const std::optional<std::string>& text) {
    if (!text)
        return 1;
    int v = 0;
    const auto res = std::from_chars(text->data(), text->data() + text->size(), v);
    if (res.ec != std::errc() || res.ptr != text->data() + text->size() || v < -11 || v > 11)
        throw CliError("--sort needs a column number from -11 to 11 (negative: descending)");
    return SortColumnOnOpen(v);
}

// Trims the value, then counts its length in code points (through UCS-4), not bytes, against
// kCustNoMaxLength.
std::string RequireNumber(const CliArgs& args, const char* option) {
    const auto v = args.Value(option);
    const std::string n = v ? TrimText(*v) : std::string();
    if (n.empty())
        throw CliError(std::string("--") + option + " needs a subject number");
    if (QString::fromStdString(n).toUcs4().size() > kCustNoMaxLength)
        throw CliError("a subject number has at most 15 characters");
    return n;
}

// A number a subject is given (not one it is looked up by).
std::string RequireNewNumber(const CliArgs& args, const char* option) {
    // NumberRefusal gives a reason when the number may not be given to a subject; that reason is
    // shown after the option name.
    std::string n = RequireNumber(args, option);
    if (const auto why = NumberRefusal(n))
        throw CliError(std::string("--") + option + ": " + *why);
    return n;
}

// Empty text or 'none' gives 0. The ten-character check refuses the date-with-time forms that
// ParseIsoDate also accepts (the --date message shows them), so --birth takes a bare date only.
double ParseBirth(const std::string& text) {
    if (text.empty() || text == "none")
        return 0;
    const auto d = ParseIsoDate(text);
    if (!d || text.size() != 10)
        throw CliError("--birth needs a date YYYY-MM-DD (or none)");
    // BirthdayRefusal judges the date against the current time from OleNow.
    if (const auto why = BirthdayRefusal(*d, OleNow()))
        throw CliError("--birth: " + *why);
    return *d;
}

// The subject field options; RunSubject accepts all of them, and its delete action refuses each
// one by name.
const std::vector<OptionSpec> kSubjectFields = {
    {"name", OptionKind::Value}, {"sex", OptionKind::Value},   {"birth", OptionKind::Value},
    {"addr", OptionKind::Value}, {"tel", OptionKind::Value},   {"tel2", OptionKind::Value},
    {"tel3", OptionKind::Value}, {"email", OptionKind::Value}, {"memo", OptionKind::Value},
};

// Only options that were given overwrite a field, so a change keeps every field not named. --sex
// must be exactly 'male' or 'female', in lower case.
void ApplyFields(const CliArgs& args, Subject& s) {
    if (auto v = args.Value("name"))
        s.Name = *v;
    if (auto v = args.Value("sex")) {
        if (*v != "male" && *v != "female")
            throw CliError("--sex is male or female");
        s.Male = *v == "male";
    }
    if (auto v = args.Value("birth"))
        s.Birth = ParseBirth(*v);
    if (auto v = args.Value("addr"))
        s.Addr = *v;
    if (auto v = args.Value("tel"))
        s.Tel = *v;
    if (auto v = args.Value("tel2"))
        s.Tel2 = *v;
    if (auto v = args.Value("tel3"))
        s.Tel3 = *v;
    if (auto v = args.Value("email"))
        s.Email = *v;
    if (auto v = args.Value("memo"))
        s.Memo = *v;
}

// Commands here take options only; the first stray word is named in the error.
void NoPositional(const CliArgs& args) {
    if (!args.Positional().empty())
        throw CliError("unexpected argument '" + args.Positional().front() + "'");
}

} // namespace

// The only OpenDatabases call here that passes true as the fourth argument; afterwards it only
// reports the directory.
int RunInit(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(argv, {kWorkDir, kDatabase});
    NoPositional(args);
    const auto dir = CommandWorkDir(args.Value("workdir"));
    const DatabaseConnections db = OpenDatabases(dir, args.Value("database"), err, true);
    out << "working directory: " << dir.string() << "\n";
    return kExitOk;
}

int RunSubjects(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(
        argv, {kWorkDir, kDatabase, kJson, {"sort", OptionKind::Value}, {"search", OptionKind::Value}});
    NoPositional(args);
    // Sort and search are checked before any database opens: an empty search text is refused, and
    // so is a search under a sort for which SearchBoxStateFor reports the box disabled.
    const int sort = ParseSortColumn(args.Value("sort"));
    const auto search = args.Value("search");
    if (search && TrimText(*search).empty())
        throw CliError("--search needs a text");
    if (search && !SearchBoxStateFor(sort, 0).enabled)
        throw CliError("the list cannot be searched when sorted by sex, age or latest measurement");
    DatabaseConnections db =
        OpenDatabases(CommandWorkDir(args.Value("workdir")), args.Value("database"), err);
    Records records(*db.main);
    const double now = OleNow();
    std::vector<Subject> rows;
    int first = 0;
    // A search lists only the one subject Search finds, and first keeps its position, so the
    // printed RENO is its place in the full sorted list; for example, found 4 prints RENO 5.
    // Without a search every subject is listed from position 0.
    if (search) {
        const auto found = records.Search(sort, *search);
        if (!found) {
            err << "no subject found for '" << TrimText(*search) << "'\n";
            return kExitFailure;
        }
        first = *found;
        rows = records.ListSubjects(sort, first, 1);
    } else {
        rows = records.ListSubjects(sort, 0, std::numeric_limits<int>::max());
    }
    if (args.Has("json")) {
        QJsonArray list;
        for (std::size_t i = 0; i < rows.size(); ++i)
            list.append(SubjectJson(rows[i], first + static_cast<int>(i) + 1, now));
        PrintJson(out, list);
    } else {
        for (std::size_t i = 0; i < rows.size(); ++i)
            PrintSubjectLine(out, rows[i], first + static_cast<int>(i) + 1, now);
    }
    return kExitOk;
}

// Needs exactly one positional action (add, change or delete) and --no; each action checks what it
// can before opening the databases.
int RunSubject(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    std::vector<OptionSpec> options = kSubjectFields;
    options.push_back(kWorkDir);
    options.push_back(kDatabase);
    options.push_back({"no", OptionKind::Value});
    options.push_back({"new-no", OptionKind::Value});
    const CliArgs args(argv, options);
    if (args.Positional().size() != 1)
        throw CliError("use: subject add|change|delete --no NO ...");
    const std::string action = args.Positional().front();
    const std::string no = RequireNumber(args, "no");
    if (action == "add") {
        if (args.Has("new-no"))
            throw CliError("--new-no belongs to subject change");
        // The result is not kept: the call only makes NumberRefusal check the same trimmed number
        // that no already holds.
        RequireNewNumber(args, "no");
        Subject s;
        s.CustNo = no;
        ApplyFields(args, s);
        if (const auto tooLong = SubjectFieldTooLong(s)) // refused before any file is opened
            throw CliError(FieldTooLongMessage(*tooLong));
        DatabaseConnections db =
            OpenDatabases(CommandWorkDir(args.Value("workdir")), args.Value("database"), err);
        Records records(*db.main);
        // AddSubject can still refuse the record; a duplicate number, an over-long field or any
        // other refusal each ends as a CliError with its own message.
        const auto r = records.AddSubject(s);
        if (r.outcome == SubjectChange::Duplicate)
            throw CliError(DuplicateSubjectMessage(r.duplicateName));
        if (r.outcome == SubjectChange::TooLong)
            throw CliError(FieldTooLongMessage(r.tooLong));
        if (r.outcome == SubjectChange::Refused)
            throw CliError(r.refusal);
        out << "added " << no << "\n";
        return kExitOk;
    }
    if (action == "change") {
        // With --new-no the new number must pass NumberRefusal; without it newNo is the number the
        // subject is looked up by.
        const std::string newNo = args.Has("new-no") ? RequireNewNumber(args, "new-no") : no;
        Subject probe;
        ApplyFields(args, probe); // bad field values are refused before anything is opened
        DatabaseConnections db =
            OpenDatabases(CommandWorkDir(args.Value("workdir")), args.Value("database"), err);
        Records records(*db.main);
        // The stored record is loaded, and only the given fields overwrite it.
        Subject s = OnlySubjectNumbered(records, no);
        const std::string oldNo = s.CustNo;
        ApplyFields(args, s);
        // Example: looked up with --no ab12 against a stored AB12, and without --new-no, the
        // number written back is AB12.
        s.CustNo = newNo;
        // Without --new-no the number stays as stored, whatever letter case was typed.
        if (!args.Has("new-no"))
            s.CustNo = oldNo;
        // The change goes by RowId, so a new number updates the same row instead of adding one.
        const auto r = records.ChangeSubject(s.RowId, s);
        if (r.outcome == SubjectChange::Duplicate)
            throw CliError(DuplicateSubjectMessage(r.duplicateName));
        if (r.outcome == SubjectChange::TooLong)
            throw CliError(FieldTooLongMessage(r.tooLong));
        if (r.outcome == SubjectChange::Refused)
            throw CliError(r.refusal);
        out << "changed " << s.CustNo << "\n";
        return kExitOk;
    }
    if (action == "delete") {
        // Delete takes no field options and refuses any one given, rather than ignoring it.
        for (const auto& f : kSubjectFields)
            if (args.Has(f.name))
                throw CliError("--" + f.name + " belongs to subject add or change");
        DatabaseConnections db =
            OpenDatabases(CommandWorkDir(args.Value("workdir")), args.Value("database"), err);
        Records records(*db.main);
        // The printed measurement count is removed minus one; for example, removed 4 prints 'with
        // 3 measurement(s)'. A removed count of 0 is an error.
        const int removed = records.DeleteSubject(OnlySubjectNumbered(records, no).RowId);
        if (removed == 0)
            throw CliError("no subject has the number " + no);
        out << "deleted " << no << " with " << removed - 1 << " measurement(s)\n";
        return kExitOk;
    }
    throw CliError("unknown subject action '" + action + "' (add, change or delete)");
}

// The subject must exist; its measurements are then listed in the order MeasurementsOf returns
// them, numbered from 1.
int RunMeasurements(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(argv, {kWorkDir, kDatabase, kJson, {"subject", OptionKind::Value}});
    NoPositional(args);
    const std::string no = RequireNumber(args, "subject");
    DatabaseConnections db =
        OpenDatabases(CommandWorkDir(args.Value("workdir")), args.Value("database"), err);
    Records records(*db.main);
    const Subject subject = OnlySubjectNumbered(records, no);
    const auto rows = records.MeasurementsOf(no);
    QJsonArray list;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& m = rows[i];
        const auto d = MeasurementDisplayColumns(m, static_cast<int>(i) + 1, subject.Birth);
        // In JSON each measurement becomes an object in one array, printed after the loop; as text
        // each measurement prints its line as it is reached.
        if (args.Has("json")) {
            QJsonObject o;
            o["STNO"] = static_cast<int>(i) + 1;
            o["MKEY"] = m.MKey;
            o["CUSTNO"] = ToQ(m.CustNo);
            o["MEDATE"] = ToQ(FormatIsoDateTime(m.MeDate));
            o["MEVOTA"] = m.HighVoltage;
            o["MEVOTA_C"] = ToQ(d.MEVOTA_C);
            o["Mea_Age"] = ToQ(d.Mea_Age);
            o["Dta_Avg"] = ToQ(d.Dta_Avg);
            QJsonArray values, std;
            // Values and STD both cover points 1..kPointCount; STD comes from ParseStd applied to
            // the stored Std text.
            const auto scores = ParseStd(m.Std);
            for (int p = 1; p <= kPointCount; ++p) {
                values.append(m.Values[p]);
                std.append(scores[p]);
            }
            o["Values"] = values;
            o["STD"] = std;
            o["MEMO1"] = ToQ(m.Memo1);
            list.append(o);
        } else {
            out << d.STNO << '\t' << m.MKey << '\t' << FormatIsoDateTime(m.MeDate) << '\t' << d.Dta_Avg
                << '\t' << d.Mea_Age << '\t' << d.MEVOTA_C;
            // The text line prints every element of m.Values, each after a tab with one decimal.
            for (double v : m.Values) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "\t%.1f", v);
                out << buf;
            }
            out << '\n';
        }
    }
    if (args.Has("json"))
        PrintJson(out, list);
    return kExitOk;
}

// Parses everything into record before the databases open, then saves it under the subject's row
// and prints the new measurement key.
int RunSave(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(argv, {kWorkDir,
                              kDatabase,
                              {"subject", OptionKind::Value},
                              {"values", OptionKind::Value},
                              {"std", OptionKind::Value},
                              {"date", OptionKind::Value},
                              {"high", OptionKind::Flag},
                              {"memo", OptionKind::Value}});
    NoPositional(args);
    const std::string no = RequireNumber(args, "subject");
    const auto values = args.Value("values");
    // --values is required; ParseRecordValueList gets the option name to use in its own errors.
    if (!values)
        throw CliError("--values needs the 24 point values");
    MeasurementRecord record;
    record.Values = ParseRecordValueList(*values, "values");
    if (auto s = args.Value("std"))
        record.Std = ParseRecordValueList(*s, "std");
    // Without --date the measurement takes the current time.
    if (auto d = args.Value("date")) {
        const auto date = ParseIsoDate(*d);
        if (!date)
            throw CliError("--date needs YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]");
        record.MeDate = *date;
    } else {
        record.MeDate = OleNow();
    }
    record.HighVoltage = args.Has("high");
    if (auto m = args.Value("memo"))
        record.Memo = SplitMemo(*m);
    DatabaseConnections db =
        OpenDatabases(CommandWorkDir(args.Value("workdir")), args.Value("database"), err);
    Records records(*db.main);
    // An EntryRefused from saving becomes a CliError with the same text; no key back ends in a 'no
    // subject' error.
    std::optional<int> mkey;
    try {
        mkey = records.SaveMeasurementUnderRow(OnlySubjectNumbered(records, no).RowId, record);
    } catch (const EntryRefused& e) {
        throw CliError(e.what());
    }
    if (!mkey)
        throw CliError("no subject has the number " + no);
    out << *mkey << "\n";
    return kExitOk;
}

namespace {

// Naming one flag limits the transfer to that data set; naming neither means both.
TransferChoice ChoiceOf(const CliArgs& args) {
    TransferChoice c{args.Has("programs"), args.Has("records")};
    if (!c.programs && !c.records)
        c = {true, true}; // neither named: both data sets
    return c;
}

// The folder must be an existing directory. The error_code overload keeps a filesystem error from
// throwing, so any failure reads as 'no such folder'. The path is returned absolute.
std::filesystem::path RequireFolder(const CliArgs& args, const char* option) {
    const auto v = args.Value(option);
    if (!v || v->empty())
        throw CliError(std::string("--") + option + " needs a folder");
    std::error_code ec;
    if (!std::filesystem::is_directory(*v, ec))
        throw CliError(std::string("--") + option + ": no such folder: " + *v);
    return std::filesystem::absolute(*v);
}

} // namespace

int RunExport(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(argv, {kWorkDir,
                              kDatabase,
                              {"to", OptionKind::Value},
                              {"programs", OptionKind::Flag},
                              {"records", OptionKind::Flag}});
    NoPositional(args);
    const auto folder = RequireFolder(args, "to");
    const auto workDir = CommandWorkDir(args.Value("workdir"));
    DatabaseConnections db = OpenDatabases(workDir, args.Value("database"), err);
    TransferObserver observer;
    // The outcome message goes to out on success and to err on failure; a detail line, when there
    // is one, always goes to err.
    const auto outcome = ExportTransfer(*db.main, workDir, folder, ChoiceOf(args), observer);
    (outcome.ok ? out : err) << outcome.message << "\n";
    if (!outcome.detail.empty())
        err << "(" << outcome.detail << ")\n";
    return outcome.ok ? kExitOk : kExitFailure;
}

int RunImport(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(argv, {kWorkDir,
                              kDatabase,
                              {"from", OptionKind::Value},
                              {"programs", OptionKind::Flag},
                              {"records", OptionKind::Flag},
                              {"replace", OptionKind::Flag}});
    NoPositional(args);
    const auto folder = RequireFolder(args, "from");
    // The transfer file is checked before any database opens; the error adds the path of
    // MeTran.mdb inside the folder.
    if (!TransferFileAvailable(folder))
        throw CliError(TransferErrorText(2, false) + " (" + (folder / "MeTran.mdb").string() + ")");
    const auto workDir = CommandWorkDir(args.Value("workdir"));
    DatabaseConnections db = OpenDatabases(workDir, args.Value("database"), err);
    TransferObserver observer;
    const auto outcome =
        ImportTransfer(*db.main, workDir, folder, ChoiceOf(args), args.Has("replace"), observer);
    // Skipped-item notices go to err, and only when the import succeeded.
    for (const auto& notice : outcome.ok ? outcome.skipped : std::vector<std::string>{})
        err << notice << "\n";
    (outcome.ok ? out : err) << outcome.message << "\n";
    if (!outcome.detail.empty())
        err << "(" << outcome.detail << ")\n";
    return outcome.ok ? kExitOk : kExitFailure;
}

// Copies the working directory's SQLite database to a PostgreSQL server named by --to; --database
// is not among its options.
int RunMigrate(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(argv, {kWorkDir, {"to", OptionKind::Value}});
    NoPositional(args);
    const auto to = args.Value("to");
    // IsServerUrl screens the form first; ParseServerUrl then gives the reason for anything it
    // rejects.
    if (!to || !IsServerUrl(*to))
        throw CliError("--to needs a server address postgresql://user@host[:port]/dbname");
    std::string why;
    const auto server = ParseServerUrl(*to, &why);
    if (!server)
        throw CliError("--to: " + why);
    // The working directory's own SQLite database, whatever the workstation's setting says.
    const auto workDir = CommandWorkDir(args.Value("workdir"));
    RequirePractice(workDir);
    ProvisionWorkDir(workDir, InstalledDataDir());
    // A local observer sends each startup message to err, one per line; the message number is not
    // used.
    struct : StartupObserver {
        std::ostream* err = nullptr;
        void Message(int, const std::string& text) override { *err << text << "\n"; }
    } observer;
    observer.err = &err;
    StartupResult local = RunDatabaseStartup(workDir, observer);
    // A failed local startup is thrown as std::runtime_error rather than CliError.
    if (!local.ok)
        throw std::runtime_error("the databases in " + workDir.string() + " cannot be used");
    const auto target = OpenServerMainDatabase(*server);
    const MigrationResult result = MigrateToServer(*local.connections.main, *target);
    if (!result.ok) {
        err << "oruk-cli migrate: " << result.refusal << "\n";
        return kExitFailure;
    }
    out << "copied to " << server->text << ":";
    // Row counts are printed for five tables; result.rows.at throws std::out_of_range if one of
    // them is missing.
    for (const char* t : {"MECUST", "MEDATA", "MEPRO", "MEPRDT", "MEProGP"})
        out << " " << t << " " << result.rows.at(t);
    out << "\n";
    return kExitOk;
}

} // namespace oruk::cli
