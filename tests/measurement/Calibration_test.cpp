/*
 * Runs the whole calibration against a SimulatedDevice on a SimClock, with a scripted operator
 * that touches the grip whenever asked. Each test checks the returned CalibrationResult, the
 * displays sent to the observer and the command strings the device logged. Bench wires these
 * together: device changes reach the DeviceLink, an initial DeviceChanged(true) connects, the log
 * is cleared, and the input takes the link state and a fixed date. Cases vary the device kind,
 * grip counts, operator hold times, stop or unplug timing and the sound mode.
 */
#include "device/SimulatedDevice.h"
#include "measurement/Calibration.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace oruk {
namespace {

// The operator holds the probe's cotton end against the metal grip whenever asked.
struct GripOperator : CalibrationObserver {
    // The operator holds a reference to the bench's simulated device, so it must not outlive the
    // Bench.
    explicit GripOperator(SimulatedDevice& sim) : sim(sim) {}
    SimulatedDevice& sim;
    // Takes the attempt number, counted from 1, and returns how long the touch lasts in
    // milliseconds.
    std::function<int(int attempt)> holdMs = [](int) { return -1; }; // -1: until the end
    int waits = 0, redraws = 0;
    std::vector<std::string> errors;
    std::vector<std::pair<CalibPhase, double>> chart;
    CalibDisplays last;
    std::vector<CalibrationResult> results; // ResultsReady calls
    bool removalWaitBeforeResults = false;  // a seconds text was shown before the results came
    bool sawSeconds = false;
    void ResultsReady(const CalibrationResult& r) override { results.push_back(r); }
    // Each request for contact starts a new attempt, so waits doubles as the attempt number passed
    // to holdMs.
    void WaitingForContact() override {
        ++waits;
        sim.TouchGrip(holdMs(waits));
    }
    void RedrawCharts() override { ++redraws; }
    void ShowError(const std::string& m) override { errors.push_back(m); }
    void ChartLine(CalibPhase p, double, double d) override { chart.emplace_back(p, d); }
    int firstWaitingMeter = -1; // the meters when the operator is first asked to touch the grip
    // The first update showing either of the two statuses that ask for contact records the meter
    // value at that moment.
    void Update(const CalibDisplays& d) override {
        if (firstWaitingMeter < 0 && (d.Status == kCalibStatusProbe || d.Status == kCalibStatusPad))
            firstWaitingMeter = d.Meter;
        // The flag becomes true if any seconds text appears while no ResultsReady call has arrived
        // yet.
        if (!d.SecondsText.empty()) {
            sawSeconds = true;
            removalWaitBeforeResults = removalWaitBeforeResults || results.empty();
        }
        last = d;
    }
};

struct Bench {
    // Members are initialised in their declaration order (clock, sim, link, op, cal, input), which
    // is the order in which each needs the one before it.
    explicit Bench(SimulatedDeviceConfig config)
        : sim(clock, config), link(sim, clock), op(sim), cal(link, clock, op) {
        sim.SetChangeHandler([this] { link.DeviceChanged(); });
        link.DeviceChanged(true);
        // Clearing the log makes command positions count from the start of the calibration run.
        sim.ClearLog();
        // The input gets a snapshot of the link state after connecting, and Today is fixed so the
        // stored date can be compared.
        input.link = link.State();
        input.Today = [] { return std::string("2026/12/11"); };
    }
    std::vector<std::string> Commands(char letter) const {
        std::vector<std::string> out;
        for (const auto& c : sim.Commands())
            if (c[0] == letter)
                out.push_back(c);
        return out;
    }
    // The commands between two markers (the first "L0000" .. "H0000" is the standard phase).
    std::vector<std::string> GainsBetween(const std::string& from, const std::string& to) const {
        // If from is absent, both iterators reach the end and the result is empty; to is searched
        // only after from.
        const auto c = sim.Commands();
        auto a = std::find(c.begin(), c.end(), from);
        auto b = std::find(a, c.end(), to);
        std::vector<std::string> out;
        for (auto it = a; it != b; ++it)
            if ((*it)[0] == 'G')
                out.push_back(*it);
        return out;
    }
    SimClock clock;
    SimulatedDevice sim;
    DeviceLink link;
    GripOperator op;
    Calibration cal;
    CalibrationInput input;
};

// A device that keeps its own reference pair 3900/4000 and four gain registers; the grip counts
// are what the simulator reports while the grip is touched.
SimulatedDeviceConfig StoredDevice(int gripL, int gripH) {
    SimulatedDeviceConfig c;
    c.StoresCalibration = true;
    c.SdvL = 3900;
    c.SdvH = 4000;
    c.GripCountL = gripL;
    c.GripCountH = gripH;
    c.Gains = GainRegisters{0x1E, 0x1D, 0x1F, 0x1C};
    return c;
}

TEST(CalibrationStored, ReadingsAtTheReferencePassWithOneGainCommand) {
    Bench b(StoredDevice(3900, 4000));
    const auto r = b.cal.Run(b.input);
    EXPECT_TRUE(r.Passed);
    EXPECT_TRUE(r.NrmPassed);
    EXPECT_TRUE(r.HiPassed);
    EXPECT_EQ(r.NrmResult, 3900);
    EXPECT_EQ(r.HiResult, 4000);
    // Readings equal to the reference need no trim, so the only gain command is the one that
    // starts the standard phase.
    EXPECT_EQ(b.Commands('G'), (std::vector<std::string>{"G0014"}));
    // Only the date changes in the settings; the reference counts stay the device's.
    EXPECT_TRUE(r.SettingsChanged);
    EXPECT_EQ(r.SettingsAfter.CalibrationDate, "2026/12/11");
    EXPECT_EQ(r.SettingsAfter.ProbeSdvL, b.input.settings.ProbeSdvL);
    EXPECT_EQ(r.ActiveSdvL, 3900);
    EXPECT_EQ(r.Previous, (GainRegisters{0x1E, 0x1D, 0x1F, 0x1C}));
    // The device keeps the trimmed standard gain; the high phase sent none.
    EXPECT_EQ(r.Current, (GainRegisters{0x1E, 0x14, 0x1F, 0x1C}));
    EXPECT_EQ(b.op.last.SdvLText, "3900:3900");
    EXPECT_EQ(b.op.last.SdvHText, "4000:4000");
    EXPECT_EQ(b.op.last.NrmDisplay, "pass");
    EXPECT_EQ(b.op.last.HiDisplay, "pass");

    const auto c = b.sim.Commands();
    // Commands 4 to 9 are the start of the standard phase, after the first four that set the
    // device up.
    EXPECT_EQ(std::vector<std::string>(c.begin() + 4, c.begin() + 10),
              (std::vector<std::string>{"X0000", "N0000", "K0001", "L0000", "C0000", "F007F"}));
    EXPECT_EQ(c.back(), "X0000");
    EXPECT_EQ(std::count(c.begin(), c.end(), "H0000"), 1);
    // Success: sound 1 and green.
    auto pass = std::find(c.begin(), c.end(), "S8863");
    // The pass sound is followed directly by F00FF and then C0000.
    ASSERT_NE(pass, c.end());
    EXPECT_EQ(*(pass + 1), "F00FF");
    EXPECT_EQ(*(pass + 2), "C0000");
}

TEST(CalibrationStored, GainTrim) {
    struct {
        const char* name;
        int gripL, gripH;
        std::vector<std::string> nrmGains, hiGains;
        bool passed;
    } cases[] = {
        // 20 counts low: 20 / 6 = 3.33 -> +3, sent by the next iteration; then within 4 counts.
        {"low by 20", 3880, 4000, {"G0014", "G0017"}, {}, true},
        // 2000 low: the trim stops at 255 and the phase fails.
        {"cap", 1900, 4000, {"G0014", "G00FF"}, {}, false},
        // 500 high in the high phase: the trim would go below 0 and is held there.
        {"floor", 3900, 4500, {"G0014"}, {"G0000"}, false},
    };
    for (const auto& c : cases) {
        Bench b(StoredDevice(c.gripL, c.gripH));
        const auto r = b.cal.Run(b.input);
        // The standard phase's gains lie between the first F0000 and H0000, and the high phase's
        // gains lie after H0000.
        auto nrm = b.GainsBetween("F0000", "H0000");
        // std::unique removes consecutive repeats, since the same gain may be resent on every
        // iteration.
        nrm.erase(std::unique(nrm.begin(), nrm.end()), nrm.end());
        auto hi = b.GainsBetween("H0000", "S8863");
        // A failed calibration ends the high phase at the failure sound S5662 instead of the pass
        // sound.
        if (!c.passed)
            hi = b.GainsBetween("H0000", "S5662");
        hi.erase(std::unique(hi.begin(), hi.end()), hi.end());
        EXPECT_EQ(nrm, c.nrmGains) << c.name;
        EXPECT_EQ(hi, c.hiGains) << c.name;
        EXPECT_EQ(r.Passed, c.passed) << c.name;
        // A trim that fails the phase still counts no error.
        EXPECT_EQ(r.Errors, 0) << c.name;
    }
}

TEST(CalibrationPlain, MeasuredReferencesAreStoredPassOrFail) {
    struct {
        bool probe;
        int gripH;
        bool hiPassed;
    } cases[] = {{true, 4010, true}, {true, 2799, false}, {false, 2800, true}};
    // A high count of 2799 fails and 2800 passes, so 2800 is the lowest accepted count.
    for (const auto& c : cases) {
        SimulatedDeviceConfig config;
        config.GripCountL = 3950;
        config.GripCountH = c.gripH;
        Bench b(config);
        b.input.ProbeMode = c.probe;
        const auto r = b.cal.Run(b.input);
        EXPECT_TRUE(r.NrmPassed);
        EXPECT_EQ(r.HiPassed, c.hiPassed) << c.gripH;
        EXPECT_EQ(r.Passed, c.hiPassed);
        EXPECT_TRUE(r.SettingsChanged);
        const Settings& s = r.SettingsAfter;
        // The measured counts go into the pair of the active mode, pass or fail, while the other
        // pair keeps the default 4000.
        EXPECT_EQ(c.probe ? s.ProbeSdvL : s.ChannelSdvL, 3950);
        EXPECT_EQ(c.probe ? s.ProbeSdvH : s.ChannelSdvH, c.gripH);
        EXPECT_EQ(c.probe ? s.ChannelSdvH : s.ProbeSdvH, 4000); // the other pair untouched
        EXPECT_EQ(r.ActiveSdvH, c.gripH);
        EXPECT_EQ(b.op.last.HiDisplay, c.hiPassed ? "pass" : "failure");
        EXPECT_EQ(b.op.last.SdvHText, "4000:" + std::to_string(c.gripH));
        EXPECT_TRUE(b.Commands('G').empty());
        EXPECT_EQ(b.op.firstWaitingMeter, 3000); // the meters sweep down from the top
        const auto cmds = b.sim.Commands();
        // In pad mode the setup commands differ from probe mode from the very first four.
        if (!c.probe) {
            EXPECT_EQ(std::vector<std::string>(cmds.begin(), cmds.begin() + 4),
                      (std::vector<std::string>{"X0000", "N00FF", "K0002", "I00FF"}));
        }
        // After the failure sound, C00FF comes two commands later and F0000 three commands later.
        if (!c.hiPassed) {
            auto fail = std::find(cmds.begin(), cmds.end(), "S5662");
            ASSERT_NE(fail, cmds.end());
            EXPECT_EQ(*(fail + 2), "C00FF");
            EXPECT_EQ(*(fail + 3), "F0000");
        }
    }
}

TEST(CalibrationPlain, ResultsAreReadyBeforeTheRemovalWait) {
    SimulatedDeviceConfig config;
    config.GripCountL = 3950;
    config.GripCountH = 4010;
    Bench b(config);
    b.input.settings.CalibSoundMode = 2;
    // The operator keeps the probe on the grip: the removal wait runs its 5 s.
    const auto r = b.cal.Run(b.input);
    // Sound mode 2 is set only to check that it survives into the stored settings.
    ASSERT_EQ(b.op.results.size(), 1u);
    EXPECT_TRUE(b.op.sawSeconds);
    // No seconds text appeared before ResultsReady, so the results come before the removal wait.
    EXPECT_FALSE(b.op.removalWaitBeforeResults);
    const Settings& early = b.op.results[0].SettingsAfter;
    EXPECT_EQ(early.ProbeSdvL, 3950);
    EXPECT_EQ(early.ProbeSdvH, 4010);
    EXPECT_EQ(early.CalibrationDate, "2026/12/11");
    EXPECT_EQ(early.CalibSoundMode, 2);
    EXPECT_EQ(early, r.SettingsAfter);

    // A stopped calibration has no results to store.
    Bench stopped(SimulatedDeviceConfig{});
    // Every wait schedules a stop 500 ms later while the operator keeps holding.
    stopped.op.holdMs = [&](int) {
        stopped.clock.At(stopped.clock.NowMs() + 500, [&] { stopped.cal.Stop(); });
        return -1;
    };
    stopped.cal.Run(stopped.input);
    EXPECT_TRUE(stopped.op.results.empty());
}

TEST(CalibrationPlain, LiftingDuringTheCountDownRestartsTheAttempt) {
    SimulatedDeviceConfig config;
    Bench b(config);
    // A lift at 900 ms breaks contact during the count-down, and the second attempt holds to the
    // end.
    b.op.holdMs = [](int attempt) { return attempt == 1 ? 900 : -1; };
    const auto r = b.cal.Run(b.input);
    EXPECT_EQ(r.Attempts, 2);
    EXPECT_EQ(r.Errors, 0);
    EXPECT_TRUE(b.op.errors.empty());
    // The charts are redrawn once per attempt, and the L0000 that starts each attempt is sent
    // twice.
    EXPECT_EQ(b.op.redraws, 2);
    const auto c = b.sim.Commands();
    EXPECT_EQ(std::count(c.begin(), c.end(), "L0000"), 2);
    EXPECT_TRUE(r.Passed);
}

TEST(CalibrationStored, WeakSignalInAPhaseIsAnErrorThatRestoresTheGains) {
    Bench b(StoredDevice(3900, 4000));
    // A hold of 2600 ms lasts past the count-down and ends inside the standard phase, so the
    // signal goes weak.
    b.op.holdMs = [](int attempt) { return attempt == 1 ? 2600 : -1; }; // lifted during the standard phase
    const auto r = b.cal.Run(b.input);
    EXPECT_EQ(r.Errors, 1);
    ASSERT_EQ(b.op.errors.size(), 1u);
    EXPECT_EQ(b.op.errors[0], "自動校準系統發現錯誤的校準方式！\r\n請重新校準一次");
    EXPECT_EQ(r.Attempts, 2);
    EXPECT_TRUE(r.Passed);
    const auto c = b.sim.Commands();
    auto err = std::find(c.begin(), c.end(), "S5662");
    // After the error sound come C00FF and F00FF, then four W commands whose last two hex digits
    // are the previous gains 1E, 1D, 1F, 1C, and then L0000 restarts the attempt.
    ASSERT_NE(err, c.end());
    EXPECT_EQ(std::vector<std::string>(err + 2, err + 8),
              (std::vector<std::string>{"C00FF", "F00FF", "W0D1E", "W0E1D", "W0F1F", "W101C"}));
    EXPECT_EQ(*(err + 8), "L0000");
}

TEST(CalibrationPlain, StopDuringTheCountDownStoresNothing) {
    SimulatedDeviceConfig config;
    Bench b(config);
    b.op.holdMs = [&](int) {
        // The stop is scheduled 1000 ms after each request for contact, which falls inside the
        // count-down.
        b.clock.At(b.clock.NowMs() + 1000, [&] { b.cal.Stop(); });
        return -1;
    };
    const auto r = b.cal.Run(b.input);
    EXPECT_TRUE(r.Stopped);
    EXPECT_FALSE(r.SettingsChanged);
    EXPECT_EQ(r.SettingsAfter.ProbeSdvL, b.input.settings.ProbeSdvL);
    EXPECT_EQ(b.op.last.NrmDisplay, "off");
    EXPECT_EQ(b.op.last.HiDisplay, "off");
    EXPECT_EQ(b.op.last.NrmColour, SegmentColour::Yellow);
    const auto c = b.sim.Commands();
    EXPECT_EQ(c.back(), "X0000");
    // The count-down ran to its end: its three steps were heard, no phase started.
    EXPECT_EQ(std::count(c.begin(), c.end(), "SD05D"), 3);
    // No F0000 was sent, so no phase began after the count-down.
    EXPECT_EQ(std::count(c.begin(), c.end(), "F0000"), 0);
}

// A stop pressed before the attempt starts again (contact broken in the count-down, a weak signal
// in a phase) still ends the calibration without storing anything.
TEST(Calibration, StopSurvivesARestartOfTheAttempt) {
    struct Case {
        const char* name;
        SimulatedDeviceConfig config;
        int holdFirstMs; // the first contact lasts this long
        int stopAtMs;
        int errors;
    };
    // In each case the stop falls before the first contact ends (500 before 900, 2000 before
    // 2600), so the restart that follows must still honour it.
    const Case cases[] = {
        {"lifted in the count-down", SimulatedDeviceConfig{}, 900, 500, 0},
        {"weak signal in a phase", StoredDevice(3900, 4000), 2600, 2000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.config);
        // The stop is scheduled only on the first attempt; later attempts hold to the end.
        b.op.holdMs = [&](int attempt) {
            if (attempt == 1)
                b.clock.At(b.clock.NowMs() + c.stopAtMs, [&] { b.cal.Stop(); });
            return attempt == 1 ? c.holdFirstMs : -1;
        };
        const auto r = b.cal.Run(b.input);
        EXPECT_EQ(r.Attempts, 2);
        EXPECT_EQ(r.Errors, c.errors);
        EXPECT_TRUE(r.Stopped);
        EXPECT_FALSE(r.SettingsChanged);
        EXPECT_TRUE(b.op.results.empty());
        EXPECT_EQ(b.sim.Commands().back(), "X0000");
    }
}

TEST(CalibrationPlain, UnplugEndsWithoutResults) {
    // Unplugging at 1000 ms falls in the count-down, and at 2500 ms it falls in a phase.
    for (const int at : {1000, 2500}) { // during the count-down, during a phase
        Bench b(SimulatedDeviceConfig{});
        b.clock.At(b.clock.NowMs() + at, [&] { b.sim.Unplug(); });
        const auto r = b.cal.Run(b.input);
        EXPECT_TRUE(r.Stopped) << at;
        EXPECT_FALSE(r.SettingsChanged) << at;
        EXPECT_FALSE(r.Passed) << at;
        // The empty samples of a pulled-out device are no weak signal: no error message.
        EXPECT_TRUE(b.op.errors.empty()) << at;
        EXPECT_EQ(r.Errors, 0) << at;
    }
}

TEST(CalibrationPlain, SoundModes) {
    struct {
        int mode;
        long count7, phaseEnd8;
        bool ticks;
    } cases[] = {{1, 3, 2, true}, {2, 3, 2, false}, {0, 0, 0, false}};
    // Mode 1 adds ticks to the three count-down sounds, mode 2 keeps only those three, and mode 0
    // is silent; the phase-end sound SA060 is heard twice in both sounding modes.
    for (const auto& c : cases) {
        Bench b(SimulatedDeviceConfig{});
        b.input.settings.CalibSoundMode = c.mode;
        b.cal.Run(b.input);
        const auto cmds = b.sim.Commands();
        const long sevens = std::count(cmds.begin(), cmds.end(), "SD05D");
        // With ticks the exact count varies with the run's length, so only a lower bound of more
        // than count7 + 5 is checked.
        if (c.ticks)
            EXPECT_GT(sevens, c.count7 + 5) << c.mode; // phase start and running ticks
        else
            EXPECT_EQ(sevens, c.count7) << c.mode;
        EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "SA060"), c.phaseEnd8) << c.mode;
    }
}

} // namespace
} // namespace oruk
