// oruk-cli history: a subject's history over every stored visit as a text table, CSV, JSON, the
// chart as a PNG image or the one-page history report as a PDF file.
#include "analysis/HistoryCsv.h"
#include "analysis/HistoryTable.h"
#include "app/cli/CliArgs.h"
#include "app/cli/Commands.h"
#include "app/cli/Json.h"
#include "app/cli/RecordSupport.h"
#include "charts/HistoryChart.h"
#include "charts/HistoryReport.h"
#include "charts/painter/ChartOutput.h"
#include "charts/painter/GuiApp.h"
#include "charts/painter/PdfPrintDevice.h"
#include "core/FileOps.h"
#include "core/OleDate.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "records/SubjectHistory.h"

#include <QSaveFile>
#include <QString>
#include <charconv>
#include <ostream>

namespace oruk::cli {

namespace {

// Chart size used when --size is absent; ParseSizeOption receives these as its defaults.
constexpr int kDefaultWidth = 965, kDefaultHeight = 720;

// "LU" or "1".."12": the meridian the chart follows; 0 without the option.
int ParseMeridian(const std::optional<std::string>& text) {
    // Without the option the result is 0, and that 0 is passed on unchanged to the chart and
    // report inputs.
    if (!text)
        return 0;
    const QString wanted = QString::fromStdString(*text);
    // Codes are tried first, in table order from index 1 up to kMeridianCount (index 0 is never
    // looked at), compared without regard to letter case, so 'lu' matches a code stored as 'LU'.
    for (int n = 1; n <= kMeridianCount; ++n) {
        const std::string_view code = MeridianTable()[n].Code;
        const QString candidate = QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
        if (wanted.compare(candidate, Qt::CaseInsensitive) == 0)
            return n;
    }
    // Only when no code matches is a plain number accepted: from_chars must consume the whole
    // text, so '3x', ' 3' or '+3' are refused, and the value must lie in 1..kMeridianCount.
    int n = 0;
    const auto r = std::from_chars(text->data(), text->data() + text->size(), n);
    if (r.ec == std::errc() && r.ptr == text->data() + text->size() && n >= 1 && n <= kMeridianCount)
        return n;
    // Anything else ends the command with a CliError that quotes the text exactly as given.
    throw CliError(
        "--meridian must be a meridian code (LU, PC, HT, SI, TE, LI, SP, LR, KI, BL, GB, ST) or 1 to 12, "
        "not '" +
        *text + "'");
}

// Display columns of a text: CJK and full-width characters take two.
int TextColumns(const std::string& text) {
    // Counts code points, not bytes, because the text is decoded to UCS-4 first: every code point
    // from 0x1100 up counts two, except 0x2014. Example: 'a', 'b', U+4E00 gives 1 + 1 + 2 = 4.
    int columns = 0;
    for (char32_t ch : QString::fromStdString(text).toUcs4())
        columns += ch >= 0x1100 && ch != 0x2014 ? 2 : 1;
    return columns;
}

// Prints a summary line, then the header from HistoryTableHeaders and one row per visit built from
// HistoryCellText, each column padded to its widest cell plus two spaces.
void PrintTable(std::ostream& out, const SubjectHistory& h) {
    const History& history = h.history;
    out << "subject " << h.subject.CustNo << "  " << h.subject.Name << ": " << history.visits.size()
        << " visit(s), " << history.CompleteCount() << " complete\n";
    // Row 0 is the header, so visit i sits at row i + 1; the width loop below relies on that
    // offset when it looks up visits[r - 1].
    std::vector<std::vector<std::string>> rows{HistoryTableHeaders()};
    for (const HistoryVisit& v : history.visits) {
        std::vector<std::string> row;
        for (int col = 0; col < kHistoryTableColumns; ++col)
            row.push_back(HistoryCellText(v, col));
        rows.push_back(std::move(row));
    }
    // An incomplete visit's note spans the columns after the date.
    std::vector<int> widths(kHistoryTableColumns, 0);
    // Widths are measured in display columns. For an incomplete visit, its column-1 cell does not
    // count toward that column's width, so a long note runs on past the column instead of widening
    // it for every other row.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const bool note = r > 0 && !history.visits[r - 1].complete;
        for (int col = 0; col < kHistoryTableColumns; ++col)
            if (!(note && col == 1))
                widths[static_cast<std::size_t>(col)] =
                    std::max(widths[static_cast<std::size_t>(col)],
                             TextColumns(rows[r][static_cast<std::size_t>(col)]));
    }
    // Each cell except the last is followed by padding up to its column width plus two spaces;
    // std::max keeps the count from going negative when a note is wider than its column. Example:
    // width 10, a cell of 4 columns, 8 spaces follow.
    for (const auto& row : rows) {
        std::string line;
        for (int col = 0; col < kHistoryTableColumns; ++col) {
            const std::string& cell = row[static_cast<std::size_t>(col)];
            line += cell;
            if (col + 1 < kHistoryTableColumns)
                line += std::string(
                    static_cast<std::size_t>(
                        std::max(0, widths[static_cast<std::size_t>(col)] - TextColumns(cell)) + 2),
                    ' ');
        }
        // Padding left behind when the last cells are empty is stripped, so each line ends at its
        // last visible character.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out << line << '\n';
    }
}

// Trend word for the JSON output; Trend::None, and any value not listed, gives an empty string.
const char* TrendName(Trend t) {
    switch (t) {
    case Trend::Better:
        return "better";
    case Trend::Worse:
        return "worse";
    case Trend::Same:
        return "same";
    case Trend::None:
        break;
    }
    return "";
}

// JSON key for each chart series; Balance is written under OverallBalance. A value outside the
// listed cases gives an empty key.
const char* SeriesKey(HistorySeries s) {
    switch (s) {
    case HistorySeries::BodyEnergy:
        return "BodyEnergy";
    case HistorySeries::Balance:
        return "OverallBalance";
    case HistorySeries::UpperLower:
        return "UpperLower";
    case HistorySeries::LeftRight:
        return "LeftRight";
    case HistorySeries::YinYang:
        return "YinYang";
    case HistorySeries::Autonomic:
        return "Autonomic";
    }
    return "";
}

// Builds the JSON by hand on one line. Every visit object has its key, date, voltage flag,
// completeness, measured point count and values; only a complete visit also gets one object per
// series plus MeridianBalance.
void PrintJsonHistory(std::ostream& out, const SubjectHistory& h) {
    std::vector<std::string> visits;
    for (const HistoryVisit& v : h.history.visits) {
        std::vector<std::string> values;
        // Values are read from index 1 through kPointCount, so index 0 never appears in the
        // output.
        for (int i = 1; i <= kPointCount; ++i)
            values.push_back(JsonNumber(v.values[i]));
        std::string o = "{\"MKEY\": " + std::to_string(v.mkey) +
                        ", \"MEDATE\": " + JsonString(FormatIsoDateTime(v.date)) +
                        ", \"MEVOTA\": " + (v.highVoltage ? "true" : "false") +
                        ", \"complete\": " + (v.complete ? "true" : "false") +
                        ", \"measuredPoints\": " + std::to_string(v.measuredPoints) +
                        ", \"Values\": " + JsonArray(values);
        if (v.complete) {
            // Per series: value always, grade for every series but Balance, and change with its
            // trend only when change holds a value.
            for (HistorySeries s : kAllHistorySeries) {
                const int k = SeriesSlot(s);
                o += ", " + JsonString(SeriesKey(s)) + ": {\"value\": " + JsonNumber(v.value[k]);
                if (s != HistorySeries::Balance)
                    o += ", \"grade\": " + std::to_string(v.grade[k]);
                if (v.change[k])
                    o += ", \"change\": " + JsonNumber(*v.change[k]) +
                         ", \"trend\": " + JsonString(TrendName(v.trend[k]));
                o += "}";
            }
            o += ", \"MeridianBalance\": " + JsonNumber(v.meridianBalance);
        }
        visits.push_back(o + "}");
    }
    // CUSTNO and NAME are written as stored, not trimmed, and the whole object ends with a
    // newline.
    out << "{\"CUSTNO\": " << JsonString(h.subject.CustNo) << ", \"NAME\": " << JsonString(h.subject.Name)
        << ", \"visits\": " << JsonArray(visits) << "}\n";
}

// Writes through QSaveFile, so the target file is replaced only when CommitSaveFile succeeds; on
// failure error holds the reason and false is returned.
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = SaveFileErrorWords(file);
        return false;
    }
    // A short write is told by the commit, which also checks the flush and the sync.
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return CommitSaveFile(file, error);
}

} // namespace

// Checks every option before opening anything, then loads the subject's history and sends it to
// one output: JSON or the text table on out, or a CSV, PNG or PDF file. Returns kExitFailure when
// there are no visits or the file cannot be written.
int RunHistory(const CommandArgs& argv, std::ostream& out, std::ostream& err) {
    const CliArgs args(argv, {{"subject", OptionKind::Value},
                              {"pdf", OptionKind::OutputFile},
                              {"png", OptionKind::OutputFile},
                              {"csv", OptionKind::OutputFile},
                              {"json", OptionKind::Flag},
                              {"meridian", OptionKind::Value},
                              {"size", OptionKind::Value},
                              {"workdir", OptionKind::Value},
                              {"database", OptionKind::Value}});
    if (!args.Positional().empty())
        throw CliError("unexpected argument '" + args.Positional().front() + "'");
    const std::string no = TrimText(args.Value("subject").value_or(""));
    if (no.empty())
        throw CliError("--subject needs a subject number");
    // Each Has adds 0 or 1, so outputs counts the output options given; none of them means the
    // text table.
    const int outputs = args.Has("pdf") + args.Has("png") + args.Has("csv") + args.Has("json");
    if (outputs > 1)
        throw CliError("give at most one of --pdf FILE, --png FILE, --csv FILE and --json");
    // file ends up holding the name from the one file option given. The assignment runs only when
    // that option is present, so absent options neither throw nor overwrite it.
    std::string file;
    for (const char* option : {"pdf", "png", "csv"})
        if (args.Has(option) && (file = *args.Value(option)).empty())
            throw CliError("the output file name is empty");
    // --size and --meridian are refused when no chosen output would use them, rather than being
    // ignored silently.
    if (args.Has("size") && !args.Has("png"))
        throw CliError("--size goes with --png");
    if (args.Has("meridian") && !args.Has("png") && !args.Has("pdf"))
        throw CliError("--meridian chooses what the chart follows: it goes with --png or --pdf");
    // Parsed even when absent: ParseMeridian then returns 0 and ParseSizeOption falls back to the
    // defaults.
    const int meridian = ParseMeridian(args.Value("meridian"));
    const auto [width, height] = ParseSizeOption(args.Value("size"), kDefaultWidth, kDefaultHeight);

    // Databases are opened only after every argument check has passed, so a bad option never opens
    // a database.
    const std::filesystem::path workDir = CommandWorkDir(args.Value("workdir"));
    DatabaseConnections db = OpenDatabases(workDir, args.Value("database"), err);
    Records records(*db.main);
    const Subject subject = OnlySubjectNumbered(records, no);
    // Settings come from the settings file in the working directory; when ReadSettingsFile gives
    // nothing, default Settings are used instead of failing.
    const Settings settings = [&] {
        auto stored = ReadSettingsFile(workDir / kSettingsFileName);
        return stored ? std::move(*stored) : Settings();
    }();
    // The settings' tables go into LoadSubjectHistory, so the computed values follow the stored
    // settings.
    const SubjectHistory h = LoadSubjectHistory(records, subject, settings.Tables());
    // An empty history fails for every output, JSON included, and no file is written.
    if (h.history.visits.empty()) {
        err << "oruk-cli history: subject " << TrimText(subject.CustNo)
            << " has no stored measurements; there is no history to show\n";
        return kExitFailure;
    }

    std::string error;
    bool ok = true;
    // JSON and the table print straight to out and return at once; only the file outputs reach the
    // error check and the summary line below.
    if (args.Has("json")) {
        PrintJsonHistory(out, h);
        return kExitOk;
    }
    if (args.Has("csv")) {
        ok = WriteFileWhole(file, HistoryCsv(h.history), error);
    } else if (args.Has("png")) {
        // The GUI application object is set up only for the PNG and PDF outputs, which draw
        // charts.
        EnsureGuiApplication();
        const HistoryChartInput input{&h.history, meridian};
        // SavePng calls the lambda with a canvas of width by height; input points into h, which
        // lives until RunHistory returns.
        ok = SavePng([&](Canvas& c) { DrawHistoryChart(c, input); }, width, height, file, error);
    } else if (args.Has("pdf")) {
        EnsureGuiApplication();
        HistoryReportInput in;
        in.subject = subject.Info();
        in.history = &h.history;
        in.meridian = meridian;
        in.orgName = settings.OrgName;
        in.orgUnit = settings.OrgUnit;
        // The report gets the current time from OleNow; organisation name and unit come from the
        // settings read above.
        in.now = OleNow();
        PdfPrintDevice device(file, 600);
        ok = PrintHistoryReport(device, in, nullptr, &error);
    } else {
        PrintTable(out, h);
        return kExitOk;
    }
    // On failure the file name and reason go to err; only a successful write prints the summary
    // line to out.
    if (!ok) {
        err << "cannot write " << file << ": " << error << "\n";
        return kExitFailure;
    }
    out << "history of " << TrimText(subject.CustNo) << " (" << h.history.visits.size() << " visits) -> "
        << file << "\n";
    return kExitOk;
}

} // namespace oruk::cli
