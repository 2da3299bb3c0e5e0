// oruk-cli device, measure and calibrate: the device engines on the real or the simulated device.
#include "app/cli/CliArgs.h"
#include "app/cli/Commands.h"
#include "app/cli/InterruptStop.h"
#include "app/cli/Json.h"
#include "core/OleDate.h"
#include "core/SettingsFile.h"
#include "core/WorkDir.h"
#include "device/HidapiTransport.h"
#include "device/SimulatedDevice.h"
#include "device/StatusCheck.h"
#include "device/TracingTransport.h"
#include "measurement/Calibration.h"
#include "measurement/MeasuringRun.h"
#include "measurement/SimulatedOperator.h"

#include <charconv>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

namespace oruk::cli {

namespace {

// Reads 24 point currents from a text file. '#' starts a comment up to the end of the line, and
// commas, semicolons, tabs and CRs separate numbers like spaces do. For example, "12.5, 30 # left"
// gives 12.5 and 30. Values must be 0 to 200 and fill indices 1 to kPointCount in file order.
PointValues ReadSubjectFile(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw CliError("cannot read subject file \"" + path + "\"");
    std::vector<double> values;
    std::string line;
    while (std::getline(in, line)) {
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        for (char& c : line)
            if (c == ',' || c == ';' || c == '\t' || c == '\r')
                c = ' ';
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            double v = 0;
            const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
            if (ec != std::errc() || ptr != word.data() + word.size())
                throw CliError("subject file: \"" + word + "\" is not a number");
            // Written as a negated range test so that a "nan" word, which from_chars accepts, is
            // refused as well.
            if (!(v >= 0 && v <= 200))
                throw CliError("subject file: " + word + " lies outside 0 .. 200 uA");
            values.push_back(v);
        }
    }
    if (values.size() != kPointCount)
        throw CliError("subject file: expected 24 values (uA by point index), found " +
                       std::to_string(values.size()));
    // Value-initialised, so index 0 stays 0 while points occupy 1 to kPointCount.
    PointValues out{};
    for (int p = 1; p <= kPointCount; ++p)
        out[p] = values[static_cast<std::size_t>(p - 1)];
    return out;
}

constexpr const char* kInterruptedMessage = "interrupted: the run was stopped and the device set idle";

// Formats one number through snprintf into a 64-byte buffer; the widths used below keep the text
// far shorter than that.
std::string Fixed(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// The device a command talks to, with its clock and the command trace.
struct Session {
    // Either a SimClock started at OleNow() for --fast or a steady clock; every engine and the
    // simulated device run on it.
    std::unique_ptr<Clock> clock;
    std::unique_ptr<DeviceTransport> device;
    // Non-owning pointer into device when the device is simulated, null on hardware; commands test
    // it to tell the two apart.
    SimulatedDevice* sim = nullptr;
    // Sits between link and device and records the traffic for --trace.
    std::unique_ptr<TracingTransport> tracing;
    std::unique_ptr<DeviceLink> link;
    // Opened and truncated by OpenSession when --trace is given; tracePath stays empty otherwise.
    std::ofstream trace;
    std::string tracePath;

    // The change handler captures a raw pointer to link, and members are destroyed in reverse
    // order (link before device), so the handler is cleared first to keep a late device change
    // from reaching a destroyed link.
    ~Session() {
        if (device)
            device->SetChangeHandler(nullptr);
    }

    // Does nothing without --trace. A failed write is a runtime_error, not a CliError, because the
    // run has already happened.
    void WriteTrace() {
        if (tracePath.empty())
            return;
        tracing->WriteTrace(trace);
        trace.flush();
        if (!trace)
            throw std::runtime_error("cannot write trace file \"" + tracePath + "\"");
    }
};

// Checks --simulate, --fast and --trace, picks the clock, then builds the stack: device, tracing
// transport, link. It hooks device changes to the link, attaches once, and restarts the trace so
// that it begins after the attach. With fastAllowed false, --fast is ignored.
std::unique_ptr<Session> OpenSession(const CliArgs& cli, const Settings& settings, bool fastAllowed) {
    auto s = std::make_unique<Session>();
    std::optional<std::string> simulate = cli.Value("simulate");
    if (simulate && !simulate->empty() && *simulate != "stored")
        throw CliError("--simulate takes no value or \"stored\", not \"" + *simulate + "\"");
    const bool fast = fastAllowed && cli.Has("fast");
    if (fast && !simulate)
        throw CliError("--fast needs --simulate");
    if (const auto path = cli.Value("trace")) {
        if (path->empty())
            throw CliError("--trace needs a file");
        // The trace file is emptied as soon as it opens, even if the run later fails.
        s->trace.open(*path, std::ios::trunc);
        if (!s->trace)
            throw CliError("cannot write trace file \"" + *path + "\"");
        s->tracePath = *path;
    }
    if (fast)
        s->clock = std::make_unique<SimClock>(OleNow());
    else
        s->clock = std::make_unique<SteadyClock>();
    if (simulate) {
        SimulatedDeviceConfig config;
        // "stored" simulates a device that keeps its own calibration; with the bare --simulate,
        // its grip counts come from the settings' probe values.
        config.StoresCalibration = *simulate == "stored";
        // The simulated device measures as the settings say it was calibrated.
        if (!config.StoresCalibration) {
            config.GripCountL = settings.ProbeSdvL;
            config.GripCountH = settings.ProbeSdvH;
        } else
            config.GripCountL = config.SdvL - 20; // a little off: the trim has something to do
        auto sim = std::make_unique<SimulatedDevice>(*s->clock, config);
        s->sim = sim.get();
        s->device = std::move(sim);
    } else {
        s->device = std::make_unique<HidapiTransport>();
    }
    s->tracing = std::make_unique<TracingTransport>(*s->device, *s->clock);
    s->link = std::make_unique<DeviceLink>(*s->tracing, *s->clock);
    DeviceLink* link = s->link.get();
    s->device->SetChangeHandler([link] { link->DeviceChanged(); });
    // The initial attach happens here, before the command runs, so the link state is known at
    // once.
    link->DeviceChanged(true);
    // The trace shows what the command itself sends, not the register reads of the attach.
    s->tracing->Restart();
    return s;
}

// An empty --workdir is refused; an absent one yields nullopt, and ResolveWorkDir then decides the
// directory.
std::optional<std::filesystem::path> WorkDirOption(const CliArgs& cli) {
    if (const auto w = cli.Value("workdir")) {
        if (w->empty())
            throw CliError("--workdir needs a directory");
        return std::filesystem::path(*w);
    }
    return std::nullopt;
}

// Settings from the resolved work directory, or defaults when the file is missing or unreadable.
Settings StoredSettings(const std::optional<std::filesystem::path>& workDir) {
    if (auto stored = ReadSettingsFile(ResolveWorkDir(workDir) / kSettingsFileName))
        return *stored;
    return Settings{};
}

void NoPositional(const CliArgs& cli) {
    if (!cli.Positional().empty())
        throw CliError("unexpected argument \"" + cli.Positional().front() + "\"");
}

// Finding no device is reported but still exits 0; only the listing itself is the result.
int DeviceList(std::ostream& out) {
    const auto devices = ListDevices();
    if (devices.empty()) {
        out << "no device (vendor C925, product A13F) found\n";
        return kExitOk;
    }
    for (const auto& d : devices)
        out << d.Path << "  serial " << (d.Serial.empty() ? "-" : d.Serial) << "  hardware "
            << (d.HardwareVersion.empty() ? "-" : d.HardwareVersion) << "  output report "
            << (d.OutputReportLength > 0 ? std::to_string(d.OutputReportLength) + " bytes" : "unreadable")
            << "\n";
    return kExitOk;
}

// The trace is written even when the device is offline. The exit code is 1 unless the status check
// found it online.
int DeviceCheck(const CliArgs& cli, std::ostream& out) {
    // The simulated device answers as the working directory's settings say it was calibrated.
    auto session = OpenSession(cli, StoredSettings(WorkDirOption(cli)), false);
    const StatusCheckOutcome outcome = RunStatusCheck(*session->link, *session->clock);
    session->WriteTrace();
    out << "Device Mdl: " << outcome.View.Model << "\n"
        << "Serial Num: " << outcome.View.Serial << "\n"
        << "Hardware Ver: " << outcome.View.HardwareVersion << "\n"
        << outcome.View.StatusText << "\n";
    return outcome.Online ? kExitOk : kExitFailure;
}

// Answers the run's questions on the console: it accepts high potential and over-long runs without
// asking, and prompts for each point only when prompt is true (a real device).
struct ConsoleMeasureOperator : MeasureObserver {
    ConsoleMeasureOperator(bool prompt, const DisplayTables& tables, std::ostream& err)
        : prompt(prompt), tables(tables), err(err) {}
    bool prompt;
    DisplayTables tables;
    std::ostream& err;
    void Offline(const std::string& message) override { err << message << "\n"; }
    bool AskHighPotential() override { return true; } // --high asked for it
    bool AskContinueTooLong() override { return true; }
    void WaitingForContact(int position) override {
        // PointIndexByPos maps the measuring position to the point number the operator must touch.
        if (prompt)
            err << "position " << position << ": touch point " << tables.PointIndexByPos[position] << "\n";
    }
};

} // namespace

// Only "list" or "check" is accepted. List works on hardware only and refuses --simulate and
// --trace; check opens a session and runs the status check.
int RunDevice(const CommandArgs& args, std::ostream& out, std::ostream&) {
    const CliArgs cli(args, {{"simulate", OptionKind::OptionalValue},
                             {"trace", OptionKind::OutputFile},
                             {"workdir", OptionKind::Value}});
    const auto& words = cli.Positional();
    if (words.size() != 1 || (words[0] != "list" && words[0] != "check"))
        throw CliError("usage: oruk-cli device list | device check [--simulate[=stored]] [--trace FILE] "
                       "[--workdir DIR]");
    if (words[0] == "list") {
        if (cli.Has("simulate") || cli.Has("trace"))
            throw CliError("device list takes no options but --workdir");
        // Called only to refuse an empty --workdir; its result is not used.
        WorkDirOption(cli); // checked as every command checks it; listing needs no file of it
        return DeviceList(out);
    }
    return DeviceCheck(cli, out);
}

// Measures all points on the real or simulated device and prints the values, compensated values
// and quality as a table or as JSON. --sound overrides the stored sound mode for this run only,
// and --subject gives the simulated subject's currents.
int RunMeasure(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    const CliArgs cli(args, {{"simulate", OptionKind::OptionalValue},
                             {"fast", OptionKind::Flag},
                             {"subject", OptionKind::Value},
                             {"sound", OptionKind::Value},
                             {"high", OptionKind::Flag},
                             {"trace", OptionKind::OutputFile},
                             {"json", OptionKind::Flag},
                             {"workdir", OptionKind::Value}});
    NoPositional(cli);
    Settings settings = StoredSettings(WorkDirOption(cli));
    if (const auto sound = cli.Value("sound")) {
        if (*sound != "0" && *sound != "1" && *sound != "2")
            throw CliError("--sound takes 0 (mute), 1 (standard) or 2 (single)");
        // The single digit becomes the mode number: "2" gives 2.
        settings.MeasureSoundMode = (*sound)[0] - '0';
    }
    std::optional<PointValues> subjectValues;
    if (const auto file = cli.Value("subject")) {
        if (!cli.Has("simulate"))
            throw CliError("--subject needs --simulate");
        subjectValues = ReadSubjectFile(*file);
    }
    auto session = OpenSession(cli, settings, true);
    const DisplayTables tables = settings.Tables();
    // Without --subject, the simulated subject gets balanced currents.
    if (session->sim) {
        VirtualSubject subject;
        subject.Currents = subjectValues.value_or(BalancedSubjectCurrents());
        session->sim->SetSubject(subject);
    }
    MeasureRunInput input;
    input.settings = settings;
    input.tables = tables;
    input.record.HighVoltage = cli.Has("high");
    // The console prompts only on the real device; with a simulation nobody has to touch points.
    ConsoleMeasureOperator console(session->sim == nullptr, tables, err);
    WithSimulatedOperator<MeasureObserver> op(console, session->sim, input);
    MeasuringRun run(*session->link, *session->clock, op.Get());
    int interrupted = 0;
    MeasureRunResult result;
    {
        // The interrupt handler is active only for the duration of Run; Signal is read before the
        // scope ends and the handler goes away.
        InterruptStop interrupt([&run] { run.Stop(); });
        result = run.Run(input);
        interrupted = interrupt.Signal();
    }
    session->WriteTrace();
    if (interrupted) {
        err << kInterruptedMessage << "\n";
        // For example, an interrupt with signal number 2 gives exit code 130.
        return 128 + interrupted;
    }
    // No message is printed here for an offline outcome.
    if (result.Outcome == RunOutcome::Offline)
        return kExitFailure;
    if (result.Outcome != RunOutcome::Finished) {
        err << "the measuring run did not finish\n";
        return kExitFailure;
    }

    const MeasurementRecord& r = result.Record;
    std::ostringstream text;
    // JSON carries the three point arrays, each ordered by point index 1 to kPointCount.
    if (cli.Has("json")) {
        auto array = [&](const char* name, const PointValues& v) {
            text << "  \"" << name << "\": [";
            for (int p = 1; p <= kPointCount; ++p)
                text << (p > 1 ? ", " : "") << JsonNumber(v[p]);
            text << "]";
        };
        text << "{\n";
        array("Values", r.Values);
        text << ",\n";
        array("Compensated", r.Compensated);
        text << ",\n";
        array("Std", r.Std);
        text << "\n}\n";
    } else {
        text << "point    value  compensated  quality\n";
        for (int p = 1; p <= kPointCount; ++p)
            text << Fixed("%5.0f", p) << Fixed("%9.1f", r.Values[p]) << Fixed("%13.1f", r.Compensated[p])
                 << Fixed("%9.1f", r.Std[p]) << "\n";
    }
    out << text.str();
    return kExitOk;
}

namespace {

// Prints each calibration status once, and only on the real device; repeated updates with the same
// status are skipped, and an empty status is never printed.
struct ConsoleCalibrationOperator : CalibrationObserver {
    ConsoleCalibrationOperator(bool prompt, std::ostream& err) : prompt(prompt), err(err) {}
    bool prompt;
    std::ostream& err;
    std::string lastStatus;
    void Update(const CalibDisplays& d) override {
        if (d.Status == lastStatus)
            return;
        lastStatus = d.Status;
        if (prompt && !d.Status.empty())
            err << d.Status << "\n";
    }
    void ShowError(const std::string& message) override { err << message << "\n"; }
};

std::string GainsText(const GainRegisters& g) {
    return "CRG-L " + std::to_string(g.CrgL) + "  CRG-H " + std::to_string(g.CrgH) + "  MRG-L " +
           std::to_string(g.MrgL) + "  MRG-H " + std::to_string(g.MrgH);
}

std::string GainsJson(const GainRegisters& g) {
    return "{\"CrgL\": " + std::to_string(g.CrgL) + ", \"CrgH\": " + std::to_string(g.CrgH) +
           ", \"MrgL\": " + std::to_string(g.MrgL) + ", \"MrgH\": " + std::to_string(g.MrgH) + "}";
}

} // namespace

// Calibrates in probe mode, or in pad mode with --pad, and prints the resulting reference values
// and pass marks. It stops at once with exit 1 when the device is offline, after writing the
// trace. The exit code follows r.Passed.
int RunCalibrate(const CommandArgs& args, std::ostream& out, std::ostream& err) {
    const CliArgs cli(args, {{"simulate", OptionKind::OptionalValue},
                             {"pad", OptionKind::Flag},
                             {"fast", OptionKind::Flag},
                             {"trace", OptionKind::OutputFile},
                             {"json", OptionKind::Flag},
                             {"workdir", OptionKind::Value}});
    NoPositional(cli);
    const auto workDirOption = WorkDirOption(cli);
    const Settings settings = StoredSettings(workDirOption);
    auto session = OpenSession(cli, settings, true);
    if (!session->link->Online()) {
        session->WriteTrace();
        err << kOfflineMessage << "\n";
        return kExitFailure;
    }
    CalibrationInput input;
    input.settings = settings;
    input.link = session->link->State();
    input.ProbeMode = !cli.Has("pad");
    ConsoleCalibrationOperator console(session->sim == nullptr, err);
    WithSimulatedOperator<CalibrationObserver> op(console, session->sim, input);
    Calibration calibration(*session->link, *session->clock, op.Get());
    int interrupted = 0;
    CalibrationResult r;
    {
        InterruptStop interrupt([&calibration] { calibration.Stop(); });
        r = calibration.Run(input);
        interrupted = interrupt.Signal();
    }
    session->WriteTrace();
    if (interrupted) {
        // Whatever the run got to, nothing of an interrupted calibration is stored.
        err << kInterruptedMessage << "\n";
        return 128 + interrupted;
    }

    // The real device's results go into the settings file; a simulation only into an explicit --workdir.
    bool written = false;
    // Writing needs both a change and either the real device or an explicit --workdir, so a plain
    // simulation never touches the default settings file. The directory is created first when
    // missing.
    if (r.SettingsChanged && (!session->sim || workDirOption)) {
        const auto dir = ResolveWorkDir(workDirOption);
        std::filesystem::create_directories(dir);
        WriteSettingsFile(dir / kSettingsFileName, r.SettingsAfter);
        written = true;
    }

    // A device that stores its calibration is reported by its gain registers; otherwise the SDV
    // values are shown.
    const bool stores = input.link.DeviceStoresCalibration;
    std::ostringstream text;
    if (cli.Has("json")) {
        text << "{\n  \"Mode\": \"" << (input.ProbeMode ? "probe" : "pad") << "\",\n"
             << "  \"StoresCalibration\": " << (stores ? "true" : "false") << ",\n"
             << "  \"SdvL\": " << r.ActiveSdvL << ",\n  \"SdvH\": " << r.ActiveSdvH << ",\n"
             << "  \"NrmResult\": " << r.NrmResult << ",\n  \"HiResult\": " << r.HiResult << ",\n";
        // Gains appear in JSON only when the device stores calibration and both register sets are
        // present.
        if (stores && r.Previous && r.Current)
            text << "  \"GainsBefore\": " << GainsJson(*r.Previous)
                 << ",\n  \"GainsAfter\": " << GainsJson(*r.Current) << ",\n";
        text << "  \"NrmPassed\": " << (r.NrmPassed ? "true" : "false") << ",\n"
             << "  \"HiPassed\": " << (r.HiPassed ? "true" : "false") << ",\n"
             << "  \"Passed\": " << (r.Passed ? "true" : "false") << ",\n"
             << "  \"SettingsWritten\": " << (written ? "true" : "false") << "\n}\n";
    } else if (r.Stopped) {
        text << "calibration stopped\n";
    } else {
        if (stores) {
            if (r.Previous)
                text << "Gains before: " << GainsText(*r.Previous) << "\n";
            if (r.Current)
                text << "Gains after:  " << GainsText(*r.Current) << "\n";
            text << "NRM: " << r.NrmResult << " of " << r.ActiveSdvL << "\n"
                 << "HI:  " << r.HiResult << " of " << r.ActiveSdvH << "\n";
        } else {
            text << (input.ProbeMode ? "Probe" : "Channel pad") << " SDV-L: " << r.ActiveSdvL << "\n"
                 << (input.ProbeMode ? "Probe" : "Channel pad") << " SDV-H: " << r.ActiveSdvH << "\n";
        }
        text << "NRM " << (r.NrmPassed ? "pass" : "failure") << ", HI " << (r.HiPassed ? "pass" : "failure")
             << "\n"
             << (r.Passed ? "pass" : "fail") << "\n";
    }
    out << text.str();
    return r.Passed ? kExitOk : kExitFailure;
}

} // namespace oruk::cli
