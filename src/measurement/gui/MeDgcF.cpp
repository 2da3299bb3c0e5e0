/*
 * Builds and drives the digital calibration dialog: a toolbar, two phase charts with a count-down
 * column, side meters or a gain-register panel, a lamp, bar and segment row per phase, and a
 * status line. A CalibrationRunController does the work. ConnectRun routes its display snapshots
 * to Show, chart batches to ShowChartLines, requests to message dialogs, results to StoreResults
 * and the end to Finish. displays_ keeps the last snapshot, so idle changes such as probe mode or
 * the previous gains patch part of it and then redraw everything. A close asked for during a run
 * becomes a stop, and Finish completes the close.
 */
#include "measurement/gui/MeDgcF.h"

#include "device/DeviceControl.h"
#include "measurement/CalibrationView.h"
#include "measurement/SimulatedOperator.h"
#include "widgets/ChartView.h"
#include "widgets/Lamp.h"
#include "widgets/Look.h"
#include "widgets/MeMsag.h"
#include "widgets/QtText.h"
#include "widgets/ScreenFit.h"
#include "widgets/SegmentDisplay.h"
#include "widgets/ToolBarBuilder.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

TMeDgcF::TMeDgcF(SharedState& state, DeviceControl& device, SimulatedDevice* simulation, QWidget* parent)
    : QDialog(parent), state_(state), device_(device), run_(device, simulation) {
    setObjectName(QStringLiteral("MeDgcF"));
    setWindowTitle(QStringLiteral("RUD 數位校準"));
    ConnectRun();
    // stores_ is read once, before the layout is built, because BuildSide and the visibility
    // switch below depend on it.
    stores_ = device_.Info().link.DeviceStoresCalibration;

    auto* bar = new QToolBar(this);
    BuildToolbar(bar);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(8);
    middle->addWidget(BuildCharts(), 1);
    middle->addWidget(BuildSide());

    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setWordWrap(true);
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    StatusBar1->setFrameShadow(QFrame::Sunken);
    StatusBar1->setMinimumHeight(StatusBar1->fontMetrics().height() * 2 + 8);
    StatusBar1->setContentsMargins(6, 2, 6, 2);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 6);
    main->setSpacing(6);
    main->addWidget(bar);
    main->addLayout(middle, 1);
    main->addWidget(BuildRows());
    main->addWidget(StatusBar1);
    ResizeWithinScreen(this, QSize(1000, 720));

    // The meter box is the parent of both meters. Either the register panel or the meters are
    // shown, never both.
    RegisterPanel->setVisible(stores_);
    Meter[0]->parentWidget()->setVisible(!stores_);
    // The first snapshot has probe mode on and no previous gains. Those gains arrive later through
    // showEvent.
    displays_ = CalibrationIdleDisplays(state_.settings, device_.Info().link, true, std::nullopt);
    // SetSoundMode turns an out-of-range stored mode into 1 and writes it back to the settings
    // before checking the menu item.
    SetSoundMode(state_.settings.CalibSoundMode);
    // This also stores the shared reference pair and puts the matching reference texts into
    // displays_. No calibration is running yet, so the Running() guard passes.
    SetProbeMode(true);
    ApplyButtons();
}

// What the calibration reports, shown here; its error message as a message dialog.
void TMeDgcF::ConnectRun() {
    CalibrationRunView& v = run_.view;
    v.displays = [this](const CalibDisplays& d) { Show(d); };
    v.trace = [this](const TraceBatch<CalibrationChartLine>& batch) { ShowChartLines(batch); };
    // The dialog's answer is returned to the run as its answer to the request.
    v.request = [this](const OperatorRequest& r) { return ShowMsg(this, MsgType::InformCaution, Q(r.text)); };
    v.resultsReady = [this](const CalibrationResult& r) { StoreResults(r); };
    v.finished = [this](const CalibrationResult& r) { Finish(r); };
}

void TMeDgcF::BuildToolbar(QToolBar* bar) {
    ToolBarBuilder toolbar(bar, Qt::ToolButtonTextUnderIcon, 32);
    StartButton =
        toolbar.Add({"calibrate-start", "開始校準", "開始儀器校準功能", "StartButton", [this] { Start(); }});
    StopButton =
        toolbar.Add({"calibrate-stop", "停止校準", "停止儀器校準功能", "StopButton", [this] { Stop(); }});
    toolbar.AddSeparator();

    auto* modeMenu = new QMenu(this);
    modeMenu->setObjectName(QStringLiteral("ModeMenu"));
    ModeProbe = modeMenu->addAction(WorkstationIcon(QStringLiteral("calibrate-probe")), Q(kCalibModeProbe));
    ModePad = modeMenu->addAction(WorkstationIcon(QStringLiteral("calibrate-pad")), Q(kCalibModePad));
    connect(ModeProbe, &QAction::triggered, this, [this] { SetProbeMode(true); });
    connect(ModePad, &QAction::triggered, this, [this] { SetProbeMode(false); });
    // The button only opens the menu. SetProbeMode swaps its icon to match the chosen mode.
    ModeButton = toolbar.AddMenu({"calibrate-probe", "  校準模式  ", "選擇校準模式", "ModeButton"}, modeMenu);

    auto* soundMenu = new QMenu(this);
    soundMenu->setObjectName(QStringLiteral("SoundMenu"));
    // The menu lists modes 1, 2, 0, but each action is stored at SoundItem[m] by its mode number,
    // so SetSoundMode can index the array directly.
    for (int m : {1, 2, 0}) {
        QAction* a = soundMenu->addAction(WorkstationIcon(SoundIcon(m)), Q(kCalibSoundCaptions[m]));
        a->setCheckable(true);
        SoundItem[static_cast<std::size_t>(m)] = a;
        connect(a, &QAction::triggered, this, [this, m] { SetSoundMode(m); });
    }
    SoundButton = toolbar.AddMenu({"sound", "音  效", "校準音效設定", "SoundButton"}, soundMenu);
    toolbar.AddSeparator();

    // reject() goes through done(), which during a calibration turns into a stop and a deferred
    // close.
    LeaveButton = toolbar.Add({"exit", "離  開", "離開儀器校準功能", "LeaveButton", [this] { reject(); }});
}

QWidget* TMeDgcF::BuildCharts() {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    // Builds one group box with a chart for a phase and returns the box's layout, so the caller
    // can add widgets beside that chart.
    auto panel = [&](const QString& title, const QString& name, CalibPhase phase, ChartView*& chart) {
        auto* g = new QGroupBox(title, box);
        g->setObjectName(name);
        chart = new ChartView(g);
        chart->setObjectName(name + QStringLiteral("Chart"));
        chart->SetDesignSize(QSize(420, 190));
        // The chart calls back DrawChart with its phase on every paint, so it always draws trace_
        // as it stands.
        chart->ShowDrawing([this, phase](Canvas& c) { DrawChart(phase, c); });
        auto* l = new QHBoxLayout(g);
        l->setContentsMargins(8, 6, 8, 8);
        l->addWidget(chart, 1);
        v->addWidget(g, 1);
        return l;
    };
    // Only the standard-potential panel's layout is kept, because the count-down column goes
    // beside that chart.
    QHBoxLayout* upper =
        panel(QStringLiteral("標準電位校準"), QStringLiteral("NrmPanel"), CalibPhase::Nrm, NrmChart);
    panel(QStringLiteral("高電位校準"), QStringLiteral("HiPanel"), CalibPhase::Hi, HiChart);

    // The hold-still count-down beside the upper chart.
    auto* countdown = new QVBoxLayout;
    countdown->setSpacing(10);
    countdown->addStretch();
    for (std::size_t i = 0; i < CountdownLamp.size(); ++i) {
        auto* l = new TALed(box, 18);
        l->setObjectName(QStringLiteral("CountdownLamp%1").arg(i + 1));
        l->SetColour(ToQColor(kCountdownLampColour));
        CountdownLamp[i] = l;
        countdown->addWidget(l, 0, Qt::AlignHCenter);
    }
    SecondsText = new QLabel(box);
    SecondsText->setObjectName(QStringLiteral("SecondsText"));
    SecondsText->setAlignment(Qt::AlignCenter);
    // The minimum width fits a sample "0.0 Sec", so the column keeps its width as the seconds text
    // changes.
    SecondsText->setMinimumWidth(SecondsText->fontMetrics().horizontalAdvance(QStringLiteral("0.0 Sec")) + 8);
    countdown->addWidget(SecondsText);
    countdown->addStretch();
    upper->addLayout(countdown);
    return box;
}

QWidget* TMeDgcF::BuildSide() {
    auto* side = new QWidget(this);
    auto* v = new QVBoxLayout(side);
    v->setContentsMargins(0, 8, 0, 0);

    auto* meterBox = new QWidget(side);
    meterBox->setObjectName(QStringLiteral("MeterBox"));
    auto* meters = new QHBoxLayout(meterBox);
    meters->setContentsMargins(0, 0, 0, 0);
    meters->setSpacing(10);
    for (std::size_t i = 0; i < Meter.size(); ++i) {
        auto* m = new QProgressBar(meterBox);
        m->setObjectName(QStringLiteral("Meter%1").arg(i + 1));
        m->setOrientation(Qt::Vertical);
        // Show sets every meter from CalibMeterValue, within this 0..kCalibMeterMax range.
        m->setRange(0, kCalibMeterMax);
        m->setValue(0);
        m->setTextVisible(false);
        m->setMinimumHeight(300);
        m->setFixedWidth(26);
        m->setAccessibleName(i == 0 ? QStringLiteral("SDV-L") : QStringLiteral("SDV-H"));
        Meter[i] = m;
        meters->addWidget(m);
    }
    v->addWidget(meterBox, 1);

    RegisterPanel = new QGroupBox(side);
    RegisterPanel->setObjectName(QStringLiteral("RegisterPanel"));
    auto* g = new QGridLayout(RegisterPanel);
    g->setHorizontalSpacing(14);
    g->addWidget(new QLabel(QStringLiteral("Previous"), RegisterPanel), 0, 1, Qt::AlignRight);
    g->addWidget(new QLabel(QStringLiteral("Current"), RegisterPanel), 0, 2, Qt::AlignRight);
    // Row order matches the Previous and Current indices and the register order Show reads, CRG-L,
    // CRG-H, MRG-L, MRG-H.
    const char* rows[] = {"CRG-L:", "CRG-H:", "MRG-L:", "MRG-H:"};
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    for (std::size_t i = 0; i < 4; ++i) {
        const int r = static_cast<int>(i) + 1;
        g->addWidget(new QLabel(QString::fromLatin1(rows[i]), RegisterPanel), r, 0);
        // column points at either Previous or Current. Comparing that pointer picks the object
        // name and the grid column, 1 or 2.
        for (auto* column : {&Previous, &Current}) {
            auto* value = new QLabel(RegisterPanel);
            value->setObjectName(
                (column == &Previous ? QStringLiteral("Previous%1") : QStringLiteral("Current%1")).arg(r));
            value->setFont(mono);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
            (*column)[i] = value;
            g->addWidget(value, r, column == &Previous ? 1 : 2);
        }
    }
    v->addWidget(RegisterPanel);
    // With the register panel shown, the meter box is hidden and this stretch pushes the panel up.
    // Without the panel, the meter box's own stretch takes the height.
    v->addStretch(stores_ ? 1 : 0);
    return side;
}

QWidget* TMeDgcF::BuildRows() {
    auto* box = new QWidget(this);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(6);
    // Builds one phase row of caption, lamp, bar (0..100) and segment display, and returns the
    // widgets through the reference parameters.
    auto row = [&](int r, const QString& name, TALed*& lamp, QProgressBar*& progress,
                   SegmentDisplay*& display) {
        auto* caption = new QLabel(name, box);
        QFont f = caption->font();
        f.setBold(true);
        caption->setFont(f);
        lamp = new TALed(box, 18);
        lamp->setObjectName(name + QStringLiteral("Lamp"));
        progress = new QProgressBar(box);
        progress->setObjectName(name + QStringLiteral("Bar"));
        progress->setRange(0, 100);
        progress->setValue(0);
        progress->setAccessibleName(name);
        display = new SegmentDisplay(box, 18);
        display->setObjectName(name + QStringLiteral("Display"));
        display->setAccessibleName(name);
        g->addWidget(caption, r, 0);
        g->addWidget(lamp, r, 1);
        g->addWidget(progress, r, 2);
        g->addWidget(display, r, 3);
    };
    row(0, QStringLiteral("NRM"), NrmLamp, NrmBar, NrmDisplay);
    row(1, QStringLiteral("HI"), HiLamp, HiBar, HiDisplay);

    // Adds a caption in column c and its value label in column c + 1. The value is sized for
    // "0000:0000" and is the caption's buddy.
    auto text = [&](int r, int c, const QString& caption, const QString& name) {
        auto* label = new QLabel(caption, box);
        auto* value = new QLabel(box);
        value->setObjectName(name);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0000:0000")) + 8);
        value->setAccessibleName(caption);
        label->setBuddy(value);
        g->addWidget(label, r, c, Qt::AlignRight);
        g->addWidget(value, r, c + 1);
        return value;
    };
    DateText = text(0, 4, QStringLiteral("前次校準日期："), QStringLiteral("DateText"));
    SdvLText = text(1, 4, QStringLiteral("SDV-L:"), QStringLiteral("SdvLText"));
    SdvHText = text(1, 6, QStringLiteral("SDV-H:"), QStringLiteral("SdvHText"));
    // Only the progress-bar column stretches when the window widens.
    g->setColumnStretch(2, 1);
    return box;
}

const std::vector<CalibTracePoint>& TMeDgcF::Trace(CalibPhase phase) const {
    // Index 0 holds the standard-potential trace and index 1 the high one. Any phase other than
    // Nrm maps to 1.
    return trace_[phase == CalibPhase::Nrm ? 0 : 1];
}

void TMeDgcF::DrawChart(CalibPhase phase, Canvas& canvas) const {
    DrawCalibrationChart(canvas, Trace(phase));
}

void TMeDgcF::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // shown_ limits the register read to the first show, not every reshow of the dialog.
    if (shown_)
        return;
    shown_ = true;
    // The gains as the device holds them now, in the "Previous" column. They come back through the
    // device control, which outlives the window: a window closed meanwhile is left out.
    if (stores_) {
        device_.Post([device = &device_, window = QPointer<TMeDgcF>(this)](DeviceLink& link) {
            const GainRegisters gains = link.ReadGainRegisters();
            // invokeMethod with the DeviceControl as context and a queued connection runs the
            // lambda on that object's thread, not on the thread that read the registers.
            QMetaObject::invokeMethod(
                device,
                [window, gains] {
                    // A QPointer becomes null when the window is deleted, so a late reply is
                    // dropped.
                    if (window)
                        window->ShowPrevious(gains);
                },
                Qt::QueuedConnection);
        });
    }
}

void TMeDgcF::ShowPrevious(const GainRegisters& gains) {
    if (Running())
        return; // the calibration read them again and shows its own
    // Only the Previous column changes. The rest of the last snapshot is redrawn as it was.
    displays_.Previous = gains;
    Show(displays_);
}

void TMeDgcF::RefreshActivePair() {
    // The pair is chosen from the settings, the link and probeMode_, then written to shared state,
    // so Start and later readers get the pair for the current mode.
    const auto [l, h] = CalibrationActivePair(state_.settings, device_.Info().link, probeMode_);
    state_.ActiveSdvL = l;
    state_.ActiveSdvH = h;
}

void TMeDgcF::SetProbeMode(bool probe) {
    // The mode cannot change during a calibration, so the menu action then does nothing.
    if (Running())
        return;
    probeMode_ = probe;
    ModeButton->setIcon(
        WorkstationIcon(probe ? QStringLiteral("calibrate-probe") : QStringLiteral("calibrate-pad")));
    RefreshActivePair();
    // Only the reference texts follow the mode; what the last calibration showed stays.
    const CalibDisplays idle =
        CalibrationIdleDisplays(state_.settings, device_.Info().link, probeMode_, displays_.Previous);
    displays_.SdvLText = idle.SdvLText;
    displays_.SdvHText = idle.SdvHText;
    Show(displays_);
}

void TMeDgcF::SetSoundMode(int mode) {
    // Out-of-range modes fall back to 1. For example, 5 becomes 1, and only the mode-1 menu item
    // ends up checked.
    if (mode < 0 || mode > 2)
        mode = 1;
    state_.settings.CalibSoundMode = mode;
    for (std::size_t m = 0; m < SoundItem.size(); ++m)
        SoundItem[m]->setChecked(static_cast<int>(m) == mode);
    SoundButton->setIcon(WorkstationIcon(SoundIcon(mode)));
    // Besides the stored setting, the run controller hands the mode to its calibration engine.
    run_.WithEngine([mode](Calibration& calibration) { calibration.SetSoundMode(mode); });
}

void TMeDgcF::ApplyButtons() {
    // The enabled states depend on the running flag alone.
    const CalibButtons b = CalibrationButtons(Running());
    StartButton->setEnabled(b.start);
    StopButton->setEnabled(b.stop);
    ModeButton->setEnabled(b.mode);
    SoundButton->setEnabled(b.sound);
    LeaveButton->setEnabled(b.leave);
}

void TMeDgcF::Start() {
    if (Running())
        return;
    // The old result is dropped, so LastResult stays empty until this calibration ends without
    // being stopped.
    lastResult_.reset();
    // The pair is refreshed first, so the shared pair matches probeMode_ and the settings copied
    // into the input.
    RefreshActivePair();
    CalibrationInput input;
    input.settings = state_.settings;
    input.link = device_.Info().link;
    input.ProbeMode = probeMode_;
    run_.Start(std::move(input));
    // Buttons are applied after Start, so they follow Running() as the controller now reports it.
    ApplyButtons();
}

void TMeDgcF::Stop() {
    // This only asks the run to end. Buttons, the ended signal and any pending close follow in
    // Finish.
    run_.Stop();
}

void TMeDgcF::Show(const CalibDisplays& d) {
    // The snapshot is kept whole, so ShowPrevious and SetProbeMode can patch parts of it later.
    displays_ = d;
    auto lamp = [](TALed* l, const CalibLampLook& look) {
        l->SetColour(ToQColor(look.colour));
        l->SetLit(look.lit);
        if (l->Blinking() != look.blinking) // restarting the blink would keep it from blinking
            l->SetBlinking(look.blinking);
    };
    lamp(NrmLamp, LookOf(d.NrmLamp));
    lamp(HiLamp, LookOf(d.HiLamp));
    // All count-down lamps share one colour. A lamp blinks only when it is lit and the snapshot
    // asks for blinking.
    for (std::size_t i = 0; i < CountdownLamp.size(); ++i)
        lamp(CountdownLamp[i],
             {kCountdownLampColour, d.CountdownLamps[i], d.CountdownLamps[i] && d.CountdownBlinking});
    // Bar values are clamped to the bars' 0..100 range. For example, 130 shows as 100 and -5 as 0.
    NrmBar->setValue(std::clamp(d.NrmBar, 0, 100));
    HiBar->setValue(std::clamp(d.HiBar, 0, 100));
    NrmDisplay->setText(Q(d.NrmDisplay));
    NrmDisplay->SetColour(ToQColor(SegmentRgb(d.NrmColour)));
    HiDisplay->setText(Q(d.HiDisplay));
    HiDisplay->SetColour(ToQColor(SegmentRgb(d.HiColour)));
    SdvLText->setText(Q(d.SdvLText));
    SdvHText->setText(Q(d.SdvHText));
    DateText->setText(Q(d.DateText));
    SecondsText->setText(Q(d.SecondsText));
    StatusBar1->setText(Q(d.Status));
    // Both meters show the same value, derived from d.Meter.
    for (auto* m : Meter)
        m->setValue(CalibMeterValue(d.Meter));
    for (std::size_t i = 0; i < 4; ++i) {
        auto value = [i](const std::optional<GainRegisters>& g) {
            if (!g)
                return QString();
            // An absent register set blanks its whole column. A present one fills the rows in
            // label order.
            const int v[] = {g->CrgL, g->CrgH, g->MrgL, g->MrgH};
            return QString::number(v[i]);
        };
        Previous[i]->setText(value(d.Previous));
        Current[i]->setText(value(d.Current));
    }
}

void TMeDgcF::ShowChartLines(const TraceBatch<CalibrationChartLine>& batch) {
    // Clearing happens before this batch's lines are added, so lines that follow the clear
    // survive. chartResets_ counts every clear; a batch with clears 2 adds 2.
    if (batch.clears > 0) {
        for (auto& t : trace_)
            t.clear();
        chartResets_ += batch.clears;
    }
    for (const CalibrationChartLine& line : batch.lines)
        trace_[line.phase == CalibPhase::Nrm ? 0 : 1].push_back(line.to);
    // Both charts repaint, since a clear empties both traces.
    NrmChart->update();
    HiChart->update();
}

void TMeDgcF::StoreResults(const CalibrationResult& r) {
    // The result's settings replace the shared ones whole and are written to file at once. done()
    // writes them again on close.
    state_.settings = r.SettingsAfter;
    state_.ActiveSdvL = r.ActiveSdvL;
    state_.ActiveSdvH = r.ActiveSdvH;
    WriteSettings();
}

void TMeDgcF::WriteSettings() {
    try {
        state_.WriteSettings();
    } catch (const std::exception&) {
        ShowMsg(this, MsgType::InformCaution,
                QStringLiteral("設定檔 %1 無法寫入，請檢查工作目錄的存取權限與磁碟空間。")
                    .arg(QString::fromStdString(state_.SettingsFilePath().string())));
    }
}

void TMeDgcF::Finish(const CalibrationResult& r) {
    // A stopped calibration leaves LastResult empty, as Start reset it.
    if (!r.Stopped)
        lastResult_ = r;
    ApplyButtons();
    emit calibrationEnded();
    // A close asked for during the run is carried out now, through done().
    if (closeRequested_)
        done(QDialog::Rejected);
}

void TMeDgcF::done(int r) {
    if (Running()) {
        // Leaving is disabled while calibrating; the window's close asks for a stop and closes after it.
        closeRequested_ = true;
        Stop();
        return;
    }
    // Settings are written on every close that reaches this point, whether accepted or rejected.
    WriteSettings();
    QDialog::done(r);
}

} // namespace oruk::gui
