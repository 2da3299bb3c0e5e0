#pragma once

#include "core/SharedState.h"
#include "measurement/Calibration.h"
#include "measurement/CalibrationChart.h"
#include "measurement/RunController.h"

#include <QDialog>
#include <array>
#include <optional>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QProgressBar;
class QToolBar;
class QToolButton;

namespace oruk {
class Canvas;
class ChartView;
class DeviceControl;
class SimulatedDevice;
} // namespace oruk

namespace oruk::gui {

class SegmentDisplay;
class TALed;

// The digital calibration window "RUD 數位校準". The calibration runs on the device thread (its run
// controller); the window shows what it reports, stays responsive and its stop button works
// throughout.
class TMeDgcF : public QDialog {
    Q_OBJECT
public:
    // simulation: the simulated device when the program runs on one; its operator then holds the
    // probe on the metal grip whenever asked and lifts it when the result is shown.
    TMeDgcF(SharedState& state, DeviceControl& device, SimulatedDevice* simulation,
            QWidget* parent = nullptr);

    bool Running() const { return run_.Running(); }
    bool ProbeMode() const { return probeMode_; }
    bool StoresCalibration() const { return stores_; }
    const CalibDisplays& Displays() const { return displays_; }
    const std::vector<CalibTracePoint>& Trace(CalibPhase phase) const;
    int ChartResets() const { return chartResets_; } // fresh grids drawn since the window opened
    const std::optional<CalibrationResult>& LastResult() const { return lastResult_; }
    // One chart as the window paints it.
    void DrawChart(CalibPhase phase, Canvas& canvas) const;

    QToolButton* StartButton = nullptr;
    QToolButton* StopButton = nullptr;
    QToolButton* ModeButton = nullptr;
    QToolButton* SoundButton = nullptr;
    QToolButton* LeaveButton = nullptr;
    QAction* ModeProbe = nullptr;
    QAction* ModePad = nullptr;
    std::array<QAction*, 3> SoundItem{}; // by sound mode: 0 mute, 1 standard, 2 single tone
    ChartView* NrmChart = nullptr;
    ChartView* HiChart = nullptr;
    std::array<TALed*, 4> CountdownLamp{};
    QLabel* SecondsText = nullptr;
    TALed* NrmLamp = nullptr;
    TALed* HiLamp = nullptr;
    QProgressBar* NrmBar = nullptr;
    QProgressBar* HiBar = nullptr;
    SegmentDisplay* NrmDisplay = nullptr;
    SegmentDisplay* HiDisplay = nullptr;
    QLabel* DateText = nullptr;
    QLabel* SdvLText = nullptr;
    QLabel* SdvHText = nullptr;
    std::array<QProgressBar*, 2> Meter{};
    QGroupBox* RegisterPanel = nullptr;
    std::array<QLabel*, 4> Previous{}; // CRG-L, CRG-H, MRG-L, MRG-H
    std::array<QLabel*, 4> Current{};
    QLabel* StatusBar1 = nullptr;

public slots:
    void Start();
    void Stop();
    void SetProbeMode(bool probe);
    void SetSoundMode(int mode);

signals:
    void calibrationEnded(); // Finished arrived and the window is idle again

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void BuildToolbar(QToolBar* bar);
    QWidget* BuildCharts();
    QWidget* BuildRows();
    QWidget* BuildSide();
    void ConnectRun();
    void Show(const CalibDisplays& d);
    void ApplyButtons();
    void ShowChartLines(const TraceBatch<CalibrationChartLine>& batch);
    void StoreResults(const CalibrationResult& r);
    void Finish(const CalibrationResult& r);
    void WriteSettings();
    void ShowPrevious(const GainRegisters& gains);
    void RefreshActivePair();

    SharedState& state_;
    DeviceControl& device_;
    CalibrationRunController run_;
    bool stores_ = false;
    bool probeMode_ = true;
    bool closeRequested_ = false;
    bool shown_ = false;
    CalibDisplays displays_;
    std::array<std::vector<CalibTracePoint>, 2> trace_;
    int chartResets_ = 0;
    std::optional<CalibrationResult> lastResult_;
};

} // namespace oruk::gui
