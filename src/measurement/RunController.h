#pragma once

#include "measurement/Calibration.h"
#include "measurement/CalibrationChart.h"
#include "measurement/MeasuringRun.h"

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace oruk {

class DeviceControl;
class SimulatedDevice;

// What a run needs the operator to answer (yes or no) or to acknowledge. The window decides how
// it asks; the run waits for the answer.
struct OperatorRequest {
    enum class Kind {
        ClearTable,      // question: clear the table before measuring?
        HighPotential,   // question: measure at the high potential?
        ContinueTooLong, // question: the probe stayed on too long; go on measuring?
        Offline,         // message: the device is off line
        CalibrationError // message: the calibration found a wrong way of calibrating
    };
    Kind kind = Kind::Offline;
    std::string text;
};

// The lines a run drew on its chart since the window last heard of it: how often it cleared the
// chart meanwhile, and the lines drawn after the last clearing.
template <class Line> struct TraceBatch {
    int clears = 0;
    std::vector<Line> lines;
};

struct MeasureTraceLine {
    std::optional<TracePoint> from; // a move to here first; none: on from where the last line ended
    TracePoint to;
};

struct CalibrationChartLine {
    CalibPhase phase = CalibPhase::Nrm;
    CalibTracePoint to;
};

// A point a measuring run stored in its record (at pointIndex; measuredAt is the record's MeDate).
struct StoredPoint {
    int position = 0, pointIndex = 0;
    double value = 0, compensated = 0, quality = 0, measuredAt = 0;
};

// What a window does with the reports of a run. Each is called on the thread that made the
// controller (the GUI thread), in the order the run sent them; one left empty is skipped.
template <class Displays, class Line, class Result> struct RunView {
    // Only the latest, whenever the window gets round to it: a fast device cannot flood the window.
    std::function<void(const Displays&)> displays;
    // Chart lines gathered since the last delivery.
    std::function<void(const TraceBatch<Line>&)> trace;
    // A question (true = yes) or a message; the run waits for it. Unset: the answer is no.
    std::function<bool(const OperatorRequest&)> request;
    // The run's result, after everything else it reported; the controller no longer counts it as
    // running.
    std::function<void(const Result&)> finished;
};

struct MeasureRunView : RunView<MeasureDisplays, MeasureTraceLine, MeasureRunResult> {
    std::function<void()> tableCleared; // the run waits for it
    std::function<void()> runStarted;   // the run waits for it
    std::function<void(int position)> pointShown;
    std::function<void(const StoredPoint&)> pointStored;
};

struct CalibrationRunView : RunView<CalibDisplays, CalibrationChartLine, CalibrationResult> {
    // The results are final, before the removal wait: store the settings now. The run waits for it.
    std::function<void(const CalibrationResult&)> resultsReady;
};

// The types that go with each engine.
template <class Engine> struct RunKind;
template <> struct RunKind<MeasuringRun> {
    using Observer = MeasureObserver;
    using Input = MeasureRunInput;
    using Result = MeasureRunResult;
    using Displays = MeasureDisplays;
    using Line = MeasureTraceLine;
    using View = MeasureRunView;
};
template <> struct RunKind<Calibration> {
    using Observer = CalibrationObserver;
    using Input = CalibrationInput;
    using Result = CalibrationResult;
    using Displays = CalibDisplays;
    using Line = CalibrationChartLine;
    using View = CalibrationRunView;
};

// The engine's observer on the device thread, handing its reports to the controller (RunController.cpp).
template <class Engine> class RunRelay;

// Runs an engine (the measuring run or the calibration) on the device thread and hands its
// reports to the window on the thread that made the controller: displays coalesced, chart lines
// batched, everything else queued in order, and requests and the steps the run must wait for
// (RunView) answered there while the device thread waits. Stop and the engine's controls work
// from the window at any time. Runs one after the other: a start waits for the run before it.
template <class Engine> class RunController {
public:
    using Kind = RunKind<Engine>;
    using Input = typename Kind::Input;
    using Result = typename Kind::Result;
    using View = typename Kind::View;

    // simulation: the simulated device when the program runs on one; its operator then works the
    // probe as each run asks (SimulatedOperator.h).
    RunController(DeviceControl& device, SimulatedDevice* simulation);
    // Stops the run under way and waits for it to end; the view hears nothing more meanwhile, and
    // a request is answered no.
    ~RunController();
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // Set by the window before the first start.
    View view;

    // A run with input, on the device thread once every run started before has ended.
    void Start(Input input);
    // Stops the run under way and those started but not begun yet; a later start runs.
    void Stop();
    // From a start until its result reached the view.
    bool Running() const { return unfinished_ > 0; }
    // Calls control with the engine of the run under way, if there is one, on the calling thread
    // (the engine's controls may be used from any thread), e.g. a sound mode chosen during a run.
    void WithEngine(const std::function<void(Engine&)>& control);

private:
    friend class RunRelay<Engine>;
    using Displays = typename Kind::Displays;
    using Line = typename Kind::Line;

    // Gathered on the device thread until the GUI thread takes it: one delivery is queued at a time.
    template <class T> class Gathered {
    public:
        // Changes the value; true when no delivery was queued yet, so the caller queues one.
        template <class Change> bool Add(Change change) {
            std::lock_guard lock(mutex_);
            change(value_);
            return !std::exchange(queued_, true);
        }
        T Take() {
            std::lock_guard lock(mutex_);
            queued_ = false;
            return std::exchange(value_, T{});
        }

    private:
        std::mutex mutex_;
        T value_{};
        bool queued_ = false;
    };

    void Run(DeviceLink& link, std::uint64_t id, const Input& input); // device thread

    // The reports, from the device thread.
    void Show(const Displays& displays);
    void Draw(const Line& line);
    void ClearChart();
    bool Ask(OperatorRequest request);
    template <class Member, class... Args> void Deliver(Member handler, Args... args);
    template <class Member, class... Args> void DeliverAndWait(Member handler, Args... args);
    template <class T, class Member> void DeliverGathered(Gathered<T>& gathered, Member handler);
    // The engines forget a stop given before their Run began: a stopped run is stopped again at
    // each report, so the stop holds for the whole run.
    void HoldStop();

    // Runs call on the GUI thread, unless the controller is closing; the second waits for it.
    void Post(std::function<void()> call);
    void PostAndWait(const std::function<void()>& call);

    DeviceControl& device_;
    SimulatedDevice* simulation_;
    QObject gui_;          // lives on the GUI thread: the queued calls run there
    bool closing_ = false; // GUI thread
    int unfinished_ = 0;   // GUI thread

    std::mutex engineMutex_; // guards engine_ for the GUI thread, lastStart_ and stoppedThrough_
    Engine* engine_ = nullptr;
    std::atomic<bool> runStopped_{false};
    std::uint64_t lastStart_ = 0;
    std::uint64_t stoppedThrough_ = 0; // the runs started up to this one are stopped

    Gathered<Displays> displays_;
    Gathered<TraceBatch<Line>> trace_;
};

using MeasuringRunController = RunController<MeasuringRun>;
using CalibrationRunController = RunController<Calibration>;

} // namespace oruk
