/*
 * Builds the chart page's widgets and keeps them in step with the session's chart choice. A click
 * on a family or chart button writes the choice into the session and then calls Show. Show reads
 * the family, the choice and the chosen chart back from the session and sets every button's check
 * state, text and visibility from them, so the buttons keep no state of their own. Show also draws
 * the chart from the session's analysis, emits the status text, and starts or stops the low-energy
 * blink. The record list and the unfinished label sit on an overlay above the chart: the
 * record-list button toggles it, and a press on the chart hides it.
 */
#include "analysis/gui/ChartPage.h"

#include "analysis/gui/AnalysisControls.h"
#include "analysis/gui/AnalysisSession.h"
#include "charts/ChartChoice.h"
#include "core/Colours.h"
#include "widgets/ChartView.h"
#include "widgets/Lamp.h"
#include "widgets/Look.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

ChartPage::ChartPage(AnalysisSession& session, QTableView* recordList, QLabel* unfinished, QWidget* parent)
    : QWidget(parent), session_(session) {
    // Entry f - 1 is read for each f up to kChartFamilies, so the loop relies on kChartFamilies
    // being at most five, the size of this table and of FamilyButton.
    static const char* const kFamilyIcons[] = {"chart-integrated", "chart-meridian", "chart-yinyang",
                                               "chart-qiblood", "chart-elements"};
    auto* buttons = new QHBoxLayout;
    // Two groups: a family stays pressed while one of its charts is chosen.
    auto* families = new QButtonGroup(this);
    auto* charts = new QButtonGroup(this);
    for (int f = 1; f <= kChartFamilies; ++f) {
        const QString hint = Q(ChartFamilyHint(f));
        FamilyButton[f - 1] = MakeToolButton(this, hint, QString::fromUtf8(kFamilyIcons[f - 1]), hint);
        FamilyButton[f - 1]->setCheckable(true);
        families->addButton(FamilyButton[f - 1]);
        buttons->addWidget(FamilyButton[f - 1]);
        // Show re-derives every family button's check state from the session, so the pressed
        // button shows whatever family the session ends up holding.
        connect(FamilyButton[f - 1], &QToolButton::clicked, this, [this, f] {
            session_.ChooseFamily(f);
            Show();
        });
    }
    buttons->addSpacing(20);
    // Three chart buttons are made once. Show hides those beyond the family's chart count and
    // renames the rest, so a family with fewer charts shows fewer buttons.
    for (int c = 1; c <= 3; ++c) {
        ChartButton[c - 1] = MakeToolButton(this, QString(), QStringLiteral("chart-bar"));
        ChartButton[c - 1]->setCheckable(true);
        charts->addButton(ChartButton[c - 1]);
        ChartButton[c - 1]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        buttons->addWidget(ChartButton[c - 1]);
        connect(ChartButton[c - 1], &QToolButton::clicked, this, [this, c] {
            session_.ChooseChart(c);
            Show();
        });
    }
    buttons->addStretch();
    LowEnergyLamp2 = new TALed(this, 14);
    LowEnergyLamp2->SetColour(Qt::red);
    LowEnergyLabel = new QLabel(QStringLiteral("平均能量過低"), this);
    QFont bold = LowEnergyLabel->font();
    bold.setBold(true);
    LowEnergyLabel->setFont(bold);
    SetTextColour(LowEnergyLabel, ToQColor(kTextRed));
    buttons->addWidget(LowEnergyLamp2);
    buttons->addWidget(LowEnergyLabel);
    RecordListButton = MakeToolButton(this, QStringLiteral("載入分析紀錄"), QStringLiteral("load-record"));
    buttons->addWidget(RecordListButton);

    ChartCaption = new QLabel(this);
    ChartCaption->setFont(QFont(QStringLiteral("Tahoma"), 8));
    SetTextColour(ChartCaption, Qt::blue);
    auto* chartArea = new QWidget(this);
    Chart = new ChartView(chartArea);
    Chart->SetDesignSize(QSize(965, 554));
    // Lets eventFilter see mouse presses on the chart, which close the record overlay.
    Chart->installEventFilter(this);
    auto* chartLayout = new QGridLayout(chartArea);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(Chart, 0, 0);
    // The overlay is a later child of chartArea than Chart, so it is drawn above it when both
    // share grid cell 0,0.
    overlay_ = new QWidget(chartArea);
    overlay_->setAutoFillBackground(true);
    auto* overlayLayout = new QVBoxLayout(overlay_);
    // A widget has only one parent, so from here the window's list and label live in the overlay.
    recordList->setParent(overlay_);
    unfinished->setParent(overlay_);
    overlayLayout->addWidget(recordList);
    overlayLayout->addWidget(unfinished);
    overlay_->setFixedSize(260, 300);
    overlay_->hide();
    chartLayout->addWidget(overlay_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    connect(RecordListButton, &QToolButton::clicked, overlay_,
            [this] { overlay_->setVisible(!overlay_->isVisible()); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(ChartCaption);
    layout->addWidget(chartArea, 1);

    // The warning blinks in red and the window's background colour while the energy is too low.
    blink_ = new QTimer(this);
    blink_->setInterval(500);
    // Each 500 ms tick flips the label between red and the window's background colour.
    // Background-coloured text reads as hidden, which makes it blink. Only the label is touched
    // here; the lamp blinks through SetBlinking.
    connect(blink_, &QTimer::timeout, this, [this] {
        const QColor red = ToQColor(kTextRed);
        const bool lit = LowEnergyLabel->palette().color(QPalette::WindowText) == red;
        SetTextColour(LowEnergyLabel, lit ? window()->palette().color(QPalette::Window) : red);
    });
}

void ChartPage::Show() {
    const int family = session_.ChartFamily();
    // A family outside 1..kChartFamilies gives ChartChoice 0, so no chart button is checked.
    const int count = ChartChoiceCount(family);
    const int choice = session_.ChartChoice();
    for (int f = 1; f <= kChartFamilies; ++f)
        FamilyButton[f - 1]->setChecked(f == family);
    for (int c = 1; c <= 3; ++c) {
        QToolButton* b = ChartButton[c - 1];
        b->setVisible(c <= count);
        const QString name = Q(ChartChoiceHint(family, c));
        b->setText(name);
        b->setToolTip(name);
        b->setAccessibleName(name);
        b->setChecked(c == choice);
    }
    // With no chart chosen, the box and caption are cleared and chartShown is not emitted.
    shown_ = session_.ChosenChart();
    if (shown_) {
        Chart->ShowChart(*shown_, session_.AnalysisChartInput());
        ChartCaption->setText(Q(std::string(oruk::ChartCaption(*shown_))));
        emit chartShown(Q(ChartStatusText(family, choice)));
    } else {
        Chart->Clear();
        ChartCaption->clear();
    }
    // The lamp and label are visible only while the energy is low, and the blink timer runs only
    // then.
    const bool low = session_.Result().LowEnergy;
    LowEnergyLamp2->SetLit(low);
    LowEnergyLamp2->SetBlinking(low);
    LowEnergyLamp2->setVisible(low);
    LowEnergyLabel->setVisible(low);
    if (low)
        blink_->start();
    else
        blink_->stop();
}

void ChartPage::HideRecordList() {
    overlay_->hide();
}

// Stops only the label's timer; the lamp's own blinking is left as it is.
void ChartPage::StopBlinking() {
    blink_->stop();
}

bool ChartPage::eventFilter(QObject* watched, QEvent* event) {
    // The base filter's result is returned, so the press still reaches the chart after the overlay
    // is hidden.
    if (watched == Chart && event->type() == QEvent::MouseButtonPress)
        HideRecordList();
    return QWidget::eventFilter(watched, event);
}

} // namespace oruk::gui
