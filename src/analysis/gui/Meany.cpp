/*
 * Builds the analysis dialog as a tab widget of eight pages around an AnalysisSession, which holds
 * the records being analysed and performs every read and write. The constructor creates the two
 * record-list views first, because pages 1 and 2 lay them out. It then adds the pages in order,
 * copies the panels' widgets into the window's public fields and connects the signals. Last, it
 * fills every page and restores the stored page. Changing the row in the shared record selection
 * goes through RecordRowChanged, which asks the session to switch records and refills the pages.
 * quietSelect_ mutes that path while the code moves the selection itself, and loadingMemo_ marks
 * treatment text loaded by code. done() writes the treatment record and the settings before the
 * window closes.
 */
#include "analysis/gui/Meany.h"

#include "analysis/AnalysisPage.h"
#include "analysis/gui/AdvicePage.h"
#include "analysis/gui/AnalysisControls.h"
#include "analysis/gui/ChartPage.h"
#include "analysis/gui/ConditionPage.h"
#include "analysis/gui/PrintOptionsPanel.h"
#include "analysis/gui/ProgramPage.h"
#include "analysis/gui/RecordListModel.h"
#include "widgets/Look.h"
#include "widgets/MeMsag.h"
#include "widgets/PdfFileChoice.h"
#include "widgets/ReportPrinting.h"
#include "widgets/ScreenFit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace oruk::gui {

namespace {

// Pages 3 to 5: the evaluation list, its panes and the advice buttons of a reference program.
const AdvicePageLayout& FindingsLayout() {
    // Built once on first call and returned by reference, so all callers share one object. The
    // empty last list gives this page no advice buttons, and TakePanelWidgets reads its Panes[0]
    // and Panes[1].
    static const AdvicePageLayout layout{QStringLiteral("單經絡分析"),
                                         QStringLiteral("單經絡分析"),
                                         {{QStringLiteral("詳細說明"), 3}, {QStringLiteral("良導絡辨症"), 2}},
                                         {}};
    return layout;
}

// TakePanelWidgets copies these three buttons into MedButton[0..2] in this order, so reordering
// them here reorders MedButton.
const AdvicePageLayout& PrescriptionsLayout() {
    static const AdvicePageLayout layout{
        QStringLiteral("醫方建議"),
        QStringLiteral("辨證項目"),
        {{QStringLiteral("醫方資料"), 1}},
        {{"針  灸", "advice-acupuncture"}, {"漢  方", "advice-herbal"}, {"按  摩", "advice-massage"}}};
    return layout;
}

// TakePanelWidgets copies these five buttons into HelButton[0..4] in this order.
const AdvicePageLayout& DietLayout() {
    static const AdvicePageLayout layout{QStringLiteral("食物療法表列"),
                                         QStringLiteral("食物療法表列"),
                                         {{QStringLiteral("養生建議"), 1}},
                                         {{"營養素", "advice-nutrients"},
                                          {"禁  忌", "advice-avoid"},
                                          {"藥  膳", "advice-diet"},
                                          {"花草茶", "advice-tea"},
                                          {"按  摩", "advice-massage"}}};
    return layout;
}

// The selection's colours go through the palette, in every state of the list: a style sheet would
// put the list with its header and scroll bars on the style-sheet style, whose layout of the
// header costs the window's opening several times more.
void ShowSelectionColours(QTableView* view, bool complete) {
    // complete picks one of two colour sets: RecordRowChanged passes false for a record that is
    // not the analysed one, and the views start with true.
    const SelectionColours c = RecordListSelection(complete);
    QPalette palette = view->palette();
    // All three colour groups get the same colours, so the selection looks the same whether the
    // view has focus, has lost it or is disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::HighlightedText, ToQColor(c.text));
        palette.setColor(group, QPalette::Highlight, ToQColor(c.background));
    }
    view->setPalette(palette);
}

} // namespace

// Members are initialised in declaration order, and openHistory_ is declared before session_, so
// context.openHistory is read before context is moved into the session. Swapping the two
// declarations would read a moved-from context.
TMeany::TMeany(AnalysisWindowContext context, QWidget* parent)
    : QDialog(parent), openHistory_(context.openHistory),
      session_(std::make_unique<AnalysisSession>(std::move(context))) {
    setWindowTitle(QStringLiteral("資料分析"));
    AnalysisSession& session = *session_;

    // The pages in their order; the record lists first, as pages 1 and 2 show them.
    PageControl1 = new QTabWidget(this);
    // Must run before ConditionPage and ChartPage are built, since they receive RecordList1/2 and
    // Unfinished1/2 and would otherwise get null pointers.
    BuildRecordLists();
    // The caption comes from the 1-based number of the tab being added: the first page gets
    // PageCaption(1), the eighth PageCaption(8).
    auto addPage = [this](QWidget* page) {
        PageControl1->addTab(page, Q(PageCaption(PageControl1->count() + 1)));
        return page;
    };
    conditionPage_ = new ConditionPage(session, RecordList1, Unfinished1, PageControl1);
    addPage(conditionPage_);
    chartPage_ = new ChartPage(session, RecordList2, Unfinished2, PageControl1);
    addPage(chartPage_);
    auto* findings = new AdvicePage(FindingsLayout(), PageControl1);
    addPage(findings);
    auto* prescriptions = new AdvicePage(PrescriptionsLayout(), PageControl1);
    addPage(prescriptions);
    auto* diet = new AdvicePage(DietLayout(), PageControl1);
    addPage(diet);
    programPage_ = new ProgramPage(session, PageControl1);
    addPage(programPage_);
    // The memo and print pages start empty and get their contents further down.
    QWidget* memoPage = addPage(new QWidget(PageControl1));
    QWidget* printPage = addPage(new QWidget(PageControl1));
    // Runs only after all pages are in the tab widget, because it finds pages 3 to 5 through
    // PageControl1->widget(page - 1).
    TakePanelWidgets();

    TreatmentRecord = new QPlainTextEdit(memoPage);
    // Tab index 6 is the seventh page, the memo page, so the box is named after its tab.
    TreatmentRecord->setAccessibleName(PageControl1->tabText(6));
    TreatmentRecord->setTabChangesFocus(true); // Tab leaves the box, as in every other field
    auto* memoLayout = new QVBoxLayout(memoPage);
    memoLayout->addWidget(TreatmentRecord);
    // The second argument is false while ShowTreatmentText is loading text, so the session can
    // tell loaded text from typing.
    connect(TreatmentRecord, &QPlainTextEdit::textChanged, this, [this] {
        session_->SetTreatmentText(TreatmentRecord->toPlainText().toStdString(), !loadingMemo_);
    });

    PrintOptions = new PrintOptionsPanel(printPage);
    auto* printLayout = new QVBoxLayout(printPage);
    printLayout->addWidget(PrintOptions);
    connect(PrintOptions->PrintButton, &QPushButton::clicked, this, [this] { Print(false); });
    connect(PrintOptions->PreviewButton, &QPushButton::clicked, this, [this] { Print(true); });
    connect(PrintOptions->SetupButton, &QPushButton::clicked, this, [this] { SetUpPrinter(this); });

    // The reference-program list, shown at the side of pages 3-5.
    ReferenceList = MakeList(this, QStringLiteral("多經絡分析"));
    auto* referenceBox = new QGroupBox(QStringLiteral("多經絡分析"), findings);
    auto* referenceLayout = new QVBoxLayout(referenceBox);
    referenceLayout->addWidget(ReferenceList);
    referenceBox->setFixedWidth(190);
    findings->HoldAside(referenceBox);
    // AdvicePages takes the three advice pages and the reference list; FillAll and PageChanged
    // drive it later.
    advice_ = new AdvicePages(session, findings, prescriptions, diet, ReferenceList, this);

    ExitButton = new QPushButton(QIcon(QStringLiteral(":/icons/exit.svg")), QStringLiteral("離  開"), this);
    ExitButton->setAccessibleName(ExitButton->text());
    // accept() leads to the overridden done(), so the exit button goes through the same save steps
    // as any other close.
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
    // The history button exists only when the context supplied a function; otherwise HistoryButton
    // stays null and ShowHistory is never reachable.
    if (openHistory_) {
        HistoryButton = new QPushButton(QIcon(QStringLiteral(":/icons/chart-curve.svg")),
                                        QStringLiteral("客戶歷程"), this);
        HistoryButton->setAccessibleName(HistoryButton->text());
        HistoryButton->setToolTip(QStringLiteral("這位受測者歷次檢測的變化"));
        connect(HistoryButton, &QPushButton::clicked, this, &TMeany::ShowHistory);
        statusBar->addWidget(HistoryButton);
    }
    statusBar->addWidget(ExitButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(statusBar);
    // Connected after the pages were added, so adding the first tab, which makes index 0 current,
    // does not call PageChanged.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TMeany::PageChanged);

    // What pastes into the treatment record, and the chart's status text while page 2 shows.
    for (AdvicePage* page : {findings, prescriptions, diet})
        connect(page, &AdvicePage::pasteRequested, this, &TMeany::PasteIntoRecord);
    connect(programPage_, &ProgramPage::pasteRequested, this, &TMeany::PasteIntoRecord);
    // The chart's status is shown only while page 2 (tab index 1) is current, so it never
    // overwrites another page's hint.
    connect(chartPage_, &ChartPage::chartShown, this, [this](const QString& status) {
        if (PageControl1->currentIndex() == 1)
            StatusPanel1->setText(status);
    });

    // Opening: the subject's records with the analysed one selected, the page last shown, the
    // analysis with its texts and lists, the print options and the index selector.
    ShowTreatmentText();
    // Without a record list, both views and the chart page's record-list button are disabled.
    const bool haveRecords = session.HasRecordList();
    for (QWidget* w : {static_cast<QWidget*>(RecordList1), static_cast<QWidget*>(RecordList2),
                       static_cast<QWidget*>(RecordListButton)})
        w->setEnabled(haveRecords);
    // Selecting the analysed row under quietSelect_ only marks it; the connected slot skips
    // RecordRowChanged, so opening asks the session for no record change.
    if (auto row = session.AnalysedRow()) {
        quietSelect_ = true;
        RecordList1->selectRow(*row);
        quietSelect_ = false;
    }
    // The print options come from the stored flag string in the session's settings.
    PrintOptions->SetOptions(ReportOptions::Parse(session.State().settings.AnalysisOptionFlags));
    IndexSelector->setCurrentIndex(session.BalanceIndexMode());
    FillAll();
    const int page = session.Page();
    // setCurrentIndex emits currentChanged only when the index differs. With a stored page of 0 it
    // stays silent, so the next line calls PageChanged itself; with page 3 PageChanged simply runs
    // twice.
    PageControl1->setCurrentIndex(page);
    PageChanged(page);
    ResizeWithinScreen(this, QSize(1240, 800));
}

// Members are destroyed before the QDialog base deletes its children. Deleting the tab widget here
// removes the pages while session_, whose model and data they show, still exists.
TMeany::~TMeany() {
    // The pages go before the session their lists and views show.
    delete PageControl1;
}

std::optional<ChartKind> TMeany::ShownChart() const {
    return chartPage_->Shown();
}

// ---- building ------------------------------------------------------------------------------

void TMeany::BuildRecordLists() {
    // Both views share the session's record-list model, so they always show the same rows.
    auto makeView = [this](const QString& name) {
        auto* view = new QTableView(this);
        view->setModel(&session_->RecordList());
        view->setAccessibleName(name);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Tab moves on to the next control; the arrows move between rows.
        view->setTabKeyNavigation(false);
        view->verticalHeader()->hide();
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ShowSelectionColours(view, true);
        return view;
    };
    RecordList1 = makeView(QStringLiteral("分析紀錄"));
    RecordList2 = makeView(QStringLiteral("載入分析紀錄"));
    // setSelectionModel does not delete the view's previous selection model, so it is deleted here
    // by hand. Afterwards both views share one selection, and a row chosen in either list shows in
    // both.
    QItemSelectionModel* own = RecordList2->selectionModel();
    RecordList2->setSelectionModel(RecordList1->selectionModel()); // one selection, two views
    delete own;
    // One connection covers both lists because they share this selection model.
    connect(RecordList1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // An invalid current index (no row) and selections moved by the code itself are
                // ignored.
                if (!quietSelect_ && current.isValid())
                    RecordRowChanged(current.row(), previous.row());
            });
    // Hidden until a chosen record turns out not to be the analysed one; RecordRowChanged toggles
    // them.
    Unfinished1 = new QLabel(QStringLiteral("Unfinished"), this);
    Unfinished2 = new QLabel(QStringLiteral("Unfinished"), this);
    for (QLabel* l : {Unfinished1, Unfinished2}) {
        SetTextColour(l, ToQColor(kTextRed));
        l->hide();
    }
}

// The panels' widgets under the window's own names.
void TMeany::TakePanelWidgets() {
    // The fields become plain aliases; the panels keep ownership, and the pointers stay valid
    // until the destructor deletes PageControl1.
    ConditionPage& c = *conditionPage_;
    CustNoText = c.CustNoText;
    NameText = c.NameText;
    BirthText = c.BirthText;
    AgeText = c.AgeText;
    TelText = c.TelText;
    SexText = c.SexText;
    ModeText = c.ModeText;
    HighNote = c.HighNote;
    IndexMeans = c.IndexMeans;
    IndexRatio = c.IndexRatio;
    IndexRange = c.IndexRange;
    IndexBar = c.IndexBar;
    IndexTextLabel = c.IndexTextLabel;
    LowEnergyLamp1 = c.LowEnergyLamp1;
    IndexSelector = c.IndexSelector;
    BalanceTitle = c.BalanceTitle;
    BalanceValue = c.BalanceValue;
    BalanceGrid = c.BalanceGrid;
    Grid = c.Grid;
    GridTitle = c.GridTitle;
    GridModeButton = c.GridModeButton;
    AvgText = c.AvgText;
    DateText = c.DateText;
    TimeText = c.TimeText;
    MeasureAgeText = c.MeasureAgeText;

    ChartPage& ch = *chartPage_;
    FamilyButton = ch.FamilyButton;
    ChartButton = ch.ChartButton;
    ChartCaption = ch.ChartCaption;
    Chart = ch.Chart;
    LowEnergyLamp2 = ch.LowEnergyLamp2;
    LowEnergyLabel = ch.LowEnergyLabel;
    RecordListButton = ch.RecordListButton;

    // static_cast does no check, so tabs 3 to 5 must stay AdvicePage instances in the order the
    // constructor adds them.
    auto advicePage = [this](int page) { return static_cast<AdvicePage*>(PageControl1->widget(page - 1)); };
    AdvicePage& findings = *advicePage(3);
    AdvicePage& prescriptions = *advicePage(4);
    AdvicePage& diet = *advicePage(5);
    FindingList = findings.List;
    DetailsPane = findings.Panes[0];
    RyodorakuPane = findings.Panes[1];
    PrescriptionList = prescriptions.List;
    PrescriptionPane = prescriptions.Panes[0];
    DietList = diet.List;
    DietPane = diet.Panes[0];
    for (int i = 0; i < 3; ++i)
        MedButton[i] = prescriptions.Buttons[i];
    for (int i = 0; i < 5; ++i)
        HelButton[i] = diet.Buttons[i];
    // Slots 0 to 2 come from pages 3 to 5; slot 3 is filled from the program page below.
    for (int page = 3; page <= 5; ++page) {
        SelectAllButton[page - 3] = advicePage(page)->SelectAllButton;
        PasteButton[page - 3] = advicePage(page)->PasteButton;
    }

    ProgramPage& p = *programPage_;
    ExpertList = p.ExpertList;
    ProgramText = p.ProgramText;
    ProgramPicture = p.ProgramPicture;
    ScaleLabel = p.ScaleLabel;
    PictureChoice = p.PictureChoice;
    LaunchButton = p.LaunchButton;
    SelectAllButton[3] = p.SelectAllButton;
    PasteButton[3] = p.PasteButton;
}

// ---- filling and pages ---------------------------------------------------------------------

void TMeany::FillAll() {
    conditionPage_->Fill();
    chartPage_->Show();
    advice_->Fill();
    advice_->FillReferences();
    programPage_->Fill();
}

// index is 0-based and page is 1-based: tab index 1 gives page 2 and PageHint(2). The chart page's
// record list is hidden on every page change.
void TMeany::PageChanged(int index) {
    const int page = index + 1;
    StatusPanel1->setText(Q(PageHint(page)));
    chartPage_->HideRecordList();
    advice_->PageShown(page);
}

// ---- records and the treatment record --------------------------------------------------------

void TMeany::ShowTreatmentText() {
    // The flag stays set only while setPlainText fires textChanged, which makes that update count
    // as loaded rather than typed.
    loadingMemo_ = true;
    TreatmentRecord->setPlainText(Q(session_->TreatmentText()));
    loadingMemo_ = false;
}

// The session does the pasting, and the box is then reloaded from the session, so it shows the
// session's result rather than a local insert.
void TMeany::PasteIntoRecord(const QString& text) {
    session_->PasteIntoTreatment(text.toStdString());
    ShowTreatmentText();
}

// Only a failed write is reported; every other outcome passes silently.
void TMeany::TellIfNotWritten(TreatmentWrite kept) {
    if (kept == TreatmentWrite::Failed)
        ShowMsg(this, MsgType::InformImportant, QStringLiteral("處置記錄無法寫入資料庫，請稍後再試。"));
}

void TMeany::ShowHistory() {
    // After the history window returns, the session's current key says which visit was loaded
    // there.
    openHistory_(this);
    const int loaded = session_->State().current.MKey;
    // A key of 0 means nothing was loaded, and a key equal to the analysed record's needs no
    // change.
    if (loaded == 0 || loaded == session_->Analysed().MKey)
        return;
    // quietSelect_ is false here, so this selection runs RecordRowChanged, which switches the
    // analysed record. A key with no row in the list changes nothing.
    if (const auto row = session_->RecordList().RowOfKey(loaded))
        RecordList1->selectRow(*row);
}

void TMeany::RecordRowChanged(int row, int previous) {
    const RecordChoiceOutcome outcome = session_->ChooseRecord(row);
    // A failed treatment write is reported before any other outcome is handled.
    TellIfNotWritten(outcome.kept);
    if (outcome.choice == RecordChoice::Kept) {
        // The list goes back to the analysed row, whose edit is still to be written.
        quietSelect_ = true;
        // previous is -1 when no row was selected before, in which case the selection is cleared
        // instead.
        if (previous >= 0)
            RecordList1->selectRow(previous);
        else
            RecordList1->clearSelection();
        quietSelect_ = false;
        return;
    }
    if (outcome.choice == RecordChoice::NoRow)
        return;
    // Only the Analysed choice counts as complete. Any other choice that is not Kept or NoRow
    // recolours the selection and shows the red "Unfinished" labels, without refilling the pages.
    const bool complete = outcome.choice == RecordChoice::Analysed;
    for (QTableView* v : {RecordList1, RecordList2})
        ShowSelectionColours(v, complete);
    Unfinished1->setVisible(!complete);
    Unfinished2->setVisible(!complete);
    if (!complete)
        return;
    ShowTreatmentText();
    FillAll();
}

// ---- printing and closing --------------------------------------------------------------------

ReportInput TMeany::CurrentReportInput() const {
    // The options are read at the moment of the call, so printing follows the boxes as they are
    // currently ticked.
    return session_->ReportInputFor(PrintOptions->Options());
}

void TMeany::Print(bool preview) {
    const ReportInput input = CurrentReportInput();
    // The job holds a reference to input, which lives until Print returns.
    const ReportJob job = [&input](PrintDevice& device, PrintObserver* observer, std::string* error) {
        return PrintAnalysisReport(device, input, observer, error);
    };
    // The PDF name is built from the subject's customer number and the report kind.
    const PdfNaming naming{QString::fromStdString(input.subject.CustNo),
                           QString::fromUtf8(kAnalysisReportKind)};
    TellPrintOutcome(this, preview ? PreviewReport(this, job, naming) : PrintReport(this, job, naming));
}

// QDialog routes accept, reject and the close box through done(), so every way of closing passes
// these steps.
void TMeany::done(int result) {
    if (session_->KeepTreatmentRecord() == TreatmentWrite::Failed &&
        !ShowMsg(this, MsgType::AskImportant,
                 QStringLiteral("處置記錄無法寫入資料庫，修改的內容還沒有儲存。確定要離開並放棄這些修改嗎?")))
        return; // the window stays, the edit still marked, so closing again tries again
    // A failed settings write only warns; the window still closes.
    if (!session_->KeepChoices(PageControl1->currentIndex(), PrintOptions->Options(),
                               IndexSelector->currentIndex()))
        ShowMsg(this, MsgType::InformCaution, QStringLiteral("設定檔無法寫入，列印選項將不會保留到下次。"));
    // The chart's blinking is stopped before the dialog finishes.
    chartPage_->StopBlinking();
    QDialog::done(result);
}

} // namespace oruk::gui
