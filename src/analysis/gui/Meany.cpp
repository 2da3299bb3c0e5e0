#include "analysis/gui/Meany.h"

#include "analysis/AnalysisPage.h"
#include "core/OleDate.h"
#include "analysis/gui/PrintOptionsPanel.h"
#include "analysis/gui/RecordListModel.h"
#include "core/Launcher.h"
#include "widgets/Lamp.h"
#include "widgets/MeMsag.h"
#include "widgets/ValueGrid.h"
#include "charts/ChartChoice.h"
#include "programs/ReportInputs.h"
#include "widgets/ChartView.h"
#include "widgets/ReportPrinting.h"
#include "widgets/PictureBox.h"
#include "records/Records.h"
#include "records/ReferenceTexts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace oruk::gui {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QColor ToColour(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

void SetTextColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QString Joined(const std::vector<std::string>& lines) {
    QStringList out;
    for (const auto& l : lines)
        out << Q(l);
    return out.join(QLatin1Char('\n'));
}

QTextEdit* MakePane(QWidget* parent, const QString& name) {
    auto* pane = new QTextEdit(parent);
    pane->setReadOnly(true);
    pane->setAcceptRichText(false);
    pane->setAccessibleName(name);
    return pane;
}

QListWidget* MakeList(QWidget* parent, const QString& name) {
    auto* list = new QListWidget(parent);
    list->setAccessibleName(name);
    return list;
}

QToolButton* MakeToolButton(QWidget* parent, const QString& caption, const QString& icon,
                            const QString& hint = {}) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setAccessibleName(caption);
    if (!icon.isEmpty())
        b->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
    b->setIconSize(QSize(28, 28));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setToolTip(hint.isEmpty() ? caption : hint);
    return b;
}

QString SelectedText(QTextEdit* pane) {
    return pane->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QString SelectedText(QPlainTextEdit* pane) {
    return pane->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// A label and its value side by side, the label the value's buddy.
QLabel* AddField(QGridLayout* grid, int row, int column, const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    auto* value = new QLabel(parent);
    value->setAccessibleName(caption);
    label->setBuddy(value);
    grid->addWidget(label, row, column);
    grid->addWidget(value, row, column + 1);
    return value;
}

} // namespace

TMeany::TMeany(AnalysisWindowContext context, QWidget* parent) : QDialog(parent), ctx_(std::move(context)) {
    setWindowTitle(QStringLiteral("資料分析"));
    if (!ctx_.launch)
        ctx_.launch = [](const std::string& program, const std::string& params) {
            LaunchProgram(program, params);
        };
    SharedState& st = ctx_.state;
    analysed_ = st.current;
    if (ctx_.texts && ctx_.texts->IsOpen()) {
        try {
            topics_ = ReadReferenceTopics(*ctx_.texts);
        } catch (const DbError&) {
            topics_.clear(); // the texts stay empty; the analysis itself is shown
        }
    }

    PageControl1 = new QTabWidget(this);
    std::array<QWidget*, 8> pages{};
    for (int p = 1; p <= 8; ++p) {
        pages[p - 1] = new QWidget(PageControl1);
        PageControl1->addTab(pages[p - 1], Q(PageCaption(p)));
    }
    records_ = new RecordListModel(ctx_.main, this);
    BuildRecordLists();
    BuildPage1(pages[0]);
    BuildPage2(pages[1]);
    BuildTextPages();
    BuildProgramPage(pages[5]);

    TreatmentRecord = new QPlainTextEdit(pages[6]);
    TreatmentRecord->setAccessibleName(PageControl1->tabText(6));
    auto* memoLayout = new QVBoxLayout(pages[6]);
    memoLayout->addWidget(TreatmentRecord);
    connect(TreatmentRecord, &QPlainTextEdit::textChanged, this, [this] {
        if (!loadingMemo_)
            memoChanged_ = true;
    });

    PrintOptions = new PrintOptionsPanel(pages[7]);
    auto* printLayout = new QVBoxLayout(pages[7]);
    printLayout->addWidget(PrintOptions);
    connect(PrintOptions->PrintButton, &QPushButton::clicked, this, &TMeany::Print);
    connect(PrintOptions->SetupButton, &QPushButton::clicked, this, [this] { SetUpPrinter(this); });

    // The reference-program list beside the pages, shown with pages 3-5.
    ReferenceList = MakeList(this, QStringLiteral("多經絡分析"));
    auto* referenceBox = new QGroupBox(QStringLiteral("多經絡分析"), this);
    auto* referenceLayout = new QVBoxLayout(referenceBox);
    referenceLayout->addWidget(ReferenceList);
    referenceBox->setFixedWidth(190);
    connect(ReferenceList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!following_)
            ReferenceSelected(row);
    });

    ExitButton = new QPushButton(QIcon(QStringLiteral(":/icons/exit.svg")), QStringLiteral("離  開"), this);
    ExitButton->setAccessibleName(ExitButton->text());
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::accept);

    StatusPanel1 = new QLabel(this);
    StatusPanel2 = new QLabel(QString::fromUtf8(kResearchNotice), this);
    for (QLabel* panel : {StatusPanel1, StatusPanel2}) {
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
    }
    auto* statusBar = new QHBoxLayout;
    statusBar->addWidget(StatusPanel1, 1);
    statusBar->addWidget(StatusPanel2, 1);
    statusBar->addWidget(ExitButton);

    auto* body = new QHBoxLayout;
    body->addWidget(PageControl1, 1);
    body->addWidget(referenceBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(statusBar);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TMeany::PageChanged);

    blink_ = new QTimer(this);
    blink_->setInterval(500);
    connect(blink_, &QTimer::timeout, this, [this] {
        const bool lit = LowEnergyLabel->palette().color(QPalette::WindowText) == QColor(Qt::red);
        SetTextColour(LowEnergyLabel, lit ? palette().color(QPalette::Window) : QColor(Qt::red));
    });

    // Opening: the analysis, the subject's records with the analysed one selected, the page last
    // shown, the texts and lists, the print options and the index selector.
    LoadTreatmentRecord(ReportTreatmentText(JoinMemo(analysed_.Memo)));
    records_->SetSubject(st.subject.CustNo);
    const bool haveRecords = !TrimText(st.subject.CustNo).empty() && records_->TotalRows() > 0;
    for (QWidget* w : {static_cast<QWidget*>(RecordList1), static_cast<QWidget*>(RecordList2),
                       static_cast<QWidget*>(RecordListButton)})
        w->setEnabled(haveRecords);
    if (TrimText(st.subject.CustNo).empty())
        RecordListButton->setEnabled(false);
    if (auto row = records_->RowOfKey(analysed_.MKey)) {
        quietSelect_ = true;
        RecordList1->selectRow(*row);
        quietSelect_ = false;
    }
    PrintOptions->SetOptions(ReportOptions::Parse(st.settings.AnalysisOptionFlags));
    IndexSelector->setCurrentIndex(std::clamp(st.settings.AnalysisChartMode, 0, 2));
    Analyse();
    FillAll();
    const int page = std::clamp(st.AnalysisLastPage, 0, 7);
    PageControl1->setCurrentIndex(page);
    PageChanged(page);
    resize(1240, 800);
}

TMeany::~TMeany() = default;

// ---- building ------------------------------------------------------------------------------

void TMeany::BuildRecordLists() {
    auto makeView = [this](const QString& name) {
        auto* view = new QTableView(this);
        view->setModel(records_);
        view->setAccessibleName(name);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->verticalHeader()->hide();
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setStyleSheet(QStringLiteral("QTableView { selection-color: blue; }"));
        return view;
    };
    RecordList1 = makeView(QStringLiteral("分析紀錄"));
    RecordList2 = makeView(QStringLiteral("載入分析紀錄"));
    QItemSelectionModel* own = RecordList2->selectionModel();
    RecordList2->setSelectionModel(RecordList1->selectionModel()); // one selection, two views
    delete own;
    connect(RecordList1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!quietSelect_ && current.isValid())
                    RecordRowChanged(current.row());
            });
    Unfinished1 = new QLabel(QStringLiteral("Unfinished"), this);
    Unfinished2 = new QLabel(QStringLiteral("Unfinished"), this);
    for (QLabel* l : {Unfinished1, Unfinished2}) {
        SetTextColour(l, Qt::red);
        l->hide();
    }
}

void TMeany::BuildPage1(QWidget* page) {
    const SharedState& st = ctx_.state;
    auto* subject = new QGroupBox(QStringLiteral("受測者資料"), page);
    auto* sg = new QGridLayout(subject);
    CustNoText = AddField(sg, 0, 0, QStringLiteral("編號:"), subject);
    NameText = AddField(sg, 0, 2, QStringLiteral("姓名:"), subject);
    SexText = AddField(sg, 0, 4, QStringLiteral("性別:"), subject);
    BirthText = AddField(sg, 1, 0, QStringLiteral("生日:"), subject);
    AgeText = AddField(sg, 1, 2, QStringLiteral("年齡:"), subject);
    TelText = AddField(sg, 1, 4, QStringLiteral("電話:"), subject);
    ModeText = AddField(sg, 2, 0, QStringLiteral("測量方式:"), subject);
    HighNote = new QLabel(QStringLiteral("以高電位能量評分"), subject);
    SetTextColour(HighNote, Qt::red);
    sg->addWidget(HighNote, 2, 2, 1, 3);
    sg->setColumnStretch(5, 1);

    auto* indices = new QGroupBox(QStringLiteral("體能及精神狀況"), page);
    auto* ig = new QGridLayout(indices);
    for (int i = 0; i < 5; ++i) {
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
    LowEnergyLamp1 = new TALed(indices, 14);
    LowEnergyLamp1->SetColour(Qt::red);
    ig->addWidget(LowEnergyLamp1, 0, 6);

    auto* selectorRow = new QHBoxLayout;
    auto* selectorLabel = new QLabel(QStringLiteral("能量組成平衡指標 E.C.I."), page);
    IndexSelector = new QComboBox(page);
    IndexSelector->addItems(
        {QStringLiteral(" Disable"), QStringLiteral("  E.C.I."), QStringLiteral("Average")});
    IndexSelector->setAccessibleName(selectorLabel->text());
    selectorLabel->setBuddy(IndexSelector);
    BalanceTitle = new QLabel(page);
    BalanceValue = new QLabel(page);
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
    connect(IndexSelector, &QComboBox::currentIndexChanged, this, [this](int mode) {
        ctx_.state.settings.AnalysisChartMode = mode;
        const BalanceIndexView v = BalanceIndexFor(mode, result_);
        BalanceTitle->setVisible(v.visible);
        BalanceValue->setVisible(v.visible);
        BalanceTitle->setText(Q(v.title) + QStringLiteral(":"));
        BalanceValue->setText(Q(v.value));
    });

    BalanceGrid = new QTableWidget(13, 3, page);
    BalanceGrid->setAccessibleName(QStringLiteral("經絡平衡指標"));
    BalanceGrid->setHorizontalHeaderLabels(
        {QStringLiteral("左 側"), QStringLiteral("右 側"), QStringLiteral("合 併")});
    BalanceGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BalanceGrid->setSelectionMode(QAbstractItemView::NoSelection);
    BalanceGrid->setFocusPolicy(Qt::NoFocus);
    BalanceGrid->verticalHeader()->setDefaultSectionSize(20);
    BalanceGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    BalanceGrid->setFixedWidth(260);
    BalanceGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    BalanceGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    Grid = new ValueGrid(page);
    Grid->SetHeaders(HeadersFor(st.tables));
    Grid->setEnabled(false);
    GridTitle = new QLabel(page);
    GridModeButton =
        new QPushButton(QIcon(QStringLiteral(":/icons/values.svg")), QStringLiteral("測定值/檢定值"), page);
    GridModeButton->setAccessibleName(GridModeButton->text());
    connect(GridModeButton, &QPushButton::clicked, this, [this] {
        gridMode_ = gridMode_ == GridMode::Values ? GridMode::Quality : GridMode::Values;
        FillGrid();
    });
    auto* gridInfo = new QHBoxLayout;
    gridInfo->addWidget(GridTitle);
    gridInfo->addStretch();
    auto* bottomFields = new QGridLayout;
    AvgText = AddField(bottomFields, 0, 0, QStringLiteral("Avg:"), page);
    DateText = AddField(bottomFields, 0, 2, QStringLiteral("測量日期:"), page);
    TimeText = AddField(bottomFields, 0, 4, QStringLiteral("測量時間:"), page);
    MeasureAgeText = AddField(bottomFields, 0, 6, QStringLiteral("測量年齡:"), page);
    bottomFields->setColumnStretch(7, 1);
    gridInfo->addLayout(bottomFields);
    gridInfo->addWidget(GridModeButton);

    auto* recordBox = new QGroupBox(QStringLiteral("分析紀錄"), page);
    auto* recordLayout = new QVBoxLayout(recordBox);
    recordLayout->addWidget(RecordList1);
    recordLayout->addWidget(Unfinished1);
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
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(bottom);
}

void TMeany::BuildPage2(QWidget* page) {
    static const char* const kFamilyIcons[] = {"chart-integrated", "chart-meridian", "chart-yinyang",
                                               "chart-qiblood", "chart-elements"};
    auto* buttons = new QHBoxLayout;
    // Two groups: a family stays pressed while one of its charts is chosen.
    auto* families = new QButtonGroup(page);
    auto* charts = new QButtonGroup(page);
    for (int f = 1; f <= kChartFamilies; ++f) {
        const QString hint = Q(ChartFamilyHint(f));
        FamilyButton[f - 1] = MakeToolButton(page, hint, QString::fromUtf8(kFamilyIcons[f - 1]), hint);
        FamilyButton[f - 1]->setCheckable(true);
        families->addButton(FamilyButton[f - 1]);
        buttons->addWidget(FamilyButton[f - 1]);
        connect(FamilyButton[f - 1], &QToolButton::clicked, this, [this, f] { ChooseFamily(f); });
    }
    buttons->addSpacing(20);
    for (int c = 1; c <= 3; ++c) {
        ChartButton[c - 1] = MakeToolButton(page, QString(), QStringLiteral("chart-bar"));
        ChartButton[c - 1]->setCheckable(true);
        charts->addButton(ChartButton[c - 1]);
        ChartButton[c - 1]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        buttons->addWidget(ChartButton[c - 1]);
        connect(ChartButton[c - 1], &QToolButton::clicked, this, [this, c] { ChooseChart(c); });
    }
    buttons->addStretch();
    LowEnergyLamp2 = new TALed(page, 14);
    LowEnergyLamp2->SetColour(Qt::red);
    LowEnergyLabel = new QLabel(QStringLiteral("平均能量過低"), page);
    QFont bold = LowEnergyLabel->font();
    bold.setBold(true);
    LowEnergyLabel->setFont(bold);
    SetTextColour(LowEnergyLabel, Qt::red);
    buttons->addWidget(LowEnergyLamp2);
    buttons->addWidget(LowEnergyLabel);
    RecordListButton = MakeToolButton(page, QStringLiteral("載入分析紀錄"), QStringLiteral("load-record"));
    buttons->addWidget(RecordListButton);

    ChartCaption = new QLabel(page);
    ChartCaption->setFont(QFont(QStringLiteral("Tahoma"), 8));
    SetTextColour(ChartCaption, Qt::blue);
    auto* chartArea = new QWidget(page);
    Chart = new ChartView(chartArea);
    Chart->setMinimumSize(965, 554);
    Chart->installEventFilter(this);
    auto* chartLayout = new QGridLayout(chartArea);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(Chart, 0, 0);
    auto* overlay = new QWidget(chartArea);
    overlay->setAutoFillBackground(true);
    auto* overlayLayout = new QVBoxLayout(overlay);
    RecordList2->setParent(overlay);
    Unfinished2->setParent(overlay);
    overlayLayout->addWidget(RecordList2);
    overlayLayout->addWidget(Unfinished2);
    overlay->setFixedSize(260, 300);
    overlay->hide();
    chartLayout->addWidget(overlay, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    connect(RecordListButton, &QToolButton::clicked, overlay,
            [overlay] { overlay->setVisible(!overlay->isVisible()); });

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(ChartCaption);
    layout->addWidget(chartArea, 1);
}

void TMeany::BuildTextPages() {
    auto page = [this](int n) { return PageControl1->widget(n - 1); };
    auto addSelectButtons = [this](int n, QBoxLayout* row) {
        SelectAllButton[n - 3] = new QPushButton(QIcon(QStringLiteral(":/icons/select-all.svg")),
                                                 QStringLiteral("全選"), PageControl1->widget(n - 1));
        PasteButton[n - 3] = new QPushButton(QIcon(QStringLiteral(":/icons/paste.svg")),
                                             QStringLiteral("貼上"), PageControl1->widget(n - 1));
        PasteButton[n - 3]->setToolTip(QStringLiteral("將選取的資料貼入處置記錄"));
        SelectAllButton[n - 3]->setAccessibleName(QStringLiteral("全選"));
        PasteButton[n - 3]->setAccessibleName(QStringLiteral("貼上"));
        PasteButton[n - 3]->setEnabled(false);
        row->addWidget(SelectAllButton[n - 3]);
        row->addWidget(PasteButton[n - 3]);
        connect(SelectAllButton[n - 3], &QPushButton::clicked, this, [this, n] { SelectAllOfPage(n); });
        connect(PasteButton[n - 3], &QPushButton::clicked, this, [this, n] { PasteFromPage(n); });
    };
    auto listBox = [](QWidget* parent, const QString& title, QListWidget* list) {
        auto* box = new QGroupBox(title, parent);
        auto* l = new QVBoxLayout(box);
        l->addWidget(list);
        box->setFixedWidth(230);
        return box;
    };
    auto paneBox = [](QWidget* parent, const QString& title, QTextEdit* pane) {
        auto* box = new QGroupBox(title, parent);
        auto* l = new QVBoxLayout(box);
        l->addWidget(pane);
        return box;
    };

    // Page 3: findings.
    {
        QWidget* p = page(3);
        FindingList = MakeList(p, QStringLiteral("單經絡分析"));
        DetailsPane = MakePane(p, QStringLiteral("詳細說明"));
        RyodorakuPane = MakePane(p, QStringLiteral("良導絡辨症"));
        auto* row = new QHBoxLayout;
        row->addStretch();
        addSelectButtons(3, row);
        auto* panes = new QVBoxLayout;
        panes->addWidget(paneBox(p, QStringLiteral("詳細說明"), DetailsPane), 3);
        panes->addWidget(paneBox(p, QStringLiteral("良導絡辨症"), RyodorakuPane), 2);
        panes->addLayout(row);
        auto* layout = new QHBoxLayout(p);
        layout->addWidget(listBox(p, QStringLiteral("單經絡分析"), FindingList));
        layout->addLayout(panes, 1);
        connect(FindingList, &QListWidget::currentRowChanged, this, [this](int r) {
            if (!following_)
                FindingSelected(r);
        });
    }
    // Page 4: prescriptions with their three advice buttons.
    {
        QWidget* p = page(4);
        PrescriptionList = MakeList(p, QStringLiteral("醫方建議"));
        PrescriptionPane = MakePane(p, QStringLiteral("醫方資料"));
        medGroup_ = new QButtonGroup(this);
        auto* row = new QHBoxLayout;
        const std::pair<const char*, const char*> meds[] = {
            {"針  灸", "advice-acupuncture"}, {"漢  方", "advice-herbal"}, {"按  摩", "advice-massage"}};
        for (int i = 0; i < 3; ++i) {
            MedButton[i] =
                MakeToolButton(p, QString::fromUtf8(meds[i].first), QString::fromUtf8(meds[i].second));
            MedButton[i]->setCheckable(true);
            medGroup_->addButton(MedButton[i], i + 1);
            row->addWidget(MedButton[i]);
            connect(MedButton[i], &QToolButton::clicked, this, [this, i] {
                if (referenceProgram_)
                    PrescriptionPane->setPlainText(Q(referenceProgram_->ProMed[i + 1]));
            });
        }
        row->addStretch();
        addSelectButtons(4, row);
        auto* panes = new QVBoxLayout;
        panes->addWidget(paneBox(p, QStringLiteral("醫方資料"), PrescriptionPane), 1);
        panes->addLayout(row);
        auto* layout = new QHBoxLayout(p);
        layout->addWidget(listBox(p, QStringLiteral("辨證項目"), PrescriptionList));
        layout->addLayout(panes, 1);
        connect(PrescriptionList, &QListWidget::currentRowChanged, this, [this](int r) {
            if (!following_)
                PrescriptionSelected(r);
        });
    }
    // Page 5: diet with its five advice buttons.
    {
        QWidget* p = page(5);
        DietList = MakeList(p, QStringLiteral("食物療法表列"));
        DietPane = MakePane(p, QStringLiteral("養生建議"));
        helGroup_ = new QButtonGroup(this);
        auto* row = new QHBoxLayout;
        const std::pair<const char*, const char*> hels[] = {{"營養素", "advice-nutrients"},
                                                            {"禁  忌", "advice-avoid"},
                                                            {"藥  膳", "advice-diet"},
                                                            {"花草茶", "advice-tea"},
                                                            {"按  摩", "advice-massage"}};
        for (int i = 0; i < 5; ++i) {
            HelButton[i] =
                MakeToolButton(p, QString::fromUtf8(hels[i].first), QString::fromUtf8(hels[i].second));
            HelButton[i]->setCheckable(true);
            helGroup_->addButton(HelButton[i], i + 1);
            row->addWidget(HelButton[i]);
            connect(HelButton[i], &QToolButton::clicked, this, [this, i] {
                if (referenceProgram_)
                    DietPane->setPlainText(Q(referenceProgram_->ProHel[i + 1]));
            });
        }
        row->addStretch();
        addSelectButtons(5, row);
        auto* panes = new QVBoxLayout;
        panes->addWidget(paneBox(p, QStringLiteral("養生建議"), DietPane), 1);
        panes->addLayout(row);
        auto* layout = new QHBoxLayout(p);
        layout->addWidget(listBox(p, QStringLiteral("食物療法表列"), DietList));
        layout->addLayout(panes, 1);
        connect(DietList, &QListWidget::currentRowChanged, this, [this](int r) {
            if (!following_)
                DietSelected(r);
        });
    }
    for (QTextEdit* pane : {DetailsPane, RyodorakuPane, PrescriptionPane, DietPane})
        connect(pane, &QTextEdit::selectionChanged, this, &TMeany::UpdatePasteButtons);
}

void TMeany::BuildProgramPage(QWidget* p) {
    ExpertList = MakeList(p, QStringLiteral("療程項目"));
    ProgramText = new QPlainTextEdit(p);
    ProgramText->setReadOnly(true);
    ProgramText->setAccessibleName(QStringLiteral("療程說明"));
    connect(ProgramText, &QPlainTextEdit::selectionChanged, this, &TMeany::UpdatePasteButtons);
    ProgramPicture = new PictureBox(p);
    ProgramPicture->setMinimumSize(260, 200);
    ScaleLabel = new QLabel(p);
    PictureChoice = new QComboBox(p);
    PictureChoice->addItems({QStringLiteral("圖片 1"), QStringLiteral("圖片 2"), QStringLiteral("圖片 3")});
    PictureChoice->setAccessibleName(QStringLiteral("療程圖片"));

    auto* launchRow = new QHBoxLayout;
    for (int n = 1; n <= 4; ++n) {
        LaunchButton[n - 1] = new QPushButton(QIcon(QStringLiteral(":/icons/userfunc.svg")),
                                              QStringLiteral("功能 %1").arg(n), p);
        LaunchButton[n - 1]->setAccessibleName(LaunchButton[n - 1]->text());
        LaunchButton[n - 1]->setEnabled(false);
        launchRow->addWidget(LaunchButton[n - 1]);
        connect(LaunchButton[n - 1], &QPushButton::clicked, this, [this, n] {
            if (expertProgram_)
                ctx_.launch(TrimText(expertProgram_->ProPrg[n]), TrimText(expertProgram_->ProParm[n]));
        });
    }
    launchRow->addStretch();
    auto* selectRow = new QHBoxLayout;
    selectRow->addStretch();
    SelectAllButton[3] =
        new QPushButton(QIcon(QStringLiteral(":/icons/select-all.svg")), QStringLiteral("全選"), p);
    PasteButton[3] = new QPushButton(QIcon(QStringLiteral(":/icons/paste.svg")), QStringLiteral("貼上"), p);
    PasteButton[3]->setToolTip(QStringLiteral("將選取的資料貼入處置記錄"));
    PasteButton[3]->setEnabled(false);
    SelectAllButton[3]->setAccessibleName(QStringLiteral("全選"));
    PasteButton[3]->setAccessibleName(QStringLiteral("貼上"));
    selectRow->addWidget(SelectAllButton[3]);
    selectRow->addWidget(PasteButton[3]);
    connect(SelectAllButton[3], &QPushButton::clicked, this, [this] { SelectAllOfPage(6); });
    connect(PasteButton[3], &QPushButton::clicked, this, [this] { PasteFromPage(6); });

    auto* listBox = new QGroupBox(QStringLiteral("療程項目"), p);
    auto* ll = new QVBoxLayout(listBox);
    ll->addWidget(ExpertList);
    listBox->setFixedWidth(230);
    auto* textBox = new QGroupBox(QStringLiteral("療程說明"), p);
    auto* tl = new QVBoxLayout(textBox);
    tl->addWidget(ProgramText);
    tl->addLayout(selectRow);
    auto* pictureBox = new QGroupBox(QStringLiteral("療程圖片"), p);
    auto* pl = new QVBoxLayout(pictureBox);
    auto* pictureTop = new QHBoxLayout;
    pictureTop->addWidget(PictureChoice);
    pictureTop->addStretch();
    pictureTop->addWidget(ScaleLabel);
    pl->addLayout(pictureTop);
    pl->addWidget(ProgramPicture, 1);
    auto* right = new QHBoxLayout;
    right->addWidget(textBox, 1);
    right->addWidget(pictureBox, 1);
    auto* column = new QVBoxLayout;
    column->addLayout(right, 1);
    column->addLayout(launchRow);
    auto* layout = new QHBoxLayout(p);
    layout->addWidget(listBox);
    layout->addLayout(column, 1);
    connect(ExpertList, &QListWidget::currentRowChanged, this, &TMeany::ExpertSelected);
}

// ---- filling -------------------------------------------------------------------------------

void TMeany::Analyse() {
    try {
        result_ =
            oruk::Analyse(analysed_, ctx_.state.subject.Male, ctx_.state.subject.Birth, ctx_.state.tables);
        analysed_ok_ = true;
    } catch (const AnalysisError&) {
        result_ = AnalysisResult{};
        analysed_ok_ = false;
    }
}

void TMeany::FillAll() {
    FillPage1();
    ShowChart();
    FillLists();
    FillPrograms();
}

void TMeany::FillPage1() {
    const SubjectInfo& s = ctx_.state.subject;
    const double now = OleNow();
    CustNoText->setText(Q(s.CustNo));
    NameText->setText(Q(s.Name));
    TelText->setText(Q(s.Tel));
    BirthText->setText(s.Birth > 0 ? Q(ShortDateText(s.Birth)) : QString());
    AgeText->setText(s.Birth > 0 ? Q(FormatAge(s.Birth, now)) : QString());
    SexText->setText(s.Male ? QStringLiteral("男  性") : QStringLiteral("女  性"));
    SetTextColour(SexText, s.Male ? QColor(0, 128, 0) : QColor(Qt::red));
    ModeText->setText(analysed_.HighVoltage ? QStringLiteral("高電位(擴大)")
                                            : QStringLiteral("標準電位(正常)"));
    SetTextColour(ModeText, analysed_.HighVoltage ? QColor(Qt::red) : QColor(0, 128, 0));
    HighNote->setVisible(analysed_.HighVoltage);

    for (int i = 0; i < 5; ++i) {
        const IndexRowView row = IndexRowFor(i + 1, result_, s.Male);
        IndexMeans[i]->setText(Q(row.means));
        IndexRatio[i]->setText(Q(row.ratio));
        IndexRange[i]->setText(Q(row.range));
        IndexTextLabel[i]->setText(Q(row.text));
        IndexBar[i]->setRange(0, row.barMax);
        IndexBar[i]->setValue(row.barValue);
        QPalette p = IndexBar[i]->palette();
        p.setColor(QPalette::Highlight, ToColour(row.barColour));
        IndexBar[i]->setPalette(p);
    }
    LowEnergyLamp1->SetLit(result_.LowEnergy);
    LowEnergyLamp1->SetBlinking(result_.LowEnergy);

    const BalanceIndexView v = BalanceIndexFor(IndexSelector->currentIndex(), result_);
    BalanceTitle->setVisible(v.visible);
    BalanceValue->setVisible(v.visible);
    BalanceTitle->setText(Q(v.title) + QStringLiteral(":"));
    BalanceValue->setText(Q(v.value));

    const BalanceGridView g = BalanceGridFor(result_, ctx_.state.tables);
    for (int r = 1; r <= 13; ++r) {
        auto* title = new QTableWidgetItem(Q(g.rowTitles[r]));
        for (int c = 1; c <= 3; ++c) {
            auto* item = new QTableWidgetItem(Q(g.cells[r][c].text));
            item->setTextAlignment(Qt::AlignCenter);
            item->setForeground(ToColour(g.cells[r][c].colour));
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
            title->setForeground(ToColour(kAverageTitleOrange));
        }
        BalanceGrid->setVerticalHeaderItem(r - 1, title);
    }
    FillGrid();
}

void TMeany::FillGrid() {
    const GridContent content = AnalysisGridContent(gridMode_, analysed_, result_, ctx_.state.tables);
    Grid->SetContent(content);
    GridTitle->setText(Q(content.title.chinese) + QStringLiteral("  ") + Q(content.title.english));
    AvgText->setText(Q(content.average));
    const double birth = ctx_.state.subject.Birth;
    DateText->setText(analysed_.MeDate != 0 ? Q(ShortDateText(analysed_.MeDate)) : QString());
    TimeText->setText(analysed_.MeDate != 0 ? Q(oruk::TimeText(analysed_.MeDate)) : QString());
    MeasureAgeText->setText(analysed_.MeDate != 0 && birth > 0 ? Q(FormatAge(birth, analysed_.MeDate))
                                                               : QString());
}

void TMeany::ShowChart() {
    auto& flags = ctx_.state.AnalysisChartFlags;
    const int family = flags[1];
    const int count = ChartChoiceCount(family);
    const int choice = family >= 1 && family <= kChartFamilies ? flags[family + 1] : 0;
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
    shownChart_ = ChartOfChoice(family, choice);
    if (shownChart_) {
        ChartInput input;
        input.result = &result_;
        input.tables = &ctx_.state.tables;
        input.male = ctx_.state.subject.Male;
        input.workDir = ctx_.state.WorkDir.string();
        Chart->ShowChart(*shownChart_, input);
        ChartCaption->setText(Q(std::string(oruk::ChartCaption(*shownChart_))));
        if (PageControl1->currentIndex() == 1)
            StatusPanel1->setText(Q(ChartStatusText(family, choice)));
    } else {
        Chart->Clear();
        ChartCaption->clear();
    }
    LowEnergyLamp2->SetLit(result_.LowEnergy);
    LowEnergyLamp2->SetBlinking(result_.LowEnergy);
    LowEnergyLamp2->setVisible(result_.LowEnergy);
    LowEnergyLabel->setVisible(result_.LowEnergy);
    if (result_.LowEnergy)
        blink_->start();
    else
        blink_->stop();
}

void TMeany::ChooseFamily(int family) {
    ctx_.state.AnalysisChartFlags[1] = family;
    ShowChart();
}

void TMeany::ChooseChart(int choice) {
    auto& flags = ctx_.state.AnalysisChartFlags;
    if (flags[1] >= 1 && flags[1] <= kChartFamilies)
        flags[flags[1] + 1] = choice;
    ShowChart();
}

void TMeany::FillLists() {
    findings_ = FindingItems(result_);
    prescriptions_ = PrescriptionItems(result_);
    diet_ = DietItems(result_);
    following_ = true;
    auto fill = [](QListWidget* list, const std::vector<EvaluationItem>& items) {
        list->clear();
        for (const auto& item : items)
            list->addItem(Q(item.Item));
    };
    fill(FindingList, findings_);
    fill(PrescriptionList, prescriptions_);
    fill(DietList, diet_);
    DetailsPane->clear();
    RyodorakuPane->clear();
    PrescriptionPane->clear();
    DietPane->clear();
    // The first item of each list with its texts; the lists do not follow each other here.
    if (!prescriptions_.empty()) {
        PrescriptionList->setCurrentRow(0);
        PrescriptionPane->setPlainText(
            Joined(PrescriptionTextsFor(prescriptions_[0], result_, TopicFor(prescriptions_[0].Code))));
    }
    if (!diet_.empty()) {
        DietList->setCurrentRow(0);
        DietPane->setPlainText(Joined(DietTextsFor(diet_[0], result_, TopicFor(diet_[0].Code))));
    }
    following_ = false;
    if (!findings_.empty()) {
        following_ = true;
        FindingList->setCurrentRow(0);
        following_ = false;
        FindingSelected(0);
    }
    SetAdviceButtonsEnabled(false);
}

void TMeany::FillPrograms() {
    const MatchSubject who{ctx_.state.subject.Male, ctx_.state.subject.Birth, OleNow()};
    expertMatches_.clear();
    referenceMatches_.clear();
    if (analysed_ok_) {
        try {
            if (ctx_.main && ctx_.main->IsOpen())
                expertMatches_ = MatchPrograms(ProgramLibrary(*ctx_.main).ForMatching(), result_, who);
            if (ctx_.programs && ctx_.programs->IsOpen())
                referenceMatches_ = MatchPrograms(ProgramLibrary(*ctx_.programs).ForMatching(), result_, who);
        } catch (const DbError&) {
            // A library that cannot be read suggests nothing; the analysis is still shown.
        }
    }
    following_ = true;
    ReferenceList->clear();
    for (const auto& m : referenceMatches_)
        ReferenceList->addItem(Q(m.ProName));
    referenceProgram_.reset();
    following_ = false;
    ExpertList->clear(); // selects nothing: the description is cleared
    for (const auto& m : expertMatches_)
        ExpertList->addItem(Q(TrimText(m.ProName)));
    if (!expertMatches_.empty())
        ExpertList->setCurrentRow(0);
    else
        ExpertSelected(-1);
}

const ReferenceTopic* TMeany::TopicFor(int code) const {
    auto it = topics_.find(code);
    return it == topics_.end() ? nullptr : &it->second;
}

// ---- lists ---------------------------------------------------------------------------------

void TMeany::FindingSelected(int row) {
    if (row < 0 || row >= static_cast<int>(findings_.size()))
        return;
    const FindingTexts texts = FindingTextsFor(findings_[row], result_, TopicFor(findings_[row].Code));
    DetailsPane->setPlainText(Joined(texts.Details));
    RyodorakuPane->setPlainText(Joined(texts.Ryodoraku));
    SetAdviceButtonsEnabled(false);
    following_ = true;
    ReferenceList->setCurrentRow(-1);
    referenceProgram_.reset();
    if (auto p = FollowFromFinding(row, DietList->count())) {
        DietList->setCurrentRow(*p);
        DietPane->setPlainText(Joined(DietTextsFor(diet_[*p], result_, TopicFor(diet_[*p].Code))));
    }
    if (auto p = FollowFromFinding(row, PrescriptionList->count())) {
        PrescriptionList->setCurrentRow(*p);
        PrescriptionPane->setPlainText(
            Joined(PrescriptionTextsFor(prescriptions_[*p], result_, TopicFor(prescriptions_[*p].Code))));
    }
    following_ = false;
}

void TMeany::DietSelected(int row) {
    if (row < 0 || row >= static_cast<int>(diet_.size()))
        return;
    DietPane->setPlainText(Joined(DietTextsFor(diet_[row], result_, TopicFor(diet_[row].Code))));
    following_ = true;
    if (row < PrescriptionList->count()) {
        PrescriptionList->setCurrentRow(row);
        PrescriptionPane->setPlainText(
            Joined(PrescriptionTextsFor(prescriptions_[row], result_, TopicFor(prescriptions_[row].Code))));
    }
    if (auto f = FollowToFinding(row, FindingList->count())) {
        FindingList->setCurrentRow(*f);
        const FindingTexts texts = FindingTextsFor(findings_[*f], result_, TopicFor(findings_[*f].Code));
        DetailsPane->setPlainText(Joined(texts.Details));
        RyodorakuPane->setPlainText(Joined(texts.Ryodoraku));
    }
    following_ = false;
}

void TMeany::PrescriptionSelected(int row) {
    if (row < 0 || row >= static_cast<int>(prescriptions_.size()))
        return;
    PrescriptionPane->setPlainText(
        Joined(PrescriptionTextsFor(prescriptions_[row], result_, TopicFor(prescriptions_[row].Code))));
    following_ = true;
    if (row < DietList->count()) {
        DietList->setCurrentRow(row);
        DietPane->setPlainText(Joined(DietTextsFor(diet_[row], result_, TopicFor(diet_[row].Code))));
    }
    if (auto f = FollowToFinding(row, FindingList->count())) {
        FindingList->setCurrentRow(*f);
        const FindingTexts texts = FindingTextsFor(findings_[*f], result_, TopicFor(findings_[*f].Code));
        DetailsPane->setPlainText(Joined(texts.Details));
        RyodorakuPane->setPlainText(Joined(texts.Ryodoraku));
    }
    following_ = false;
}

void TMeany::ReferenceSelected(int row) {
    referenceProgram_.reset();
    if (row < 0 || row >= ReferenceList->count() || !ctx_.programs || !ctx_.programs->IsOpen()) {
        SetAdviceButtonsEnabled(false);
        return;
    }
    try {
        referenceProgram_ =
            ProgramLibrary(*ctx_.programs).FindProgramByName(ReferenceList->item(row)->text().toStdString());
    } catch (const DbError&) {
        referenceProgram_.reset();
    }
    if (!referenceProgram_) {
        SetAdviceButtonsEnabled(false);
        return;
    }
    DetailsPane->setPlainText(Q(referenceProgram_->ProData));
    PrescriptionPane->setPlainText(Q(referenceProgram_->ProMed[1]));
    DietPane->setPlainText(Q(referenceProgram_->ProHel[1]));
    SetAdviceButtonsEnabled(true);
    MedButton[0]->setChecked(true);
    HelButton[0]->setChecked(true);
}

void TMeany::ExpertSelected(int row) {
    expertProgram_.reset();
    if (row >= 0 && row < static_cast<int>(expertMatches_.size()) && ctx_.main && ctx_.main->IsOpen()) {
        try {
            expertProgram_ = ProgramLibrary(*ctx_.main).FindProgramByKey(expertMatches_[row].MKey);
        } catch (const DbError&) {
            expertProgram_.reset();
        }
    }
    if (!expertProgram_) {
        ProgramText->clear();
        ProgramPicture->SetPicture({});
        ProgramPicture->hide();
        ScaleLabel->clear();
        for (int n = 1; n <= 4; ++n) {
            LaunchButton[n - 1]->setEnabled(false);
            LaunchButton[n - 1]->setToolTip(QString());
        }
        return;
    }
    ProgramText->setPlainText(Q(expertProgram_->ProData));
    ProgramPicture->SetPicture(expertProgram_->ProPict);
    ProgramPicture->SetOwnSize(expertProgram_->ProScal);
    ProgramPicture->setVisible(!expertProgram_->ProPict.empty());
    ScaleLabel->setText(expertProgram_->ProScal ? QStringLiteral("Scale") : QStringLiteral("Fit"));
    for (int n = 1; n <= 4; ++n) {
        LaunchButton[n - 1]->setEnabled(expertProgram_->FunctionKeyEnabled(n));
        LaunchButton[n - 1]->setToolTip(Q(expertProgram_->ProScrp[n]));
    }
}

void TMeany::SetAdviceButtonsEnabled(bool on) {
    for (QToolButton* b : MedButton)
        b->setEnabled(on);
    for (QToolButton* b : HelButton)
        b->setEnabled(on);
}

void TMeany::PageChanged(int index) {
    const int page = index + 1;
    StatusPanel1->setText(Q(PageHint(page)));
    RecordList2->parentWidget()->hide();
    ReferenceList->parentWidget()->setVisible(page >= 3 && page <= 5);
    SetAdviceButtonsEnabled(referenceProgram_.has_value() && ReferenceList->currentRow() >= 0);
}

// ---- select all and paste --------------------------------------------------------------------

void TMeany::UpdatePasteButtons() {
    auto any = [](std::initializer_list<QTextEdit*> panes) {
        for (QTextEdit* p : panes)
            if (p->textCursor().hasSelection())
                return true;
        return false;
    };
    PasteButton[0]->setEnabled(any({DetailsPane, RyodorakuPane}));
    PasteButton[1]->setEnabled(any({PrescriptionPane}));
    PasteButton[2]->setEnabled(any({DietPane}));
    PasteButton[3]->setEnabled(ProgramText->textCursor().hasSelection());
}

void TMeany::SelectAllOfPage(int page) {
    switch (page) {
    case 3:
        DetailsPane->selectAll();
        RyodorakuPane->selectAll();
        break;
    case 4:
        PrescriptionPane->selectAll();
        break;
    case 5:
        DietPane->selectAll();
        break;
    default:
        ProgramText->selectAll();
        break;
    }
    UpdatePasteButtons();
}

void TMeany::PasteFromPage(int page) {
    QStringList parts;
    auto take = [&parts](auto* pane) {
        const QString text = SelectedText(pane);
        if (!text.isEmpty())
            parts << text;
        QTextCursor c = pane->textCursor();
        c.clearSelection();
        pane->setTextCursor(c);
    };
    switch (page) {
    case 3:
        take(DetailsPane);
        take(RyodorakuPane);
        break;
    case 4:
        take(PrescriptionPane);
        break;
    case 5:
        take(DietPane);
        break;
    default:
        take(ProgramText);
        break;
    }
    if (parts.isEmpty())
        return;
    TreatmentRecord->setPlainText(Q(PasteIntoRecord(TreatmentRecord->toPlainText().toStdString(),
                                                    parts.join(QLatin1Char('\n')).toStdString())));
    UpdatePasteButtons();
}

// ---- records and the treatment record --------------------------------------------------------

void TMeany::LoadTreatmentRecord(const std::string& text) {
    loadingMemo_ = true;
    TreatmentRecord->setPlainText(Q(text));
    loadingMemo_ = false;
}

void TMeany::KeepTreatmentRecord() {
    const MemoKeeping keep = oruk::KeepTreatmentRecord(memoChanged_, analysed_.MKey, ctx_.state.current.MKey);
    memoChanged_ = false;
    const std::vector<std::string> lines = SplitMemo(TreatmentRecord->toPlainText().toStdString());
    analysed_.Memo = lines;
    if (keep.copyToCurrent)
        ctx_.state.current.Memo = lines;
    if (keep.writeRow > 0 && ctx_.main && ctx_.main->IsOpen()) {
        try {
            Records(*ctx_.main).WriteTreatmentMemo(keep.writeRow, lines);
        } catch (const DbError&) {
            ShowMsg(this, MsgType::InformImportant, QStringLiteral("處置記錄無法寫入資料庫，請稍後再試。"));
        }
    }
}

void TMeany::RecordRowChanged(int row) {
    KeepTreatmentRecord();
    const auto m = records_->RowAt(row);
    if (!m)
        return;
    const bool complete = m->ToRecord().IsComplete();
    const QString colour = complete ? QStringLiteral("blue") : QStringLiteral("red");
    for (QTableView* v : {RecordList1, RecordList2})
        v->setStyleSheet(QStringLiteral("QTableView { selection-color: %1; }").arg(colour));
    Unfinished1->setVisible(!complete);
    Unfinished2->setVisible(!complete);
    if (!complete)
        return;
    analysed_ = m->ToRecord();
    LoadTreatmentRecord(ReportTreatmentText(JoinMemo(analysed_.Memo)));
    Analyse();
    FillAll();
}

// ---- printing and closing --------------------------------------------------------------------

ReportInput TMeany::CurrentReportInput() const {
    const SharedState& st = ctx_.state;
    ReportInput in = MakeReportInput(st.subject, analysed_, result_, st.tables, st.settings,
                                     PrintOptions->Options(), OleNow());
    in.texts = topics_;
    in.treatmentRecord = ReportTreatmentText(TreatmentRecord->toPlainText().toStdString());
    in.workDir = st.WorkDir.string();
    if (ctx_.main && ctx_.main->IsOpen()) {
        try {
            ProgramLibrary library(*ctx_.main);
            in.programs = ReportProgramsFor(expertMatches_, library);
        } catch (const DbError&) {
            in.programs.clear();
        }
    }
    return in;
}

void TMeany::Print() {
    const ReportInput input = CurrentReportInput();
    const PrintOutcome outcome =
        PrintReport(this, [&input](PrintDevice& device, PrintObserver* observer, std::string* error) {
            return PrintAnalysisReport(device, input, observer, error);
        });
    if (outcome.result == PrintResult::Failed)
        ShowMsg(this, MsgType::InformImportant, outcome.message);
}

bool TMeany::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Chart && event->type() == QEvent::MouseButtonPress)
        RecordList2->parentWidget()->hide();
    return QDialog::eventFilter(watched, event);
}

void TMeany::done(int result) {
    KeepTreatmentRecord();
    SharedState& st = ctx_.state;
    st.AnalysisLastPage = PageControl1->currentIndex();
    st.settings.AnalysisOptionFlags = PrintOptions->Options().ToFlags();
    st.settings.AnalysisChartMode = IndexSelector->currentIndex();
    if (ctx_.saveSettings && !ctx_.saveSettings(st.settings))
        ShowMsg(this, MsgType::InformImportant, QStringLiteral("設定檔無法寫入，列印選項將不會保留到下次。"));
    blink_->stop();
    QDialog::done(result);
}

} // namespace oruk::gui
