// The panels of the measurement window: the live chart, the point's picture, the run's status and
// displays, the controls, the subject and the value grid. What they do lies in Medec.cpp.
#include "measurement/gui/Medec.h"
#include "widgets/ChartView.h"
#include "widgets/Lamp.h"
#include "widgets/Look.h"
#include "widgets/PrivacySwitch.h"
#include "widgets/QtText.h"
#include "widgets/SegmentDisplay.h"
#include "widgets/ValueGrid.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

namespace {

// Makes a label in the parent's font with bold turned on; several callers pass an empty text and
// fill it in later.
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
    // Each field takes two grid columns, caption then value, so callers place consecutive fields
    // at columns 0, 2, 4 and 6.
    auto* label = new QLabel(caption, parent);
    auto* value = new QLabel(parent);
    // The object name lets the value label be found by name, and the accessible name lets a screen
    // reader announce the caption along with the value.
    value->setObjectName(name);
    value->setAccessibleName(caption);
    // The minimum width is the width of minChars zeros in the label's own font, so an empty or
    // short value does not narrow the column. With the default of 10, the floor is the width of
    // "0000000000".
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QString(minChars, QLatin1Char('0'))));
    label->setBuddy(value);
    // The caption is right-aligned against its value, and the value sits in the next column.
    g->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(value, row, column + 1);
    return value;
}

} // namespace

QWidget* TMedec::BuildChart() {
    auto* g = new QGroupBox(QStringLiteral("測量平衡圖"), this);
    g->setObjectName(QStringLiteral("ChartPanel"));
    LiveChart = new ChartView(g);
    LiveChart->setObjectName(QStringLiteral("LiveChart"));
    LiveChart->SetDesignSize(QSize(420, 230));
    // The chart paints only the first traceShown_ lines of trace_. Lines already received but not
    // yet framed stay off the chart until the frame timer advances traceShown_.
    LiveChart->ShowDrawing([this](Canvas& c) { DrawLiveChartUpTo(c, traceShown_); });
    LiveChart->KeepPicture(true); // the trace grows by a few lines each frame

    StatusLed = new TALed(g, 16);
    StatusLed->setObjectName(QStringLiteral("StatusLed"));
    auto* rateCaption = new QLabel(QStringLiteral("Sampling Rate:"), g);
    SampleCounter = new QLabel(g);
    SampleCounter->setObjectName(QStringLiteral("SampleCounter"));
    SampleCounter->setAccessibleName(QStringLiteral("Sampling Rate:"));
    // Five digits' width keeps the footer from shifting as the sampling count changes length.
    SampleCounter->setMinimumWidth(SampleCounter->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
    rateCaption->setBuddy(SampleCounter);
    ReleaseCountdown = Bold(QString(), g);
    ReleaseCountdown->setObjectName(QStringLiteral("ReleaseCountdown"));
    // Room is reserved for the widest countdown text plus 8 pixels, so the stretch before it stays
    // put as the countdown text changes.
    ReleaseCountdown->setMinimumWidth(
        ReleaseCountdown->fontMetrics().horizontalAdvance(QStringLiteral("0.0 Sec")) + 8);
    ReleaseCountdown->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto* foot = new QHBoxLayout;
    foot->addWidget(StatusLed);
    foot->addWidget(rateCaption);
    foot->addWidget(SampleCounter);
    // The stretch pushes the countdown to the right edge and keeps the lamp and rate at the left.
    foot->addStretch();
    foot->addWidget(ReleaseCountdown);
    auto* v = new QVBoxLayout(g);
    v->setContentsMargins(8, 6, 8, 6);
    // Stretch factor 1 gives the chart all of the group's spare height; the footer keeps its
    // natural height.
    v->addWidget(LiveChart, 1);
    v->addLayout(foot);
    return g;
}

QWidget* TMedec::BuildPicture() {
    PictureGroup = new QGroupBox(QStringLiteral("代表測定點圖示"), this);
    PictureGroup->setObjectName(QStringLiteral("PictureGroup"));
    Picture = new QLabel(PictureGroup);
    Picture->setObjectName(QStringLiteral("Picture"));
    // Nine tenths of its designed size on a screen less than 800 pixels high (a laptop, a screen
    // at 150 %): the window then fits it with its status line.
    const QScreen* screen = this->screen();
    // Both sizes keep the same ratio, 180/200 = 207/230 = 0.9. Without a screen (null), the full
    // 200 by 230 size is used.
    Picture->setFixedSize(screen && screen->availableSize().height() < 800 ? QSize(180, 207)
                                                                           : QSize(200, 230));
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
    // The layout is set on the picture label itself, so the two labels are drawn inside it. The
    // stretch between them pushes the English name to the top and the source to the bottom.
    auto* over = new QVBoxLayout(Picture);
    over->setContentsMargins(4, 4, 4, 4);
    over->addWidget(PictureEnglish);
    over->addStretch();
    over->addWidget(PictureSource);
    auto* v = new QVBoxLayout(PictureGroup);
    v->setContentsMargins(8, 6, 8, 8);
    // The picture has a fixed size, so centre alignment keeps it in the middle when the group is
    // wider than the picture.
    v->addWidget(Picture, 0, Qt::AlignCenter);
    return PictureGroup;
}

QWidget* TMedec::BuildStatusAndDisplays() {
    auto* box = new QWidget(this);
    // Side by side rather than stacked: a laptop's screen has width to spare but no height.
    auto* v = new QHBoxLayout(box);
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
    // Only the value column takes spare width; the captions keep their natural size.
    sg->setColumnStretch(1, 1);
    v->addWidget(status);

    auto* displays = new QGroupBox(box);
    displays->setObjectName(QStringLiteral("DisplayGroup"));
    auto* dg = new QGridLayout(displays);
    // The caption order matches the Display and Bar indices: remaining time, value, compensated,
    // quality.
    const QString captions[4] = {QStringLiteral("測量進度:"), QStringLiteral("測量值:"),
                                 QStringLiteral("補償值:"), QStringLiteral("測量檢定:")};
    for (int i = 0; i < 4; ++i) {
        auto* label = Bold(captions[i], displays);
        auto* d = new SegmentDisplay(displays, 16);
        d->setObjectName(QStringLiteral("Display%1").arg(i + 1));
        d->setAccessibleName(captions[i]);
        // The display is sized to show "000.0", so values up to that width fit without resizing
        // the row.
        d->FitTo(QStringLiteral("000.0"));
        d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(d);
        auto* bar = new QProgressBar(displays);
        bar->setObjectName(QStringLiteral("Bar%1").arg(i + 1));
        // Each bar runs from 0 to 100, so whatever sets a bar must already have scaled its value
        // into that range.
        bar->setRange(0, 100);
        bar->setTextVisible(false);
        bar->setAccessibleName(captions[i]);
        bar->setMinimumWidth(120);
        // std::array is indexed by std::size_t; i runs from 0 to 3, so all four slots of Display
        // and Bar are filled.
        Display[static_cast<std::size_t>(i)] = d;
        Bar[static_cast<std::size_t>(i)] = bar;
        dg->addWidget(label, i, 0);
        dg->addWidget(d, i, 1);
        dg->addWidget(bar, i, 2);
    }
    // Only the bar column stretches, so wider space lengthens the bars while the captions and
    // digits keep their widths.
    dg->setColumnStretch(2, 1);
    // The displays group takes the row's spare width, and the status group keeps its size hint.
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
    // The slider and the spin box share one range and both report to SetSensitivityPosition.
    // Neither is connected to the other here, so any keeping in step happens in that slot.
    connect(SensitivityTrack, &QSlider::valueChanged, this, &TMedec::SetSensitivityPosition);
    connect(SensitivityUpDown, &QSpinBox::valueChanged, this, &TMedec::SetSensitivityPosition);
    auto* sg = new QGridLayout(sens);
    // The display spans both rows at the left; the "default (1.0)" note below spans the slider and
    // spin box columns.
    sg->addWidget(SensitivityDisplay, 0, 0, 2, 1);
    sg->addWidget(SensitivityTrack, 0, 1);
    sg->addWidget(SensitivityUpDown, 0, 2);
    sg->addWidget(new QLabel(QStringLiteral("default (1.0)"), sens), 1, 1, 1, 2, Qt::AlignLeft);
    h->addWidget(sens);

    // Each menu button opens its menu on any click (instant popup), shows its icon above its text,
    // and is added to this row's layout as it is made.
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
    // The list order sets the menu order: mode 1, then 2, then 0. SoundItem is indexed by mode,
    // not by menu position, so SoundItem[0] is the last entry in the menu.
    for (int m : {1, 2, 0}) {
        QAction* a = SoundButton->menu()->addAction(WorkstationIcon(SoundIcon(m)), Q(kSoundCaptions[m]));
        a->setCheckable(true);
        SoundItem[static_cast<std::size_t>(m)] = a;
        // The mode is captured by value, so each entry reports its own mode.
        connect(a, &QAction::triggered, this, [this, m] { SetSoundMode(m); });
    }
    VoltageButton =
        menuButton(QStringLiteral("測量電位"), QStringLiteral("VoltageButton"), QStringLiteral("test"));
    // Entry 0 is standard and entry 1 is high, and only entry 1 requests high voltage.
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
        // Styles are numbered 1 to 3 but stored from index 0, so style s sits in PictureItem[s -
        // 1].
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
    // Row 0 holds number, name and telephone in column pairs 0, 2 and 4; row 1 holds birth date,
    // age and the sex button in the same pairs.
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
    // Male (1) is listed first. SexItem[0] is male and SexItem[1] is female whatever the loop
    // order, and each entry passes m == 1 to SetSex.
    for (int m : {1, 0}) {
        QAction* a = sexMenu->addAction(Q(kSexCaptions[m]));
        SexItem[m == 1 ? 0 : 1] = a;
        connect(a, &QAction::triggered, this, [this, m] { SetSex(m == 1); });
    }
    SexButton->setMenu(sexMenu);
    grid->addWidget(sexLabel, 1, 4, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(SexButton, 1, 5, Qt::AlignLeft);
    Privacy = new PrivacySwitch(state_, g);
    grid->addWidget(Privacy, 0, 6, Qt::AlignRight);
    // Switching privacy re-shows the subject's texts through ShowSubject.
    connect(Privacy, &PrivacySwitch::privacyChanged, this, &TMedec::ShowSubject);
    // The three value columns share the spare width equally; the caption columns and the privacy
    // switch column do not grow.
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
    // The grid's headers come from the shared tables in state_, so they are set once, when the
    // panel is built.
    Grid->SetHeaders(HeadersFor(state_.tables));
    TitleText->setBuddy(Grid);
    // A picked cell is turned into a measuring position and handed to the run's engine through
    // WithEngine; the cell is captured by value.
    connect(Grid, &ValueGrid::cellPicked, this, [this](GridCell cell) {
        run_.WithEngine([cell](MeasuringRun& run) { run.SelectPosition(PositionOfCell(cell)); });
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
    // The leading space equals the vertical header's width plus the grid frame, so the limb
    // captions begin over the first data column.
    limbs->addSpacing(Grid->verticalHeader()->sizeHint().width() + Grid->frameWidth());
    for (const QString& text : {QStringLiteral("手部"), QStringLiteral("足部")}) {
        auto* l = Bold(text, box);
        l->setAlignment(Qt::AlignCenter);
        // Each caption is exactly six cells wide, matching the six hand or foot columns beneath
        // it.
        l->setFixedWidth(6 * ValueGrid::kCellWidth);
        l->setStyleSheet(QStringLiteral("background: #dfe6f5; border: 1px solid #b8c4dc;"));
        limbs->addWidget(l);
    }
    // The trailing stretch keeps both captions packed to the left, in line with the grid, which is
    // also aligned left with no stretch.
    limbs->addStretch();
    v->addLayout(limbs);
    v->addWidget(Grid, 0, Qt::AlignLeft);

    auto* foot = new QGridLayout;
    AverageText = AddField(foot, 0, 0, QStringLiteral("Avg:"), QStringLiteral("AverageText"), box, 6);
    DateText = AddField(foot, 0, 2, QStringLiteral("測量日期:"), QStringLiteral("DateText"), box, 10);
    TimeText = AddField(foot, 0, 4, QStringLiteral("測量時間:"), QStringLiteral("TimeText"), box, 8);
    MeasuringAgeText =
        AddField(foot, 0, 6, QStringLiteral("測量年齡:"), QStringLiteral("MeasuringAgeText"), box, 5);
    // Fields fill columns 0 to 7; the stretch in column 8 keeps them packed to the left.
    foot->setColumnStretch(8, 1);
    v->addLayout(foot);
    return box;
}

} // namespace oruk::gui
