/*
 * Builds the analysis window's condition page: subject data, five index rows, the balance index
 * selector, a 13-row balance grid, the value grid and the record list. The constructor lays out
 * and wires the controls but leaves their texts empty. Fill then reads the subject from the shared
 * state and the analysed measurement and result from the session. It writes every field and
 * finishes with ShowBalanceIndex, FillBalanceGrid and FillGrid. Each control redraws only its own
 * part afterwards: the selector stores its mode in the session, the grid-mode button switches
 * between values and quality, and the privacy switch re-shows name and phone.
 */
#include "analysis/gui/ConditionPage.h"

#include "analysis/AnalysisPage.h"
#include "analysis/gui/AnalysisControls.h"
#include "analysis/gui/AnalysisSession.h"
#include "core/OleDate.h"
#include "core/PrivacyMask.h"
#include "records/Records.h"
#include "widgets/Lamp.h"
#include "widgets/Look.h"
#include "widgets/PrivacySwitch.h"
#include "widgets/ValueGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace oruk::gui {

ConditionPage::ConditionPage(AnalysisSession& session, QTableView* recordList, QLabel* unfinished,
                             QWidget* parent)
    : QWidget(parent), session_(session) {
    const SharedState& st = session_.State();
    auto* subject = new QGroupBox(QStringLiteral("受測者資料"), this);
    auto* sg = new QGridLayout(subject);
    CustNoText = AddField(sg, 0, 0, QStringLiteral("編號:"), subject);
    NameText = AddField(sg, 0, 2, QStringLiteral("姓名:"), subject);
    SexText = AddField(sg, 0, 4, QStringLiteral("性別:"), subject);
    BirthText = AddField(sg, 1, 0, QStringLiteral("生日:"), subject);
    AgeText = AddField(sg, 1, 2, QStringLiteral("年齡:"), subject);
    TelText = AddField(sg, 1, 4, QStringLiteral("電話:"), subject);
    ModeText = AddField(sg, 2, 0, QStringLiteral("測量方式:"), subject);
    HighNote = new QLabel(QStringLiteral("以高電位能量評分"), subject);
    SetTextColour(HighNote, ToQColor(kTextRed));
    sg->addWidget(HighNote, 2, 2, 1, 3);
    // The switch works on the shared state; its signal redraws only the name and phone, the two
    // fields that SubjectAsShown masks.
    Privacy = new PrivacySwitch(session_.State(), subject);
    sg->addWidget(Privacy, 2, 5, Qt::AlignRight);
    connect(Privacy, &PrivacySwitch::privacyChanged, this, &ConditionPage::ShowIdentity);
    sg->setColumnStretch(5, 1);

    auto* indices = new QGroupBox(QStringLiteral("體能及精神狀況"), this);
    auto* ig = new QGridLayout(indices);
    for (int i = 0; i < 5; ++i) {
        // Only the row label is used here, so an empty result is enough. The values come from the
        // real result in Fill, with the same index numbers 1 to 5.
        const IndexRowView row = IndexRowFor(i + 1, AnalysisResult{}, st.subject.Male);
        auto* label = new QLabel(Q(row.label), indices);
        IndexMeans[i] = new QLabel(indices);
        IndexRatio[i] = new QLabel(indices);
        IndexRange[i] = new QLabel(indices);
        IndexBar[i] = new QProgressBar(indices);
        IndexBar[i]->setTextVisible(false);
        IndexBar[i]->setFixedHeight(14);
        IndexBar[i]->setMinimumWidth(150);
        IndexBar[i]->setAccessibleName(Q(row.label));
        IndexTextLabel[i] = new QLabel(indices);
        // The buddy lets the label's mnemonic move focus to the means field. The accessible names
        // tie the bar and field to the row's label.
        label->setBuddy(IndexMeans[i]);
        IndexMeans[i]->setAccessibleName(Q(row.label));
        ig->addWidget(label, i, 0);
        ig->addWidget(IndexMeans[i], i, 1);
        ig->addWidget(IndexRatio[i], i, 2);
        ig->addWidget(IndexRange[i], i, 3);
        ig->addWidget(IndexBar[i], i, 4);
        ig->addWidget(IndexTextLabel[i], i, 5);
    }
    ig->setColumnStretch(5, 1);
    // One lamp for the whole box, in row 0 beside the first index; Fill lights and blinks it when
    // the energy is low.
    LowEnergyLamp1 = new TALed(indices, 14);
    LowEnergyLamp1->SetColour(Qt::red);
    ig->addWidget(LowEnergyLamp1, 0, 6);

    auto* selectorRow = new QHBoxLayout;
    auto* selectorLabel = new QLabel(QStringLiteral("能量組成平衡指標 E.C.I."), this);
    IndexSelector = new QComboBox(this);
    // Item order is the balance index mode: index 0, 1 and 2 are passed to the session unchanged,
    // matching BalanceIndexMode's 0..2.
    IndexSelector->addItems(
        {QStringLiteral(" Disable"), QStringLiteral("  E.C.I."), QStringLiteral("Average")});
    IndexSelector->setAccessibleName(selectorLabel->text());
    selectorLabel->setBuddy(IndexSelector);
    BalanceTitle = new QLabel(this);
    BalanceValue = new QLabel(this);
    QFont big = BalanceValue->font();
    big.setPointSize(16);
    big.setBold(true);
    BalanceValue->setFont(big);
    SetTextColour(BalanceValue, QColor(0, 0, 128));
    selectorRow->addWidget(selectorLabel);
    selectorRow->addWidget(IndexSelector);
    selectorRow->addSpacing(16);
    selectorRow->addWidget(BalanceTitle);
    selectorRow->addWidget(BalanceValue);
    selectorRow->addStretch();
    // Qt also emits this when the index is set from code, so setting the selector writes that mode
    // into the session and shows it.
    connect(IndexSelector, &QComboBox::currentIndexChanged, this, [this](int mode) {
        session_.SetBalanceIndexMode(mode);
        ShowBalanceIndex(mode);
    });

    // Thirteen rows and three columns; FillBalanceGrid counts both from 1 and writes cell r, c at
    // r - 1, c - 1.
    BalanceGrid = new QTableWidget(13, 3, this);
    BalanceGrid->setAccessibleName(QStringLiteral("經絡平衡指標"));
    BalanceGrid->setHorizontalHeaderLabels(
        {QStringLiteral("左 側"), QStringLiteral("右 側"), QStringLiteral("合 併")});
    BalanceGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BalanceGrid->setSelectionMode(QAbstractItemView::NoSelection);
    BalanceGrid->setFocusPolicy(Qt::NoFocus);
    BalanceGrid->verticalHeader()->setDefaultSectionSize(20);
    BalanceGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Scroll bars are off, so the fixed width and the 20-pixel rows must hold all thirteen rows
    // and three columns.
    BalanceGrid->setFixedWidth(260);
    BalanceGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    BalanceGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    Grid = new ValueGrid(this);
    Grid->SetHeaders(HeadersFor(st.tables));
    // Display only: the grid takes no input, and its content comes from FillGrid.
    Grid->setEnabled(false);
    GridTitle = new QLabel(this);
    GridModeButton =
        new QPushButton(QIcon(QStringLiteral(":/icons/values.svg")), QStringLiteral("測定值/檢定值"), this);
    GridModeButton->setAccessibleName(GridModeButton->text());
    connect(GridModeButton, &QPushButton::clicked, this, [this] {
        // Flips between measured values and quality values. Only the value grid and its title and
        // info fields are refilled; the rest of the page keeps its text.
        gridMode_ = gridMode_ == GridMode::Values ? GridMode::Quality : GridMode::Values;
        FillGrid();
    });
    auto* gridInfo = new QHBoxLayout;
    gridInfo->addWidget(GridTitle);
    gridInfo->addStretch();
    auto* bottomFields = new QGridLayout;
    AvgText = AddField(bottomFields, 0, 0, QStringLiteral("Avg:"), this);
    DateText = AddField(bottomFields, 0, 2, QStringLiteral("測量日期:"), this);
    TimeText = AddField(bottomFields, 0, 4, QStringLiteral("測量時間:"), this);
    MeasureAgeText = AddField(bottomFields, 0, 6, QStringLiteral("測量年齡:"), this);
    bottomFields->setColumnStretch(7, 1);
    gridInfo->addLayout(bottomFields);
    gridInfo->addWidget(GridModeButton);

    auto* recordBox = new QGroupBox(QStringLiteral("分析紀錄"), this);
    auto* recordLayout = new QVBoxLayout(recordBox);
    recordLayout->addWidget(recordList);
    recordLayout->addWidget(unfinished);
    recordBox->setFixedWidth(250);

    auto* left = new QVBoxLayout;
    left->addWidget(subject);
    left->addWidget(indices);
    left->addLayout(selectorRow);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(BalanceGrid);
    auto* gridColumn = new QVBoxLayout;
    gridColumn->addLayout(gridInfo);
    gridColumn->addWidget(Grid);
    gridColumn->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(gridColumn);
    bottom->addWidget(recordBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
}

void ConditionPage::ShowIdentity() {
    const SharedState& st = session_.State();
    const SubjectInfo shown = SubjectAsShown(st.subject, st.PrivacyMode);
    NameText->setText(Q(shown.Name));
    TelText->setText(Q(shown.Tel));
}

void ConditionPage::Fill() {
    const SubjectInfo& s = session_.State().subject;
    const MeasurementRecord& analysed = session_.Analysed();
    const AnalysisResult& result = session_.Result();
    // The current age is taken at now. FillGrid takes the age at measurement from the measurement
    // date instead.
    const double now = OleNow();
    CustNoText->setText(Q(s.CustNo));
    ShowIdentity();
    // A birth of zero or less counts as unknown: both the birth date and the age are left empty.
    BirthText->setText(s.Birth > 0 ? Q(ShortDateText(s.Birth)) : QString());
    AgeText->setText(s.Birth > 0 ? Q(FormatAge(s.Birth, now)) : QString());
    SexText->setText(s.Male ? QStringLiteral("男  性") : QStringLiteral("女  性"));
    SetTextColour(SexText, ToQColor(SexTextColour(s.Male)));
    ModeText->setText(analysed.HighVoltage ? QStringLiteral("高電位(擴大)")
                                           : QStringLiteral("標準電位(正常)"));
    SetTextColour(ModeText, ToQColor(PotentialTextColour(analysed.HighVoltage)));
    HighNote->setVisible(analysed.HighVoltage);

    for (int i = 0; i < 5; ++i) {
        const IndexRowView row = IndexRowFor(i + 1, result, s.Male);
        IndexMeans[i]->setText(Q(row.means));
        IndexRatio[i]->setText(Q(row.ratio));
        IndexRange[i]->setText(Q(row.range));
        IndexTextLabel[i]->setText(Q(row.text));
        // Each bar's scale and fill come from IndexRowFor; the colour is set through the Highlight
        // role of the bar's palette.
        IndexBar[i]->setRange(0, row.barMax);
        IndexBar[i]->setValue(row.barValue);
        QPalette p = IndexBar[i]->palette();
        p.setColor(QPalette::Highlight, ToQColor(row.barColour));
        IndexBar[i]->setPalette(p);
    }
    LowEnergyLamp1->SetLit(result.LowEnergy);
    LowEnergyLamp1->SetBlinking(result.LowEnergy);
    // Uses the selector's index rather than the session's stored mode; the selector's handler
    // keeps the two the same.
    ShowBalanceIndex(IndexSelector->currentIndex());
    FillBalanceGrid();
    FillGrid();
}

void ConditionPage::ShowBalanceIndex(int mode) {
    const BalanceIndexView v = BalanceIndexFor(mode, session_.Result());
    BalanceTitle->setVisible(v.visible);
    BalanceValue->setVisible(v.visible);
    BalanceTitle->setText(Q(v.title) + QStringLiteral(":"));
    BalanceValue->setText(Q(v.value));
}

void ConditionPage::FillBalanceGrid() {
    // The view's rowTitles and cells are indexed from 1. QTableWidget deletes the item it
    // replaces, so refilling with new items does not pile them up.
    const BalanceGridView g = BalanceGridFor(session_.Result(), session_.State().tables);
    for (int r = 1; r <= 13; ++r) {
        auto* title = new QTableWidgetItem(Q(g.rowTitles[r]));
        for (int c = 1; c <= 3; ++c) {
            auto* item = new QTableWidgetItem(Q(g.cells[r][c].text));
            item->setTextAlignment(Qt::AlignCenter);
            item->setForeground(ToQColor(g.cells[r][c].colour));
            // Row 13 is the average row: its cells are bold, and its title below is bold in
            // kAverageTitleOrange.
            if (r == 13) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            BalanceGrid->setItem(r - 1, c - 1, item);
        }
        if (r == 13) {
            QFont f = title->font();
            f.setBold(true);
            title->setFont(f);
            title->setForeground(ToQColor(kAverageTitleOrange));
        }
        BalanceGrid->setVerticalHeaderItem(r - 1, title);
    }
}

void ConditionPage::FillGrid() {
    const MeasurementRecord& analysed = session_.Analysed();
    // gridMode_ picks values or quality; the same content supplies the title, shown as the Chinese
    // and English parts joined by two spaces, and the average.
    const GridContent content =
        AnalysisGridContent(gridMode_, analysed, session_.Result(), session_.State().tables);
    Grid->SetContent(content);
    GridTitle->setText(Q(content.title.chinese) + QStringLiteral("  ") + Q(content.title.english));
    AvgText->setText(Q(content.average));
    const double birth = session_.State().subject.Birth;
    // A MeDate of 0 means no measurement date, so date, time and measurement age stay empty. The
    // age also needs a known birth. It is taken at the measurement date, so a measurement a year
    // old shows an age one year below AgeText.
    DateText->setText(analysed.MeDate != 0 ? Q(ShortDateText(analysed.MeDate)) : QString());
    TimeText->setText(analysed.MeDate != 0 ? Q(oruk::TimeText(analysed.MeDate)) : QString());
    MeasureAgeText->setText(analysed.MeDate != 0 && birth > 0 ? Q(FormatAge(birth, analysed.MeDate))
                                                              : QString());
}

} // namespace oruk::gui
