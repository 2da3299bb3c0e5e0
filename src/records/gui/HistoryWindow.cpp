/*
 * Builds and runs the subject-history dialog. It loads one subject's history from the database and
 * shows it as a chart and a visit table. From there the user can make a visit the current
 * measurement or print the history report. The chart, the table model, the status texts and the
 * report all read what Shown() returns, and the table model keeps a reference to it. The shared
 * state supplies the privacy mode, the current measurement and the report settings, and it
 * receives a chosen visit. ShowHistoryOfCurrentSubject looks the current subject up in the
 * database first and opens the window only when it is found.
 */
#include "records/gui/HistoryWindow.h"

#include "analysis/HistoryTable.h"
#include "charts/HistoryChart.h"
#include "charts/HistoryReport.h"
#include "core/OleDate.h"
#include "core/PrivacyMask.h"
#include "records/gui/HistoryTableModel.h"
#include "widgets/ChartView.h"
#include "widgets/DbFailureMessage.h"
#include "widgets/MeMsag.h"
#include "widgets/PdfFileChoice.h"
#include "widgets/PrivacySwitch.h"
#include "widgets/ReportPrinting.h"
#include "widgets/ToolBarBuilder.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

namespace {

// Shared by the constructor and ShowHistoryOfCurrentSubject.
constexpr const char* kReadFailure = "資料庫無法讀取，這位受測者的歷程無法顯示。";

} // namespace

THistoryWindow::THistoryWindow(DbSession& db, SharedState& state, const Subject& subject, QWidget* parent)
    : QDialog(parent), records_(db), state_(state) {
    setObjectName("THistoryWindow");
    setWindowTitle(QStringLiteral("客戶歷程"));
    // The subject is set before loading, so if the load fails, history_ still names the subject.
    history_.subject = subject;
    // The result of RunDatabaseStep is not checked, so the window is built either way, over
    // whatever history_ then holds.
    RunDatabaseStep(this, kReadFailure,
                    [&] { history_ = LoadSubjectHistory(records_, subject, state_.tables); });

    SubjectText = new QLabel(this);
    SubjectText->setAccessibleName(QStringLiteral("受測者"));
    Privacy = new PrivacySwitch(state_, this);
    connect(Privacy, &PrivacySwitch::privacyChanged, this, [this] { ShowSubjectText(); });
    ShowSubjectText();

    auto* followLabel = new QLabel(QStringLiteral("圖表內容:"), this);
    FollowChoice = new QComboBox(this);
    FollowChoice->setObjectName("FollowChoice");
    FollowChoice->setAccessibleName(QStringLiteral("圖表內容"));
    FollowChoice->setToolTip(QStringLiteral("選擇顯示各項指標，或單一經絡的左右兩側"));
    FollowChoice->addItem(QStringLiteral("身體能量、整體平衡與四項比值"));
    // Item 0 is the indicators view. Items 1 to kMeridianCount follow the meridian numbers, so an
    // item's index is the meridian that Follow receives.
    for (int n = 1; n <= kMeridianCount; ++n) {
        const MeridianInfo& m = MeridianTable()[n];
        FollowChoice->addItem(QString::fromUtf8(m.Code.data(), static_cast<int>(m.Code.size())) + " " +
                              QString::fromUtf8(m.Name.data(), static_cast<int>(m.Name.size())) + " 左右");
    }
    followLabel->setBuddy(FollowChoice);
    connect(FollowChoice, &QComboBox::currentIndexChanged, this, [this](int index) { Follow(index); });

    Chart = new ChartView(this);
    Chart->setObjectName("HistoryChart");
    Chart->setAccessibleName(QStringLiteral("歷程圖表"));
    Chart->setMinimumHeight(260);
    // The chart draws on demand from the shown history and meridian_, so Follow only has to ask
    // for a repaint.
    Chart->ShowDrawing([this](Canvas& c) { DrawHistoryChart(c, HistoryChartInput{&Shown(), meridian_}); });

    // The model keeps a reference to what Shown() returns, not a copy.
    model_ = new HistoryTableModel(Shown(), this);
    VisitTable = new QTableView(this);
    VisitTable->setObjectName("VisitTable");
    VisitTable->setAccessibleName(QStringLiteral("歷次檢測"));
    VisitTable->setToolTip(QStringLiteral("點選一次檢測，即載入為目前的檢測資料"));
    VisitTable->setModel(model_);
    VisitTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    VisitTable->setSelectionMode(QAbstractItemView::SingleSelection);
    VisitTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VisitTable->setWordWrap(false);
    // Widths from the longest texts a column holds, not from scanning every row: a subject may
    // have a thousand visits.
    const QFontMetrics fm = VisitTable->fontMetrics();
    VisitTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    VisitTable->verticalHeader()->setDefaultSectionSize(fm.height() + 6);
    // Column widths come from sample texts: the widest date-time for the first column, and the
    // widest value with its verdict for the others.
    VisitTable->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("2026-12-31 23:59")) + 16);
    for (int col = 1; col < VisitTable->model()->columnCount(); ++col)
        VisitTable->setColumnWidth(col, fm.horizontalAdvance(QStringLiteral("-00.00 惡化")) + 16);
    // The cells after the first in an incomplete visit's row are merged into one, so its single
    // text runs across the row.
    for (int row = 0; row < static_cast<int>(Shown().visits.size()); ++row)
        if (!Shown().visits[static_cast<std::size_t>(row)].complete)
            VisitTable->setSpan(row, 1, 1, VisitTable->model()->columnCount() - 1);
    connect(VisitTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // quiet_ stops loading while the constructor preselects a row.
                if (!quiet_ && current.isValid())
                    VisitChosen(current.row());
            });

    StatusText = new QLabel(this);
    StatusText->setAccessibleName(QStringLiteral("狀態"));
    // For example, 12 visits with 10 complete give a status of 2 incomplete. An empty history gets
    // its own text instead.
    const int incomplete = static_cast<int>(Shown().visits.size()) - Shown().CompleteCount();
    StatusText->setText(
        Shown().visits.empty() ? QStringLiteral("這位受測者還沒有任何檢測資料。")
        : incomplete
            ? QStringLiteral("有 %1 次檢測未完成（不足 24 點），列於表中但不列入圖表。").arg(incomplete)
            : QStringLiteral("點選表中的一次檢測，即載入為目前的檢測資料。"));

    auto* top = new QHBoxLayout;
    top->addWidget(SubjectText, 1);
    top->addWidget(Privacy);
    top->addWidget(followLabel);
    top->addWidget(FollowChoice);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(Chart);
    split->addWidget(VisitTable);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* main = new QVBoxLayout(this);
    main->addWidget(BuildToolbar());
    main->addLayout(top);
    main->addWidget(split, 1);
    main->addWidget(StatusText);

    // The current measurement's row, when it is this subject's, starts selected without loading.
    for (int row = 0; row < static_cast<int>(Shown().visits.size()); ++row)
        if (state_.current.MKey != 0 &&
            Shown().visits[static_cast<std::size_t>(row)].mkey == state_.current.MKey) {
            // selectRow changes the current row, and the connected handler runs during that call.
            // quiet_ keeps it from loading the visit.
            quiet_ = true;
            VisitTable->selectRow(row);
            quiet_ = false;
        }
    // The print buttons need visits to print; setup stays available.
    for (QToolButton* b : {PrintButton, PreviewButton})
        b->setEnabled(!Shown().visits.empty());

    QSize size(1180, 860);
    // On smaller screens the default size shrinks to 95% of the screen's available area.
    if (QScreen* s = screen())
        size = size.boundedTo(s->availableSize() * 0.95);
    resize(size);
}

THistoryWindow::~THistoryWindow() = default;

QWidget* THistoryWindow::BuildToolbar() {
    ToolBarBuilder toolbar(this, Qt::ToolButtonTextUnderIcon, 28);
    // The returned buttons are kept so the constructor can enable or disable them.
    PrintButton = toolbar.Add({"print", "列  印", "列印歷程報表", "PrintButton", [this] { Print(false); }});
    PreviewButton = toolbar.Add(
        {"print-preview", "預覽列印", "歷程報表預覽列印", "PreviewButton", [this] { Print(true); }});
    SetupButton = toolbar.Add(
        {"print-setup", "列印設定", "印表機與格式設定", "SetupButton", [this] { SetUpPrinter(this); }});
    toolbar.AddSeparator();
    // Accepting ends exec in ShowHistoryOfCurrentSubject.
    LeaveButton = toolbar.Add({"exit", "離  開", "離開客戶歷程", "LeaveButton", [this] { accept(); }});
    return toolbar.Bar();
}

// The name is hidden as in every list while the privacy mode is on; the report keeps it whole.
void THistoryWindow::ShowSubjectText() {
    const std::string name = TrimText(history_.subject.Name);
    // The counts come from the shown history: all visits, and the complete ones among them.
    SubjectText->setText(QStringLiteral("編號: %1    姓名: %2    檢測次數: %3（完整 %4 次）")
                             .arg(QString::fromStdString(TrimText(history_.subject.CustNo)),
                                  QString::fromStdString(state_.PrivacyMode ? MaskName(name) : name))
                             .arg(Shown().visits.size())
                             .arg(Shown().CompleteCount()));
}

void THistoryWindow::Follow(int meridian) {
    // Anything outside 1 to kMeridianCount, including the indicators item 0, becomes 0.
    meridian_ = meridian >= 1 && meridian <= kMeridianCount ? meridian : 0;
    Chart->update();
}

void THistoryWindow::VisitChosen(int row) {
    if (row < 0 || row >= static_cast<int>(Shown().visits.size()))
        return;
    const HistoryVisit& v = Shown().visits[static_cast<std::size_t>(row)];
    std::optional<Records::Loaded> loaded;
    // The load uses both the visit's key and the subject's row id. If the database step fails, the
    // step shows its message and the shared state is left untouched.
    if (!RunDatabaseStep(this, "資料庫無法讀取，這筆檢測資料沒有載入。",
                         [&] { loaded = records_.LoadMeasurement(v.mkey, history_.subject.RowId); }))
        return;
    // A successful read with no row means the visit is no longer stored, though it was when the
    // history was loaded.
    if (!loaded) {
        ShowMsg(this, MsgType::InformCaution, QStringLiteral("這筆檢測資料已不在資料庫中，沒有載入。"));
        return;
    }
    // The shared state changes only after a load that found the visit.
    LoadIntoSharedState(state_, *loaded);
    StatusText->setText(QStringLiteral("已載入 %1 的檢測為目前的檢測資料。")
                            .arg(QString::fromStdString(VisitDateText(v.date))));
}

void THistoryWindow::Print(bool preview) {
    HistoryReportInput in;
    // The report takes the same history and followed meridian as the chart, so it prints the view
    // the chart shows.
    in.subject = history_.subject.Info();
    in.history = &Shown();
    in.meridian = meridian_;
    in.orgName = state_.settings.OrgName;
    in.orgUnit = state_.settings.OrgUnit;
    in.now = OleNow();
    // The job captures in by reference. in lives until this method returns, which is after
    // PrintReport or PreviewReport has finished.
    const ReportJob job = [&in](PrintDevice& device, PrintObserver* observer, std::string* error) {
        return PrintHistoryReport(device, in, observer, error);
    };
    // The PDF is named from the trimmed subject number and the report kind.
    const PdfNaming naming{QString::fromStdString(TrimText(history_.subject.CustNo)),
                           QString::fromUtf8(kHistoryReportKind)};
    TellPrintOutcome(this, preview ? PreviewReport(this, job, naming) : PrintReport(this, job, naming));
}

void ShowHistoryOfCurrentSubject(DbSession& db, SharedState& state, QWidget* parent) {
    Records records(db);
    std::optional<Subject> subject;
    // The subject is read from the database again. A read failure shows the shared message, and no
    // window opens.
    if (!RunDatabaseStep(parent, kReadFailure, [&] { subject = StoredSubjectOf(records, state.subject); }))
        return;
    if (!subject) {
        // The subject is no longer stored, so there is nothing to show.
        ShowMsg(parent, MsgType::InformCaution, QStringLiteral("目前的受測者不在資料庫中，沒有歷程可顯示。"));
        return;
    }
    THistoryWindow window(db, state, *subject, parent);
    // exec runs the dialog modally, and the window lives on this stack frame until it closes.
    window.exec();
}

} // namespace oruk::gui
