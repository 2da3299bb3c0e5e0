/*
 * Builds the subject list widget: a search bar (label, box, button, state icon, example text,
 * privacy switch) above a read-only, single-row-selection grid whose rows come from a
 * SubjectListModel. Sorting and searching both follow the shared state's SortColumn. A header
 * click or Open picks that column. ApplySearchState then sets up the search box for it, and
 * RunSort has the model run in that order and sets the header's sort indicator. The positioning
 * methods ask Records for a row number in the order last run and select it through SelectRow.
 * Privacy reveals follow mouse presses and the current row, through an event filter on the grid
 * and its viewport.
 */
#include "widgets/SubjectList.h"

#include "core/OleDate.h"
#include "records/RecordGrids.h"
#include "widgets/GradientHeader.h"
#include "widgets/PrivacySwitch.h"
#include "widgets/RowKeys.h"
#include "widgets/SubjectListModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>

namespace oruk::gui {

namespace {

// The four search states: not available (grey), ready (a lens), found (a tick), not found (a cross).
QPixmap SearchStatePicture(int state) {
    // Drawn on a transparent 20 by 20 pixmap, the fixed size of SearchIcon, so the unpainted
    // corners let the bar show through.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // States 0 to 2 have their own pictures; 3 and any other value fall to the default cross.
    switch (state) {
    case 0:
        p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 2));
        p.drawEllipse(QRectF(3, 3, 10, 10));
        p.drawLine(QPointF(12, 12), QPointF(17, 17));
        break;
    // Ready differs from not available only in its colour and a thicker handle.
    case 1:
        p.setPen(QPen(QColor(0x20, 0x50, 0xB0), 2));
        p.drawEllipse(QRectF(3, 3, 10, 10));
        p.setPen(QPen(QColor(0x20, 0x50, 0xB0), 3));
        p.drawLine(QPointF(12, 12), QPointF(17, 17));
        break;
    case 2: {
        p.setPen(QPen(QColor(0x10, 0x90, 0x20), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(3, 10);
        tick.lineTo(8, 15);
        tick.lineTo(17, 4);
        p.drawPath(tick);
        break;
    }
    default:
        p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(16, 16));
        p.drawLine(QPointF(16, 4), QPointF(4, 16));
        break;
    }
    return pm;
}

} // namespace

SubjectList::SubjectList(Records& records, SharedState& state, QWidget* parent)
    : QWidget(parent), records_(records), state_(state) {
    setObjectName(QStringLiteral("SubjectList"));
    model_ = new SubjectListModel(records_, this);

    auto* searchLabel = new QLabel(QStringLiteral("搜尋："), this);
    SearchBox = new QLineEdit(this);
    SearchBox->setObjectName(QStringLiteral("SearchBox"));
    SearchBox->setAccessibleName(searchLabel->text());
    searchLabel->setBuddy(SearchBox);
    SearchButton = new QToolButton(this);
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    SearchButton->setText(QStringLiteral("搜尋"));
    SearchButton->setToolTip(QStringLiteral("資料搜尋"));
    SearchButton->setAccessibleName(QStringLiteral("資料搜尋"));
    SearchIcon = new QLabel(this);
    SearchIcon->setObjectName(QStringLiteral("SearchIcon"));
    SearchIcon->setFixedSize(20, 20);
    Example = new QLabel(this);
    Example->setObjectName(QStringLiteral("Example"));
    Privacy = new PrivacySwitch(state_, this);
    // The model starts with privacy as the shared state holds it; from then on the switch's
    // privacyChanged keeps the two in step.
    model_->SetPrivacy(state_.PrivacyMode);

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("SubjectGrid"));
    Grid->setAccessibleName(QStringLiteral("受測者"));
    Header = new GradientHeader(Grid);
    Grid->setHorizontalHeader(Header);
    Grid->setModel(model_);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setWordWrap(false);
    Grid->verticalHeader()->hide();
    // Fixed row heights: the grid never asks a row it does not show for its size.
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's line height plus 6 pixels.
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);
    Header->setSortIndicatorShown(true);
    Header->setStretchLastSection(true);
    // One width per column, kSubjectListColumns of them; the last column also stretches to fill
    // what is left of the grid.
    const int widths[kSubjectListColumns] = {52, 110, 100, 44, 92, 48, 150, 110, 200, 150, 110, 110};
    auto applyWidths = [this, widths] {
        for (int c = 0; c < kSubjectListColumns; ++c)
            Grid->setColumnWidth(c, widths[c]);
    };
    applyWidths();
    // Applied again after every model reset, which each Run causes, so every new order shows the
    // same column widths.
    connect(model_, &QAbstractItemModel::modelReset, Grid, applyWidths);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(searchLabel);
    bar->addWidget(SearchBox, 1);
    bar->addWidget(SearchButton);
    bar->addWidget(SearchIcon);
    bar->addWidget(Example);
    bar->addStretch();
    bar->addWidget(Privacy);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addLayout(bar);
    v->addWidget(Grid, 1);

    connect(Header, &QHeaderView::sectionClicked, this, &SubjectList::ClickHeader);
    connect(SearchBox, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The button needs both an enabled box and non-blank text, and any edit puts the icon back
        // to ready (1), so a found or not-found mark from an earlier search never stays on changed
        // text.
        SearchButton->setEnabled(SearchBox->isEnabled() && !text.trimmed().isEmpty());
        SetIcon(1);
    });
    // Enter on blank text does nothing at all, whereas Search called directly would mark a blank
    // search as not found.
    connect(SearchBox, &QLineEdit::returnPressed, this, [this] {
        if (!SearchBox->text().trimmed().isEmpty())
            Search();
    });
    connect(SearchButton, &QToolButton::clicked, this, &SubjectList::Search);
    connect(Privacy, &PrivacySwitch::privacyChanged, this, [this](bool on) {
        // Either way the switch goes, any revealed row is dropped first, so privacy never comes
        // back on with a row already open.
        model_->Reveal(std::nullopt);
        model_->SetPrivacy(on);
        emit shownChanged();
    });
    // The reveal is dropped once another row becomes current. quiet_ holds back
    // currentSubjectChanged while RunSort's model reset moves the current row, so a re-sort alone
    // does not report a new subject.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        HideRevealedUnlessCurrent();
        if (!quiet_)
            emit currentSubjectChanged();
    });
    connect(Grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            emit subjectActivated();
    });
    new RowKeys(
        Grid, [this] { emit subjectActivated(); }, [this] { emit deleteRequested(); });
    // Focus-in reaches the grid itself but mouse presses reach its viewport, so both are filtered.
    Grid->installEventFilter(this);
    Grid->viewport()->installEventFilter(this);
    // Starts with the inactive header gradient, and with the search bar already set up for the
    // sort column the shared state holds.
    SetActive(false);
    ApplySearchState();
}

bool SubjectList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid && event->type() == QEvent::FocusIn)
        emit gridFocused();
    // Seen before the grid moves its selection to the pressed row, which then keeps the reveal.
    if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonPress)
        RevealRowAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    // Nothing is consumed: the grid still takes focus and the press still moves the selection.
    return QWidget::eventFilter(watched, event);
}

// Works only in privacy mode. A press below the last row gives an invalid index and changes
// nothing. A press on the row already revealed emits nothing, so repeated presses on one row send
// shownChanged once.
void SubjectList::RevealRowAt(const QPoint& viewportPos) {
    if (!model_->Privacy())
        return;
    const QModelIndex at = Grid->indexAt(viewportPos);
    const auto s = at.isValid() ? model_->SubjectAt(at.row()) : std::nullopt;
    if (!s || model_->Revealed() == s->RowId)
        return;
    model_->Reveal(s->RowId);
    emit shownChanged();
}

// Runs on every current-row change: the revealed row stays open while it is current, and is hidden
// as soon as another row, or none, becomes current.
void SubjectList::HideRevealedUnlessCurrent() {
    if (!model_->Revealed())
        return;
    const auto s = CurrentSubject();
    if (s && s->RowId == *model_->Revealed())
        return;
    model_->Reveal(std::nullopt);
    emit shownChanged();
}

bool SubjectList::ShowsInFull(const Subject& subject) const {
    return model_->ShowsInFull(subject);
}

// state indexes kStates directly, so it must lie in 0 to 3; icon_ keeps it for SearchIconState.
void SubjectList::SetIcon(int state) {
    icon_ = state;
    SearchIcon->setPixmap(SearchStatePicture(state));
    static const char* const kStates[] = {"搜尋不可用", "可搜尋", "找到", "找不到"};
    SearchIcon->setAccessibleName(QString::fromUtf8(kStates[state]));
}

void SubjectList::ApplySearchState() {
    // What the search bar shows depends on the shared sort column and the present time. A disabled
    // box gets a grey base, and an enabled one gets the widget's own active base colour.
    const SearchBoxState st = SearchBoxStateFor(state_.SortColumn, OleNow());
    SearchBox->setEnabled(st.enabled);
    SearchBox->setPlaceholderText(QString::fromStdString(st.placeholder));
    QPalette pal = SearchBox->palette();
    pal.setColor(QPalette::Base,
                 st.enabled ? palette().color(QPalette::Active, QPalette::Base) : QColor(0xC0, 0xC0, 0xC0));
    SearchBox->setPalette(pal);
    // The same rule as in the textChanged handler, repeated here because enabling or disabling the
    // box emits no textChanged.
    SearchButton->setEnabled(st.enabled && !SearchBox->text().trimmed().isEmpty());
    SetIcon(st.icon);
    Example->setVisible(st.showExample);
    Example->setText(QString::fromStdString(st.example));
}

void SubjectList::RunSort() {
    const int c = SortedGridColumn(state_.SortColumn);
    // quiet_ is true only across Run. A failed Run leaves the list empty and raises databaseError.
    // The sort indicator is set in either case, ascending or descending as SortsAscending says for
    // that sort column.
    quiet_ = true;
    if (!model_->Run(state_.SortColumn))
        emit databaseError();
    quiet_ = false;
    Header->setSortIndicator(c, SortsAscending(state_.SortColumn) ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void SubjectList::Open() {
    // Order matters: the sort column is settled first, then the box is cleared and set up for that
    // column, and only then is the list run.
    state_.SortColumn = SortColumnOnOpen(state_.SortColumn);
    SearchBox->clear();
    ApplySearchState();
    RunSort();
}

void SubjectList::Rerun() {
    RunSort();
}

std::string SubjectList::LastSql() const {
    // Built from the model's sort column, the one last run, not from the shared state, which may
    // already name another.
    return SortSql(model_->SortColumn());
}

// An empty list clears the current index. Otherwise the row is clamped: in a list of 10 rows, -5
// becomes 0 and 500 becomes 9. The current column is kept, or column 1 when nothing is current.
void SubjectList::SelectRow(int row) {
    const int n = model_->rowCount();
    if (n == 0) {
        Grid->setCurrentIndex({});
        return;
    }
    row = std::clamp(row, 0, n - 1);
    const QModelIndex current = Grid->currentIndex();
    const QModelIndex target = model_->index(row, current.isValid() ? current.column() : 1);
    Grid->setCurrentIndex(target);
    Grid->scrollTo(target);
}

int SubjectList::CurrentRow() const {
    // -1 when nothing is current; SubjectAt turns that into no subject, so CurrentSubject is then
    // empty.
    return Grid->currentIndex().isValid() ? Grid->currentIndex().row() : -1;
}

int SubjectList::Count() const {
    return model_->rowCount();
}

std::optional<Subject> SubjectList::CurrentSubject() const {
    return model_->SubjectAt(CurrentRow());
}

std::string SubjectList::CurrentNumber() const {
    const auto s = CurrentSubject();
    return s ? TrimText(s->CustNo) : std::string();
}

// Each of the three positioners asks Records for a row number in the order last run. A database
// error emits databaseError and returns false just like a miss, so the selection stays where it
// was.
bool SubjectList::PositionOnNumber(const std::string& custNo) {
    try {
        if (const auto row = records_.PositionOfSubject(model_->SortColumn(), custNo)) {
            SelectRow(*row);
            return true;
        }
    } catch (const DbError&) {
        emit databaseError();
    }
    return false;
}

bool SubjectList::PositionOnNumberPrefix(const std::string& prefix) {
    try {
        if (const auto row = records_.PositionOfNumberPrefix(model_->SortColumn(), prefix)) {
            SelectRow(*row);
            return true;
        }
    } catch (const DbError&) {
        emit databaseError();
    }
    return false;
}

bool SubjectList::PositionOnRow(long long rowId) {
    try {
        if (const auto row = records_.PositionOfSubjectRow(model_->SortColumn(), rowId)) {
            SelectRow(*row);
            return true;
        }
    } catch (const DbError&) {
        emit databaseError();
    }
    return false;
}

void SubjectList::SetActive(bool active) {
    // The chosen gradient's from and to colours are turned into QColors for the header.
    const HeaderGradient g = active ? kActiveHeader : kInactiveHeader;
    Header->SetGradient(QColor(g.from.r, g.from.g, g.from.b), QColor(g.to.r, g.to.g, g.to.b));
}

void SubjectList::ClickHeader(int column) {
    // The same row again, even where another subject shares its number.
    const auto remembered = CurrentSubject();
    // The new sort column comes from the old one and the clicked column. The current subject was
    // remembered by RowId before the re-sort moved it. The list falls back to its first row when
    // there was no current subject or its row is not found.
    state_.SortColumn = SortColumnAfterHeaderClick(state_.SortColumn, column);
    ApplySearchState();
    RunSort();
    if (!remembered || !PositionOnRow(remembered->RowId))
        SelectRow(0);
}

void SubjectList::Search() {
    // Searches only non-blank text in an enabled box. Blank text, a disabled box and a database
    // error all end as not found (icon 3) and still emit searched(false). Focus returns to the box
    // every time.
    const std::string text = SearchBox->text().trimmed().toStdString();
    std::optional<int> row;
    if (!text.empty() && SearchBox->isEnabled()) {
        try {
            row = records_.Search(model_->SortColumn(), text);
        } catch (const DbError&) {
            emit databaseError();
        }
    }
    if (row)
        SelectRow(*row);
    SetIcon(row ? 2 : 3);
    emit searched(row.has_value());
    SearchBox->setFocus();
}

} // namespace oruk::gui
