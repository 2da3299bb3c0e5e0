/*
 * Builds the energy comparison dialog: a toolbar, a panel of two data blocks, a subject list
 * beside a measurement grid, and a chart that paints `input_` through DrawComparisonChart. The
 * source side is read from the shared state once, in the constructor. The comparison side is set
 * only when a measurement in the grid is activated: it is stored in `input_.comparison` and the
 * chart is repainted. Each show clears the comparison labels, opens the subject list on the
 * current subject's number and loads that subject's measurements. A change of subject reloads the
 * grid. Printing works on a copy of `input_` stamped with the current time.
 */
#include "records/gui/MeCompare.h"

#include "core/OleDate.h"
#include "core/PrivacyMask.h"
#include "records/EnergyComparison.h"
#include "widgets/ChartView.h"
#include "widgets/MeasurementGrid.h"
#include "widgets/PdfFileChoice.h"
#include "widgets/ReportPrinting.h"
#include "widgets/SubjectList.h"
#include "widgets/ToolBarBuilder.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

namespace {

// fromStdString reads the bytes as UTF-8, which is how the block texts reach the labels.
QString Qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

TMeCompare::TMeCompare(SharedState& state, DbSession& database, QWidget* parent)
    : QDialog(parent), state_(state), records_(database) {
    setObjectName(QStringLiteral("MeCompare"));
    setWindowTitle(QStringLiteral("能量比對"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // The tables and the organisation name and unit are copied here, so later changes to the
    // shared state do not reach this window's chart or report.
    input_.tables = state_.tables;
    input_.orgName = state_.settings.OrgName;
    input_.orgUnit = state_.settings.OrgUnit;
    // The source's compensated values and energy are fixed when the window is made.
    input_.source = SourceSideOf(state_);

    ChartCaption = new QLabel(QStringLiteral("經絡能量比對圖"), this);
    ChartCaption->setObjectName(QStringLiteral("ChartCaption"));
    ChartCaption->setStyleSheet(QStringLiteral("color: #0000FF;"));
    Chart = new ChartView(this);
    Chart->setObjectName(QStringLiteral("ChartBox"));
    Chart->setAccessibleName(ChartCaption->text());
    // On a low screen the chart shrinks (drawn at 640 x 300, scaled) rather than crowd out the lists.
    Chart->SetDesignSize(QSize(640, 300));
    // The chart calls DrawChart whenever it paints, so after any change to `input_` a
    // Chart->update() is enough to redraw it.
    Chart->ShowDrawing([this](Canvas& c) { DrawChart(c); });

    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    StatusBar1->setContentsMargins(6, 2, 6, 2);

    // The chart takes what the lists leave; the splitter lets the operator move the border.
    auto* chartArea = new QWidget(this);
    auto* chartLayout = new QVBoxLayout(chartArea);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(4);
    chartLayout->addWidget(BuildDataPanel());
    chartLayout->addWidget(ChartCaption);
    chartLayout->addWidget(Chart, 1);

    Subjects = new SubjectList(records_, state_, this);
    Subjects->setObjectName(QStringLiteral("SubjectList"));
    Measurements = new MeasurementGrid(this);
    Measurements->setObjectName(QStringLiteral("MeasurementGrid"));
    Measurements->setAccessibleName(QStringLiteral("數據資料"));
    // A change of subject reloads only the grid; an already chosen comparison stays in `input_`
    // and on the chart.
    connect(Subjects, &SubjectList::currentSubjectChanged, this, &TMeCompare::LoadMeasurements);
    // Both blocks are rewritten from `input_`, so the name masking follows state_.PrivacyMode as
    // it is now; a missing comparison leaves block 1 empty.
    connect(Subjects, &SubjectList::shownChanged, this, [this] {
        ShowBlock(0, &input_.source);
        ShowBlock(1, input_.comparison ? &*input_.comparison : nullptr);
    });
    connect(Measurements, &MeasurementGrid::measurementActivated, this, &TMeCompare::ChooseFromGrid);
    // The grid with the focus shows the active header, the other the inactive one.
    connect(Subjects, &SubjectList::gridFocused, this, [this] {
        Subjects->SetActive(true);
        Measurements->SetActive(false);
    });
    connect(Measurements, &MeasurementGrid::gridFocused, this, [this] {
        Measurements->SetActive(true);
        Subjects->SetActive(false);
    });
    auto* lists = new QSplitter(Qt::Horizontal, this);
    lists->addWidget(Subjects);
    lists->addWidget(Measurements);
    // The subject list and the grid share the width 2:3, and the lists and the chart share the
    // height 2:3.
    lists->setStretchFactor(0, 2);
    lists->setStretchFactor(1, 3);
    auto* body = new QSplitter(Qt::Vertical, this);
    body->setObjectName(QStringLiteral("Splitter"));
    body->addWidget(lists);
    body->addWidget(chartArea);
    body->setStretchFactor(0, 2);
    body->setStretchFactor(1, 3);
    // Neither pane can be dragged down to nothing.
    body->setChildrenCollapsible(false);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 6);
    main->setSpacing(6);
    main->addWidget(BuildToolbar());
    main->addWidget(body, 1);
    main->addWidget(StatusBar1);

    // Capped at 95% of the available screen. For example, 1920 x 1040 gives 1824 x 988, which
    // keeps 1280 x 960, while 1366 x 728 gives 1298 x 692, which yields 1280 x 692.
    QSize size(1280, 960);
    if (QScreen* s = screen())
        size = size.boundedTo(s->availableSize() * 0.95);
    resize(size);
}

QWidget* TMeCompare::BuildToolbar() {
    ToolBarBuilder toolbar(this, Qt::ToolButtonTextUnderIcon, 28);
    BarButton = toolbar.Add({"chart-bar", "長條圖", "", "BarButton", [this] { SetChartMode(false); }});
    LineButton = toolbar.Add({"chart-curve", "曲線圖", "", "LineButton", [this] { SetChartMode(true); }});
    // The two modes act as a pair; bars start pressed.
    auto* modes = new QActionGroup(this);
    // A QActionGroup is exclusive by default, so checking one mode's action unchecks the other's.
    for (QToolButton* b : {BarButton, LineButton}) {
        b->defaultAction()->setCheckable(true);
        modes->addAction(b->defaultAction());
    }
    BarButton->defaultAction()->setChecked(true);
    toolbar.AddSeparator();
    PrintButton = toolbar.Add({"print", "列  印", "比對資料列印", "PrintButton", [this] { Print(false); }});
    PreviewButton = toolbar.Add(
        {"print-preview", "預覽列印", "比對資料預覽列印", "PreviewButton", [this] { Print(true); }});
    SetupButton =
        toolbar.Add({"print-setup", "列印設定", "印表機與格式設定", "SetupButton", [this] { PrintSetup(); }});
    toolbar.AddSeparator();
    LeaveButton = toolbar.Add({"exit", "離  開", "離開能量比對", "LeaveButton", [this] { accept(); }});
    return toolbar.Bar();
}

// Each of the two group boxes holds six caption/value pairs, stored in Value[b][i]; the order of i
// must match the order of the texts that ShowBlock writes.
QWidget* TMeCompare::BuildDataPanel() {
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    const char* titles[2] = {"1. 原始資料", "2.比對資料"};
    const char* captions[6] = {"編號:", "姓名:", "體能:", "電位:", "日期:", "時間:"};
    for (int b = 0; b < 2; ++b) {
        auto* box = new QGroupBox(QString::fromUtf8(titles[b]), panel);
        box->setObjectName(QStringLiteral("Block%1").arg(b + 1));
        auto* grid = new QGridLayout(box);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(2);
        for (int i = 0; i < 6; ++i) {
            auto* caption = new QLabel(QString::fromUtf8(captions[i]), box);
            auto* value = new QLabel(box);
            value->setObjectName(QStringLiteral("Value%1_%2").arg(b + 1).arg(i + 1));
            value->setAccessibleName(QString::fromUtf8(titles[b]) + " " + caption->text());
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // The name label (i == 1) gets more room than the others.
            value->setMinimumWidth(i == 1 ? 120 : 80);
            caption->setBuddy(value);
            Value[b][i] = value;
            // Three pairs to a line: number, name, energy; potential, date, time.
            grid->addWidget(caption, i / 3, (i % 3) * 2, Qt::AlignRight);
            grid->addWidget(value, i / 3, (i % 3) * 2 + 1);
        }
        row->addWidget(box, 1);
    }
    return panel;
}

// Runs on every show, so reopening the dialog always starts from the current subject with the
// comparison labels empty.
void TMeCompare::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ShowBlock(0, &input_.source);
    ShowBlock(1, nullptr);
    StatusBar1->setText(QString::fromUtf8(kComparisonStatusText));
    Chart->update();
    // The list opens on the current subject (the first number beginning with it).
    Subjects->Open();
    Subjects->PositionOnNumberPrefix(TrimText(state_.subject.CustNo));
    // The grid is loaded explicitly for wherever the list ended up after positioning.
    LoadMeasurements();
    Subjects->Grid->setFocus();
}

void TMeCompare::LoadMeasurements() {
    const std::optional<Subject> s = Subjects->CurrentSubject();
    // With no subject selected the grid is emptied rather than left showing the previous subject's
    // rows.
    if (!s) {
        Measurements->Clear();
        return;
    }
    Measurements->Load(records_, TrimText(s->CustNo), s->Birth);
}

void TMeCompare::ChooseFromGrid() {
    const std::optional<Subject> s = Subjects->CurrentSubject();
    const std::optional<StoredMeasurement> m = Measurements->CurrentMeasurement();
    // Nothing happens unless both a subject and a measurement are current.
    if (s && m)
        ChooseComparison(*s, *m);
}

void TMeCompare::ShowBlock(int block, const ComparisonSide* side) {
    // A null side blanks all six labels of the block.
    if (!side) {
        for (QLabel* v : Value[block])
            v->clear();
        return;
    }
    const ComparisonBlockTexts t = BlockTextsOf(*side);
    const std::string name = state_.PrivacyMode ? MaskName(t.name) : t.name;
    const std::string texts[6] = {t.number, name, t.energy, t.potential, t.date, t.time};
    for (int i = 0; i < 6; ++i)
        Value[block][i]->setText(Qs(texts[i]));
    // Only the potential label is coloured, using the colour that BlockTextsOf chose for the side.
    Value[block][3]->setStyleSheet(QStringLiteral("color: rgb(%1, %2, %3);")
                                       .arg(t.potentialColour.r)
                                       .arg(t.potentialColour.g)
                                       .arg(t.potentialColour.b));
}

void TMeCompare::ChooseComparison(const Subject& subject, const StoredMeasurement& stored) {
    // Replaces any earlier comparison; the values are computed against the tables copied at
    // construction.
    input_.comparison = ComparisonSideOf(subject, stored, input_.tables);
    ShowBlock(1, &*input_.comparison);
    Chart->update();
}

// Keeps both buttons in step with input_.lineChart, whichever way the mode was chosen.
void TMeCompare::SetChartMode(bool line) {
    input_.lineChart = line;
    BarButton->setChecked(!line);
    LineButton->setChecked(line);
    Chart->update();
}

void TMeCompare::DrawChart(Canvas& canvas) const {
    DrawComparisonChart(canvas, input_);
}

void TMeCompare::Print(bool preview) {
    // The copy keeps the print time out of `input_`, so the chart on screen is unchanged.
    ComparisonInput in = input_;
    in.now = OleNow();
    // The job captures the local copy by reference; it is valid only because PrintReport or
    // PreviewReport runs it before this function returns.
    const ReportJob job = [&in](PrintDevice& device, PrintObserver* observer, std::string* error) {
        return PrintComparisonReport(device, in, observer, error);
    };
    // The PDF name is built from the source subject's number and the report kind.
    const PdfNaming naming{QString::fromStdString(in.source.custNo),
                           QString::fromUtf8(kComparisonReportKind)};
    TellPrintOutcome(this, preview ? PreviewReport(this, job, naming) : PrintReport(this, job, naming));
}

void TMeCompare::PrintSetup() {
    SetUpPrinter(this);
}

} // namespace oruk::gui
