// Every threshold and time limit of the measuring run, on both sides of its boundary, with exact
// probe counts queued on the simulated device. Each exchange takes 1 ms of simulated time, so the
// moments below are exact.
#include "device/SimulatedDevice.h"
#include "measurement/MeasuringRun.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace oruk {
namespace {

// The subject everywhere: 1000 counts, as the device measures with its own reference of 4000.
constexpr int kMicroamps = 50;

struct Recorder : MeasureObserver {
    explicit Recorder(SimulatedDevice& sim) : sim(sim) {}
    SimulatedDevice& sim;
    MeasuringRun* run = nullptr;
    SimClock* clock = nullptr;
    std::function<void()> onWaitingFirst, onContactFirst, onStoredFirst, onMeasuringStart, onReleaseStart;
    int waits = 0, contacts = 0, askedTooLong = 0;
    std::vector<double> values, qualities;
    std::int64_t measuringStart = -1, releaseStart = -1;
    MeasureDisplays lastMeasuring, atStore;
    bool stored = false;
    std::vector<std::string> statuses; // each status text as it first appears

    bool AskContinueTooLong() override { return ++askedTooLong, true; }
    void WaitingForContact(int position) override {
        if (position != 1) {
            run->Stop(); // one point is enough
            return;
        }
        ++waits;
        if (waits == 1 && onWaitingFirst)
            onWaitingFirst();
        else
            sim.TouchPoint(1);
    }
    void ContactDetected(int) override {
        if (++contacts == 1 && onContactFirst)
            onContactFirst();
    }
    void PointStored(int, int, double value, double, double quality, double) override {
        values.push_back(value);
        qualities.push_back(quality);
        stored = true;
        if (values.size() == 1 && onStoredFirst)
            onStoredFirst();
    }
    void Update(const MeasureDisplays& d) override {
        if (statuses.empty() || statuses.back() != d.Status)
            statuses.push_back(d.Status);
        if (d.Status == kStatusMeasuring) {
            if (measuringStart < 0) {
                measuringStart = clock->NowMs();
                if (onMeasuringStart)
                    onMeasuringStart();
            }
            lastMeasuring = d;
        }
        if (stored && d.Status == kStatusPointDone && atStore.Status.empty())
            atStore = d;
        if (d.ReleaseCountdownVisible && releaseStart < 0) {
            releaseStart = clock->NowMs();
            if (onReleaseStart)
                onReleaseStart();
        }
    }
};

struct Bench {
    explicit Bench(int reference = 4000, double sensitivity = 1.0)
        : sim(clock, Config()), link(sim, clock), op(sim), run(link, clock, op) {
        link.DeviceChanged(true);
        sim.ClearLog();
        VirtualSubject subject;
        subject.Currents.fill(kMicroamps);
        subject.NoiseUa = 0;
        subject.PauseMs = 0;
        subject.HoldMs = 60000;
        sim.SetSubject(subject);
        input.settings.ProbeSdvL = reference;
        input.settings.ProbeSdvH = reference;
        input.settings.Sensitivity = sensitivity;
        op.run = &run;
        op.clock = &clock;
    }
    static SimulatedDeviceConfig Config() {
        SimulatedDeviceConfig c;
        c.LatencyMs = 1;
        c.GripCountL = c.GripCountH = 4000;
        return c;
    }
    void SetCurrent(double ua) {
        VirtualSubject subject;
        subject.Currents.fill(ua);
        subject.NoiseUa = 0;
        subject.PauseMs = 0;
        subject.HoldMs = 60000;
        sim.SetSubject(subject);
    }
    // Times of a command relative to t0.
    std::vector<std::int64_t> Times(const std::string& command, std::int64_t t0) const {
        std::vector<std::int64_t> out;
        for (const auto& c : sim.Log())
            if (c.Command == command)
                out.push_back(c.Ms - t0);
        return out;
    }
    SimClock clock;
    SimulatedDevice sim;
    DeviceLink link;
    Recorder op;
    MeasuringRun run;
    MeasureRunInput input;
};

TEST(MeasuringBoundaries, ContactNeedsASampleAndTheMeanOfTheNextTwoAboveTheThreshold) {
    struct {
        int reference;
        double sensitivity;
        std::vector<int> samples; // then the probe stays lifted
        bool contact;
    } cases[] = {
        // Reference 4000, sensitivity 1.0: the threshold is 20 counts.
        {4000, 1.0, {20, 30, 30}, false}, // the first sample must be above it, not at it
        {4000, 1.0, {21, 21, 20}, true},  // mean 20.5
        {4000, 1.0, {21, 20, 20}, false}, // mean 20 is not above
        {4000, 1.0, {21, 19, 21}, false},
        // Reference 3000, sensitivity 2.0: 30 counts.
        {3000, 2.0, {30, 40, 40}, false},
        {3000, 2.0, {31, 31, 30}, true},
        {3000, 2.0, {31, 30, 30}, false},
    };
    for (const auto& c : cases) {
        Bench b(c.reference, c.sensitivity);
        b.op.onWaitingFirst = [&] {
            b.sim.QueueSamples(c.samples);
            b.clock.At(b.clock.NowMs() + 200, [&] { b.run.Stop(); });
        };
        b.run.Run(b.input);
        EXPECT_EQ(b.op.contacts > 0, c.contact) << c.samples[0] << "," << c.samples[1] << "," << c.samples[2];
    }
}

TEST(MeasuringBoundaries, ContactIsLostOnlyWhenTwoSamplesInARowAreNotAboveTheThreshold) {
    struct {
        std::vector<int> first; // the first samples of the measuring loop
        bool lost;
    } cases[] = {
        {{20, 20}, true}, {{19, 0}, true}, {{20, 21}, false}, {{0, 21}, false}, {{21}, false},
    };
    for (const auto& c : cases) {
        Bench b;
        b.op.onContactFirst = [&] { b.sim.QueueSamples(c.first); };
        b.run.Run(b.input);
        EXPECT_EQ(b.op.contacts, c.lost ? 2 : 1) << c.first[0];
        EXPECT_EQ(b.op.waits, c.lost ? 2 : 1) << c.first[0];
        ASSERT_EQ(b.op.values.size(), 1u);
        EXPECT_DOUBLE_EQ(b.op.values[0], kMicroamps);
    }
}

TEST(MeasuringBoundaries, ReleaseNeedsASampleAndTheMeanOfTheNextTwoBelowTheThreshold) {
    struct {
        std::vector<int> samples; // then the probe stays on the point
        bool released;
    } cases[] = {
        {{19, 19, 20}, true},                       // mean 19.5
        {{19, 20, 19}, true},  {{20, 0, 0}, false}, // the first sample must be below, not at the threshold
        {{19, 20, 20}, false}, {{19, 21, 19}, false},
    };
    for (const auto& c : cases) {
        Bench b;
        b.op.onStoredFirst = [&] { b.sim.QueueSamples(c.samples); };
        b.run.Run(b.input);
        // Not released: the 5 s limit is reached and the operator is asked.
        EXPECT_EQ(b.op.askedTooLong, c.released ? 0 : 1) << c.samples[0] << "," << c.samples[1];
    }
}

TEST(MeasuringBoundaries, ReleaseTimeLimitIsFiveSeconds) {
    struct {
        int liftedAfterMs;
        bool asked;
    } cases[] = {{4999, false}, {5000, false}, {5001, true}, {5100, true}};
    for (const auto& c : cases) {
        Bench b;
        b.op.onReleaseStart = [&] { b.clock.At(b.clock.NowMs() + c.liftedAfterMs, [&] { b.sim.Lift(); }); };
        b.run.Run(b.input);
        EXPECT_EQ(b.op.askedTooLong, c.asked ? 1 : 0) << c.liftedAfterMs;
        EXPECT_EQ(b.Times("S5662", b.op.releaseStart).size(), c.asked ? 1u : 0u) << c.liftedAfterMs;
    }
}

TEST(MeasuringBoundaries, CountdownStepsAndTheMeasuringTime) {
    Bench b;
    b.run.Run(b.input);
    ASSERT_EQ(b.op.values.size(), 1u);
    // Remaining time 2500 - elapsed at or below 4, 3, 2, 1 and 0 steps of 625 ms; the last step
    // completes the point. The first sample returns 1 ms after the start.
    EXPECT_EQ(b.Times("SB660", b.op.measuringStart), (std::vector<std::int64_t>{1, 625, 1250, 1875, 2500}));
    // The point-stored sound follows the last step at once.
    EXPECT_EQ(b.Times("S6862", b.op.measuringStart), (std::vector<std::int64_t>{2501}));
    EXPECT_EQ(b.op.lastMeasuring.TimeBar, 99); // 2499 ms div 25 before the completing sample
}

TEST(MeasuringBoundaries, OnlyTheLast500MsAreAveraged) {
    Bench b;
    // The sample written 1999 ms after the start returns at 2000 ms: the first of the window. It
    // reads 70 µA, the rest of the window 60 µA, everything before 50 µA.
    b.op.onMeasuringStart = [&] {
        const std::int64_t start = b.clock.NowMs();
        b.clock.At(start + 1999, [&] { b.SetCurrent(70); });
        b.clock.At(start + 2000, [&] { b.SetCurrent(60); });
    };
    b.run.Run(b.input);
    ASSERT_EQ(b.op.values.size(), 1u);
    EXPECT_EQ(b.op.lastMeasuring.SampleCounter, "500");
    EXPECT_NEAR(b.op.values[0], (70.0 + 499 * 60.0) / 500, 1e-9);
}

TEST(MeasuringBoundaries, QualityBands) {
    // The ring holds the last 20 samples: ten at 1000 - sd and ten at 1000 + sd give exactly sd.
    struct {
        int sd;
        Rgb colour, bar;
        std::vector<std::string> signal;
        const char* quality;
        int qualityBar;
    } cases[] = {
        {0, QualityGreen, QualityDarkGreen, {"F00FF", "C0000"}, "100.0", 100},
        {20, QualityGreen, QualityDarkGreen, {"F00FF", "C0000"}, " 80.0", 80},
        {21, QualityYellow, QualityOrange, {"F00FF", "C00FF"}, " 79.0", 79},
        {40, QualityYellow, QualityOrange, {"F00FF", "C00FF"}, " 60.0", 60},
        {41, QualityRed, QualityRed, {"F0000", "C00FF"}, " 59.0", 59},
        {99, QualityRed, QualityRed, {"F0000", "C00FF"}, "  1.0", 1},
        {100, QualityRed, QualityRed, {"F0000", "C00FF"}, "0.0", 0}, // a score of 0 shows as 0
    };
    for (const auto& c : cases) {
        Bench b;
        b.op.onMeasuringStart = [&] {
            // The ring's samples are written from 2479 ms on; the 21st completes the point.
            b.clock.At(b.clock.NowMs() + 2479, [&] {
                std::vector<int> samples;
                for (int i = 0; i < 10; ++i)
                    samples.insert(samples.end(), {1000 - c.sd, 1000 + c.sd});
                samples.push_back(1000);
                b.sim.QueueSamples(samples);
            });
        };
        b.run.Run(b.input);
        ASSERT_EQ(b.op.qualities.size(), 1u) << c.sd;
        EXPECT_DOUBLE_EQ(b.op.qualities[0], 100 - c.sd) << c.sd;
        EXPECT_EQ(b.op.atStore.QualityColour, c.colour) << c.sd;
        EXPECT_EQ(b.op.atStore.QualityBarColour, c.bar) << c.sd;
        EXPECT_EQ(b.op.atStore.QualityBar, c.qualityBar) << c.sd;
        EXPECT_EQ(b.op.atStore.Quality, c.quality) << c.sd;
        const auto cmds = b.sim.Commands();
        const auto stored = std::find(cmds.begin(), cmds.end(), "S6862");
        ASSERT_GE(cmds.end() - stored, 3) << c.sd;
        EXPECT_EQ(std::vector<std::string>(stored + 1, stored + 3), c.signal) << c.sd;
    }
}

// Runs of "D0000" folded into one entry "D0000 xN".
std::vector<std::string> Folded(const std::vector<std::string>& commands) {
    std::vector<std::string> out;
    int run = 0;
    auto flush = [&] {
        if (run > 0)
            out.push_back("D0000 x" + std::to_string(run));
        run = 0;
    };
    for (const auto& c : commands) {
        if (c == "D0000") {
            ++run;
            continue;
        }
        flush();
        out.push_back(c);
    }
    flush();
    return out;
}

TEST(MeasuringBoundaries, CommandsAndSoundsOfOneMeasuredPoint) {
    Bench b;
    b.op.onStoredFirst = [&] { b.sim.QueueSamples({19, 19, 19}); }; // released at once
    b.run.Run(b.input);
    // Contact: one sample above the threshold and two more. Measuring: below 300 ms every
    // iteration takes a second sample for the trace's baseline. The first sample returns at 1 ms
    // and beeps; its baseline sample and 148 more iterations of two samples take it to 299 ms,
    // then one sample per ms from 300 ms: 1 + 296 + 326 samples up to the beep at 625 ms, 624 up
    // to each further step at 1250, 1875 and 2500 ms, the last of which completes the point.
    const std::vector<std::string> expected = {
        "X0000",      "L0000", "I0000",      "K0001",                        // run start
        "F007F",      "C0000", "D0000 x3",                                   // waiting, contact
        "C007F",      "F0000",                                               // measuring
        "D0000 x1",   "SB660", "D0000 x623", "SB660", "D0000 x624", "SB660", //
        "D0000 x624", "SB660", "D0000 x624", "SB660",                        // countdown
        "S6862",      "F00FF", "C0000",                                      // stored, green
        "D0000 x3",                                                          // released
        "F007F",      "C0000",                                               // waiting at position 2
        "X0000",                                                             // stopped
    };
    EXPECT_EQ(Folded(b.sim.Commands()), expected);
}

TEST(MeasuringBoundaries, StatusTextsOfOneMeasuredPoint) {
    Bench b;
    b.op.onStoredFirst = [&] { b.sim.QueueSamples({19, 19, 19}); };
    b.run.Run(b.input);
    EXPECT_EQ(b.op.statuses, (std::vector<std::string>{
                                 "請至指定的代表測定點開始測量,或以滑鼠點選測量位置",
                                 "經絡能量測定中,請保持測棒穩定不動..",
                                 "【經絡能量測定完畢,請移開探測棒】",
                                 "請至指定的代表測定點開始測量,或以滑鼠點選測量位置",
                                 "",
                             }));
}

TEST(MeasuringBoundaries, SoundsOfOneMeasuredPointBySoundMode) {
    struct {
        int mode;
        std::vector<std::string> sounds;
    } cases[] = {
        {1, {"SB660", "SB660", "SB660", "SB660", "SB660", "S6862"}},
        {2, {"SC040", "SB660"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        Bench b;
        b.input.settings.MeasureSoundMode = c.mode;
        b.op.onStoredFirst = [&] { b.sim.QueueSamples({19, 19, 19}); };
        b.run.Run(b.input);
        std::vector<std::string> sounds;
        for (const auto& cmd : b.sim.Commands())
            if (cmd[0] == 'S')
                sounds.push_back(cmd);
        EXPECT_EQ(sounds, c.sounds) << c.mode;
    }
}

} // namespace
} // namespace oruk
