/*
 * Tests the RUD calibration window TMeDgcF against a simulated device driven by a simulated clock,
 * so a calibration takes milliseconds and the test acts at exact device times. The fixture builds
 * the device, seeds the settings file with known reference counts, opens the window and clears the
 * device's command log. Each test then compares what the window showed, which commands it sent and
 * what it wrote to the settings file. A plain device stores the measured counts; a device that
 * keeps its own calibration stores only the date. A last case opens the window from the main
 * window's button and menu item.
 */
#include "GuiFixture.h"
#include "charts/RecordingCanvas.h"
#include "core/SettingsFile.h"
#include "measurement/gui/MeDgcF.h"
#include "widgets/ChartView.h"
#include "widgets/Lamp.h"
#include "widgets/MeMsag.h"
#include "widgets/SegmentDisplay.h"

#include <QAction>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::OnNextModal;
using oruk::test::WaitFor;

namespace {

// Text the segment displays show when idle or stopped.
const QString kOff = QStringLiteral("off");
const QColor kSegmentYellow(0xFF, 0xE0, 0x2A);
const QColor kSegmentGreen(0x39, 0xFF, 0x5A);
const QColor kLampYellow(0xFF, 0xD0, 0x1A);

// The calibration date in the format the window shows, the system locale's short date.
QString Today() {
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

// The calibration window on a simulated device with a simulated clock: a whole calibration takes
// milliseconds, and the operator acts at exact device times.
class CalibrationWindowTest : public oruk::test::WorkDirTest {
protected:
    // simulatedOperator: the program's own operator of --simulate holds the probe on the grip when
    // asked and lifts it when the result shows; without it the test handles the probe.
    void Open(SimulatedDeviceConfig config, bool simulatedOperator = true) {
        // A latency of 1 ms keeps each command round trip short on the simulated clock.
        config.LatencyMs = 1;
        auto clock = std::make_unique<SimClock>();
        // DeviceControl takes ownership of the clock and the device; the raw pointers stay valid
        // until device_ is reset in TearDown.
        clock_ = clock.get();
        auto sim = std::make_unique<SimulatedDevice>(*clock_, config);
        sim_ = sim.get();
        device_ = std::make_unique<DeviceControl>(std::move(sim), std::move(clock), TrayTexts{});
        device_->SetFirstActivation(false);
        device_->Search();
        // Waits until the device's last report has arrived, so Info() reflects the found device.
        device_->WaitIdle(); // its last report of the device has arrived
        ASSERT_TRUE(device_->Info().held);
        state_.WorkDir = dir;
        // Known values, 4000/4000 for the probe and 3100/3200 for the pad, with an old date, so
        // each test can tell what a calibration changed in the file.
        state_.settings.ProbeSdvL = state_.settings.ProbeSdvH = 4000;
        state_.settings.ChannelSdvL = 3100;
        state_.settings.ChannelSdvH = 3200;
        state_.settings.CalibrationDate = "2020/1/1";
        state_.WriteSettings();
        // With nullptr the window gets no simulated operator, and the test touches and lifts the
        // probe itself.
        window_ = std::make_unique<TMeDgcF>(state_, *device_, simulatedOperator ? sim_ : nullptr);
        // Counts every end of a calibration, whether it passed, failed or was stopped; Calibrate
        // waits for this count to rise.
        QObject::connect(window_.get(), &TMeDgcF::calibrationEnded, [this] { ++ended_; });
        window_->show();
        device_->WaitIdle();
        // Clears the commands sent while the window opened, so Commands() holds only what the
        // calibration sends.
        sim_->ClearLog();
    }
    void TearDown() override {
        // The window goes first, while the device it was built on still exists, and the device
        // before the work directory.
        window_.reset();
        device_.reset();
        WorkDirTest::TearDown();
    }
    // Runs act on the GUI thread when the device's clock is ms past now; the device waits for it.
    void AtDeviceTime(int ms, std::function<void()> act) {
        TMeDgcF* w = window_.get();
        // The clock runs act at that device time; the blocking queued call holds the clock's
        // thread until act has finished on the GUI thread, so device time does not move while the
        // test inspects the window.
        clock_->At(clock_->NowMs() + ms,
                   [w, act] { QMetaObject::invokeMethod(w, act, Qt::BlockingQueuedConnection); });
    }
    bool Calibrate() {
        const int before = ended_;
        QTest::mouseClick(window_->StartButton, Qt::LeftButton);
        // Returns false if no calibration ends within 20 s.
        return WaitFor([&] { return ended_ > before; }, 20000);
    }
    Settings FileSettings() { return ReadSettingsFile(dir / kSettingsFileName).value(); }
    // Counts exact matches in the command log since Open.
    long Count(const std::string& command) {
        const auto c = sim_->Commands();
        return static_cast<long>(std::count(c.begin(), c.end(), command));
    }
    int LitCountdownLamps() {
        return static_cast<int>(std::count_if(window_->CountdownLamp.begin(), window_->CountdownLamp.end(),
                                              [](TALed* l) { return l->Lit(); }));
    }
    void ExpectIdleOff() {
        EXPECT_EQ(window_->NrmDisplay->text(), kOff);
        EXPECT_EQ(window_->HiDisplay->text(), kOff);
        EXPECT_EQ(window_->NrmDisplay->Colour(), kSegmentYellow);
        EXPECT_EQ(window_->HiDisplay->Colour(), kSegmentYellow);
    }
    void ExpectIdleButtons() {
        EXPECT_TRUE(window_->StartButton->isEnabled());
        EXPECT_FALSE(window_->StopButton->isEnabled());
        EXPECT_TRUE(window_->ModeButton->isEnabled());
        EXPECT_TRUE(window_->LeaveButton->isEnabled());
        // Neither phase lamp may be lit at rest.
        for (TALed* l : {window_->NrmLamp, window_->HiLamp})
            EXPECT_FALSE(l->Lit());
        EXPECT_EQ(LitCountdownLamps(), 0);
        EXPECT_EQ(window_->StatusBar1->text(), QString());
        EXPECT_EQ(window_->SecondsText->text(), QString());
        EXPECT_EQ(window_->NrmBar->value(), 0);
        EXPECT_EQ(window_->HiBar->value(), 0);
    }

    SimClock* clock_ = nullptr;
    SimulatedDevice* sim_ = nullptr;
    std::unique_ptr<DeviceControl> device_;
    SharedState state_;
    std::unique_ptr<TMeDgcF> window_;
    int ended_ = 0;
};

SimulatedDeviceConfig Plain(int gripL, int gripH) {
    SimulatedDeviceConfig c;
    c.GripCountL = gripL;
    c.GripCountH = gripH;
    return c;
}

TEST_F(CalibrationWindowTest, PlainDevicePassStoresTheMeasuredCounts) {
    Open(Plain(3950, 4010));
    TMeDgcF& w = *window_;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("RUD 數位校準"));
    ExpectIdleOff();
    EXPECT_EQ(w.SdvLText->text(), QStringLiteral("4000"));
    EXPECT_EQ(w.DateText->text(), QStringLiteral("2020/1/1"));
    EXPECT_FALSE(w.RegisterPanel->isVisible());
    EXPECT_TRUE(w.Meter[0]->isVisible());
    EXPECT_FALSE(w.StopButton->isEnabled());

    // Half way through the standard phase everything runs and only stop is usable.
    bool midway = false;
    // At 2600 ms the normal phase is under way: only Stop, Sound and the chart are live.
    AtDeviceTime(2600, [&] {
        midway = true;
        EXPECT_FALSE(w.StartButton->isEnabled());
        EXPECT_TRUE(w.StopButton->isEnabled());
        EXPECT_FALSE(w.ModeButton->isEnabled());
        EXPECT_TRUE(w.SoundButton->isEnabled());
        EXPECT_FALSE(w.LeaveButton->isEnabled());
        EXPECT_EQ(w.StatusBar1->text(), QStringLiteral("系統正在執行校準中，請勿將探測棒分開！"));
        EXPECT_EQ(w.NrmLamp->Colour(), QColor(0xE8, 0x2A, 0x2A));
        EXPECT_TRUE(w.NrmLamp->Blinking());
        EXPECT_EQ(w.NrmDisplay->text(), QStringLiteral("200 uA"));
        EXPECT_EQ(w.HiDisplay->text(), QStringLiteral("0 uA"));
        // The normal bar is part way, between 20 and 80, and nothing of the high phase has run
        // yet.
        EXPECT_GT(w.NrmBar->value(), 20);
        EXPECT_LT(w.NrmBar->value(), 80);
        EXPECT_EQ(w.Meter[0]->value(), w.Meter[1]->value());
        EXPECT_GT(w.Meter[0]->value(), 0);
        EXPECT_FALSE(w.Trace(CalibPhase::Nrm).empty());
        EXPECT_TRUE(w.Trace(CalibPhase::Hi).empty());
    });
    ASSERT_TRUE(Calibrate());
    EXPECT_TRUE(midway);

    EXPECT_EQ(w.NrmDisplay->text(), QStringLiteral("pass"));
    EXPECT_EQ(w.HiDisplay->text(), QStringLiteral("pass"));
    EXPECT_EQ(w.NrmDisplay->Colour(), kSegmentGreen);
    EXPECT_EQ(w.HiDisplay->Colour(), kSegmentGreen);
    // After a pass each reference shows as old:new, here 4000:3950 and 4000:4010.
    EXPECT_EQ(w.SdvLText->text(), QStringLiteral("4000:3950"));
    EXPECT_EQ(w.SdvHText->text(), QStringLiteral("4000:4010"));
    EXPECT_EQ(w.DateText->text(), Today());
    ExpectIdleButtons();
    const Settings s = FileSettings();
    EXPECT_EQ(s.ProbeSdvL, 3950);
    EXPECT_EQ(s.ProbeSdvH, 4010);
    EXPECT_EQ(s.ChannelSdvL, 3100); // the pad pair stays
    EXPECT_EQ(QString::fromStdString(s.CalibrationDate), Today());
    EXPECT_EQ(state_.ActiveSdvL, 3950);
    EXPECT_EQ(state_.ActiveSdvH, 4010);
    EXPECT_EQ(sim_->Commands().back(), "X0000");
    // A single L0000 in the log means a single attempt.
    EXPECT_EQ(Count("L0000"), 1);

    // Both curves were drawn on the chart grid, from the bottom-left corner on.
    for (CalibPhase phase : {CalibPhase::Nrm, CalibPhase::Hi}) {
        const auto& trace = w.Trace(phase);
        ASSERT_GT(trace.size(), 50u);
        // Each trace starts within 20 ms and runs past 1600 ms in rising time order.
        EXPECT_LE(trace.front().tMs, 20);
        EXPECT_GT(trace.back().tMs, 1600);
        EXPECT_TRUE(std::is_sorted(trace.begin(), trace.end(),
                                   [](const auto& a, const auto& b) { return a.tMs < b.tMs; }));
        ChartView* view = phase == CalibPhase::Nrm ? w.NrmChart : w.HiChart;
        // Draws the chart into a recording canvas of the view's size so the drawn lines can be
        // checked.
        RecordingCanvas c(view->width(), view->height());
        w.DrawChart(phase, c);
        const auto curve = c.Select([](const RecordingCanvas::Op& op) {
            return op.kind == RecordingCanvas::Kind::Line && op.pen.colour == kCalibCurve;
        });
        // One curve line per trace point; the first starts at x 40, y height minus 15, the grid's
        // bottom-left corner.
        ASSERT_EQ(curve.size(), trace.size());
        EXPECT_EQ(curve[0].v[0], 40);
        EXPECT_EQ(curve[0].v[1], view->height() - 15);
        EXPECT_NE(c.FindText(" 200 uA"), nullptr);
        EXPECT_NE(c.FindText("1.50"), nullptr);
    }
}

TEST_F(CalibrationWindowTest, StoredCalibrationPassStoresTheDateAndShowsTheGains) {
    SimulatedDeviceConfig config;
    config.StoresCalibration = true;
    config.SdvL = 3900;
    config.SdvH = 4000;
    config.GripCountL = 3880; // 20 counts low: the standard gain goes up by 3
    config.GripCountH = 4000;
    // Registers in the order the window lists them come out as 29, 30, 28, 31 for CRG-L, CRG-H,
    // MRG-L, MRG-H.
    config.Gains = GainRegisters{0x1E, 0x1D, 0x1F, 0x1C};
    Open(config);
    TMeDgcF& w = *window_;
    EXPECT_TRUE(w.RegisterPanel->isVisible());
    EXPECT_FALSE(w.Meter[0]->isVisible());
    EXPECT_EQ(w.SdvLText->text(), QStringLiteral("3900")); // the device's own references
    EXPECT_EQ(w.SdvHText->text(), QStringLiteral("4000"));
    // The registers arrive after the window opens, so the test waits for the first one.
    ASSERT_TRUE(WaitFor([&] { return !w.Previous[0]->text().isEmpty(); }));
    const QStringList before{"29", "30", "28", "31"}; // CRG-L, CRG-H, MRG-L, MRG-H
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.Previous[i]->text(), before[i]);
        EXPECT_EQ(w.Current[i]->text(), QString());
    }

    ASSERT_TRUE(Calibrate());
    EXPECT_EQ(w.NrmDisplay->text(), QStringLiteral("pass"));
    EXPECT_EQ(w.HiDisplay->text(), QStringLiteral("pass"));
    EXPECT_EQ(w.HiDisplay->Colour(), kSegmentGreen);
    EXPECT_TRUE(w.SdvLText->text().startsWith(QStringLiteral("3900:")));
    EXPECT_EQ(w.SdvHText->text(), QStringLiteral("4000:4000"));
    // Only CRG-L changes; the other three registers keep their values.
    const QStringList after{"23", "30", "28", "31"}; // the trimmed standard gain
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.Previous[i]->text(), before[i]);
        EXPECT_EQ(w.Current[i]->text(), after[i]);
    }
    // The trim of the standard gain is sent exactly once.
    EXPECT_EQ(Count("G0017"), 1);
    ExpectIdleButtons();
    // Only the date goes into the settings.
    const Settings s = FileSettings();
    EXPECT_EQ(QString::fromStdString(s.CalibrationDate), Today());
    // The probe references keep their seeded 4000; only the date was written.
    EXPECT_EQ(s.ProbeSdvL, 4000);
    EXPECT_EQ(s.ProbeSdvH, 4000);
    EXPECT_EQ(w.DateText->text(), Today());
}

TEST_F(CalibrationWindowTest, WeakSignalShowsTheErrorAndItsMessage) {
    // Without the simulated operator the probe stays where the test puts it.
    Open(Plain(1400, 1400), false);
    TMeDgcF& w = *window_;
    sim_->TouchGrip(); // contact (above 1000), but too weak for a phase (1500 or less)
    QString status, message;
    QColor nrmLamp, hiLamp;
    bool stopEnabled = false;
    // Records the window's state while the error message is open, then lifts the probe and closes
    // the message.
    auto seen = OnNextModal<TMeMsag>([&](TMeMsag* m) {
        status = w.StatusBar1->text();
        nrmLamp = w.NrmLamp->Colour();
        hiLamp = w.HiLamp->Colour();
        stopEnabled = w.StopButton->isEnabled();
        message = m->Memo1->toPlainText();
        EXPECT_EQ(m->windowTitle(), QStringLiteral("注意"));
        sim_->Lift();
        m->Button3->click();
    });
    QTest::mouseClick(w.StartButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return *seen; }, 10000));
    EXPECT_EQ(status, QStringLiteral("校準錯誤！"));
    EXPECT_EQ(message, QStringLiteral("自動校準系統發現錯誤的校準方式！\n請重新校準一次"));
    EXPECT_EQ(nrmLamp, kLampYellow);
    EXPECT_EQ(hiLamp, kLampYellow);
    // Stop stays usable while the error is shown.
    EXPECT_TRUE(stopEnabled);
    const auto c = sim_->Commands();
    const auto error = std::find(c.begin(), c.end(), "S5662"); // sound 3
    ASSERT_NE(error, c.end());
    // Two and three commands after the error sound come C00FF and F00FF.
    EXPECT_EQ(*(error + 2), "C00FF");
    EXPECT_EQ(*(error + 3), "F00FF");

    // A new attempt waits for contact; stopping it ends the calibration without results.
    ASSERT_TRUE(WaitFor([&] {
        return w.StatusBar1->text() == QStringLiteral("請將探測棒的棉花端接觸金屬握把後，系統即開始自動校準");
    }));
    const int before = ended_;
    QTest::mouseClick(w.StopButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return ended_ > before; }));
    ExpectIdleOff();
    ExpectIdleButtons();
    // A stopped calibration leaves no result.
    EXPECT_FALSE(w.LastResult());
    const Settings s = FileSettings();
    EXPECT_EQ(s.ProbeSdvL, 4000);
    EXPECT_EQ(s.CalibrationDate, "2020/1/1");
}

TEST_F(CalibrationWindowTest, StopDuringTheCountDownEndsOffAndStoresNothing) {
    Open(Plain(3950, 4010));
    TMeDgcF& w = *window_;
    int litWhenStopped = -1;
    QString statusWhenStopped;
    // At 1000 ms of the count-down, two of the four lamps are still lit, and Stop is clicked from
    // inside the count-down.
    AtDeviceTime(1000, [&] {
        litWhenStopped = LitCountdownLamps();
        statusWhenStopped = w.StatusBar1->text();
        QTest::mouseClick(w.StopButton, Qt::LeftButton);
    });
    // Calibrate returns once the stop has ended the calibration.
    ASSERT_TRUE(Calibrate());
    EXPECT_EQ(litWhenStopped, 2); // two of the four count-down lamps gone after 1 s
    EXPECT_EQ(statusWhenStopped, QStringLiteral("系統正在執行校準中，請勿將探測棒分開！"));
    ExpectIdleOff();
    ExpectIdleButtons();
    EXPECT_EQ(Count("F0000"), 0); // no phase started
    EXPECT_EQ(sim_->Commands().back(), "X0000");
    EXPECT_TRUE(w.Trace(CalibPhase::Nrm).empty());
    EXPECT_EQ(w.SdvLText->text(), QStringLiteral("4000"));
    const Settings s = FileSettings();
    EXPECT_EQ(s.ProbeSdvL, 4000);
    EXPECT_EQ(s.ProbeSdvH, 4000);
    EXPECT_EQ(s.CalibrationDate, "2020/1/1");
    // Neither the file nor the settings in memory changed.
    EXPECT_EQ(state_.settings.ProbeSdvL, 4000);
}

TEST_F(CalibrationWindowTest, LiftingDuringTheCountDownRestartsWithAFreshGrid) {
    Open(Plain(3950, 4010));
    TMeDgcF& w = *window_;
    EXPECT_EQ(w.ChartResets(), 0);
    int resetsAfterLift = -1;
    // The lift runs on the clock itself, not on the GUI thread, as a real removal of the probe
    // would.
    clock_->At(clock_->NowMs() + 1000, [this] { sim_->Lift(); });
    // Shortly after: the simulated operator touched the grip again for the new attempt.
    AtDeviceTime(1100, [&] { resetsAfterLift = w.ChartResets(); });
    ASSERT_TRUE(Calibrate());
    // One chart reset for the first attempt and one for the restart after the lift.
    EXPECT_EQ(resetsAfterLift, 2);
    // Two L0000 commands, one per attempt; the second attempt passes and stores its counts.
    EXPECT_EQ(Count("L0000"), 2);
    ASSERT_TRUE(w.LastResult());
    EXPECT_EQ(w.LastResult()->Attempts, 2);
    EXPECT_EQ(w.LastResult()->Errors, 0);
    EXPECT_EQ(w.NrmDisplay->text(), QStringLiteral("pass"));
    EXPECT_EQ(w.HiDisplay->text(), QStringLiteral("pass"));
    EXPECT_EQ(FileSettings().ProbeSdvL, 3950);
}

// The same count-down and weak-signal behaviour on a device that keeps its calibration itself,
// where a result is the calibration date.
SimulatedDeviceConfig Stored(int gripL, int gripH) {
    SimulatedDeviceConfig c = Plain(gripL, gripH);
    c.StoresCalibration = true;
    // Equal device references of 4000, the same as the seeded probe pair.
    c.SdvL = c.SdvH = 4000;
    return c;
}

TEST_F(CalibrationWindowTest, StoredDeviceStopDuringTheCountDownStoresNoDate) {
    Open(Stored(3990, 4000));
    TMeDgcF& w = *window_;
    AtDeviceTime(1000, [&] { QTest::mouseClick(w.StopButton, Qt::LeftButton); });
    ASSERT_TRUE(Calibrate());
    ExpectIdleOff();
    ExpectIdleButtons();
    EXPECT_EQ(Count("F0000"), 0);
    EXPECT_EQ(sim_->Commands().back(), "X0000");
    // A stop before any phase leaves the old date in the file and on screen.
    EXPECT_EQ(FileSettings().CalibrationDate, "2020/1/1");
    EXPECT_EQ(w.DateText->text(), QStringLiteral("2020/1/1"));
}

TEST_F(CalibrationWindowTest, StoredDeviceLiftDuringTheCountDownRestartsWithAFreshGrid) {
    Open(Stored(3990, 4000));
    TMeDgcF& w = *window_;
    int resetsAfterLift = -1;
    clock_->At(clock_->NowMs() + 1000, [this] { sim_->Lift(); });
    AtDeviceTime(1100, [&] { resetsAfterLift = w.ChartResets(); });
    ASSERT_TRUE(Calibrate());
    EXPECT_EQ(resetsAfterLift, 2);
    ASSERT_TRUE(w.LastResult());
    EXPECT_EQ(w.LastResult()->Attempts, 2);
    EXPECT_EQ(w.NrmDisplay->text(), QStringLiteral("pass"));
    EXPECT_EQ(w.HiDisplay->text(), QStringLiteral("pass"));
    // The second attempt passes, so today's date is stored.
    EXPECT_EQ(QString::fromStdString(FileSettings().CalibrationDate), Today());
}

TEST_F(CalibrationWindowTest, StoredDeviceWeakSignalShowsTheError) {
    // A probe so weak that no gain the calibration sends lifts it above the error limit.
    SimulatedDeviceConfig weak = Stored(1400, 1400);
    // Zero counts per gain step means no gain change raises the weak signal.
    weak.CountsPerGainL = weak.CountsPerGainH = 0;
    Open(weak, false);
    TMeDgcF& w = *window_;
    sim_->TouchGrip();
    QString status, message;
    auto seen = OnNextModal<TMeMsag>([&](TMeMsag* m) {
        status = w.StatusBar1->text();
        message = m->Memo1->toPlainText();
        sim_->Lift();
        m->Button3->click();
    });
    QTest::mouseClick(w.StartButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return *seen; }, 10000));
    EXPECT_EQ(status, QStringLiteral("校準錯誤！"));
    EXPECT_EQ(message, QStringLiteral("自動校準系統發現錯誤的校準方式！\n請重新校準一次"));
    // The new attempt waits for contact; stopping it ends without a date.
    ASSERT_TRUE(WaitFor([&] {
        return w.StatusBar1->text() == QStringLiteral("請將探測棒的棉花端接觸金屬握把後，系統即開始自動校準");
    }));
    const int before = ended_;
    QTest::mouseClick(w.StopButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return ended_ > before; }));
    ExpectIdleOff();
    // The weak signal ends with the old date still in the file.
    EXPECT_EQ(FileSettings().CalibrationDate, "2020/1/1");
}

TEST_F(CalibrationWindowTest, NewValuesAreInTheFileDuringTheRemovalWait) {
    Open(Plain(3950, 4010), false);
    TMeDgcF& w = *window_;
    // At 7500 ms of device time the calibration is past both phases and inside that 5 s wait.
    sim_->TouchGrip(); // and the probe stays on the grip: the removal wait runs its 5 s
    int fileSdvL = 0;
    QString seconds, status;
    AtDeviceTime(7500, [&] {
        seconds = w.SecondsText->text();
        status = w.StatusBar1->text();
        fileSdvL = FileSettings().ProbeSdvL;
    });
    ASSERT_TRUE(Calibrate());
    EXPECT_TRUE(seconds.endsWith(QStringLiteral(" Sec"))) << seconds.toStdString();
    EXPECT_EQ(status, QStringLiteral("您已正確完成系統的自動校準，現在可以將探測棒移開"));
    // The new counts are already in the file before the probe is lifted.
    EXPECT_EQ(fileSdvL, 3950);
    // The seconds text is cleared once the wait is over.
    EXPECT_EQ(w.SecondsText->text(), QString());
}

TEST_F(CalibrationWindowTest, ModeAndSoundMenusAndClosingWritesTheSettings) {
    Open(Plain(3500, 3600));
    TMeDgcF& w = *window_;
    // Pad mode switches to the channel pair 3100/3200 in the window and in the shared state.
    w.ModePad->trigger();
    EXPECT_FALSE(w.ProbeMode());
    EXPECT_EQ(w.SdvLText->text(), QStringLiteral("3100"));
    EXPECT_EQ(w.SdvHText->text(), QStringLiteral("3200"));
    EXPECT_EQ(state_.ActiveSdvL, 3100);
    EXPECT_EQ(w.ModeProbe->text(), QStringLiteral("  RUZO 檢測棒"));
    EXPECT_EQ(w.ModePad->text(), QStringLiteral("  Channel   貼片"));
    EXPECT_EQ(w.SoundItem[1]->text(), QStringLiteral("標準音"));
    EXPECT_EQ(w.SoundItem[2]->text(), QStringLiteral("  單音"));
    EXPECT_EQ(w.SoundItem[0]->text(), QStringLiteral("  靜音"));
    // Choosing the first sound item sets sound mode 0, muted.
    w.SoundItem[0]->trigger();
    EXPECT_EQ(state_.settings.CalibSoundMode, 0);

    // A pad calibration stores the pad pair, with the pad's commands and text, and no sound.
    bool padText = false;
    AtDeviceTime(10, [&] {
        // At 10 ms the operator may already have touched, so either the waiting text or the
        // running text is accepted.
        padText = w.StatusBar1->text() ==
                      QStringLiteral("請將 Channel 1 導電貼片棉花端接觸金屬握把後，系統即開始自動校準") ||
                  w.StatusBar1->text() == QStringLiteral("系統正在執行校準中，請勿將探測棒分開！");
    });
    ASSERT_TRUE(Calibrate());
    EXPECT_TRUE(padText);
    const auto c = sim_->Commands();
    // The log opens with the pad's four commands, and with sound 0 no command starts with S.
    EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 4),
              (std::vector<std::string>{"X0000", "N00FF", "K0002", "I00FF"}));
    EXPECT_TRUE(std::none_of(c.begin(), c.end(), [](const std::string& s) { return s[0] == 'S'; }));
    Settings s = FileSettings();
    // The pad calibration writes only the channel pair and keeps sound mode 0.
    EXPECT_EQ(s.ChannelSdvL, 3500);
    EXPECT_EQ(s.ChannelSdvH, 3600);
    EXPECT_EQ(s.ProbeSdvL, 4000);
    EXPECT_EQ(s.CalibSoundMode, 0);

    // Leaving writes the settings file with the sound last chosen.
    w.SoundItem[2]->trigger();
    QTest::mouseClick(w.LeaveButton, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    // Leaving writes sound mode 2, the last choice, to the file.
    EXPECT_EQ(FileSettings().CalibSoundMode, 2);
}

class CalibrationFromMainWindowTest : public oruk::test::WorkDirTest {};

TEST_F(CalibrationFromMainWindowTest, ButtonAndMenuItemOpenTheWindow) {
    InstallBase();
    auto ws = Start(DeviceKind::SimulatedStored);
    ASSERT_TRUE(RunFirstActivation(*ws));
    TMeForm& form = ws->MainWindow();
    // The same check runs twice, once through toolbar button 7 and once through menu item N1.
    for (const bool byMenu : {false, true}) {
        bool stores = false, toolbarClosed = false;
        QString title;
        auto seen = OnNextModal<TMeDgcF>([&](TMeDgcF* w) {
            title = w->windowTitle();
            stores = w->StoresCalibration() && w->RegisterPanel->isVisible();
            // While the calibration window is open, toolbar button 4 is disabled.
            toolbarClosed = !form.Button(4)->isEnabled();
            QTest::mouseClick(w->LeaveButton, Qt::LeftButton);
        });
        if (byMenu)
            form.MenuItem("N1")->trigger();
        else
            QTest::mouseClick(form.Button(7), Qt::LeftButton);
        // Waits until the handler ran and no modal window is left, so the toolbar state below is
        // read after the window closed.
        ASSERT_TRUE(WaitFor([&] { return *seen && !QApplication::activeModalWidget(); })) << byMenu;
        EXPECT_EQ(title, QStringLiteral("RUD 數位校準"));
        EXPECT_TRUE(stores);
        EXPECT_TRUE(toolbarClosed);
        // Button 7 is usable again once the window is gone.
        EXPECT_TRUE(form.Button(7)->isEnabled());
    }
    ws->State().DeviceOnline = false;
    form.close();
}

} // namespace
