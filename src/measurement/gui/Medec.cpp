/*
 * Builds and drives the meridian measuring dialog: a toolbar, live chart, point picture, four
 * value displays with bars, the value grid and the subject's details. A MeasureRunController runs
 * the measurement. ConnectRun sends its questions to message dialogs and its snapshots and trace
 * batches into buffers. A single-shot 16 ms timer paints those buffers at most once per frame.
 * Each stored point goes straight into state_.current and the grid. Finish passes the result to
 * ApplyRunResult, empties the trace and returns the window to idle. Child windows come from
 * factories set by SetChildFactory and run modally. OnShow then reloads everything from the shared
 * state.
 */
#include "measurement/gui/Medec.h"

#include "analysis/AnalysisPage.h"
#include "core/OleDate.h"
#include "core/PrivacyMask.h"
#include "device/DeviceControl.h"
#include "measurement/SharedResults.h"
#include "measurement/gui/Memnu.h"
#include "records/Records.h"
#include "widgets/ChartView.h"
#include "widgets/Lamp.h"
#include "widgets/Look.h"
#include "widgets/MeMsag.h"
#include "widgets/QtText.h"
#include "widgets/SegmentDisplay.h"
#include "widgets/ToolBarBuilder.h"
#include "widgets/ValueGrid.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

TMedec::TMedec(SharedState& state, DeviceControl& device, SimulatedDevice* simulation, QWidget* parent)
    : QDialog(parent), state_(state), device_(device), run_(device, simulation) {
    setObjectName(QStringLiteral("Medec"));
    setWindowTitle(QStringLiteral("經絡測量"));
    // The timer is single-shot and only started when idle, so every report within one 16 ms window
    // shares one paint.
    frame_ = new QTimer(this);
    frame_->setSingleShot(true);
    frame_->setInterval(16); // one frame at 60 Hz
    connect(frame_, &QTimer::timeout, this, [this] { ShowFrame(); });
    ConnectRun();

    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    StatusBar1->setFrameShadow(QFrame::Sunken);
    StatusBar1->setContentsMargins(6, 2, 6, 2);
    StatusBar1->setMinimumHeight(StatusBar1->fontMetrics().height() + 10);

    auto* upper = new QHBoxLayout;
    upper->setSpacing(8);
    upper->addWidget(BuildChart(), 1);
    upper->addWidget(BuildPicture());
    upper->addWidget(BuildStatusAndDisplays());

    auto* middle = new QHBoxLayout;
    middle->setSpacing(8);
    middle->addWidget(BuildControls());
    middle->addWidget(BuildSubject(), 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 6);
    main->setSpacing(6);
    main->addWidget(BuildToolbar());
    main->addLayout(upper, 1);
    main->addLayout(middle);
    main->addWidget(BuildValues());
    main->addWidget(StatusBar1);

    // Create: the sensitivity controls and menu buttons show the settings in force.
    SetSensitivityPosition(PositionOfSensitivity(state_.settings.Sensitivity));
    SetSoundMode(state_.settings.MeasureSoundMode);
    SetPictureStyle(state_.settings.PointPictureStyle);
    // The voltage controls are set from the record's flag. No run is active yet, so the Running()
    // guard passes.
    SetHighVoltage(state_.current.HighVoltage);
    // displays_ is still default here. Showing it fills every display from one snapshot.
    ShowDisplays(displays_);
    ApplyIdleButtons();
}

// What the run reports, shown here; its questions as message dialogs.
void TMedec::ConnectRun() {
    MeasureRunView& v = run_.view;
    v.request = [this](const OperatorRequest& r) {
        using Kind = OperatorRequest::Kind;
        // A clear-table question is a plain ask and an offline notice is important information.
        // Every other request is an important ask, and the dialog's answer is returned to the run.
        const MsgType type = r.kind == Kind::ClearTable ? MsgType::Ask
                             : r.kind == Kind::Offline  ? MsgType::InformImportant
                                                        : MsgType::AskImportant; // high potential, too long
        return ShowMsg(this, type, Q(r.text));
    };
    v.tableCleared = [this] { ClearWindowData(); };
    v.runStarted = [this] { RunStarted(); };
    v.pointShown = [this](int position) { ShowPoint(position); };
    // A snapshot is only stored and flagged here. ApplyDisplays runs in the next frame, so of
    // several snapshots within a frame only the latest is painted.
    v.displays = [this](const MeasureDisplays& d) {
        displays_ = d;
        displaysDue_ = true;
        ScheduleFrame();
    };
    v.trace = [this](const TraceBatch<MeasureTraceLine>& batch) { ShowTrace(batch); };
    v.pointStored = [this](const StoredPoint& point) { PointStored(point); };
    v.finished = [this](const MeasureRunResult& r) { Finish(r); };
}

void TMedec::SetChildFactory(MeasureChild which, WindowFactory factory) {
    // An empty factory removes the child, which the idle buttons then leave disabled. A second
    // factory for the same child replaces the first.
    if (factory)
        children_[which] = std::move(factory);
    else
        children_.erase(which);
    // Buttons are refreshed only when idle. A running window keeps its running set until Finish
    // applies the idle buttons.
    if (!Running())
        ApplyIdleButtons();
}

MeasureChildren TMedec::Children() const {
    MeasureChildren c;
    c.analysis = children_.count(MeasureChild::Analysis) > 0;
    c.read = children_.count(MeasureChild::Read) > 0;
    c.compare = children_.count(MeasureChild::Compare) > 0;
    c.save = children_.count(MeasureChild::Save) > 0;
    // Manual entry is always offered, because it opens TMemnu directly instead of through a
    // factory.
    c.manual = true;
    return c;
}

QWidget* TMedec::BuildToolbar() {
    ToolBarBuilder toolbar(this, Qt::ToolButtonTextUnderIcon, 32);
    MeasureButton =
        toolbar.Add({"measure", "經絡測量", "經絡能量數據測量", "ToolButton1", [this] { Measure(); }});
    StopButton = toolbar.Add({"stop", "停止測量", "停止經絡能量測量", "ToolButton2", [this] { Stop(); }});
    toolbar.AddSeparator();
    AnalysisButton = toolbar.Add({"analysis", "能量分析", "經絡能量分析", "ToolButton3",
                                  [this] { OpenChild(MeasureChild::Analysis); }});
    SaveButton = toolbar.Add({"save", "儲存資料", "儲存表格中的能量數據", "ToolButton4",
                              [this] { OpenChild(MeasureChild::Save); }});
    ReadButton = toolbar.Add(
        {"read", "讀取資料", "讀取資料庫中的數據", "ToolButton5", [this] { OpenChild(MeasureChild::Read); }});
    ClearButton =
        toolbar.Add({"clear", "清除數據", "清除表格中的能量數據", "ToolButton6", [this] { ClearData(); }});
    ManualButton = toolbar.Add(
        {"manual-input", "數據輸入", "人工輸入數據", "ToolButton7", [this] { OpenManualEntry(); }});
    CompareButton = toolbar.Add(
        {"compare", "能量比對", "能量比對系統", "ToolButton8", [this] { OpenChild(MeasureChild::Compare); }});
    toolbar.AddSeparator();
    ExitButton = toolbar.Add({"exit", "離  開", "離開經絡量測系統", "ToolButton9", [this] { reject(); }});

    QToolBar* bar = toolbar.Bar();
    // The expanding spacer pushes the logo to the right end of the toolbar.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    auto* logo = new QLabel(bar);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setPixmap(WorkstationPicture(QStringLiteral("logo"), QSize(120, 40), this));
    bar->addWidget(logo);
    return bar;
}

void TMedec::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    OnShow();
}

void TMedec::OnShow() {
    // Reloading would clear the live grid and point texts, so it is skipped during a run.
    if (Running())
        return;
    SetSex(state_.subject.Male);
    Grid->SetHeaders(HeadersFor(state_.tables)); // the order may have changed in a child window
    Grid->setEnabled(false);
    Grid->SetCurrentCell(std::nullopt);
    mode_ = GridMode::Values;
    // With no value stored, the measuring date is reset to 0, which ShowMeasuredAt treats as no
    // date.
    hasData_ = HasAnyValue(state_.current.Values);
    if (!hasData_) {
        state_.current.MeDate = 0;
    }
    RefreshGrid();
    ApplyIdleButtons();
    ShowSubject();
    ClearPointTexts();
    // Only these four texts are reset. The rest of the last snapshot is shown as it was.
    displays_.Value = displays_.Compensated = displays_.Quality = "0.0";
    displays_.Remaining = "off";
    ShowDisplays(displays_);
}

void TMedec::ShowSubject() {
    // What SubjectAsShown returns for the privacy mode is displayed. state_.subject itself is left
    // unchanged here.
    const SubjectInfo s = SubjectAsShown(state_.subject, state_.PrivacyMode);
    NumberText->setText(Q(s.CustNo));
    NameText->setText(Q(s.Name));
    TelText->setText(Q(s.Tel));
    // A birth date of 0 or less leaves the field blank.
    BirthText->setText(s.Birth > 0 ? Q(ShortDateText(s.Birth)) : QString());
    AgeNowText->setText(Q(AgeYearsText(s.Birth, OleNow())));
    SexButton->setText(Q(kSexCaptions[s.Male ? 1 : 0]));
    SexButton->setAccessibleName(SexButton->text());
}

void TMedec::RefreshGrid() {
    // The grid, both titles and the average all come from one BuildGridContent call for the
    // current mode, Values or Quality.
    const GridContent content = BuildGridContent(mode_, state_.current, state_.tables);
    Grid->SetContent(content);
    TitleText->setText(Q(content.title.chinese));
    TitleEnglish->setText(Q(content.title.english));
    AverageText->setText(Q(content.average));
    ShowMeasuredAt();
}

void TMedec::ShowMeasuredAt() {
    const double at = state_.current.MeDate;
    // Date, time and age at measurement appear only with data and a non-zero date. For example,
    // after ClearWindowData all three are blank.
    const bool shown = hasData_ && at != 0;
    DateText->setText(shown ? Q(ShortDateText(at)) : QString());
    TimeText->setText(shown ? Q(oruk::TimeText(at)) : QString());
    MeasuringAgeText->setText(shown ? Q(AgeYearsText(state_.subject.Birth, at)) : QString());
}

void TMedec::ApplyButtons(const MeasureButtons& b) {
    MeasureButton->setEnabled(b.measure);
    StopButton->setEnabled(b.stop);
    AnalysisButton->setEnabled(b.analysis);
    SaveButton->setEnabled(b.save);
    ReadButton->setEnabled(b.read);
    ClearButton->setEnabled(b.clear);
    ManualButton->setEnabled(b.manual);
    CompareButton->setEnabled(b.compare);
    ExitButton->setEnabled(b.exit);
    VoltageButton->setEnabled(b.voltage);
    ToggleButton->setEnabled(b.toggle);
}

void TMedec::ApplyIdleButtons() {
    // The idle set depends on the stored values, hasData_ and which child factories exist.
    ApplyButtons(IdleMeasureButtons(state_.current.Values, hasData_, Children()));
}

void TMedec::ClearPointTexts() {
    for (QLabel* l : {PositionText, MeridianText, PointText, PictureEnglish, PictureSource})
        l->clear();
    Picture->clear();
    Picture->setVisible(false);
    // A position of 0 makes ShowPicture return at once until ShowPoint sets a position.
    currentPos_ = 0;
}

namespace {

// A progress bar paints itself at once on each new value, apart from the frame's one paint of
// the window; with its updates held it only marks itself for that paint.
void SetBarValue(QProgressBar* bar, int value) {
    // An unchanged value skips both the update toggling and the repaint mark.
    if (bar->value() == value)
        return;
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);
}

} // namespace

void TMedec::ScheduleFrame() {
    // QTimer::start restarts a running timer and so would push the paint back. Checking isActive
    // keeps the first deadline.
    if (!frame_->isActive())
        frame_->start();
}

void TMedec::ShowFrame() {
    // Stopping the timer lets a direct call, from RunStarted or Finish, cancel a pending frame
    // that would paint the same state again.
    frame_->stop();
    if (displaysDue_)
        ApplyDisplays();
    // A first line may go on from where the chart's background left the pen: drawn with it.
    if (traceRedrawDue_ || (!traceShownEnd_ && !traceDue_.empty())) {
        // A full redraw is used when a clear arrived, or when nothing is shown yet and new lines
        // are waiting. Otherwise only the waiting lines are appended.
        LiveChart->Redraw();
    } else if (!traceDue_.empty()) {
        // The waiting lines are moved into the append closure, and the pen starts where the
        // previously shown trace ended.
        LiveChart->Append([this, lines = std::move(traceDue_), before = traceShownEnd_](Canvas& c) {
            c.pen = {TracePenColour, 2, PenStyle::Dotted};
            DrawTraceLines(c, lines, before);
        });
    }
    // After either path all of trace_ counts as shown, and its last end point becomes the starting
    // pen position for the next append.
    traceRedrawDue_ = false;
    traceDue_.clear();
    traceShown_ = trace_.size();
    traceShownEnd_ = trace_.empty() ? std::nullopt : std::optional<TracePoint>(trace_.back().to);
}

void TMedec::ShowDisplays(const MeasureDisplays& d) {
    displays_ = d;
    ApplyDisplays();
}

void TMedec::ApplyDisplays() {
    // The flag is cleared first, so a later frame does not apply the same snapshot again.
    displaysDue_ = false;
    const MeasureDisplays& d = displays_;
    // The index order is remaining time, value, compensated value, quality, matching the Display
    // and Bar arrays.
    const std::string texts[4] = {d.Remaining, d.Value, d.Compensated, d.Quality};
    const int bars[4] = {d.TimeBar, d.ValueBar, d.CompensatedBar, d.QualityBar};
    for (std::size_t i = 0; i < 4; ++i) {
        Display[i]->setText(Q(texts[i]));
        SetBarValue(Bar[i], std::clamp(bars[i], 0, 100));
    }
    // Only the quality display takes a colour from the snapshot.
    Display[3]->SetColour(ToQColor(d.QualityColour));
    // A style sheet set polishes the bar anew: only when its colour changes.
    const QColor barColour = ToQColor(d.QualityBarColour);
    if (qualityBarColour_ != barColour) {
        qualityBarColour_ = barColour;
        Bar[3]->setStyleSheet(
            QStringLiteral("QProgressBar::chunk { background: %1; }").arg(barColour.name()));
    }
    SampleCounter->setText(Q(d.SampleCounter));
    ReleaseCountdown->setText(Q(d.ReleaseCountdown));
    ReleaseCountdown->setVisible(d.ReleaseCountdownVisible);
    // When idle, the average comes from RefreshGrid. Only a running window takes it from the
    // snapshot.
    if (Running())
        AverageText->setText(Q(d.Average));
    StatusBar1->setText(Q(d.Status));
    switch (d.Led) {
    case RunLed::Off:
        StatusLed->SetBlinking(false);
        StatusLed->SetLit(false);
        break;
    case RunLed::BlinkingGreen:
        StatusLed->SetColour(QColor(0, 255, 0));
        StatusLed->SetLit(true);
        // Blinking is started only when it is off, so repeated snapshots do not restart the blink.
        // The other states stop blinking before setting the colour.
        if (!StatusLed->Blinking())
            StatusLed->SetBlinking(true);
        break;
    case RunLed::SteadyRed:
        StatusLed->SetBlinking(false);
        StatusLed->SetColour(QColor(255, 0, 0));
        StatusLed->SetLit(true);
        break;
    case RunLed::DarkGreen:
        StatusLed->SetBlinking(false);
        StatusLed->SetColour(QColor(0, 128, 0));
        StatusLed->SetLit(true);
        break;
    }
}

void TMedec::ShowPoint(int position) {
    // Positions outside 1..kPointCount are ignored. For example, 0 keeps the previous point's
    // texts and picture.
    if (position < 1 || position > kPointCount)
        return;
    currentPos_ = position;
    const PointTexts t = PointTextsOf(position, state_.tables, state_.settings.PointPictureStyle);
    PositionText->setText(Q(t.position));
    MeridianText->setText(Q(t.meridian));
    PointText->setText(Q(t.point));
    PictureEnglish->setText(Q(t.pictureTitle));
    PictureSource->setText(Q(t.pictureSource));
    ShowPicture();
    Picture->setVisible(true);
    // The grid's current cell follows the point being measured.
    Grid->SetCurrentCell(CellOfPosition(position));
}

void TMedec::ShowPicture() {
    // Nothing to show until ShowPoint has set a position.
    if (currentPos_ < 1)
        return;
    const PointTexts t = PointTextsOf(currentPos_, state_.tables, state_.settings.PointPictureStyle);
    // Picture files are looked up in the Data folder under the work directory.
    const QString path = Q((state_.WorkDir / "Data" / t.pictureFile).string());
    QPixmap pixmap(path);
    if (pixmap.isNull()) {
        // The labels over it still name the point; the empty frame says which file is missing.
        Picture->setPixmap(QPixmap());
        Picture->setText(QStringLiteral("\n\n\n找不到圖片\n%1").arg(Q(t.pictureFile)));
        return;
    }
    // The picture is scaled to the label's present size, keeping its aspect ratio.
    Picture->setPixmap(pixmap.scaled(Picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TMedec::DrawLiveChart(Canvas& canvas) const {
    // A full repaint draws every trace line.
    DrawLiveChartUpTo(canvas, trace_.size());
}

// The chart with the first lines of the trace: the box shows those of the frames shown so far.
void TMedec::DrawLiveChartUpTo(Canvas& canvas, std::size_t lines) const {
    // The axis built from the settings and canvas width is drawn only during a run. An idle chart
    // gets the background without it.
    if (Running()) {
        const LiveAxis axis = LiveAxisFor(state_.settings, canvas.Width());
        DrawLiveChartBackground(canvas, &axis);
    } else {
        DrawLiveChartBackground(canvas, nullptr);
    }
    canvas.pen = {TracePenColour, 2, PenStyle::Dotted};
    // The count is capped at trace_.size(); asking for 50 with 30 lines stored draws 30. There is
    // no before point, so the first line needs its own from.
    DrawTraceLines(canvas, std::span(trace_).first(std::min(lines, trace_.size())), std::nullopt);
}

// before: where the lines drawn earlier ended, for a first line that goes on from there.
void TMedec::DrawTraceLines(Canvas& canvas, std::span<const MeasureTraceLine> lines,
                            std::optional<TracePoint> before) const {
    if (before) {
        const Point p = TracePixel(*before, canvas.Width(), canvas.Height());
        canvas.MoveTo(p.x, p.y);
    }
    for (const MeasureTraceLine& s : lines) {
        // A line without a from point continues from the pen's last position, which is the
        // previous line's end or before.
        if (s.from) {
            const Point p = TracePixel(*s.from, canvas.Width(), canvas.Height());
            canvas.MoveTo(p.x, p.y);
        }
        const Point p = TracePixel(s.to, canvas.Width(), canvas.Height());
        canvas.LineTo(p.x, p.y);
    }
}

void TMedec::ShowTrace(const TraceBatch<MeasureTraceLine>& batch) {
    // A clear drops the stored trace and calls for a full redraw. That redraw paints the new lines
    // from trace_, so they are not also queued in traceDue_.
    if (batch.clears > 0) {
        trace_.clear();
        traceRedrawDue_ = true;
    }
    // Every line joins trace_, which full redraws read. Only in append mode is it also queued for
    // the next frame.
    trace_.insert(trace_.end(), batch.lines.begin(), batch.lines.end());
    if (!traceRedrawDue_)
        traceDue_.insert(traceDue_.end(), batch.lines.begin(), batch.lines.end());
    ScheduleFrame();
}

void TMedec::ToggleMode() {
    mode_ = mode_ == GridMode::Values ? GridMode::Quality : GridMode::Values;
    RefreshGrid();
}

void TMedec::SetSensitivityPosition(int position) {
    // The position is clamped first. A value above kSensitivityMax stores and shows the maximum
    // position's sensitivity.
    position = std::clamp(position, kSensitivityMin, kSensitivityMax);
    state_.settings.Sensitivity = SensitivityOfPosition(position);
    // The two controls follow each other without echoing back.
    const QSignalBlocker a(SensitivityTrack), b(SensitivityUpDown);
    SensitivityTrack->setValue(position);
    SensitivityUpDown->setValue(position);
    SensitivityDisplay->setText(Q(SensitivityText(state_.settings.Sensitivity)));
    // The new sensitivity is also handed to the run's engine through the controller.
    run_.WithEngine([s = state_.settings.Sensitivity](MeasuringRun& run) { run.SetSensitivity(s); });
}

void TMedec::SetSoundMode(int mode) {
    // Out-of-range modes fall back to 1, as in the calibration window.
    if (mode < 0 || mode > 2)
        mode = 1;
    state_.settings.MeasureSoundMode = mode;
    for (std::size_t m = 0; m < SoundItem.size(); ++m)
        SoundItem[m]->setChecked(static_cast<int>(m) == mode);
    SoundButton->setIcon(WorkstationIcon(SoundIcon(mode)));
    SoundButton->setToolTip(Q(kSoundCaptions[mode]).trimmed());
    run_.WithEngine([mode](MeasuringRun& run) { run.SetSoundMode(mode); });
}

void TMedec::SetHighVoltage(bool high) {
    // The voltage is fixed during a run. Measure passes the record, and this flag with it, into
    // the run input.
    if (Running())
        return;
    state_.current.HighVoltage = high;
    VoltageItem[0]->setChecked(!high);
    VoltageItem[1]->setChecked(high);
    VoltageButton->setText(Q(kVoltageCaptions[high ? 1 : 0]).trimmed());
}

void TMedec::SetPictureStyle(int style) {
    // Styles run 1..3 and anything else becomes 1. The menu item for style s sits at index s - 1.
    if (style < 1 || style > 3)
        style = 1;
    state_.settings.PointPictureStyle = style;
    for (int s = 1; s <= 3; ++s)
        PictureItem[static_cast<std::size_t>(s - 1)]->setChecked(s == style);
    PictureButton->setToolTip(Q(kPictureCaptions[style]).trimmed());
    // During a run the current point's picture is reloaded in the new style, and focus returns to
    // the grid.
    if (Running()) {
        ShowPicture();
        Grid->setFocus();
    }
}

void TMedec::SetSex(bool male) {
    state_.subject.Male = male;
    SexButton->setText(Q(kSexCaptions[male ? 1 : 0]));
    SexButton->setAccessibleName(SexButton->text());
}

void TMedec::Measure() {
    if (Running())
        return;
    // Buttons switch to the running set before Start, so the toolbar changes even before
    // RunStarted arrives.
    ApplyButtons(RunningMeasureButtons());
    MeasureRunInput input;
    input.settings = state_.settings;
    input.tables = state_.tables;
    // The run input is filled from the shared state at start. Results come back through
    // PointStored and Finish.
    input.record = state_.current;
    input.MeasuredPointCount = state_.MeasuredPointCount;
    input.HasData = hasData_;
    run_.Start(std::move(input));
}

void TMedec::Stop() {
    run_.Stop();
}

void TMedec::ClearWindowData() {
    // Only the voltage choice survives. Every other field of the record resets to its default and
    // the point counter to 0.
    const bool high = state_.current.HighVoltage;
    state_.current = MeasurementRecord{};
    state_.current.HighVoltage = high;
    state_.MeasuredPointCount = 0;
    state_.NewMeasurementData();
    hasData_ = false;
    RefreshGrid();
}

void TMedec::RunStarted() {
    mode_ = GridMode::Values;
    RefreshGrid();
    ApplyButtons(RunningMeasureButtons());
    Grid->setEnabled(true);
    Grid->setFocus();
    // The trace is emptied and a full redraw forced now, so the chart shows its running background
    // before the first report.
    trace_.clear();
    traceRedrawDue_ = true;
    ShowFrame();
}

void TMedec::PointStored(const StoredPoint& p) {
    MeasurementRecord& r = state_.current;
    // Value, compensated value and quality are stored by point index. The measuring date becomes
    // that of the latest point.
    r.Values[p.pointIndex] = p.value;
    r.Compensated[p.pointIndex] = p.compensated;
    r.Std[p.pointIndex] = p.quality;
    r.MeDate = p.measuredAt;
    hasData_ = true;
    state_.NewMeasurementData();
    // Every grid position mapped to this point index is updated. If two positions map to the same
    // index, both cells change.
    for (int pos = 1; pos <= kPointCount; ++pos)
        if (state_.tables.PointIndexByPos[pos] == p.pointIndex)
            Grid->SetCell(CellOfPosition(pos), ValueCellView(p.value));
    ShowMeasuredAt();
}

void TMedec::Finish(const MeasureRunResult& r) {
    ShowFrame(); // what the run showed last stays on the displays
    ApplyRunResult(r, state_);
    // An offline run keeps the window's own hasData_, just as ApplyRunResult then leaves the
    // shared state untouched.
    hasData_ = r.Outcome == RunOutcome::Offline ? hasData_ : r.HasData;
    trace_.clear();
    traceShown_ = 0;
    traceShownEnd_.reset();
    ClearPointTexts();
    Grid->SetCurrentCell(std::nullopt);
    Grid->setEnabled(false);
    {
        // The controls show the sensitivity ApplyRunResult left in the settings, and the engine is
        // handed that value too.
        const QSignalBlocker block(SensitivityTrack);
        SetSensitivityPosition(PositionOfSensitivity(state_.settings.Sensitivity));
    }
    RefreshGrid();
    ApplyIdleButtons();
    // trace_ is empty now, so only the chart's background is painted.
    LiveChart->Redraw();
    emit runEnded();
    if (closeRequested_)
        done(QDialog::Rejected);
}

void TMedec::ClearData() {
    if (Running())
        return;
    // Nothing is cleared unless the question is answered yes.
    if (!ShowMsg(this, MsgType::Ask, Q(kClearWindowQuestion)))
        return;
    mode_ = GridMode::Values;
    // The memo and record are cleared, then the subject is reset to blank details, male, with no
    // birth date.
    state_.current.Memo.clear();
    ClearWindowData();
    SubjectInfo& s = state_.subject;
    s.CustNo.clear();
    s.Name.clear();
    s.Addr.clear();
    s.Tel.clear();
    s.Male = true;
    s.Birth = 0;
    ApplyIdleButtons();
    ShowSubject();
}

void TMedec::OpenChild(MeasureChild which) {
    auto it = children_.find(which);
    if (Running() || it == children_.end())
        return;
    // Every child but Save needs the device online.
    if (which != MeasureChild::Save && !state_.DeviceOnline) {
        ShowMsg(this, MsgType::InformImportant, Q(kOfflineMessage));
        return;
    }
    if (which == MeasureChild::Read)
        state_.BrowseFromMain = false;
    if (which == MeasureChild::Save) {
        // Save shows the Values grid first.
        mode_ = GridMode::Values;
        RefreshGrid();
    }
    std::unique_ptr<QDialog> child(it->second(this));
    // A factory may return no dialog. The user then gets a message and nothing opens.
    if (!child) {
        ShowMsg(this, MsgType::InformCaution, QStringLiteral("資料庫沒有開啟，無法開啟這個視窗。"));
        return;
    }
    child->exec();
    child.reset();
    // UsageCounterSteps decides from the point counter whether the analysed data counts. The
    // counter then restarts at 0, so the same points are not counted twice.
    if (which == MeasureChild::Analysis && UsageCounterSteps(state_.MeasuredPointCount)) {
        // A full measurement analysed counts once on the device's usage counter.
        device_.Post([](DeviceLink& link) { link.ReadUsageCounter(true); });
        state_.MeasuredPointCount = 0;
    }
    // The child may have changed the record or shared state, so the voltage controls and the whole
    // window are reloaded.
    SetHighVoltage(state_.current.HighVoltage);
    OnShow();
}

void TMedec::OpenManualEntry() {
    if (Running())
        return;
    if (!state_.DeviceOnline) {
        ShowMsg(this, MsgType::InformImportant, Q(kOfflineMessage));
        return;
    }
    state_.ManualEntryMode = ManualEntryMode::Current;
    {
        // The entry dialog lives in its own scope and is destroyed before the window reloads.
        TMemnu entry(state_, nullptr, {}, this);
        entry.exec();
    }
    SetHighVoltage(state_.current.HighVoltage);
    OnShow();
}

void TMedec::WriteSettings() {
    try {
        state_.WriteSettings();
    } catch (const std::exception&) {
        ShowMsg(this, MsgType::InformCaution,
                QStringLiteral("設定檔 %1 無法寫入，請檢查工作目錄的存取權限與磁碟空間。")
                    .arg(Q(state_.SettingsFilePath().string())));
    }
}

void TMedec::done(int r) {
    if (Running()) {
        // Leaving is disabled while measuring; closing the window stops the run and closes after it.
        closeRequested_ = true;
        Stop();
        return;
    }
    // Settings are written on every close that reaches this point, whether accepted or rejected.
    WriteSettings();
    QDialog::done(r);
}

} // namespace oruk::gui
