// Every threshold, limit and wait of the calibration, on both sides of its boundary, with exact
// probe counts queued on the simulated device. Each exchange takes 1 ms of simulated time.
#include "device/SimulatedDevice.h"
#include "measurement/Calibration.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace oruk {
namespace {

struct Recorder : CalibrationObserver {
    explicit Recorder(SimulatedDevice& sim) : sim(sim) {}
    SimulatedDevice& sim;
    SimClock* clock = nullptr;
    std::function<void(int wait)> onWaiting; // default: touch the grip
    std::function<void()> onNrmStart, onHiStart, onResults;
    int waits = 0;
    bool nrmStarted = false, hiStarted = false;
    std::int64_t resultsAt = -1;
    std::vector<double> nrmT, hiT;
    std::vector<std::string> statuses, errors;

    void WaitingForContact() override {
        ++waits;
        if (onWaiting)
            onWaiting(waits);
        else
            sim.TouchGrip();
    }
    void ShowError(const std::string& message) override { errors.push_back(message); }
    void Update(const CalibDisplays& d) override {
        if (statuses.empty() || statuses.back() != d.Status)
            statuses.push_back(d.Status);
        if (!nrmStarted && d.NrmLamp == CalibLamp::BlinkingRed) {
            nrmStarted = true;
            if (onNrmStart)
                onNrmStart();
        }
        if (!hiStarted && d.HiLamp == CalibLamp::BlinkingRed) {
            hiStarted = true;
            if (onHiStart)
                onHiStart();
        }
    }
    void ChartLine(CalibPhase phase, double t, double) override {
        (phase == CalibPhase::Nrm ? nrmT : hiT).push_back(t);
    }
    void ResultsReady(const CalibrationResult&) override {
        resultsAt = clock->NowMs();
        if (onResults)
            onResults();
    }
};

SimulatedDeviceConfig Plain(int gripL = 3950, int gripH = 4010) {
    SimulatedDeviceConfig c;
    c.LatencyMs = 1;
    c.GripCountL = gripL;
    c.GripCountH = gripH;
    return c;
}

// A device that keeps its references 3900 and 4000; its gain does not move the grip count
// unless asked, so every phase reads exactly the grip counts.
SimulatedDeviceConfig Stored(int gripL = 3900, int gripH = 4000, int perGain = 0) {
    SimulatedDeviceConfig c = Plain(gripL, gripH);
    c.StoresCalibration = true;
    c.SdvL = 3900;
    c.SdvH = 4000;
    c.CountsPerGainL = c.CountsPerGainH = perGain;
    return c;
}

struct Bench {
    explicit Bench(SimulatedDeviceConfig config, int soundMode = 0)
        : sim(clock, config), link(sim, clock), op(sim), cal(link, clock, op) {
        link.DeviceChanged(true);
        sim.ClearLog();
        input.link = link.State();
        input.settings.CalibSoundMode = soundMode;
        input.Today = [] { return std::string("2026/12/11"); };
        op.clock = &clock;
    }
    std::vector<std::int64_t> Times(const std::string& command) const {
        std::vector<std::int64_t> out;
        for (const auto& c : sim.Log())
            if (c.Command == command)
                out.push_back(c.Ms);
        return out;
    }
    // The G commands of the standard phase ("F0000" .. "H0000") or of the high phase (after "H0000").
    std::vector<std::string> Gains(bool high) const {
        const auto c = sim.Commands();
        const auto h = std::find(c.begin(), c.end(), "H0000");
        auto from = high ? h : std::find(c.begin(), c.end(), "F0000");
        auto to = high ? c.end() : h;
        std::vector<std::string> out;
        for (auto it = from; it != to; ++it)
            if ((*it)[0] == 'G')
                out.push_back(*it);
        return out;
    }
    SimClock clock;
    SimulatedDevice sim;
    DeviceLink link;
    Recorder op;
    Calibration cal;
    CalibrationInput input;
};

TEST(CalibrationBoundaries, ContactWithTheGripIsASampleAbove1000) {
    // The first attempt gets one sample, then the probe is lifted until 20 ms later. Contact on
    // that one sample finds the probe lifted in the count-down and restarts the attempt.
    for (const auto& [sample, attempts] : {std::pair{1000, 1}, std::pair{1001, 2}}) {
        Bench b(Plain());
        b.op.onWaiting = [&, sample = sample](int wait) {
            if (wait > 1)
                return b.sim.TouchGrip();
            b.sim.QueueSamples({sample});
            b.clock.At(b.clock.NowMs() + 20, [&] { b.sim.TouchGrip(); });
        };
        const auto r = b.cal.Run(b.input);
        EXPECT_EQ(r.Attempts, attempts) << sample;
        EXPECT_TRUE(r.Passed) << sample;
    }
}

TEST(CalibrationBoundaries, CountDownBreaksOnAnIntegerMeanOf1000OrLess) {
    struct {
        int a, b;
        int attempts;
    } cases[] = {{1001, 1001, 1}, {1000, 1003, 1}, {1000, 1001, 2}, {1000, 1000, 2}, {0, 2001, 2}};
    for (const auto& c : cases) {
        Bench b(Plain());
        b.op.onWaiting = [&](int wait) {
            if (wait == 1)
                b.sim.QueueSamples({3950, c.a, c.b}); // contact, then the first pair of the count-down
            b.sim.TouchGrip();
        };
        const auto r = b.cal.Run(b.input);
        EXPECT_EQ(r.Attempts, c.attempts) << c.a << "," << c.b;
        EXPECT_EQ(r.Errors, 0);
    }
}

TEST(CalibrationBoundaries, CountDownStepsComeMoreThan600MsApart) {
    Bench b(Plain(), 2); // count sounds, no ticks
    b.cal.Run(b.input);
    const auto counts = b.Times("SD05D");
    const auto phase = b.Times("F0000");
    ASSERT_EQ(counts.size(), 3u);
    ASSERT_FALSE(phase.empty());
    // The count-down begins when the first count sound has returned (1 ms after it is written).
    // Pairs of samples take 2 ms; a step is the first pair that ends more than 600 ms after the
    // last step, and its sound takes 1 ms before the next pair.
    const std::int64_t begin = counts[0] + 1;
    EXPECT_EQ(counts[1] - begin, 602);
    EXPECT_EQ(counts[2] - begin, 1203);
    EXPECT_EQ(phase[0] - begin, 1804); // the third step plays nothing and starts the phase
}

TEST(CalibrationBoundaries, WeakSignalIsAnErrorFromTheSecondIterationOfAPhase) {
    struct {
        bool high;
        std::vector<int> samples; // the first two iterations of the phase, three samples each
        int errors;
    } cases[] = {
        {false, {1500, 1500, 1500, 3950, 3950, 3950}, 0}, // the first iteration is not checked
        {false, {3950, 3950, 3950, 1501, 1501, 1501}, 0}, {false, {3950, 3950, 3950, 1500, 1500, 1500}, 1},
        {false, {3950, 3950, 3950, 1501, 1501, 1500}, 1}, // integer mean 1500
        {true, {1500, 1500, 1500, 4010, 4010, 4010}, 0},  {true, {4010, 4010, 4010, 1501, 1501, 1501}, 0},
        {true, {4010, 4010, 4010, 1500, 1500, 1502}, 1}, // mean 1500.67: integer 1500
    };
    for (const auto& c : cases) {
        Bench b(Plain());
        (c.high ? b.op.onHiStart : b.op.onNrmStart) = [&] { b.sim.QueueSamples(c.samples); };
        const auto r = b.cal.Run(b.input);
        EXPECT_EQ(r.Errors, c.errors) << c.high << " " << c.samples[3] << "," << c.samples[5];
        EXPECT_EQ(r.Attempts, 1 + c.errors);
        EXPECT_TRUE(r.Passed);
    }
}

TEST(CalibrationBoundaries, PhaseEnds) {
    // Mute: three samples (3 ms) per iteration, plus the gain command in the standard phase's
    // first iteration on a stored-calibration device.
    struct {
        const char* name;
        SimulatedDeviceConfig config;
        std::vector<double> nrmTail, hiTail;
    } cases[] = {
        // Standard phase: over 1600 ms (1600 itself goes on); high phase: 1500 ms or more.
        {"stored", Stored(), {1597, 1600, 1603}, {1494, 1497, 1500}},
        // Other devices: both phases over 1600 ms.
        {"plain", Plain(), {1596, 1599, 1602}, {1596, 1599, 1602}},
    };
    for (const auto& c : cases) {
        Bench b(c.config);
        const auto r = b.cal.Run(b.input);
        ASSERT_TRUE(r.Passed) << c.name;
        ASSERT_GE(b.op.nrmT.size(), 3u);
        ASSERT_GE(b.op.hiT.size(), 3u);
        EXPECT_EQ(std::vector<double>(b.op.nrmT.end() - 3, b.op.nrmT.end()), c.nrmTail) << c.name;
        EXPECT_EQ(std::vector<double>(b.op.hiT.end() - 3, b.op.hiT.end()), c.hiTail) << c.name;
    }
}

TEST(CalibrationBoundaries, StoredReferenceToleranceIs30Counts) {
    struct {
        int gripL, gripH;
        bool nrm, hi;
    } cases[] = {
        {3930, 4000, true, true},  {3931, 4000, false, true}, {3870, 4000, true, true},
        {3869, 4000, false, true}, {3900, 4030, true, true},  {3900, 4031, true, false},
        {3900, 3970, true, true},  {3900, 3969, true, false},
    };
    for (const auto& c : cases) {
        Bench b(Stored(c.gripL, c.gripH));
        const auto r = b.cal.Run(b.input);
        EXPECT_EQ(r.NrmPassed, c.nrm) << c.gripL << "/" << c.gripH;
        EXPECT_EQ(r.HiPassed, c.hi) << c.gripL << "/" << c.gripH;
        EXPECT_EQ(r.NrmResult, c.gripL);
        EXPECT_EQ(r.HiResult, c.gripH);
        EXPECT_EQ(r.Errors, 0);
    }
}

TEST(CalibrationBoundaries, MeasuredReferenceBelow2800Fails) {
    struct {
        int gripL, gripH;
        bool nrm, hi;
    } cases[] = {{2800, 4010, true, true},
                 {2799, 4010, false, true},
                 {3950, 2800, true, true},
                 {3950, 2799, true, false}};
    for (const auto& c : cases) {
        Bench b(Plain(c.gripL, c.gripH));
        const auto r = b.cal.Run(b.input);
        EXPECT_EQ(r.NrmPassed, c.nrm) << c.gripL << "/" << c.gripH;
        EXPECT_EQ(r.HiPassed, c.hi) << c.gripL << "/" << c.gripH;
        EXPECT_EQ(r.SettingsAfter.ProbeSdvL, c.gripL);
        EXPECT_EQ(r.SettingsAfter.ProbeSdvH, c.gripH);
    }
}

TEST(CalibrationBoundaries, GainTrimLimitsAndRounding) {
    // m = reference - reading stays the same all phase long (the gain moves nothing here), so each
    // iteration trims by the same step: |m| / 6 (standard) or / 4 (high), halves to even, added
    // when the reading is low. A gain goes out only when |m| exceeds 4 (standard) or 3 (high).
    struct {
        bool high;
        int m;
        std::vector<std::string> firstGains;
    } cases[] = {
        {false, 4, {"G0014"}},
        {false, -4, {"G0014"}},
        {false, 5, {"G0014", "G0015", "G0016"}},  // 0.83 -> 1
        {false, -5, {"G0014", "G0013", "G0012"}}, //
        {false, 9, {"G0014", "G0016", "G0018"}},  // 1.5 -> 2
        {false, 15, {"G0014", "G0016", "G0018"}}, // 2.5 -> 2
        {false, 21, {"G0014", "G0018", "G001C"}}, // 3.5 -> 4
        {true, 3, {}},                            // the high phase's first iteration sends none
        {true, -3, {}},
        {true, 4, {"G0015", "G0016"}},  // 1
        {true, -4, {"G0013", "G0012"}}, //
        {true, 6, {"G0016", "G0018"}},  // 1.5 -> 2
        {true, 10, {"G0016", "G0018"}}, // 2.5 -> 2
    };
    for (const auto& c : cases) {
        Bench b(c.high ? Stored(3900, 4000 - c.m) : Stored(3900 - c.m, 4000));
        b.cal.Run(b.input);
        auto gains = b.Gains(c.high);
        gains.resize(std::min(gains.size(), c.firstGains.size()));
        EXPECT_EQ(gains, c.firstGains) << c.high << " m " << c.m;
        // Within the limit no gain follows the first.
        if (c.firstGains.size() <= 1 && !c.high) {
            EXPECT_EQ(b.Gains(false).size(), 1u) << c.m;
        }
        if (c.firstGains.empty()) {
            EXPECT_TRUE(b.Gains(true).empty()) << c.m;
        }
    }
}

TEST(CalibrationBoundaries, WaitBeforeTheHighPhase) {
    // Other devices wait 100 ms after "H0000"; a stored-calibration device samples at once.
    for (const auto& [stored, gap] : {std::pair{false, 101}, std::pair{true, 1}}) {
        Bench b(stored ? Stored() : Plain());
        b.cal.Run(b.input);
        const auto log = b.sim.Log();
        const auto h =
            std::find_if(log.begin(), log.end(), [](const auto& c) { return c.Command == "H0000"; });
        ASSERT_NE(h, log.end());
        ASSERT_NE(h + 1, log.end());
        EXPECT_EQ((h + 1)->Command, "D0000");
        EXPECT_EQ((h + 1)->Ms - h->Ms, gap) << stored;
    }
}

TEST(CalibrationBoundaries, RemovalWaitEndsBelow1001OrAfter5000Ms) {
    struct {
        std::vector<int> samples; // then the probe stays on the grip
        std::int64_t end;         // "X0000" after the results
    } cases[] = {{{1000}, 1}, {{1001, 0}, 2}, {{}, 5000}};
    for (const auto& c : cases) {
        Bench b(Plain());
        b.op.onResults = [&] { b.sim.QueueSamples(c.samples); };
        b.cal.Run(b.input);
        const auto x = b.Times("X0000");
        ASSERT_EQ(x.size(), 2u);
        EXPECT_EQ(x[1] - b.op.resultsAt, c.end) << c.samples.size();
    }
}

TEST(CalibrationBoundaries, StatusTexts) {
    const std::string probe = "請將探測棒的棉花端接觸金屬握把後，系統即開始自動校準";
    const std::string pad = "請將 Channel 1 導電貼片棉花端接觸金屬握把後，系統即開始自動校準";
    const std::string running = "系統正在執行校準中，請勿將探測棒分開！";
    const std::string pass = "您已正確完成系統的自動校準，現在可以將探測棒移開";
    const std::string fail = "檢測棒的導電度過低，您需要重新校準！校準前請檢查：1. 檢測棒的導電棉濕潤度、2. "
                             "食鹽水濃度、3. 導電棉安裝方式。";
    struct {
        const char* name;
        SimulatedDeviceConfig config;
        bool probeMode;
        bool weakOnce; // the standard phase's second iteration reads too little, once
        std::vector<std::string> statuses;
    } cases[] = {
        {"pass", Plain(), true, false, {"", probe, running, pass, ""}},
        {"pad", Plain(), false, false, {"", pad, running, pass, ""}},
        {"fail", Plain(3950, 2000), true, false, {"", probe, running, fail, ""}},
        {"error", Plain(), true, true, {"", probe, running, "校準錯誤！", probe, running, pass, ""}},
    };
    for (const auto& c : cases) {
        Bench b(c.config);
        b.input.ProbeMode = c.probeMode;
        if (c.weakOnce)
            b.op.onNrmStart = [&] { b.sim.QueueSamples({3950, 3950, 3950, 0, 0, 0}); };
        b.cal.Run(b.input);
        EXPECT_EQ(b.op.statuses, c.statuses) << c.name;
        EXPECT_EQ(b.op.errors,
                  c.weakOnce ? std::vector<std::string>{"自動校準系統發現錯誤的校準方式！\r\n請重新校準一次"}
                             : std::vector<std::string>{})
            << c.name;
    }
}

// Runs of "D0000" folded into one entry "D0000 xN".
std::vector<std::string> Folded(std::vector<std::string>::const_iterator from,
                                std::vector<std::string>::const_iterator to) {
    std::vector<std::string> out;
    int run = 0;
    for (auto it = from; it != to; ++it) {
        if (*it == "D0000") {
            ++run;
            continue;
        }
        if (run > 0)
            out.push_back("D0000 x" + std::to_string(run));
        run = 0;
        out.push_back(*it);
    }
    if (run > 0)
        out.push_back("D0000 x" + std::to_string(run));
    return out;
}

TEST(CalibrationBoundaries, CommandsAndSoundsOfTheStandardPhase) {
    Bench b(Stored(), 1); // readings at the reference; standard sounds with ticks
    b.cal.Run(b.input);
    const auto c = b.sim.Commands();
    const auto from = std::find(c.begin(), c.end(), "F0000") - 1;
    const auto to = std::find(c.begin(), c.end(), "H0000") + 1;
    // Three samples per iteration; the first also sends the start gain. A tick goes out when
    // 300 ms or more passed since the last one: after the 100th iteration (301 ms) and every
    // 100 iterations after it. The phase ends at the first iteration past 1600 ms (1602 ms).
    const std::vector<std::string> expected = {
        "SD05D",      "F0000", "C007F",      "G0014", "D0000 x300", "SD05D",
        "D0000 x300", "SD05D", "D0000 x300", "SD05D", "D0000 x300", "SD05D",
        "D0000 x300", "SD05D", "D0000 x96",  "SA060", "H0000",
    };
    EXPECT_EQ(Folded(from, to), expected);
}

} // namespace
} // namespace oruk
