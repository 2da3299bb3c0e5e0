// oruk-cli chart, report and compare: the analysis charts, the printed analysis report and the
// energy comparison, written to PNG, SVG or PDF files.
#include "analysis/Analysis.h"
#include "analysis/EvaluationTexts.h"
#include "app/cli/CliArgs.h"
#include "app/cli/Commands.h"
#include "app/cli/RecordSupport.h"
#include "charts/AnalysisReport.h"
#include "charts/Charts.h"
#include "charts/Comparison.h"
#include "charts/painter/ChartOutput.h"
#include "charts/painter/GuiApp.h"
#include "charts/painter/PdfPrintDevice.h"
#include "core/EntryRules.h"
#include "core/OleDate.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "core/TextCipher.h"
#include "programs/ProgramLibrary.h"
#include "programs/ReportInputs.h"
#include "records/ReferenceTexts.h"

#include <ostream>

namespace oruk::cli {

namespace {

// Pixel size of a PNG or SVG chart when --size is absent.
constexpr int kDefaultWidth = 965, kDefaultHeight = 554;

std::filesystem::path WorkDirOf(const CliArgs& args) {
    return CommandWorkDir(args.Value("workdir"));
}

// A missing or unreadable settings file gives default Settings, so charts and reports still work
// in an empty work directory.
Settings ReadSettingsOrDefaults(const std::filesystem::path& workDir) {
    if (auto stored = ReadSettingsFile(workDir / kSettingsFileName))
        return std::move(*stored);
    return Settings();
}

// ParseIsoDate accepts a time part, so a date-only option is held to exactly 10 characters. For
// example, "1980-05-17" passes, but "1980-05-17T08:00" (16 characters) is refused for --birth and
// accepted for --date. The result is the double that ParseIsoDate returns.
double ParseDate(const std::string& option, const std::string& text, bool withTime) {
    const std::optional<double> date = ParseIsoDate(text);
    if (!date || (!withTime && text.size() != 10))
        throw CliError("--" + option + ": not a valid date: '" + text + "' (expected YYYY-MM-DD" +
                       (withTime ? "[THH:MM[:SS]])" : ")"));
    return *date;
}

// The analysed measurement and its subject, from --values or --mkey.
struct Analysed {
    // Taken from the stored subject for --mkey, or built from --sex and --birth for --values.
    SubjectInfo subject;
    MeasurementRecord record;
    AnalysisResult result;
    DisplayTables tables;
    // Settings of the work directory; tables is derived from them and is what the analysis uses.
    Settings settings;
    // Filled only for a stored measurement read with withTexts and only when a texts database is
    // open; otherwise it stays empty.
    std::map<int, ReferenceTopic> texts;
    // Empty unless the measurement came from --mkey and texts were asked for.
    std::vector<ReportProgram> programs; // matched user programs with their descriptions
};

// Has(mkey) == Has(values) is true both when neither is given and when both are, so exactly one
// source is required. Subject options are refused with --mkey, because the stored record already
// carries them.
void RequireOneSource(const CliArgs& args) {
    if (args.Has("mkey") == args.Has("values"))
        throw CliError("give either --mkey N or --values V1,...,V24");
    if (args.Has("mkey") && (args.Has("sex") || args.Has("birth") || args.Has("date")))
        throw CliError("--sex, --birth and --date go with --values; a stored measurement has its own");
}

// Validates the source options and then builds the record either from the database or from the
// command line. It refuses incomplete values, runs Analyse with the work directory's tables and,
// for a stored measurement with withTexts, adds the reference texts and matched programs. Every
// input error surfaces as CliError.
Analysed LoadAnalysed(const CliArgs& args, std::ostream& err, bool withTexts) {
    RequireOneSource(args);
    Analysed a;
    const std::filesystem::path workDir = WorkDirOf(args);
    // Opened only for --mkey, so the --values path never opens a database.
    std::optional<DatabaseConnections> db;
    if (args.Has("mkey")) {
        db.emplace(OpenDatabases(workDir, args.Value("database"), err));
        Records::Loaded loaded = LoadStoredMeasurement(*db->main, *args.Value("mkey"));
        a.subject = loaded.subject;
        a.record = loaded.record;
    } else {
        a.record.Values = ParseRecordValueList(*args.Value("values"), "values");
        // --sex defaults to male when absent; any other word than male or female is refused.
        const std::string sex = args.Value("sex").value_or("male");
        if (sex != "male" && sex != "female")
            throw CliError("--sex must be male or female, not '" + sex + "'");
        a.subject.Male = sex == "male";
        if (auto birth = args.Value("birth"))
            a.subject.Birth = ParseDate("birth", *birth, false);
        // Without --date the measurement is dated now.
        a.record.MeDate = args.Value("date") ? ParseDate("date", *args.Value("date"), true) : OleNow();
        // Both checks run whether or not --birth was given; the first non-empty refusal stops the
        // command.
        for (const auto& why : {BirthdayRefusal(a.subject.Birth, OleNow()),
                                MeasuredBeforeBirthRefusal(a.subject.Birth, a.record.MeDate)})
            if (why)
                throw CliError("--birth: " + *why);
    }
    // Checked for both sources, so a stored but incomplete measurement is refused too.
    if (!a.record.IsComplete())
        throw CliError("the measurement is not complete: every one of the 24 values must be above 0");
    a.settings = ReadSettingsOrDefaults(workDir);
    a.tables = a.settings.Tables();
    // An AnalysisError is turned into CliError so that it leaves through the same bad-input path
    // as other argument errors.
    try {
        a.result = Analyse(a.record, a.subject.Male, a.subject.Birth, a.tables);
    } catch (const AnalysisError& e) {
        throw CliError(e.what());
    }
    // The reference texts and the user's programs live in the databases: only a stored
    // measurement reads them.
    if (db && withTexts) {
        if (db->texts)
            a.texts = ReadReferenceTopics(*db->texts);
        ProgramLibrary library(*db->main);
        // Programs are matched on sex, birth date and the current time, not the measurement date.
        const MatchSubject who{a.subject.Male, a.subject.Birth, OleNow()};
        a.programs = ReportProgramsFor(MatchPrograms(library.ForMatching(), a.result, who), library);
    }
    return a;
}

} // namespace

// Checks every option, the chart name and the output format before starting the GUI application or
// opening any database. It then loads the analysis without texts and writes one PNG or SVG file. A
// write failure is exit 1; the caption and file name go to out.
int RunChart(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(argv, {{"mkey", OptionKind::Value},
                              {"values", OptionKind::Value},
                              {"sex", OptionKind::Value},
                              {"birth", OptionKind::Value},
                              {"date", OptionKind::Value},
                              {"size", OptionKind::Value},
                              {"png", OptionKind::OutputFile},
                              {"svg", OptionKind::OutputFile},
                              {"workdir", OptionKind::Value},
                              {"database", OptionKind::Value}});
    if (args.Positional().size() != 1)
        throw CliError(
            "give one chart name: energy-balance, eci, autonomic, bar, slope, ryodoraku, yin-yang, "
            "qi-blood or five-elements");
    const std::optional<ChartKind> kind = ChartKindFromName(args.Positional().front());
    if (!kind)
        throw CliError("unknown chart '" + args.Positional().front() +
                       "' (energy-balance, eci, autonomic, bar, slope, ryodoraku, yin-yang, qi-blood, "
                       "five-elements)");
    // Exactly one of --png and --svg is required.
    if (args.Has("png") == args.Has("svg"))
        throw CliError("give either --png FILE or --svg FILE");
    const auto [width, height] = ParseSizeOption(args.Value("size"), kDefaultWidth, kDefaultHeight);
    const std::string file = args.Has("png") ? *args.Value("png") : *args.Value("svg");
    if (file.empty())
        throw CliError("the output file name is empty");
    // Called before loading and drawing.
    EnsureGuiApplication();
    Analysed a = LoadAnalysed(args, err, false);
    ChartInput input;
    // input holds pointers into a, which must stay alive until the chart has been saved; both are
    // locals of this function.
    input.result = &a.result;
    input.tables = &a.tables;
    input.male = a.subject.Male;
    input.workDir = WorkDirOf(args).string();
    std::string error;
    const bool ok = args.Has("png") ? SaveChartPng(*kind, input, width, height, file, error)
                                    : SaveChartSvg(*kind, input, width, height, file, error);
    if (!ok) {
        err << "cannot write " << file << ": " << error << "\n";
        return kExitFailure;
    }
    out << ChartCaption(*kind) << " -> " << file << "\n";
    return kExitOk;
}

// Writes the analysis report as a PDF. Unlike a chart, it loads reference texts and matched
// programs when the measurement comes from --mkey.
int RunReport(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(argv, {{"mkey", OptionKind::Value},
                              {"values", OptionKind::Value},
                              {"sex", OptionKind::Value},
                              {"birth", OptionKind::Value},
                              {"date", OptionKind::Value},
                              {"pdf", OptionKind::OutputFile},
                              {"options", OptionKind::Value},
                              {"workdir", OptionKind::Value},
                              {"database", OptionKind::Value}});
    if (!args.Positional().empty())
        throw CliError("unexpected argument '" + args.Positional().front() + "'");
    const std::optional<std::string> pdf = args.Value("pdf");
    if (!pdf || pdf->empty())
        throw CliError("--pdf FILE is required");
    // Only checked when given; without --options the flags stored in the settings
    // (AnalysisOptionFlags) are parsed instead.
    if (auto o = args.Value("options"); o && !IsValidOptionString(*o))
        throw CliError("--options needs 42 characters of 0 and 1 (positions 36-38: the header space in mm)");
    EnsureGuiApplication();
    Analysed a = LoadAnalysed(args, err, true);
    ReportInput in = MakeReportInput(
        a.subject, a.record, a.result, a.tables, a.settings,
        ReportOptions::Parse(args.Value("options").value_or(a.settings.AnalysisOptionFlags)), OleNow());
    in.texts = std::move(a.texts);
    // The record's memo is joined into one text and shown as the treatment record.
    in.treatmentRecord = ReportTreatmentText(JoinMemo(a.record.Memo));
    in.programs = std::move(a.programs);
    PdfPrintDevice device(*pdf, 600);
    std::string error;
    if (!PrintAnalysisReport(device, in, nullptr, &error)) {
        err << "cannot write " << *pdf << ": " << error << "\n";
        return kExitFailure;
    }
    out << "analysis report -> " << *pdf << "\n";
    return kExitOk;
}

// Compares one stored measurement with an optional second one given by --with. The result is
// printed as a PDF report or drawn as a PNG chart; both sides use the tables from the work
// directory's settings.
int RunCompare(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(argv, {{"mkey", OptionKind::Value},
                              {"with", OptionKind::Value},
                              {"line", OptionKind::Flag},
                              {"pdf", OptionKind::OutputFile},
                              {"png", OptionKind::OutputFile},
                              {"size", OptionKind::Value},
                              {"workdir", OptionKind::Value},
                              {"database", OptionKind::Value}});
    if (!args.Positional().empty())
        throw CliError("unexpected argument '" + args.Positional().front() + "'");
    if (!args.Has("mkey"))
        throw CliError("--mkey N is required");
    if (args.Has("pdf") == args.Has("png"))
        throw CliError("give either --pdf FILE or --png FILE");
    const std::string file = args.Has("pdf") ? *args.Value("pdf") : *args.Value("png");
    if (file.empty())
        throw CliError("the output file name is empty");
    // A PDF has no pixel size, so --size is refused with --pdf. ParseSizeOption below then just
    // returns the defaults, which the PDF branch does not use.
    if (args.Has("pdf") && args.Has("size"))
        throw CliError("--size goes with --png");
    const auto [width, height] = ParseSizeOption(args.Value("size"), kDefaultWidth, kDefaultHeight);
    EnsureGuiApplication();
    const std::filesystem::path workDir = WorkDirOf(args);
    DatabaseConnections db = OpenDatabases(workDir, args.Value("database"), err);
    const Settings settings = ReadSettingsOrDefaults(workDir);
    ComparisonInput in;
    in.tables = settings.Tables();
    in.orgName = settings.OrgName;
    in.orgUnit = settings.OrgUnit;
    in.lineChart = args.Has("line");
    in.now = OleNow();
    Records::Loaded source = LoadStoredMeasurement(*db.main, *args.Value("mkey"));
    in.source = MakeComparisonSide(source.subject.CustNo, source.subject.Name, source.record, in.tables);
    // Without --with, only the source side is filled and comparison keeps its default.
    if (auto with = args.Value("with")) {
        Records::Loaded other = LoadStoredMeasurement(*db.main, *with);
        in.comparison = MakeComparisonSide(other.subject.CustNo, other.subject.Name, other.record, in.tables);
    }
    std::string error;
    bool ok = false;
    if (args.Has("pdf")) {
        PdfPrintDevice device(file, 600);
        ok = PrintComparisonReport(device, in, nullptr, &error);
    } else {
        // The lambda draws onto the canvas that SavePng provides; in is captured by reference and
        // lives until SavePng returns.
        ok = SavePng([&](Canvas& c) { DrawComparisonChart(c, in); }, width, height, file, error);
    }
    if (!ok) {
        err << "cannot write " << file << ": " << error << "\n";
        return kExitFailure;
    }
    out << "energy comparison -> " << file << "\n";
    return kExitOk;
}

} // namespace oruk::cli
