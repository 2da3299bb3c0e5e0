// The run controller without widgets: runs on the device thread of a DeviceControl over the
// simulated device and its simulated clock, reports arriving on this thread as a window gets them.
#include "SimulatedDeviceRig.h"
#include "device/DeviceControl.h"
#include "device/SimulatedDevice.h"
#include "measurement/RunController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <map>

namespace oruk {
namespace {

void NeedApplication() {
    static int argc = 1;
    static char arg0[] = "measurement_tests";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication app(argc, argv);
}

// Keeps this thread's events going until done() or the limit of real time: a whole run under the
// sanitizers on a busy machine takes many seconds.
bool WaitFor(const std::function<bool()>& done, int limitMs = 100000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

class RunControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        NeedApplication();
        SimulatedDeviceRig rig;
        clock_ = rig.clock;
        sim_ = rig.sim;
        device_ = std::move(rig.device);
        ASSERT_TRUE(device_->Info().online);
        // The references the simulated device measures with: values come out as the subject's.
        measure_.settings.ProbeSdvL = calibrate_.settings.ProbeSdvL = rig.config.SdvL;
        measure_.settings.ProbeSdvH = calibrate_.settings.ProbeSdvH = rig.config.SdvH;
        calibrate_.link = device_->Info().link;
        calibrate_.Today = [] { return std::string("2026/12/11"); };
    }
    int PointAt(int position) const { return measure_.tables.PointIndexByPos[position]; }

    SimClock* clock_ = nullptr;
    SimulatedDevice* sim_ = nullptr;
    std::unique_ptr<DeviceControl> device_; // outlives the controllers of the tests
    MeasureRunInput measure_;
    CalibrationInput calibrate_;
};

TEST_F(RunControllerTest, AWholeRunDeliversEveryPointInOrderThenItsResult) {
    MeasuringRunController run(*device_, sim_);
    std::vector<std::string> events;
    std::vector<StoredPoint> points;
    std::optional<MeasureRunResult> result;
    run.view.request = [&](const OperatorRequest& r) {
        ADD_FAILURE() << "unexpected request: " << r.text;
        return false;
    };
    run.view.runStarted = [&] { events.push_back("started"); };
    run.view.pointShown = [&](int position) { events.push_back("shown " + std::to_string(position)); };
    run.view.pointStored = [&](const StoredPoint& p) {
        events.push_back("stored " + std::to_string(p.position));
        points.push_back(p);
    };
    run.view.finished = [&](const MeasureRunResult& r) {
        events.push_back("finished");
        result = r;
    };
    run.Start(measure_);
    EXPECT_TRUE(run.Running());
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(run.Running());

    ASSERT_EQ(result->Outcome, RunOutcome::Finished);
    EXPECT_EQ(result->PointsStored, kPointCount);
    std::vector<std::string> expected{"started"};
    for (int pos = 1; pos <= kPointCount; ++pos) {
        expected.push_back("shown " + std::to_string(pos));
        expected.push_back("stored " + std::to_string(pos));
    }
    expected.push_back("finished");
    EXPECT_EQ(events, expected);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(kPointCount));
    for (int pos = 1; pos <= kPointCount; ++pos) {
        const StoredPoint& p = points[static_cast<std::size_t>(pos - 1)];
        EXPECT_EQ(p.pointIndex, PointAt(pos));
        EXPECT_DOUBLE_EQ(p.value, result->Record.Values[p.pointIndex]) << pos;
        EXPECT_DOUBLE_EQ(p.compensated, result->Record.Compensated[p.pointIndex]) << pos;
        EXPECT_DOUBLE_EQ(p.quality, result->Record.Std[p.pointIndex]) << pos;
        EXPECT_NEAR(p.value, BalancedSubjectCurrents()[p.pointIndex], 1.0) << pos;
    }
    EXPECT_DOUBLE_EQ(points.back().measuredAt, result->Record.MeDate);
}

TEST_F(RunControllerTest, TheRequestHandlersAnswerReachesTheRun) {
    MeasuringRunController run(*device_, sim_);
    std::vector<OperatorRequest> asked;
    std::map<OperatorRequest::Kind, bool> answers;
    int cleared = 0, started = 0;
    std::optional<MeasureRunResult> result;
    run.view.request = [&](const OperatorRequest& r) {
        asked.push_back(r);
        return answers.at(r.kind);
    };
    run.view.tableCleared = [&] { ++cleared; };
    run.view.runStarted = [&] {
        ++started;
        run.Stop(); // the answers are what counts here
    };
    run.view.finished = [&](const MeasureRunResult& r) { result = r; };
    measure_.record.MKey = 7; // a stored record is shown
    measure_.record.Values.fill(40);
    measure_.record.HighVoltage = true;

    // Yes, clear the table; no, not at the high potential.
    answers = {{OperatorRequest::Kind::ClearTable, true}, {OperatorRequest::Kind::HighPotential, false}};
    run.Start(measure_);
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].kind, OperatorRequest::Kind::ClearTable);
    EXPECT_EQ(asked[0].text, kAskClearTable);
    EXPECT_EQ(asked[1].kind, OperatorRequest::Kind::HighPotential);
    EXPECT_EQ(asked[1].text, kAskHighPotential);
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(result->TableCleared);
    EXPECT_EQ(result->Record.MKey, 0);
    EXPECT_EQ(result->Outcome, RunOutcome::Declined);
    EXPECT_EQ(started, 0);

    // No, keep the table; yes, the high potential.
    asked.clear();
    result.reset();
    answers = {{OperatorRequest::Kind::ClearTable, false}, {OperatorRequest::Kind::HighPotential, true}};
    run.Start(measure_);
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(result->TableCleared);
    EXPECT_EQ(result->Record.MKey, 7);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(result->Outcome, RunOutcome::Stopped);
}

TEST_F(RunControllerTest, StopEndsTheRunAndANewStartWaitsForIt) {
    // The subject keeps the probe on each point too long: the run asks, and waits meanwhile.
    VirtualSubject subject;
    subject.Currents = BalancedSubjectCurrents();
    subject.HoldMs = 9000;
    sim_->SetSubject(subject);
    MeasuringRunController run(*device_, sim_);
    std::vector<std::string> events;
    std::vector<MeasureRunResult> results;
    int runs = 0;
    run.view.runStarted = [&] { events.push_back("started " + std::to_string(++runs)); };
    run.view.pointStored = [&](const StoredPoint& p) {
        events.push_back("stored " + std::to_string(p.position));
    };
    run.view.request = [&](const OperatorRequest& r) {
        EXPECT_EQ(r.kind, OperatorRequest::Kind::ContinueTooLong);
        events.push_back("asked");
        run.Stop();
        if (runs == 1)
            run.Start(measure_); // at once, while the first run is still under way
        return true;             // go on: the stop, not the answer, ends the run
    };
    run.view.finished = [&](const MeasureRunResult& r) {
        events.push_back("finished");
        results.push_back(r);
        EXPECT_EQ(run.Running(), results.size() == 1) << "the second run is still to come";
    };
    run.Start(measure_);
    ASSERT_TRUE(WaitFor([&] { return results.size() == 2; }));
    EXPECT_FALSE(run.Running());
    // The stop given while the first ran ends the first only; the second begins after it.
    EXPECT_EQ(events, (std::vector<std::string>{"started 1", "stored 1", "asked", "finished", "started 2",
                                                "stored 1", "asked", "finished"}));
    for (const MeasureRunResult& r : results) {
        EXPECT_EQ(r.Outcome, RunOutcome::Stopped);
        EXPECT_EQ(r.PointsStored, 1);
    }
    EXPECT_EQ(sim_->Commands().back(), "X0000");
}

TEST_F(RunControllerTest, DisplaysAreCoalescedAndTheLastOneWins) {
    MeasuringRunController run(*device_, sim_);
    int deliveries = 0;
    bool stalled = false;
    MeasureDisplays last;
    std::optional<MeasureRunResult> result;
    std::atomic<bool> stalling{false}, frozen{false}, thaw{false};
    auto holdUntil = [](std::atomic<bool>& flag) {
        while (!flag)
            QThread::msleep(1);
    };
    // The first display stalls this thread; the device waits for that 100 ms into the run, then
    // holds still at 3050 ms: the first point is measured meanwhile (from about 300 ms to 2800 ms,
    // a display for each sample) and the probe not yet lifted (at about 3300 ms).
    run.view.runStarted = [&] {
        const std::int64_t start = clock_->NowMs();
        clock_->At(start + 100, [&] { holdUntil(stalling); });
        clock_->At(start + 3050, [&] {
            frozen = true;
            holdUntil(thaw);
        });
    };
    run.view.displays = [&](const MeasureDisplays& d) {
        ++deliveries;
        last = d;
        if (std::exchange(stalled, true))
            return;
        stalling = true;
        holdUntil(frozen);
    };
    run.view.finished = [&](const MeasureRunResult& r) { result = r; };
    run.Start(measure_);
    ASSERT_TRUE(WaitFor([&] { return bool(frozen); }));
    const int before = deliveries;
    WaitFor([] { return false; }, 300); // what the device sent until it froze arrives
    // The hundreds of displays of the first point came as one, the latest.
    EXPECT_EQ(deliveries - before, 1);
    EXPECT_EQ(last.Status, kStatusPointDone);
    EXPECT_EQ(last.TimeBar, 100);
    EXPECT_TRUE(last.ReleaseCountdownVisible);

    run.Stop();
    thaw = true;
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }));
    EXPECT_EQ(result->Outcome, RunOutcome::Stopped);
    EXPECT_EQ(result->PointsStored, 1);
    // The run's last display, as it ended.
    EXPECT_EQ(last.Remaining, "off");
    EXPECT_EQ(last.Led, RunLed::Off);
    EXPECT_EQ(last.Status, "");
}

TEST_F(RunControllerTest, ACalibrationDrawsBothPhasesAndStoresItsResultsBeforeItEnds) {
    CalibrationRunController calibration(*device_, sim_);
    std::vector<std::string> events;
    std::vector<CalibrationChartLine> lines;
    int clears = 0;
    CalibDisplays last;
    std::optional<CalibrationResult> stored, result;
    calibration.view.displays = [&](const CalibDisplays& d) { last = d; };
    calibration.view.trace = [&](const TraceBatch<CalibrationChartLine>& batch) {
        clears += batch.clears;
        if (batch.clears > 0)
            lines.clear();
        lines.insert(lines.end(), batch.lines.begin(), batch.lines.end());
    };
    calibration.view.resultsReady = [&](const CalibrationResult& r) {
        events.push_back("results");
        stored = r;
    };
    calibration.view.finished = [&](const CalibrationResult& r) {
        events.push_back("finished");
        result = r;
    };
    calibration.Start(calibrate_);
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"results", "finished"}));
    EXPECT_TRUE(result->Passed);
    EXPECT_TRUE(stored->Passed);
    EXPECT_EQ(stored->SettingsAfter.CalibrationDate, "2026/12/11");
    EXPECT_EQ(clears, 1);
    const auto nrm = std::count_if(lines.begin(), lines.end(),
                                   [](const CalibrationChartLine& l) { return l.phase == CalibPhase::Nrm; });
    EXPECT_GT(nrm, 50);
    EXPECT_GT(static_cast<long>(lines.size()) - nrm, 50);
    // In the order drawn: the standard phase, then the high one, each along its time.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        return a.phase != b.phase ? a.phase == CalibPhase::Nrm && b.phase == CalibPhase::Hi
                                  : a.to.tMs < b.to.tMs;
    }));
    EXPECT_EQ(last.NrmDisplay, "pass");
    EXPECT_EQ(last.HiDisplay, "pass");
}

} // namespace
} // namespace oruk
