#pragma once

#include "analysis/ValueGridCells.h"
#include "core/SharedState.h"
#include "measurement/MeasurementView.h"
#include "measurement/MeasuringRun.h"
#include "measurement/RunController.h"
#include "widgets/WindowFactory.h"

#include <QColor>
#include <QDialog>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QProgressBar;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;

namespace oruk {
class Canvas;
class ChartView;
class DeviceControl;
class SimulatedDevice;
} // namespace oruk

namespace oruk::gui {

class PrivacySwitch;
class SegmentDisplay;
class TALed;
class ValueGrid;

// The windows the measurement window opens that other subsystems build; the workstation gives
// their factories, and a button without one stays disabled.
enum class MeasureChild { Analysis, Read, Compare, Save };

// The measurement window "經絡測量". A measuring run goes on the device thread (its run
// controller); the window shows what the run reports and stays responsive, its stop button and
// grid clicks work throughout, and the run's questions are asked here as message dialogs.
class TMedec : public QDialog {
    Q_OBJECT
public:
    // simulation: the simulated device when the program runs on one; its operator then touches
    // each point the run waits for.
    TMedec(SharedState& state, DeviceControl& device, SimulatedDevice* simulation, QWidget* parent = nullptr);

    void SetChildFactory(MeasureChild which, WindowFactory factory);

    bool Running() const { return run_.Running(); }
    bool HasData() const { return hasData_; }
    GridMode Mode() const { return mode_; }
    int CurrentPosition() const { return currentPos_; }
    const MeasureDisplays& Displays() const { return displays_; }
    const std::vector<MeasureTraceLine>& Trace() const { return trace_; }
    // The live chart as the window paints it.
    void DrawLiveChart(Canvas& canvas) const;

    // Tool bar: ToolButton1 .. ToolButton9 in this order.
    QToolButton* MeasureButton = nullptr;
    QToolButton* StopButton = nullptr;
    QToolButton* AnalysisButton = nullptr;
    QToolButton* SaveButton = nullptr;
    QToolButton* ReadButton = nullptr;
    QToolButton* ClearButton = nullptr;
    QToolButton* ManualButton = nullptr;
    QToolButton* CompareButton = nullptr;
    QToolButton* ExitButton = nullptr;

    ChartView* LiveChart = nullptr;
    TALed* StatusLed = nullptr;
    QLabel* SampleCounter = nullptr;
    QLabel* ReleaseCountdown = nullptr;
    QGroupBox* PictureGroup = nullptr;
    QLabel* Picture = nullptr;
    QLabel* PictureEnglish = nullptr;
    QLabel* PictureSource = nullptr;
    QLabel* PositionText = nullptr;
    QLabel* MeridianText = nullptr;
    QLabel* PointText = nullptr;
    std::array<SegmentDisplay*, 4> Display{}; // remaining time, value, compensated, quality
    std::array<QProgressBar*, 4> Bar{};
    SegmentDisplay* SensitivityDisplay = nullptr;
    QSlider* SensitivityTrack = nullptr;
    QSpinBox* SensitivityUpDown = nullptr;
    QToolButton* SoundButton = nullptr;
    QToolButton* VoltageButton = nullptr;
    QToolButton* PictureButton = nullptr;
    std::array<QAction*, 3> SoundItem{};   // by sound mode
    std::array<QAction*, 2> VoltageItem{}; // standard, high
    std::array<QAction*, 3> PictureItem{}; // styles 1..3
    QLabel* NumberText = nullptr;
    QLabel* NameText = nullptr;
    QLabel* BirthText = nullptr;
    QLabel* AgeNowText = nullptr;
    QLabel* TelText = nullptr;
    QToolButton* SexButton = nullptr;
    PrivacySwitch* Privacy = nullptr;
    std::array<QAction*, 2> SexItem{}; // male, female
    QLabel* TitleText = nullptr;
    QLabel* TitleEnglish = nullptr;
    QToolButton* ToggleButton = nullptr;
    ValueGrid* Grid = nullptr;
    QLabel* AverageText = nullptr;
    QLabel* DateText = nullptr;
    QLabel* TimeText = nullptr;
    QLabel* MeasuringAgeText = nullptr;
    QLabel* StatusBar1 = nullptr;

public slots:
    void Measure();
    void Stop();
    void ClearData();
    void ToggleMode();
    void SetSensitivityPosition(int position);
    void SetSoundMode(int mode);
    void SetHighVoltage(bool high);
    void SetPictureStyle(int style);
    void SetSex(bool male);

signals:
    void runEnded(); // the run is over and the window idle again

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    QWidget* BuildToolbar();
    QWidget* BuildChart();
    QWidget* BuildPicture();
    QWidget* BuildStatusAndDisplays();
    QWidget* BuildControls();
    QWidget* BuildSubject();
    QWidget* BuildValues();
    void ConnectRun();
    void OnShow();
    void RefreshGrid();
    void ApplyButtons(const MeasureButtons& b);
    void ApplyIdleButtons();
    void ShowSubject();
    void ShowDisplays(const MeasureDisplays& d);
    void ApplyDisplays();
    void ScheduleFrame();
    void ShowFrame();
    void DrawLiveChartUpTo(Canvas& canvas, std::size_t lines) const;
    void DrawTraceLines(Canvas& canvas, std::span<const MeasureTraceLine> lines,
                        std::optional<TracePoint> before) const;
    void ShowPoint(int position);
    void ShowPicture();
    void ShowMeasuredAt();
    void ClearPointTexts();
    void RunStarted();
    void PointStored(const StoredPoint& point);
    void ShowTrace(const TraceBatch<MeasureTraceLine>& batch);
    void Finish(const MeasureRunResult& r);
    void OpenChild(MeasureChild which);
    void OpenManualEntry();
    void ClearWindowData();
    void WriteSettings();
    MeasureChildren Children() const;

    SharedState& state_;
    DeviceControl& device_;
    MeasuringRunController run_;
    std::map<MeasureChild, WindowFactory> children_;
    bool hasData_ = false;
    bool closeRequested_ = false;
    GridMode mode_ = GridMode::Values;
    int currentPos_ = 0;
    MeasureDisplays displays_;
    std::vector<MeasureTraceLine> trace_;
    // A run reports far more often than a screen shows: its displays and trace lines are kept
    // here and shown once per frame, the trace by drawing only the lines new since the last frame.
    QTimer* frame_ = nullptr;
    bool displaysDue_ = false;
    bool traceRedrawDue_ = false;
    std::vector<MeasureTraceLine> traceDue_;
    std::size_t traceShown_ = 0;              // the lines of trace_ on the chart
    std::optional<TracePoint> traceShownEnd_; // where they end
    std::optional<QColor> qualityBarColour_;
};

} // namespace oruk::gui
