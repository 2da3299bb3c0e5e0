#pragma once

#include "device/SimulatedDevice.h"
#include "measurement/Calibration.h"
#include "measurement/MeasuringRun.h"

#include <memory>

namespace oruk {

// The person at a simulated device: touches the point a measuring run waits for (or the metal grip
// for a calibration) and passes every call on to the real observer, e.g. the window's relay. A run on
// the simulated device (--simulate) gets one through WithSimulatedOperator below.
class SimulatedMeasureOperator final : public MeasureObserver {
public:
    SimulatedMeasureOperator(SimulatedDevice& device, const DisplayTables& tables, MeasureObserver& inner)
        : device_(device), tables_(tables), inner_(inner) {}

    void Offline(const std::string& m) override { inner_.Offline(m); }
    bool AskClearTable() override { return inner_.AskClearTable(); }
    bool AskHighPotential() override { return inner_.AskHighPotential(); }
    bool AskContinueTooLong() override { return inner_.AskContinueTooLong(); }
    void TableCleared() override { inner_.TableCleared(); }
    void RunStarted() override { inner_.RunStarted(); }
    void ShowPoint(int position) override { inner_.ShowPoint(position); }
    void WaitingForContact(int position) override {
        device_.TouchPoint(tables_.PointIndexByPos[position]);
        inner_.WaitingForContact(position);
    }
    void ContactDetected(int position) override { inner_.ContactDetected(position); }
    void Update(const MeasureDisplays& d) override { inner_.Update(d); }
    void ClearTrace() override { inner_.ClearTrace(); }
    void TraceLine(const std::optional<TracePoint>& from, const TracePoint& to) override {
        inner_.TraceLine(from, to);
    }
    void PointStored(int position, int pointIndex, double value, double compensated, double quality,
                     double measuredAt) override {
        inner_.PointStored(position, pointIndex, value, compensated, quality, measuredAt);
    }
    void PointDone(int position) override { inner_.PointDone(position); }
    void RunEnded(const MeasureRunResult& r) override { inner_.RunEnded(r); }

private:
    SimulatedDevice& device_;
    DisplayTables tables_;
    MeasureObserver& inner_;
};

class SimulatedCalibrationOperator final : public CalibrationObserver {
public:
    SimulatedCalibrationOperator(SimulatedDevice& device, CalibrationObserver& inner)
        : device_(device), inner_(inner) {}

    void Update(const CalibDisplays& d) override {
        // The result is shown: take the probe off the grip.
        if (d.Status == kCalibStatusPass || d.Status == kCalibStatusFail)
            device_.Lift();
        inner_.Update(d);
    }
    void RedrawCharts() override { inner_.RedrawCharts(); }
    void ChartLine(CalibPhase phase, double t, double d) override { inner_.ChartLine(phase, t, d); }
    void WaitingForContact() override {
        device_.TouchGrip();
        inner_.WaitingForContact();
    }
    void ShowError(const std::string& m) override { inner_.ShowError(m); }
    void ResultsReady(const CalibrationResult& r) override { inner_.ResultsReady(r); }
    void Finished(const CalibrationResult& r) override { inner_.Finished(r); }

private:
    SimulatedDevice& device_;
    CalibrationObserver& inner_;
};

inline std::unique_ptr<MeasureObserver>
SimulatedOperatorFor(SimulatedDevice& device, const MeasureRunInput& input, MeasureObserver& inner) {
    return std::make_unique<SimulatedMeasureOperator>(device, input.tables, inner);
}

inline std::unique_ptr<CalibrationObserver>
SimulatedOperatorFor(SimulatedDevice& device, const CalibrationInput&, CalibrationObserver& inner) {
    return std::make_unique<SimulatedCalibrationOperator>(device, inner);
}

// The observer to give an engine: on a simulated device (simulation given) the simulated operator
// in front of observer, on a real device observer itself. The one place a run gets its operator.
template <class Observer> class WithSimulatedOperator {
public:
    template <class Input>
    WithSimulatedOperator(Observer& observer, SimulatedDevice* simulation, const Input& input)
        : observer_(observer) {
        if (simulation)
            simulated_ = SimulatedOperatorFor(*simulation, input, observer);
    }
    Observer& Get() { return simulated_ ? *simulated_ : observer_; }

private:
    Observer& observer_;
    std::unique_ptr<Observer> simulated_;
};

} // namespace oruk
