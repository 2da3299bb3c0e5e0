/*
 * End-to-end tests of MeasuringRun driving a SimulatedDevice through a DeviceLink on a simulated
 * clock. An Operator observer stands in for the user: it touches whichever point the run waits
 * for, answers the run's questions with preset answers and counts the callbacks. The fixture
 * builds clock, device, link, operator and run in that order, plugs the device in, clears its log
 * and installs a subject with a distinct current at each point. Each test therefore sees only the
 * commands of its own runs. Assertions check the stored record, the result fields and the device's
 * command log, counted either singly or as adjacent pairs.
 */
#include "device/SimulatedDevice.h"
#include "measurement/MeasuringRun.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace oruk {
namespace {

// Point p gets 20 + 3.5 p µA, so every point reads differently and a value stored at the wrong
// index shows up. The loop starts at 1, so slot 0 stays zero.
PointValues SubjectCurrents() {
    PointValues v{};
    for (int p = 1; p <= kPointCount; ++p)
        v[p] = 20.0 + 3.5 * p; // 23.5 ... 104 µA
    return v;
}

// The operator: touches the point the run asks for and answers the questions.
struct Operator : MeasureObserver {
    // The tables are copied. WaitingForContact uses them to turn the position the run asks for
    // into the point the simulated probe must touch.
    Operator(SimulatedDevice& sim, const DisplayTables& tables) : sim(sim), tables(tables) {}
    SimulatedDevice& sim;
    DisplayTables tables;
    MeasuringRun* run = nullptr;
    // Optional hooks that let a test act at each stage of the run, such as stopping it or
    // switching the position.
    std::function<bool(int position)> onWaiting; // return false to leave the probe lifted
    std::function<void(const MeasureDisplays&)> onUpdate;
    std::function<void(int position)> onContact;
    // Preset answers to the run's three questions. The counters below record how often each was
    // asked and how often the table and trace were cleared.
    bool clearAnswer = false, highAnswer = true, tooLongAnswer = true;
    int askedClear = 0, askedHigh = 0, askedTooLong = 0, tableCleared = 0, traceClears = 0;
    std::string offline;
    std::map<int, int> waits; // position -> times the run waited for contact there
    std::vector<int> storedPositions;
    std::vector<TracePoint> trace;

    void Offline(const std::string& m) override { offline = m; }
    bool AskClearTable() override { return ++askedClear, clearAnswer; }
    bool AskHighPotential() override { return ++askedHigh, highAnswer; }
    bool AskContinueTooLong() override { return ++askedTooLong, tooLongAnswer; }
    void TableCleared() override { ++tableCleared; }
    // Every wait is counted, so a point that has to be measured again shows 2 here. The probe goes
    // onto the point at once unless onWaiting returns false.
    void WaitingForContact(int position) override {
        ++waits[position];
        if (!onWaiting || onWaiting(position))
            sim.TouchPoint(tables.PointIndexByPos[position]);
    }
    void ContactDetected(int position) override {
        if (onContact)
            onContact(position);
    }
    void Update(const MeasureDisplays& d) override {
        if (onUpdate)
            onUpdate(d);
    }
    void ClearTrace() override { ++traceClears; }
    // Only the end of each segment is kept. LiveTraceStaysInsideTheChart checks the range and
    // order of these points.
    void TraceLine(const std::optional<TracePoint>&, const TracePoint& to) override { trace.push_back(to); }
    void PointStored(int position, int, double, double, double, double) override {
        storedPositions.push_back(position);
    }
};

class RunTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the link and operator already exist when run
    // takes references to them.
    RunTest()
        : sim(clock, Config()), link(sim, clock), op(sim, DefaultDisplayTables()), run(link, clock, op) {
        // Device changes are passed on to the link, so unplugging the simulated device takes the
        // link offline, as UnplugDuringARunEndsIt checks.
        sim.SetChangeHandler([this] { link.DeviceChanged(); });
        link.DeviceChanged(true);
        // Clearing the log after connecting keeps the connection traffic out of the command
        // counts.
        sim.ClearLog();
        VirtualSubject subject;
        subject.Currents = SubjectCurrents();
        // 0.3 µA of noise is 6 counts. Averaging keeps stored values within 0.15 µA, and the
        // quality scores stay high but below 100.
        subject.NoiseUa = 0.3;
        sim.SetSubject(subject);
        // The reference matches the device's grip count, so readings convert at 20 counts per µA
        // without scaling.
        input.settings.ProbeSdvL = 4000;
        input.settings.ProbeSdvH = 4000;
        op.run = &run;
    }
    static SimulatedDeviceConfig Config() {
        SimulatedDeviceConfig c;
        c.GripCountL = 4000; // the device's own reference: 20 counts per µA
        c.GripCountH = 4000;
        return c;
    }
    std::size_t Count(const std::string& command) const {
        const auto c = sim.Commands();
        return static_cast<std::size_t>(std::count(c.begin(), c.end(), command));
    }
    std::size_t CountPairs(const std::string& a, const std::string& b) const {
        const auto c = sim.Commands();
        std::size_t n = 0;
        // Writing i + 1 < size rather than i < size - 1 keeps an empty log from wrapping the
        // unsigned size.
        for (std::size_t i = 0; i + 1 < c.size(); ++i)
            n += c[i] == a && c[i + 1] == b;
        return n;
    }
    int PointAt(int position) const { return input.tables.PointIndexByPos[position]; }

    SimClock clock;
    SimulatedDevice sim;
    DeviceLink link;
    Operator op;
    MeasuringRun run;
    MeasureRunInput input;
};

TEST_F(RunTest, FullRunStoresTheSubjectsValuesWithinTheNoise) {
    const auto result = run.Run(input);
    ASSERT_EQ(result.Outcome, RunOutcome::Finished);
    const PointValues expected = SubjectCurrents();
    for (int pos = 1; pos <= kPointCount; ++pos) {
        const int p = PointAt(pos);
        EXPECT_NEAR(result.Record.Values[p], expected[p], 0.15) << p;
        // Compensated is the raw value times the coefficient of the meridian shown at that
        // position, not at that point index.
        const double coefficient = input.tables.MeridianCoefficient[input.tables.MeridianByPos[pos]];
        EXPECT_DOUBLE_EQ(result.Record.Compensated[p], result.Record.Values[p] * coefficient) << p;
        // 0.3 µA of noise is 6 counts: a good score, never above 100.
        EXPECT_GT(result.Record.Std[p], 85) << p;
        EXPECT_LT(result.Record.Std[p], 100) << p;
    }
    EXPECT_EQ(result.MeasuredPointCount, 24);
    EXPECT_TRUE(result.HasData);
    EXPECT_TRUE(result.AnalysisEnabled);
    EXPECT_EQ(result.ActiveSdvL, 4000);
    EXPECT_GT(result.Record.MeDate, 0);
    EXPECT_EQ(result.SettingsAfter.ContactStartMode, 1);
    EXPECT_EQ(result.SettingsAfter.ChannelMode, 0);

    const auto c = sim.Commands();
    ASSERT_GE(c.size(), 7u);
    // A run always opens with the same four commands and the first wait's pair.
    EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 6),
              (std::vector<std::string>{"X0000", "L0000", "I0000", "K0001", "F007F", "C0000"}));
    EXPECT_EQ(c.back(), "X0000");
    // Standard sounds: five countdown beeps per point, sound 5 after points 1-23, sound 6 after 24.
    EXPECT_EQ(Count("SB660"), 5u * 24);
    EXPECT_EQ(Count("S6862"), 23u);
    EXPECT_EQ(CountPairs("S6864", "S4F62"), 1u);
    EXPECT_EQ(Count("SC040"), 0u);
    // Each of the 24 points opens its measuring phase with this pair.
    EXPECT_EQ(CountPairs("C007F", "F0000"), 24u);
    EXPECT_EQ(op.storedPositions.size(), 24u);
}

// The fixture and device are reused across cases, so the log is cleared before each run. Mode 2
// sends SC040 once and SB660 once per point and S6862 once per run. Mode 0 sends none of these
// sounds.
TEST_F(RunTest, SoundModes) {
    struct {
        int mode;
        std::size_t beep4, beep5, single13;
    } cases[] = {{2, 24, 1, 24}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        sim.ClearLog();
        input.settings.MeasureSoundMode = c.mode;
        ASSERT_EQ(run.Run(input).Outcome, RunOutcome::Finished);
        EXPECT_EQ(Count("SB660"), c.beep4) << c.mode;
        EXPECT_EQ(Count("S6862"), c.beep5) << c.mode;
        EXPECT_EQ(Count("SC040"), c.single13) << c.mode;
        EXPECT_EQ(Count("S6864"), 0u) << c.mode;
    }
}

// The switch at position 13 leaves sounds only for the 12 points already measured: 60 beeps, 12
// S6862 and no closing pair. The new mode is carried into SettingsAfter.
TEST_F(RunTest, SoundMenuDuringARunTakesEffectAtOnce) {
    op.onWaiting = [&](int position) {
        if (position == 13)
            run.SetSoundMode(0);
        return true;
    };
    const auto result = run.Run(input);
    ASSERT_EQ(result.Outcome, RunOutcome::Finished);
    EXPECT_EQ(Count("SB660"), 5u * 12);
    EXPECT_EQ(Count("S6862"), 12u);
    EXPECT_EQ(Count("S6864"), 0u);
    EXPECT_EQ(result.SettingsAfter.MeasureSoundMode, 0);
}

// 1.0 µA is exactly 20 counts and contact needs a reading strictly above the threshold, so only
// 1.05 µA (21 counts) gets contact. The scheduled stop ends the run in simulated time in either
// case.
TEST_F(RunTest, ContactNeedsAReadingAboveTheThreshold) {
    // Sensitivity 1.0 at a reference of 4000: the threshold is 20 counts, 1 µA.
    struct {
        double current;
        bool contact;
    } cases[] = {{1.0, false}, {1.05, true}};
    for (const auto& c : cases) {
        VirtualSubject subject;
        subject.Currents.fill(c.current);
        subject.NoiseUa = 0;
        sim.SetSubject(subject);
        int contacts = 0;
        op.onContact = [&](int) { ++contacts; };
        clock.At(clock.NowMs() + 100000, [&] { run.Stop(); });
        input.settings.Sensitivity = 1.0;
        const auto result = run.Run(input);
        EXPECT_EQ(contacts > 0, c.contact) << c.current;
        EXPECT_EQ(result.Record.Values[PointAt(1)] > 0, c.contact) << c.current;
    }
}

// Replies at the threshold are injected right after contact at position 1. One such reply followed
// by a normal sample keeps contact, so the position is waited for once. Two in a row lose contact
// and it is waited for again. Position 3 is left untouched, and the run is stopped there.
TEST_F(RunTest, ASampleAtTheThresholdLosesContactOnlyWhenTheNextIsNotAbove) {
    struct {
        int atThreshold;
        int waitsAtFirst;
    } cases[] = {{1, 1}, {2, 2}};
    for (const auto& c : cases) {
        bool injected = false;
        op.waits.clear();
        op.onContact = [&](int position) {
            if (position == 1 && !injected) {
                injected = true;
                sim.QueueReply("D0014", c.atThreshold); // 20 counts = the threshold
            }
        };
        op.onWaiting = [&](int position) {
            if (position == 3)
                run.Stop();
            return position != 3;
        };
        const auto result = run.Run(input);
        EXPECT_EQ(op.waits[1], c.waitsAtFirst) << c.atThreshold;
        EXPECT_NEAR(result.Record.Values[PointAt(1)], SubjectCurrents()[PointAt(1)], 0.3);
    }
}

TEST_F(RunTest, LostContactMeasuresThePointAgain) {
    // Point 4's contact is broken once, 1200 ms in, so position 4 is waited for twice and the next
    // position once.
    sim.BreakContactOnce(PointAt(4), 1200); // lifted in the middle of the measurement
    const auto result = run.Run(input);
    ASSERT_EQ(result.Outcome, RunOutcome::Finished);
    EXPECT_EQ(op.waits[4], 2);
    EXPECT_EQ(op.waits[5], 1);
    EXPECT_NEAR(result.Record.Values[PointAt(4)], SubjectCurrents()[PointAt(4)], 0.15);
    EXPECT_EQ(result.MeasuredPointCount, 24);
}

// Clicking position 10 while waiting at 3 skips positions 3 to 9, so 17 points are measured. Every
// one of those 17 contacts tries to select position 20 and is refused. Analysis stays off because
// not all 24 are present.
TEST_F(RunTest, ClickingAnotherPositionWhileWaitingMeasuresFromThere) {
    op.onWaiting = [&](int position) {
        if (position == 3 && op.waits[3] == 1) {
            EXPECT_TRUE(run.PointSelectable());
            EXPECT_TRUE(run.SelectPosition(10));
            return false;
        }
        return true;
    };
    // Once the probe is on the point, a click cannot send its value to another point.
    int refused = 0;
    op.onContact = [&](int) {
        EXPECT_FALSE(run.PointSelectable());
        refused += !run.SelectPosition(20);
    };
    const auto result = run.Run(input);
    ASSERT_EQ(result.Outcome, RunOutcome::Finished);
    EXPECT_EQ(refused, 17);
    for (int pos = 1; pos <= kPointCount; ++pos)
        EXPECT_EQ(result.Record.Values[PointAt(pos)] > 0, pos < 3 || pos >= 10) << pos;
    EXPECT_EQ(result.MeasuredPointCount, 17);
    EXPECT_FALSE(result.AnalysisEnabled);
    EXPECT_FALSE(run.SelectPosition(5)); // not while idle
}

// Stopping at position 5 keeps points 1 to 4, and the device still receives the closing X0000.
TEST_F(RunTest, StopWhileWaitingKeepsTheStoredPoints) {
    op.onWaiting = [&](int position) {
        if (position == 5)
            run.Stop();
        return position != 5;
    };
    const auto result = run.Run(input);
    EXPECT_EQ(result.Outcome, RunOutcome::Stopped);
    EXPECT_TRUE(result.HasData);
    EXPECT_EQ(result.MeasuredPointCount, 4);
    for (int pos = 1; pos <= kPointCount; ++pos)
        EXPECT_EQ(result.Record.Values[PointAt(pos)] > 0, pos <= 4) << pos;
    EXPECT_EQ(sim.Commands().back(), "X0000");
}

// A hold of 9000 ms at the chosen position exceeds the release limit, and every question comes
// with the S5662, S8960 pair. Declining at position 2 stops the run with 2 points, while accepting
// lets the run finish. At position 24 nothing is asked. In every case the point held too long
// keeps its value.
TEST_F(RunTest, ProbeHeldTooLong) {
    struct {
        int position;
        bool answer;
        RunOutcome outcome;
        int asked;
        int measured;
    } cases[] = {
        {2, false, RunOutcome::Stopped, 1, 2},
        {2, true, RunOutcome::Finished, 1, 24},
        {24, false, RunOutcome::Finished, 0, 24}, // the last point is never asked about
    };
    for (const auto& c : cases) {
        sim.ClearLog();
        op.askedTooLong = 0;
        op.tooLongAnswer = c.answer;
        op.onWaiting = [&](int position) {
            sim.SetHoldMs(position == c.position ? 9000 : 3000);
            return true;
        };
        const auto result = run.Run(input);
        EXPECT_EQ(result.Outcome, c.outcome) << c.position << c.answer;
        EXPECT_EQ(op.askedTooLong, c.asked);
        EXPECT_EQ(result.MeasuredPointCount, c.measured);
        EXPECT_EQ(CountPairs("S5662", "S8960"), static_cast<std::size_t>(c.asked));
        EXPECT_GT(result.Record.Values[PointAt(c.position)], 0);
    }
}

// TimeBar is the elapsed time over 25 ms, so bars 76 to 79 are 1900 to 1999 ms into the 2500 ms
// measurement. The averaging window is the last 500 ms, from 2000 ms. A 700 ms latency then leaves
// no sample in the window, so the point is discarded and waited for again. Each wait restores a 2
// ms latency.
TEST_F(RunTest, NoSampleInTheAveragingWindowMeasuresAgain) {
    bool slowed = false;
    op.onUpdate = [&](const MeasureDisplays& d) {
        // Just before the window opens every exchange suddenly takes 700 ms.
        if (!slowed && d.Status == kStatusMeasuring && d.TimeBar >= 76 && d.TimeBar < 80) {
            slowed = true;
            sim.SetLatency(700);
        }
    };
    op.onWaiting = [&](int position) {
        sim.SetLatency(2);
        if (position == 2)
            run.Stop();
        return position != 2;
    };
    const auto result = run.Run(input);
    EXPECT_TRUE(slowed);
    EXPECT_EQ(op.waits[1], 2);
    EXPECT_NEAR(result.Record.Values[PointAt(1)], SubjectCurrents()[PointAt(1)], 0.3);
    EXPECT_EQ(result.MeasuredPointCount, 1);
}

// The scenarios share input and the device: each one starts from the record, settings and log left
// by the previous one unless it resets them.
TEST_F(RunTest, StartChecksAndQuestions) {
    // A stored record: clearing it first.
    input.record.MKey = 7;
    input.record.Values.fill(50);
    input.MeasuredPointCount = 3;
    op.clearAnswer = true;
    op.onWaiting = [&](int position) {
        if (position == 2)
            run.Stop();
        return position != 2;
    };
    auto result = run.Run(input);
    EXPECT_EQ(op.askedClear, 1);
    EXPECT_EQ(Count("S8863"), 1u);
    EXPECT_TRUE(result.TableCleared);
    EXPECT_EQ(result.Record.MKey, 0);
    EXPECT_EQ(result.Record.Values[PointAt(2)], 0);
    EXPECT_EQ(result.MeasuredPointCount, 1);

    // Not clearing: the new point overwrites its own cell only.
    op.clearAnswer = false;
    result = run.Run(input);
    EXPECT_FALSE(result.TableCleared);
    EXPECT_EQ(result.Record.MKey, 7);
    EXPECT_EQ(result.Record.Values[PointAt(2)], 50);
    EXPECT_NEAR(result.Record.Values[PointAt(1)], SubjectCurrents()[PointAt(1)], 0.3);
    // The 3 points counted before plus the new one at position 1.
    EXPECT_EQ(result.MeasuredPointCount, 4);

    // High potential declined: nothing is sent after the caution sound.
    sim.ClearLog();
    input.record = MeasurementRecord{};
    input.record.HighVoltage = true;
    op.highAnswer = false;
    result = run.Run(input);
    EXPECT_EQ(result.Outcome, RunOutcome::Declined);
    // Declining sends only the caution sound's two commands, and no measurement is started.
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"S885E", "S8862"}));

    // Confirmed: high potential with its reference count.
    sim.ClearLog();
    op.highAnswer = true;
    input.settings.ProbeSdvH = 3000;
    result = run.Run(input);
    EXPECT_EQ(result.ActiveSdvH, 3000);
    const auto c = sim.Commands();
    EXPECT_EQ(c[2], "X0000");
    // After the two caution commands, the confirmed high-potential run starts with H0000 where a
    // normal run has L0000.
    EXPECT_EQ(c[3], "H0000");
    // The device measures with 4000 at the grip; a reference of 3000 reads 4/3 of the current.
    EXPECT_NEAR(result.Record.Values[PointAt(1)], SubjectCurrents()[PointAt(1)] * 4000 / 3000, 0.4);

    // Off line: the message and nothing else.
    sim.Unplug();
    sim.ClearLog();
    result = run.Run(input);
    EXPECT_EQ(result.Outcome, RunOutcome::Offline);
    EXPECT_EQ(op.offline, "O.R.U.K.已經離線！請重新連接裝置");
    // Offline: nothing at all is written to the device.
    EXPECT_EQ(sim.WriteCount(), 0);
}

TEST_F(RunTest, ReferencePairChoice) {
    // ChannelMode 1 selects ChannelSdvL as the reference, and the run resets the mode to 0.
    input.settings.ChannelMode = 1;
    input.settings.ChannelSdvL = 3500;
    op.onWaiting = [&](int) {
        run.Stop();
        return false;
    };
    auto result = run.Run(input);
    EXPECT_EQ(result.ActiveSdvL, 3500);
    EXPECT_EQ(result.SettingsAfter.ChannelMode, 0);

    SimulatedDeviceConfig config;
    config.StoresCalibration = true;
    config.SdvL = 3900;
    config.SdvH = 4010;
    // A device that stores its own calibration supplies both reference counts, which take
    // precedence over the settings.
    SimulatedDevice stored(clock, config);
    DeviceLink storedLink(stored, clock);
    storedLink.DeviceChanged(true);
    MeasuringRun storedRun(storedLink, clock, op);
    // The shared operator is pointed at the second run, so its first wait stops that run.
    op.onWaiting = [&](int) {
        storedRun.Stop();
        return false;
    };
    result = storedRun.Run(input);
    EXPECT_EQ(result.ActiveSdvL, 3900);
    EXPECT_EQ(result.ActiveSdvH, 4010);
}

TEST_F(RunTest, SensitivityChangesTheThresholdAtOnce) {
    // 1.5 µA everywhere is 30 counts: below the 40 counts of sensitivity 2.0, above the 20 of 1.0.
    VirtualSubject subject;
    subject.Currents.fill(1.5);
    subject.NoiseUa = 0;
    subject.HoldMs = 60000;
    sim.SetSubject(subject);
    input.settings.Sensitivity = 2.0;
    int contacts = 0;
    std::int64_t contactAt = 0;
    op.onContact = [&](int) {
        ++contacts;
        contactAt = clock.NowMs();
        run.Stop();
    };
    // At 20 s of simulated time the sensitivity drops to 1.0 while the run is still waiting.
    // Contact must follow within 20 ms.
    clock.At(20000, [&] { run.SetSensitivity(1.0); });
    const auto result = run.Run(input);
    EXPECT_EQ(contacts, 1);
    // Contact comes within the next few exchanges (2 ms each) after the change, not before it.
    EXPECT_GE(contactAt, 20000);
    EXPECT_LE(contactAt, 20000 + 20);
    EXPECT_DOUBLE_EQ(result.SettingsAfter.Sensitivity, 1.0);
}

// Trace x stays within 0 to 2550 and never moves backwards (allowing 1e-9 for rounding).
TEST_F(RunTest, LiveTraceStaysInsideTheChart) {
    op.onWaiting = [&](int position) {
        if (position == 2)
            run.Stop();
        return position != 2;
    };
    run.Run(input);
    ASSERT_GT(op.trace.size(), 10u);
    double lastX = -1;
    for (const auto& p : op.trace) {
        EXPECT_GE(p.X, 0);
        EXPECT_LE(p.X, 2550);
        EXPECT_GE(p.X, lastX - 1e-9);
        lastX = p.X;
    }
    // After the baseline phase the trace hovers around the middle (300) for a steady probe.
    EXPECT_NEAR(op.trace.back().Y, 300, 20);
}

} // namespace
} // namespace oruk

namespace oruk {
namespace {

// Unplugging at 5 s of simulated time ends the run part-way with outcome Stopped rather than
// Offline, yet the offline message is still reported.
TEST_F(RunTest, UnplugDuringARunEndsIt) {
    clock.At(5000, [&] { sim.Unplug(); });
    const auto result = run.Run(input);
    EXPECT_EQ(result.Outcome, RunOutcome::Stopped);
    EXPECT_GT(result.MeasuredPointCount, 0);
    EXPECT_LT(result.MeasuredPointCount, 24);
    EXPECT_FALSE(link.Online());
    // The operator learns why the run ended.
    EXPECT_EQ(op.offline, "O.R.U.K.已經離線！請重新連接裝置");
}

// The run blocks on a worker thread. The main thread yields until PointSelectable reports that the
// run is waiting for contact, so Stop arrives during the wait and not before the run starts.
TEST_F(RunTest, StopFromAnotherThread) {
    // Nobody touches the probe: only the stop button ends the wait.
    op.onWaiting = [](int) { return false; };
    MeasureRunResult result;
    std::thread worker([&] { result = run.Run(input); });
    while (!run.PointSelectable())
        std::this_thread::yield();
    run.Stop();
    worker.join();
    EXPECT_EQ(result.Outcome, RunOutcome::Stopped);
    EXPECT_EQ(result.MeasuredPointCount, 0);
    EXPECT_EQ(op.offline, ""); // a stop is no loss of the device
}

} // namespace
} // namespace oruk
