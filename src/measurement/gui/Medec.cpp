#include "measurement/gui/Medec.h"

#include "analysis/AnalysisPage.h"
#include "core/OleDate.h"
#include "device/DeviceControl.h"
#include "widgets/Lamp.h"
#include "widgets/Look.h"
#include "widgets/MeMsag.h"
#include "widgets/SegmentDisplay.h"
#include "widgets/ValueGrid.h"
#include "widgets/ChartView.h"
#include "measurement/SharedResults.h"
#include "measurement/SimulatedOperator.h"
#include "measurement/gui/Memnu.h"
#include "records/Records.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPixmap>
#include <QProgressBar>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QLabel* Bold(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A caption and the text it names, as a buddy pair in a grid row.
QLabel* AddField(QGridLayout* g, int row, int column, const QString& caption, const QString& name,
                 QWidget* parent, int minChars = 10) {
    auto* label = new QLabel(caption, parent);
    auto* value = new QLabel(parent);
    value->setObjectName(name);
    value->setAccessibleName(caption);
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QString(minChars, QLatin1Char('0'))));
    label->setBuddy(value);
    g->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(value, row, column + 1);
    return value;
}

} // namespace

// The run's observer on the device thread. Displays are coalesced (the latest wins) and trace
// lines batched, so a fast device cannot flood the window; questions wait for the operator.
class TMedec::Relay final : public MeasureObserver {
public:
    explicit Relay(TMedec& window) : window_(window) {}

    void Offline(const std::string& message) override {
        const QString text = Q(message);
        Blocking([this, text] { ShowMsg(&window_, MsgType::InformImportant, text); });
    }
    bool AskClearTable() override { return Ask(1, Q(kAskClearTable)); }
    bool AskHighPotential() override { return Ask(3, Q(kAskHighPotential)); }
    bool AskContinueTooLong() override { return Ask(3, Q(kAskTooLong)); }
    void TableCleared() override {
        Blocking([this] { window_.TableCleared(); });
    }
    void RunStarted() override {
        Blocking([this] { window_.RunStarted(); });
    }
    void ShowPoint(int position) override {
        Queued([this, position] { window_.ShowPoint(position); });
    }
    void Update(const MeasureDisplays& d) override {
        std::lock_guard lock(mutex_);
        displays_ = d;
        if (displaysPending_)
            return;
        displaysPending_ = true;
        Queued([this] {
            MeasureDisplays d;
            {
                std::lock_guard lock(mutex_);
                d = displays_;
                displaysPending_ = false;
            }
            window_.ShowDisplays(d);
        });
    }
    void ClearTrace() override { PostTrace(true, {}); }
    void TraceLine(const std::optional<TracePoint>& from, const TracePoint& to) override {
        PostTrace(false, TraceSegment{from, to});
    }
    void PointStored(int, int pointIndex, double value, double compensated, double quality,
                     double measuredAt) override {
        Queued([=, this] { window_.PointStored(pointIndex, value, compensated, quality, measuredAt); });
    }

private:
    template <typename F> void Queued(F f) { QMetaObject::invokeMethod(&window_, f, Qt::QueuedConnection); }
    template <typename F> void Blocking(F f) {
        QMetaObject::invokeMethod(&window_, f, Qt::BlockingQueuedConnection);
    }
    bool Ask(int type, const QString& text) {
        bool yes = false;
        Blocking([&] { yes = ShowMsg(&window_, static_cast<MsgType>(type), text); });
        return yes;
    }
    void PostTrace(bool reset, std::optional<TraceSegment> segment) {
        std::lock_guard lock(mutex_);
        if (reset) {
            traceReset_ = true;
            segments_.clear();
        } else {
            segments_.push_back(*segment);
        }
        if (tracePending_)
            return;
        tracePending_ = true;
        Queued([this] {
            std::vector<TraceSegment> segments;
            bool reset = false;
            {
                std::lock_guard lock(mutex_);
                segments.swap(segments_);
                reset = std::exchange(traceReset_, false);
                tracePending_ = false;
            }
            window_.TraceOps(reset, segments);
        });
    }

    TMedec& window_;
    std::mutex mutex_;
    MeasureDisplays displays_;
    bool displaysPending_ = false;
    std::vector<TraceSegment> segments_;
    bool traceReset_ = false;
    bool tracePending_ = false;
};

TMedec::TMedec(SharedState& state, DeviceControl& device, SimulatedDevice* simulation, QWidget* parent)
    : QDialog(parent), state_(state), device_(device), simulation_(simulation) {
    setObjectName(QStringLiteral("Medec"));
    setWindowTitle(QStringLiteral("經絡測量"));
    relay_ = std::make_unique<Relay>(*this);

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
    SetHighVoltage(state_.current.HighVoltage);
    ShowDisplays(displays_);
    ApplyIdleButtons();
}

TMedec::~TMedec() {
    // Nothing may still run on the device thread with this window as its observer.
    Stop();
    device_.WaitIdle();
}

void TMedec::SetChildFactory(MeasureChild which, WindowFactory factory) {
    if (factory)
        children_[which] = std::move(factory);
    else
        children_.erase(which);
    if (!running_)
        ApplyIdleButtons();
}

MeasureChildren TMedec::Children() const {
    MeasureChildren c;
    c.analysis = children_.count(MeasureChild::Analysis) > 0;
    c.read = children_.count(MeasureChild::Read) > 0;
    c.compare = children_.count(MeasureChild::Compare) > 0;
    c.save = children_.count(MeasureChild::Save) > 0;
    c.manual = true;
    return c;
}

QWidget* TMedec::BuildToolbar() {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    bar->setMovable(false);
    int number = 0;
    auto add = [&](const QString& icon, const QString& caption, const QString& hint, auto slot) {
        QAction* a = bar->addAction(WorkstationIcon(icon), caption);
        a->setIconText(caption);
        a->setToolTip(hint);
        auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        b->setObjectName(QStringLiteral("ToolButton%1").arg(++number));
        b->setAccessibleName(caption);
        connect(a, &QAction::triggered, this, slot);
        return b;
    };
    MeasureButton = add(QStringLiteral("measure"), QStringLiteral("經絡測量"),
                        QStringLiteral("經絡能量數據測量"), [this] { Measure(); });
    StopButton = add(QStringLiteral("stop"), QStringLiteral("停止測量"), QStringLiteral("停止經絡能量測量"),
                     [this] { Stop(); });
    bar->addSeparator();
    AnalysisButton = add(QStringLiteral("analysis"), QStringLiteral("能量分析"),
                         QStringLiteral("經絡能量分析"), [this] { OpenChild(MeasureChild::Analysis); });
    SaveButton = add(QStringLiteral("save"), QStringLiteral("儲存資料"),
                     QStringLiteral("儲存表格中的能量數據"), [this] { OpenChild(MeasureChild::Save); });
    ReadButton = add(QStringLiteral("read"), QStringLiteral("讀取資料"), QStringLiteral("讀取資料庫中的數據"),
                     [this] { OpenChild(MeasureChild::Read); });
    ClearButton = add(QStringLiteral("clear"), QStringLiteral("清除數據"),
                      QStringLiteral("清除表格中的能量數據"), [this] { ClearData(); });
    ManualButton = add(QStringLiteral("manual-input"), QStringLiteral("數據輸入"),
                       QStringLiteral("人工輸入數據"), [this] { OpenManualEntry(); });
    CompareButton = add(QStringLiteral("compare"), QStringLiteral("能量比對"), QStringLiteral("能量比對系統"),
                        [this] { OpenChild(MeasureChild::Compare); });
    bar->addSeparator();
    ExitButton = add(QStringLiteral("exit"), QStringLiteral("離  開"), QStringLiteral("離開經絡量測系統"),
                     [this] { reject(); });

    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    auto* logo = new QLabel(bar);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setPixmap(WorkstationPicture(QStringLiteral("logo"), QSize(120, 40), this));
    bar->addWidget(logo);
    return bar;
}

QWidget* TMedec::BuildChart() {
    auto* g = new QGroupBox(QStringLiteral("測量平衡圖"), this);
    g->setObjectName(QStringLiteral("ChartPanel"));
    LiveChart = new ChartView(g);
    LiveChart->setObjectName(QStringLiteral("LiveChart"));
    LiveChart->setMinimumSize(420, 230);
    LiveChart->ShowDrawing([this](Canvas& c) { DrawLiveChart(c); });

    StatusLed = new TALed(g, 16);
    StatusLed->setObjectName(QStringLiteral("StatusLed"));
    auto* rateCaption = new QLabel(QStringLiteral("Sampling Rate:"), g);
    SampleCounter = new QLabel(g);
    SampleCounter->setObjectName(QStringLiteral("SampleCounter"));
    SampleCounter->setAccessibleName(QStringLiteral("Sampling Rate:"));
    SampleCounter->setMinimumWidth(SampleCounter->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
    rateCaption->setBuddy(SampleCounter);
    ReleaseCountdown = Bold(QString(), g);
    ReleaseCountdown->setObjectName(QStringLiteral("ReleaseCountdown"));
    ReleaseCountdown->setMinimumWidth(
        ReleaseCountdown->fontMetrics().horizontalAdvance(QStringLiteral("0.0 Sec")) + 8);
    ReleaseCountdown->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto* foot = new QHBoxLayout;
    foot->addWidget(StatusLed);
    foot->addWidget(rateCaption);
    foot->addWidget(SampleCounter);
    foot->addStretch();
    foot->addWidget(ReleaseCountdown);
    auto* v = new QVBoxLayout(g);
    v->setContentsMargins(8, 6, 8, 6);
    v->addWidget(LiveChart, 1);
    v->addLayout(foot);
    return g;
}

QWidget* TMedec::BuildPicture() {
    PictureGroup = new QGroupBox(QStringLiteral("代表測定點圖示"), this);
    PictureGroup->setObjectName(QStringLiteral("PictureGroup"));
    Picture = new QLabel(PictureGroup);
    Picture->setObjectName(QStringLiteral("Picture"));
    Picture->setFixedSize(200, 230);
    Picture->setAlignment(Qt::AlignCenter);
    Picture->setWordWrap(true);
    Picture->setStyleSheet(QStringLiteral("background: white; border: 1px solid #a0a0a0;"));
    // Hidden between runs without giving its room away, so the chart beside it does not jump.
    QSizePolicy keep = Picture->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    Picture->setSizePolicy(keep);
    // The two labels lie over the picture, at its top and bottom.
    PictureEnglish = Bold(QString(), Picture);
    PictureEnglish->setObjectName(QStringLiteral("PictureEnglish"));
    PictureSource = Bold(QString(), Picture);
    PictureSource->setObjectName(QStringLiteral("PictureSource"));
    for (QLabel* l : {PictureEnglish, PictureSource}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true); // the longer meridian names take two lines
        l->setStyleSheet(QStringLiteral("color: navy; background: transparent; border: none;"));
    }
    auto* over = new QVBoxLayout(Picture);
    over->setContentsMargins(4, 4, 4, 4);
    over->addWidget(PictureEnglish);
    over->addStretch();
    over->addWidget(PictureSource);
    auto* v = new QVBoxLayout(PictureGroup);
    v->setContentsMargins(8, 6, 8, 8);
    v->addWidget(Picture, 0, Qt::AlignCenter);
    return PictureGroup;
}

QWidget* TMedec::BuildStatusAndDisplays() {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);

    auto* status = new QGroupBox(QStringLiteral("測量狀態"), box);
    status->setObjectName(QStringLiteral("StatusGroup"));
    auto* sg = new QGridLayout(status);
    PositionText = AddField(sg, 0, 0, QStringLiteral("測量位置:"), QStringLiteral("PositionText"), status);
    MeridianText =
        AddField(sg, 1, 0, QStringLiteral("經絡名稱:"), QStringLiteral("MeridianText"), status, 14);
    PointText = AddField(sg, 2, 0, QStringLiteral("測定點名稱:"), QStringLiteral("PointText"), status);
    // Their room does not follow the point's texts, so the chart and picture keep still during a run.
    for (QLabel* l : {PositionText, MeridianText, PointText})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sg->setColumnStretch(1, 1);
    v->addWidget(status);

    auto* displays = new QGroupBox(box);
    displays->setObjectName(QStringLiteral("DisplayGroup"));
    auto* dg = new QGridLayout(displays);
    const QString captions[4] = {QStringLiteral("測量進度:"), QStringLiteral("測量值:"),
                                 QStringLiteral("補償值:"), QStringLiteral("測量檢定:")};
    for (int i = 0; i < 4; ++i) {
        auto* label = Bold(captions[i], displays);
        auto* d = new SegmentDisplay(displays, 16);
        d->setObjectName(QStringLiteral("Display%1").arg(i + 1));
        d->setAccessibleName(captions[i]);
        d->FitTo(QStringLiteral("000.0"));
        d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(d);
        auto* bar = new QProgressBar(displays);
        bar->setObjectName(QStringLiteral("Bar%1").arg(i + 1));
        bar->setRange(0, 100);
        bar->setTextVisible(false);
        bar->setAccessibleName(captions[i]);
        bar->setMinimumWidth(120);
        Display[static_cast<std::size_t>(i)] = d;
        Bar[static_cast<std::size_t>(i)] = bar;
        dg->addWidget(label, i, 0);
        dg->addWidget(d, i, 1);
        dg->addWidget(bar, i, 2);
    }
    dg->setColumnStretch(2, 1);
    v->addWidget(displays, 1);
    return box;
}

QWidget* TMedec::BuildControls() {
    auto* box = new QWidget(this);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);

    auto* sens = new QGroupBox(QStringLiteral("測量靈敏度"), box);
    sens->setObjectName(QStringLiteral("SensitivityGroup"));
    SensitivityDisplay = new SegmentDisplay(sens, 14);
    SensitivityDisplay->setObjectName(QStringLiteral("SensitivityDisplay"));
    SensitivityDisplay->setAccessibleName(QStringLiteral("測量靈敏度"));
    SensitivityDisplay->setAlignment(Qt::AlignCenter);
    SensitivityDisplay->FitTo(QStringLiteral("0.0"));
    SensitivityTrack = new QSlider(Qt::Horizontal, sens);
    SensitivityTrack->setObjectName(QStringLiteral("SensitivityTrack"));
    SensitivityTrack->setAccessibleName(QStringLiteral("測量靈敏度"));
    SensitivityTrack->setRange(kSensitivityMin, kSensitivityMax);
    SensitivityTrack->setMinimumWidth(150);
    SensitivityUpDown = new QSpinBox(sens);
    SensitivityUpDown->setObjectName(QStringLiteral("SensitivityUpDown"));
    SensitivityUpDown->setAccessibleName(QStringLiteral("測量靈敏度"));
    SensitivityUpDown->setRange(kSensitivityMin, kSensitivityMax);
    connect(SensitivityTrack, &QSlider::valueChanged, this, &TMedec::SetSensitivityPosition);
    connect(SensitivityUpDown, &QSpinBox::valueChanged, this, &TMedec::SetSensitivityPosition);
    auto* sg = new QGridLayout(sens);
    sg->addWidget(SensitivityDisplay, 0, 0, 2, 1);
    sg->addWidget(SensitivityTrack, 0, 1);
    sg->addWidget(SensitivityUpDown, 0, 2);
    sg->addWidget(new QLabel(QStringLiteral("default (1.0)"), sens), 1, 1, 1, 2, Qt::AlignLeft);
    h->addWidget(sens);

    auto menuButton = [&](const QString& caption, const QString& name, const QString& icon) {
        auto* b = new QToolButton(box);
        b->setObjectName(name);
        b->setText(caption);
        b->setAccessibleName(caption);
        b->setIcon(WorkstationIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setMinimumWidth(84);
        b->setMenu(new QMenu(b));
        h->addWidget(b);
        return b;
    };
    SoundButton =
        menuButton(QStringLiteral("檢測音效"), QStringLiteral("SoundButton"), QStringLiteral("sound"));
    for (int m : {1, 2, 0}) {
        QAction* a = SoundButton->menu()->addAction(WorkstationIcon(SoundIcon(m)), Q(kSoundCaptions[m]));
        a->setCheckable(true);
        SoundItem[static_cast<std::size_t>(m)] = a;
        connect(a, &QAction::triggered, this, [this, m] { SetSoundMode(m); });
    }
    VoltageButton =
        menuButton(QStringLiteral("測量電位"), QStringLiteral("VoltageButton"), QStringLiteral("test"));
    for (int v : {0, 1}) {
        QAction* a = VoltageButton->menu()->addAction(Q(kVoltageCaptions[v]));
        a->setCheckable(true);
        VoltageItem[static_cast<std::size_t>(v)] = a;
        connect(a, &QAction::triggered, this, [this, v] { SetHighVoltage(v == 1); });
    }
    PictureButton =
        menuButton(QStringLiteral("測定點圖示"), QStringLiteral("PictureButton"), QStringLiteral("explain"));
    for (int s = 1; s <= 3; ++s) {
        QAction* a = PictureButton->menu()->addAction(Q(kPictureCaptions[s]));
        a->setCheckable(true);
        PictureItem[static_cast<std::size_t>(s - 1)] = a;
        connect(a, &QAction::triggered, this, [this, s] { SetPictureStyle(s); });
    }
    return box;
}

QWidget* TMedec::BuildSubject() {
    auto* g = new QGroupBox(QStringLiteral("受測者資料"), this);
    g->setObjectName(QStringLiteral("SubjectGroup"));
    auto* grid = new QGridLayout(g);
    grid->setHorizontalSpacing(8);
    NumberText = AddField(grid, 0, 0, QStringLiteral("編號:"), QStringLiteral("NumberText"), g, 12);
    NameText = AddField(grid, 0, 2, QStringLiteral("姓名:"), QStringLiteral("NameText"), g, 10);
    TelText = AddField(grid, 0, 4, QStringLiteral("電話:"), QStringLiteral("TelText"), g, 12);
    BirthText = AddField(grid, 1, 0, QStringLiteral("生日:"), QStringLiteral("BirthText"), g, 10);
    AgeNowText = AddField(grid, 1, 2, QStringLiteral("年齡:"), QStringLiteral("AgeNowText"), g, 5);
    auto* sexLabel = new QLabel(QStringLiteral("性別:"), g);
    SexButton = new QToolButton(g);
    SexButton->setObjectName(QStringLiteral("SexButton"));
    SexButton->setPopupMode(QToolButton::InstantPopup);
    SexButton->setMinimumWidth(80);
    sexLabel->setBuddy(SexButton);
    auto* sexMenu = new QMenu(SexButton);
    for (int m : {1, 0}) {
        QAction* a = sexMenu->addAction(Q(kSexCaptions[m]));
        SexItem[m == 1 ? 0 : 1] = a;
        connect(a, &QAction::triggered, this, [this, m] { SetSex(m == 1); });
    }
    SexButton->setMenu(sexMenu);
    grid->addWidget(sexLabel, 1, 4, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(SexButton, 1, 5, Qt::AlignLeft);
    for (int c : {1, 3, 5})
        grid->setColumnStretch(c, 1);
    return g;
}

QWidget* TMedec::BuildValues() {
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("ValuePanel"));
    box->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(3);

    TitleText = Bold(QString(), box);
    TitleText->setObjectName(QStringLiteral("TitleText"));
    TitleEnglish = new QLabel(box);
    TitleEnglish->setObjectName(QStringLiteral("TitleEnglish"));
    ToggleButton = new QToolButton(box);
    ToggleButton->setObjectName(QStringLiteral("ToggleButton"));
    ToggleButton->setText(QStringLiteral("數值/檢定"));
    ToggleButton->setAccessibleName(QStringLiteral("數值/檢定"));
    ToggleButton->setToolTip(QStringLiteral("切換測定值與測量檢定值"));
    ToggleButton->setIcon(WorkstationIcon(QStringLiteral("values")));
    ToggleButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(ToggleButton, &QToolButton::clicked, this, &TMedec::ToggleMode);

    Grid = new ValueGrid(box);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetHeaders(HeadersFor(state_.tables));
    TitleText->setBuddy(Grid);
    connect(Grid, &ValueGrid::cellPicked, this, [this](GridCell cell) {
        std::lock_guard lock(engineMutex_);
        if (engine_)
            engine_->SelectPosition(PositionOfCell(cell));
    });

    auto* head = new QHBoxLayout;
    head->addWidget(TitleText);
    head->addWidget(TitleEnglish);
    head->addStretch();
    head->addWidget(ToggleButton);
    v->addLayout(head);

    // "手部" over the six hand columns, "足部" over the six foot columns.
    auto* limbs = new QHBoxLayout;
    limbs->setSpacing(0);
    limbs->addSpacing(Grid->verticalHeader()->sizeHint().width() + Grid->frameWidth());
    for (const QString& text : {QStringLiteral("手部"), QStringLiteral("足部")}) {
        auto* l = Bold(text, box);
        l->setAlignment(Qt::AlignCenter);
        l->setFixedWidth(6 * ValueGrid::kCellWidth);
        l->setStyleSheet(QStringLiteral("background: #dfe6f5; border: 1px solid #b8c4dc;"));
        limbs->addWidget(l);
    }
    limbs->addStretch();
    v->addLayout(limbs);
    v->addWidget(Grid, 0, Qt::AlignLeft);

    auto* foot = new QGridLayout;
    AverageText = AddField(foot, 0, 0, QStringLiteral("Avg:"), QStringLiteral("AverageText"), box, 6);
    DateText = AddField(foot, 0, 2, QStringLiteral("測量日期:"), QStringLiteral("DateText"), box, 10);
    TimeText = AddField(foot, 0, 4, QStringLiteral("測量時間:"), QStringLiteral("TimeText"), box, 8);
    MeasuringAgeText =
        AddField(foot, 0, 6, QStringLiteral("測量年齡:"), QStringLiteral("MeasuringAgeText"), box, 5);
    foot->setColumnStretch(8, 1);
    v->addLayout(foot);
    return box;
}

void TMedec::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    OnShow();
}

void TMedec::OnShow() {
    if (running_)
        return;
    SetSex(state_.subject.Male);
    Grid->SetHeaders(HeadersFor(state_.tables)); // the order may have changed in a child window
    Grid->setEnabled(false);
    Grid->SetCurrentCell(std::nullopt);
    mode_ = GridMode::Values;
    hasData_ = HasAnyValue(state_.current.Values);
    if (!hasData_) {
        state_.current.MeDate = 0;
    }
    RefreshGrid();
    ApplyIdleButtons();
    ShowSubject();
    ClearPointTexts();
    displays_.Value = displays_.Compensated = displays_.Quality = "0.0";
    displays_.Remaining = "off";
    ShowDisplays(displays_);
}

void TMedec::ShowSubject() {
    const SubjectInfo& s = state_.subject;
    NumberText->setText(Q(s.CustNo));
    NameText->setText(Q(s.Name));
    TelText->setText(Q(s.Tel));
    BirthText->setText(s.Birth > 0 ? Q(ShortDateText(s.Birth)) : QString());
    AgeNowText->setText(Q(AgeYearsText(s.Birth, OleNow())));
    SexButton->setText(Q(kSexCaptions[s.Male ? 1 : 0]));
    SexButton->setAccessibleName(SexButton->text());
}

void TMedec::RefreshGrid() {
    const GridContent content = BuildGridContent(mode_, state_.current, state_.tables);
    Grid->SetContent(content);
    TitleText->setText(Q(content.title.chinese));
    TitleEnglish->setText(Q(content.title.english));
    AverageText->setText(Q(content.average));
    ShowMeasuredAt();
}

void TMedec::ShowMeasuredAt() {
    const double at = state_.current.MeDate;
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
    ApplyButtons(IdleMeasureButtons(state_.current.Values, hasData_, Children()));
}

void TMedec::ClearPointTexts() {
    for (QLabel* l : {PositionText, MeridianText, PointText, PictureEnglish, PictureSource})
        l->clear();
    Picture->clear();
    Picture->setVisible(false);
    currentPos_ = 0;
}

void TMedec::ShowDisplays(const MeasureDisplays& d) {
    displays_ = d;
    const std::string texts[4] = {d.Remaining, d.Value, d.Compensated, d.Quality};
    const int bars[4] = {d.TimeBar, d.ValueBar, d.CompensatedBar, d.QualityBar};
    for (std::size_t i = 0; i < 4; ++i) {
        Display[i]->setText(Q(texts[i]));
        Bar[i]->setValue(std::clamp(bars[i], 0, 100));
    }
    Display[3]->SetColour(ToQColor(d.QualityColour));
    Bar[3]->setStyleSheet(
        QStringLiteral("QProgressBar::chunk { background: %1; }").arg(ToQColor(d.QualityBarColour).name()));
    SampleCounter->setText(Q(d.SampleCounter));
    ReleaseCountdown->setText(Q(d.ReleaseCountdown));
    ReleaseCountdown->setVisible(d.ReleaseCountdownVisible);
    if (running_)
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
    if (position < 1 || position > kPointCount)
        return;
    currentPos_ = position;
    const PointTexts t = PointTextsOf(position, state_.tables, state_.settings.PointPictureStyle);
    PositionText->setText(Q(t.position));
    MeridianText->setText(Q(t.meridian));
    PointText->setText(Q(t.point));
    PictureEnglish->setText(Q(t.pictureEnglish));
    PictureSource->setText(Q(t.pictureSource));
    ShowPicture();
    Picture->setVisible(true);
    Grid->SetCurrentCell(CellOfPosition(position));
}

void TMedec::ShowPicture() {
    if (currentPos_ < 1)
        return;
    const PointTexts t = PointTextsOf(currentPos_, state_.tables, state_.settings.PointPictureStyle);
    const QString path = Q((state_.WorkDir / "Data" / t.pictureFile).string());
    QPixmap pixmap(path);
    if (pixmap.isNull()) {
        // The labels over it still name the point; the empty frame says which file is missing.
        Picture->setPixmap(QPixmap());
        Picture->setText(QStringLiteral("\n\n\n找不到圖片\n%1").arg(Q(t.pictureFile)));
        return;
    }
    Picture->setPixmap(pixmap.scaled(Picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TMedec::DrawLiveChart(Canvas& canvas) const {
    if (running_) {
        const LiveAxis axis = LiveAxisFor(state_.settings, canvas.Width());
        DrawLiveChartBackground(canvas, &axis);
    } else {
        DrawLiveChartBackground(canvas, nullptr);
    }
    canvas.pen = {TracePenColour, 2, PenStyle::Dotted};
    for (const TraceSegment& s : trace_) {
        if (s.from) {
            const Point p = TracePixel(*s.from, canvas.Width(), canvas.Height());
            canvas.MoveTo(p.x, p.y);
        }
        const Point p = TracePixel(s.to, canvas.Width(), canvas.Height());
        canvas.LineTo(p.x, p.y);
    }
}

void TMedec::TraceOps(bool reset, const std::vector<TraceSegment>& segments) {
    if (reset)
        trace_.clear();
    trace_.insert(trace_.end(), segments.begin(), segments.end());
    LiveChart->update();
}

void TMedec::ToggleMode() {
    mode_ = mode_ == GridMode::Values ? GridMode::Quality : GridMode::Values;
    RefreshGrid();
}

void TMedec::SetSensitivityPosition(int position) {
    position = std::clamp(position, kSensitivityMin, kSensitivityMax);
    state_.settings.Sensitivity = SensitivityOfPosition(position);
    // The two controls follow each other without echoing back.
    const QSignalBlocker a(SensitivityTrack), b(SensitivityUpDown);
    SensitivityTrack->setValue(position);
    SensitivityUpDown->setValue(position);
    SensitivityDisplay->setText(Q(SensitivityText(state_.settings.Sensitivity)));
    std::lock_guard lock(engineMutex_);
    if (engine_)
        engine_->SetSensitivity(state_.settings.Sensitivity);
}

void TMedec::SetSoundMode(int mode) {
    if (mode < 0 || mode > 2)
        mode = 1;
    state_.settings.MeasureSoundMode = mode;
    for (std::size_t m = 0; m < SoundItem.size(); ++m)
        SoundItem[m]->setChecked(static_cast<int>(m) == mode);
    SoundButton->setIcon(WorkstationIcon(SoundIcon(mode)));
    SoundButton->setToolTip(Q(kSoundCaptions[mode]).trimmed());
    std::lock_guard lock(engineMutex_);
    if (engine_)
        engine_->SetSoundMode(mode);
}

void TMedec::SetHighVoltage(bool high) {
    if (running_)
        return;
    state_.current.HighVoltage = high;
    VoltageItem[0]->setChecked(!high);
    VoltageItem[1]->setChecked(high);
    VoltageButton->setText(Q(kVoltageCaptions[high ? 1 : 0]).trimmed());
}

void TMedec::SetPictureStyle(int style) {
    if (style < 1 || style > 3)
        style = 1;
    state_.settings.PointPictureStyle = style;
    for (int s = 1; s <= 3; ++s)
        PictureItem[static_cast<std::size_t>(s - 1)]->setChecked(s == style);
    PictureButton->setToolTip(Q(kPictureCaptions[style]).trimmed());
    if (running_) {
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
    if (running_)
        return;
    running_ = true;
    ApplyButtons(RunningMeasureButtons());
    MeasureRunInput input;
    input.settings = state_.settings;
    input.tables = state_.tables;
    input.record = state_.current;
    input.MeasuredPointCount = state_.MeasuredPointCount;
    input.HasData = hasData_;
    {
        std::lock_guard lock(engineMutex_);
        stopBeforeStart_ = false;
    }
    device_.Post([this, input](DeviceLink& link) {
        std::optional<SimulatedMeasureOperator> simulated;
        if (simulation_)
            simulated.emplace(*simulation_, input.tables, *relay_);
        MeasureObserver& observer =
            simulated ? static_cast<MeasureObserver&>(*simulated) : static_cast<MeasureObserver&>(*relay_);
        MeasuringRun run(link, device_.GetClock(), observer);
        bool stopNow = false;
        {
            std::lock_guard lock(engineMutex_);
            engine_ = &run;
            stopNow = stopBeforeStart_;
        }
        if (stopNow)
            run.Stop();
        const MeasureRunResult result = run.Run(input);
        {
            std::lock_guard lock(engineMutex_);
            engine_ = nullptr;
        }
        QMetaObject::invokeMethod(
            this, [this, result] { Finish(result); }, Qt::QueuedConnection);
    });
}

void TMedec::Stop() {
    std::lock_guard lock(engineMutex_);
    if (engine_)
        engine_->Stop();
    else if (running_)
        stopBeforeStart_ = true;
}

void TMedec::TableCleared() {
    ClearWindowData();
}

void TMedec::ClearWindowData() {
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
    trace_.clear();
    LiveChart->update();
}

void TMedec::PointStored(int pointIndex, double value, double compensated, double quality,
                         double measuredAt) {
    MeasurementRecord& r = state_.current;
    r.Values[pointIndex] = value;
    r.Compensated[pointIndex] = compensated;
    r.Std[pointIndex] = quality;
    r.MeDate = measuredAt;
    hasData_ = true;
    state_.NewMeasurementData();
    for (int pos = 1; pos <= kPointCount; ++pos)
        if (state_.tables.PointIndexByPos[pos] == pointIndex)
            Grid->SetCell(CellOfPosition(pos), ValueCellView(value));
    ShowMeasuredAt();
}

void TMedec::Finish(const MeasureRunResult& r) {
    ApplyRunResult(r, state_);
    hasData_ = r.Outcome == RunOutcome::Offline ? hasData_ : r.HasData;
    running_ = false;
    trace_.clear();
    ClearPointTexts();
    Grid->SetCurrentCell(std::nullopt);
    Grid->setEnabled(false);
    {
        const QSignalBlocker block(SensitivityTrack);
        SetSensitivityPosition(PositionOfSensitivity(state_.settings.Sensitivity));
    }
    RefreshGrid();
    ApplyIdleButtons();
    LiveChart->update();
    emit runEnded();
    if (closeRequested_)
        done(QDialog::Rejected);
}

void TMedec::ClearData() {
    if (running_)
        return;
    if (!ShowMsg(this, MsgType::Ask, Q(kClearWindowQuestion)))
        return;
    mode_ = GridMode::Values;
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
    if (running_ || it == children_.end())
        return;
    if (which != MeasureChild::Save && !state_.DeviceOnline) {
        ShowMsg(this, MsgType::InformImportant, Q(kOfflineMessage));
        return;
    }
    if (which == MeasureChild::Read)
        state_.BrowseFromMain = false;
    if (which == MeasureChild::Save) {
        mode_ = GridMode::Values;
        RefreshGrid();
    }
    std::unique_ptr<QDialog> child(it->second(this));
    if (!child) {
        ShowMsg(this, MsgType::InformCaution, QStringLiteral("資料庫沒有開啟，無法開啟這個視窗。"));
        return;
    }
    child->exec();
    child.reset();
    if (which == MeasureChild::Analysis && UsageCounterSteps(state_.MeasuredPointCount)) {
        // A full measurement analysed counts once on the device's usage counter.
        device_.Post([](DeviceLink& link) { link.ReadUsageCounter(true); });
        state_.MeasuredPointCount = 0;
    }
    SetHighVoltage(state_.current.HighVoltage);
    OnShow();
}

void TMedec::OpenManualEntry() {
    if (running_)
        return;
    if (!state_.DeviceOnline) {
        ShowMsg(this, MsgType::InformImportant, Q(kOfflineMessage));
        return;
    }
    state_.ManualEntryMode = ManualEntryMode::Current;
    {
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
    if (running_) {
        // Leaving is disabled while measuring; closing the window stops the run and closes after it.
        closeRequested_ = true;
        Stop();
        return;
    }
    WriteSettings();
    QDialog::done(r);
}

} // namespace oruk::gui
