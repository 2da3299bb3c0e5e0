/*
 * Relays turn each engine's observer calls on the device thread into controller reports. Start
 * posts a run to the device thread, and Run builds the relay, the simulated-operator wrapper and
 * the engine, then hands the result back to the GUI thread through a queued call. Displays and
 * chart lines are gathered so only one delivery is queued at a time, while questions and the steps
 * a run must wait for block the device thread on a blocking queued call. Stops are tracked by
 * start id and re-applied at each report through HoldStop.
 */
#include "measurement/RunController.h"

#include "device/DeviceControl.h"
#include "measurement/SimulatedOperator.h"

#include <QMetaObject>
#include <QThread>

namespace oruk {

// Questions go through Ask and block until answered; table clearing and run start wait for the
// view; shown and stored points are queued without waiting. WaitingForContact, ContactDetected and
// PointDone keep the observer's empty defaults.
template <> class RunRelay<MeasuringRun> final : public MeasureObserver {
public:
    using Controller = RunController<MeasuringRun>;
    explicit RunRelay(Controller& c) : c_(c) {}

    // The offline message goes out as a request, so the run waits until the operator acknowledges
    // it; the answer is dropped.
    void Offline(const std::string& message) override { c_.Ask({OperatorRequest::Kind::Offline, message}); }
    bool AskClearTable() override { return c_.Ask({OperatorRequest::Kind::ClearTable, kAskClearTable}); }
    bool AskHighPotential() override {
        return c_.Ask({OperatorRequest::Kind::HighPotential, kAskHighPotential});
    }
    bool AskContinueTooLong() override {
        return c_.Ask({OperatorRequest::Kind::ContinueTooLong, kAskTooLong});
    }
    void TableCleared() override { c_.DeliverAndWait(&MeasureRunView::tableCleared); }
    void RunStarted() override { c_.DeliverAndWait(&MeasureRunView::runStarted); }
    void ShowPoint(int position) override { c_.Deliver(&MeasureRunView::pointShown, position); }
    void Update(const MeasureDisplays& d) override { c_.Show(d); }
    void ClearTrace() override { c_.ClearChart(); }
    void TraceLine(const std::optional<TracePoint>& from, const TracePoint& to) override {
        c_.Draw({from, to});
    }
    void PointStored(int position, int pointIndex, double value, double compensated, double quality,
                     double measuredAt) override {
        c_.Deliver(&MeasureRunView::pointStored,
                   StoredPoint{position, pointIndex, value, compensated, quality, measuredAt});
    }

private:
    Controller& c_;
};

template <> class RunRelay<Calibration> final : public CalibrationObserver {
public:
    using Controller = RunController<Calibration>;
    explicit RunRelay(Controller& c) : c_(c) {}

    void Update(const CalibDisplays& d) override { c_.Show(d); }
    void RedrawCharts() override { c_.ClearChart(); }
    void ChartLine(CalibPhase phase, double tMs, double deviationUa) override {
        c_.Draw({phase, {tMs, deviationUa}});
    }
    void ShowError(const std::string& message) override {
        c_.Ask({OperatorRequest::Kind::CalibrationError, message});
    }
    void ResultsReady(const CalibrationResult& r) override {
        c_.DeliverAndWait(&CalibrationRunView::resultsReady, r);
    }

private:
    Controller& c_;
};

template <class Engine>
RunController<Engine>::RunController(DeviceControl& device, SimulatedDevice* simulation)
    : device_(device), simulation_(simulation) {}

template <class Engine> RunController<Engine>::~RunController() {
    // Set before stopping, so every queued call, including a request the device thread is blocked
    // on, returns without reaching the view; Ask then answers no because its answer stays false.
    closing_ = true;
    Stop();
    if (unfinished_ > 0)
        device_.WaitIdle(); // keeps the GUI thread's events going: a request waiting there is answered
}

template <class Engine> void RunController<Engine>::Start(Input input) {
    // Counted here on the GUI thread, so Running is already true before the device thread takes up
    // the run.
    ++unfinished_;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(engineMutex_);
        // Ids grow by one per start. Stop records the latest id, so runs queued but not begun are
        // stopped too: with starts 3 and 4 queued, Stop sets stoppedThrough_ to 4 and run 4 begins
        // stopped, while a start 5 made afterwards runs normally.
        id = ++lastStart_;
    }
    // The device thread runs one posted call after the other: this run begins when the last has ended.
    device_.Post([this, id, input = std::move(input)](DeviceLink& link) { Run(link, id, input); });
}

template <class Engine>
void RunController<Engine>::Run(DeviceLink& link, std::uint64_t id, const Input& input) {
    RunRelay<Engine> relay(*this);
    WithSimulatedOperator<typename Kind::Observer> observer(relay, simulation_, input);
    Engine engine(link, device_.GetClock(), observer.Get());
    {
        std::lock_guard lock(engineMutex_);
        engine_ = &engine;
        // Read under the same lock Stop takes, so a stop cannot slip between publishing engine_
        // and this check; it also resets the flag left by an earlier run.
        runStopped_ = id <= stoppedThrough_;
    }
    // The engine may forget this stop when its Run begins; every report calls HoldStop again.
    HoldStop();
    const Result result = engine.Run(input);
    {
        std::lock_guard lock(engineMutex_);
        engine_ = nullptr;
    }
    // The result is copied into the queued call, which runs after every call the run posted before
    // it, so finished comes last.
    QMetaObject::invokeMethod(
        &gui_,
        [this, result] {
            --unfinished_;
            if (!closing_ && view.finished)
                view.finished(result);
        },
        Qt::QueuedConnection);
}

template <class Engine> void RunController<Engine>::Stop() {
    std::lock_guard lock(engineMutex_);
    // Recorded even with no engine yet, so a run posted but not begun starts stopped.
    stoppedThrough_ = lastStart_;
    if (engine_) {
        runStopped_ = true;
        engine_->Stop();
    }
}

template <class Engine> void RunController<Engine>::WithEngine(const std::function<void(Engine&)>& control) {
    std::lock_guard lock(engineMutex_);
    if (engine_)
        control(*engine_);
}

// Only called on the device thread while engine_ points at that thread's engine.
template <class Engine> void RunController<Engine>::HoldStop() {
    // engine_ is the device thread's own engine here; only the GUI thread needs the lock for it.
    if (runStopped_)
        engine_->Stop();
}

template <class Engine> void RunController<Engine>::Post(std::function<void()> call) {
    QMetaObject::invokeMethod(
        &gui_,
        [this, call = std::move(call)] {
            if (!closing_)
                call();
        },
        Qt::QueuedConnection);
}

template <class Engine> void RunController<Engine>::PostAndWait(const std::function<void()>& call) {
    // call is captured by reference; this holds because the caller waits until it has run.
    auto guarded = [this, &call] {
        if (!closing_)
            call();
    };
    // A blocking queued call from the GUI thread to itself would never return, so it runs directly
    // there.
    if (QThread::currentThread() == gui_.thread())
        guarded();
    else
        QMetaObject::invokeMethod(&gui_, guarded, Qt::BlockingQueuedConnection);
}

template <class Engine>
template <class Member, class... Args>
void RunController<Engine>::Deliver(Member handler, Args... args) {
    HoldStop();
    // The arguments are copied into the queued call because the caller does not wait for it.
    Post([this, handler, args...] {
        if (const auto& h = view.*handler)
            h(args...);
    });
}

template <class Engine>
template <class Member, class... Args>
void RunController<Engine>::DeliverAndWait(Member handler, Args... args) {
    HoldStop();
    PostAndWait([&] {
        if (const auto& h = view.*handler)
            h(args...);
    });
}

template <class Engine> bool RunController<Engine>::Ask(OperatorRequest request) {
    HoldStop();
    bool yes = false;
    // With no request handler, or while closing, the answer stays no.
    PostAndWait([&] { yes = view.request && view.request(request); });
    return yes;
}

template <class Engine>
template <class T, class Member>
void RunController<Engine>::DeliverGathered(Gathered<T>& gathered, Member handler) {
    Post([this, &gathered, handler] {
        // Taken when the GUI thread runs the call, not when it was queued, so changes added
        // meanwhile join this delivery.
        const T value = gathered.Take();
        if (const auto& h = view.*handler)
            h(value);
    });
}

template <class Engine> void RunController<Engine>::Show(const Displays& displays) {
    HoldStop();
    // Add returns true only for the first change since the last Take; later ones overwrite the
    // pending value, e.g. three updates before the GUI thread runs give one displays call with the
    // third.
    if (displays_.Add([&](Displays& latest) { latest = displays; }))
        DeliverGathered(displays_, &View::displays);
}

template <class Engine> void RunController<Engine>::Draw(const Line& line) {
    HoldStop();
    if (trace_.Add([&](TraceBatch<Line>& batch) { batch.lines.push_back(line); }))
        DeliverGathered(trace_, &View::trace);
}

template <class Engine> void RunController<Engine>::ClearChart() {
    HoldStop();
    // A clearing drops the lines gathered before it and is counted, so the view clears its chart
    // and then draws only the later lines.
    if (trace_.Add([](TraceBatch<Line>& batch) {
            ++batch.clears;
            batch.lines.clear();
        }))
        DeliverGathered(trace_, &View::trace);
}

// The member templates are defined in this file, so both engines' controllers are instantiated
// here.
template class RunController<MeasuringRun>;
template class RunController<Calibration>;

} // namespace oruk
