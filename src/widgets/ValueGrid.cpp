/*
 * Implements a fixed-size table of kGridRows by kGridColumns value cells. Cells are addressed by a
 * 1-based GridCell (column, row) while Qt's indices are 0-based, so every conversion adds or
 * subtracts one. The owner sets text and colour through SetCell and SetContent, which also rebuild
 * each cell's accessible text from the two headers. Once the grid is editable, the nested Delegate
 * opens a line edit limited to allowed_; on commit it writes the typed text and emits
 * cellCommitted. keyPressEvent, currentChanged and cellClicked turn Qt's events into cell-level
 * signals.
 */
#include "widgets/ValueGrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <algorithm>

namespace oruk::gui {

namespace {

QFont GridFont(const QFont& base) {
    QFont f = base;
    // Families are tried in the order listed; size and weight are fixed whatever the base font
    // was.
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                   QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans CJK SC")});
    f.setPointSize(13);
    f.setBold(true);
    return f;
}

QColor ToQColor(const Rgb& c) {
    return {c.r, c.g, c.b};
}

bool IsEnter(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

// The cell editor: a line edit that takes only the allowed characters; Enter and the up/down
// arrows commit it, and the grid moves on from there.
class ValueGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(ValueGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFont(grid_->font());
        // The allowed characters are escaped inside a bracket class, so characters such as ']' or
        // '-' are taken literally. An empty allowed_ means no validator, and any text can be
        // typed.
        if (!grid_->allowed_.isEmpty())
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[%1]*").arg(QRegularExpression::escape(grid_->allowed_))),
                edit));
        return edit;
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        const QString text = static_cast<QLineEdit*>(editor)->text();
        // Qt's row and column are 0-based and GridCell is 1-based, hence the +1 on each.
        const GridCell cell{index.column() + 1, index.row() + 1};
        // The owner decides what the cell shows; until then it shows what was typed.
        grid_->SetCell(cell, text, grid_->CellColour(cell));
        emit grid_->cellCommitted(cell, text);
    }

protected:
    // Enter, Up and Down are caught before the line edit sees them. The current cell is read
    // before the editor closes. Up always moves to row 1 and Down to row 2 of the same column,
    // whatever row was being edited.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            auto* editor = qobject_cast<QWidget*>(object);
            if (editor && (IsEnter(key) || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
                const auto cell = grid_->CurrentCell();
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                if (cell && IsEnter(key))
                    emit grid_->enterPressed(*cell);
                else if (cell)
                    grid_->SetCurrentCell(GridCell{cell->column, key->key() == Qt::Key_Up ? 1 : 2});
                // Returning true keeps the key from the line edit and from the view, so Enter is
                // not handled a second time.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    ValueGrid* grid_;
};

ValueGrid::ValueGrid(QWidget* parent) : QTableWidget(kGridRows, kGridColumns, parent) {
    // Registered so that GridCell can travel in queued signal connections and in QVariant.
    qRegisterMetaType<GridCell>();
    setObjectName(QStringLiteral("ValueGrid"));
    setFont(GridFont(font()));
    setItemDelegate(new Delegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Editing starts off; SetEditable switches the triggers.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Both headers are fixed labels in the grid's font that cannot be clicked.
    for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
        h->setFont(font());
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setHighlightSections(false);
        h->setSectionsClickable(false);
        h->setDefaultAlignment(Qt::AlignCenter);
    }
    horizontalHeader()->setDefaultSectionSize(kCellWidth);
    horizontalHeader()->setMinimumSectionSize(kCellWidth);
    horizontalHeader()->setFixedHeight(kCellHeight);
    verticalHeader()->setDefaultSectionSize(kCellHeight);
    verticalHeader()->setMinimumSectionSize(kCellHeight);
    // The row header is one cell wide, which is why sizeHint counts kGridColumns + 1 cell widths.
    verticalHeader()->setFixedWidth(kCellWidth);
    // Every cell gets an item up front, so Item returns an item for every in-range cell;
    // SetEditable uses the items without checking them.
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setForeground(Qt::black);
            setItem(r, c, item);
        }
    SetHeaders(GridHeaders{});
    // The size is fixed from sizeHint once the headers exist; SetCellWidth recomputes it.
    setFixedSize(sizeHint());
    KeepColoursWhenDisabled();

    // cellClicked reports a 0-based row and then a column; cellPicked receives them as a 1-based
    // GridCell in column, row order.
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        emit cellPicked(GridCell{column + 1, row + 1});
    });
}

QSize ValueGrid::sizeHint() const {
    // The width counts one extra cell for the row header; the frame is added on both sides of each
    // dimension.
    const int frame = 2 * frameWidth();
    return {cellWidth_ * (kGridColumns + 1) + frame, kCellHeight * (kGridRows + 1) + frame};
}

void ValueGrid::SetCellWidth(int width) {
    cellWidth_ = width;
    // The minimum is first lowered to at most the new width, so the old minimum cannot block
    // narrower cells. After every column is resized, the minimum is held at the new width. The row
    // header takes the same width.
    horizontalHeader()->setMinimumSectionSize(std::min(width, horizontalHeader()->minimumSectionSize()));
    horizontalHeader()->setDefaultSectionSize(width);
    for (int c = 0; c < kGridColumns; ++c)
        horizontalHeader()->resizeSection(c, width);
    horizontalHeader()->setMinimumSectionSize(width);
    verticalHeader()->setFixedWidth(width);
    setFixedSize(sizeHint());
}

void ValueGrid::SetHeaders(const GridHeaders& headers) {
    QStringList columns;
    // headers.columns is read from index 1 to kGridColumns, 1-based like GridCell. Accessible text
    // is rebuilt afterwards because it contains both headers.
    for (int k = 1; k <= kGridColumns; ++k)
        columns << QString::fromStdString(headers.columns[k]);
    setHorizontalHeaderLabels(columns);
    setVerticalHeaderLabels({QString::fromStdString(headers.left), QString::fromStdString(headers.right)});
    for (int r = 1; r <= kGridRows; ++r)
        for (int c = 1; c <= kGridColumns; ++c)
            UpdateAccessibleText({c, r});
}

QString ValueGrid::ColumnHeader(int column) const {
    const QTableWidgetItem* h = horizontalHeaderItem(column - 1);
    return h ? h->text() : QString();
}

QString ValueGrid::RowHeader(int row) const {
    const QTableWidgetItem* h = verticalHeaderItem(row - 1);
    return h ? h->text() : QString();
}

QTableWidgetItem* ValueGrid::Item(GridCell cell) const {
    return item(cell.row - 1, cell.column - 1);
}

void ValueGrid::SetCell(GridCell cell, const QString& text, const QColor& colour) {
    QTableWidgetItem* it = Item(cell);
    // Cells out of range are ignored.
    if (!it)
        return;
    it->setText(text);
    it->setForeground(colour);
    UpdateAccessibleText(cell);
}

void ValueGrid::SetCell(GridCell cell, const CellView& view) {
    SetCell(cell, QString::fromStdString(view.text), ToQColor(view.colour));
}

void ValueGrid::SetContent(const GridContent& content) {
    for (int r = 1; r <= kGridRows; ++r)
        for (int c = 1; c <= kGridColumns; ++c)
            SetCell({c, r}, content.cells[r][c]);
}

void ValueGrid::ClearCells() {
    for (int r = 1; r <= kGridRows; ++r)
        for (int c = 1; c <= kGridColumns; ++c)
            SetCell({c, r}, QString());
}

QString ValueGrid::CellText(GridCell cell) const {
    const QTableWidgetItem* it = Item(cell);
    return it ? it->text() : QString();
}

QColor ValueGrid::CellColour(GridCell cell) const {
    const QTableWidgetItem* it = Item(cell);
    return it ? it->foreground().color() : QColor();
}

void ValueGrid::UpdateAccessibleText(GridCell cell) {
    // Assistive technology reads a cell as "<meridian> <side> <value>".
    QTableWidgetItem* it = Item(cell);
    if (!it)
        return;
    const QString name = ColumnHeader(cell.column) + QLatin1Char(' ') + RowHeader(cell.row);
    // Blank or whitespace-only text leaves just the column and row headers.
    it->setData(Qt::AccessibleTextRole,
                it->text().trimmed().isEmpty() ? name : name + QLatin1Char(' ') + it->text().trimmed());
}

void ValueGrid::SetEditable(bool on) {
    editable_ = on;
    for (int r = 1; r <= kGridRows; ++r)
        for (int c = 1; c <= kGridColumns; ++c) {
            QTableWidgetItem* it = Item({c, r});
            // Flags and triggers change together, because an edit opens only when a trigger fires
            // on an item that is flagged editable.
            it->setFlags(on ? (it->flags() | Qt::ItemIsEditable) : (it->flags() & ~Qt::ItemIsEditable));
        }
    setEditTriggers(on ? (QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed)
                       : QAbstractItemView::NoEditTriggers);
}

// Pushes a half-typed value through setModelData, and so through cellCommitted, without waiting
// for Enter. Nothing happens when no editor is open.
void ValueGrid::CommitEditor() {
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void ValueGrid::SetCurrentCell(std::optional<GridCell> cell) {
    // No cell clears both the current index and the selection, so no cell stays highlighted.
    if (!cell) {
        setCurrentIndex(QModelIndex());
        clearSelection();
        return;
    }
    setCurrentCell(cell->row - 1, cell->column - 1);
}

std::optional<GridCell> ValueGrid::CurrentCell() const {
    const QModelIndex i = currentIndex();
    if (!i.isValid())
        return std::nullopt;
    return GridCell{i.column() + 1, i.row() + 1};
}

QRect ValueGrid::CellRect(GridCell cell) const {
    return visualRect(model()->index(cell.row - 1, cell.column - 1));
}

bool ValueGrid::Allowed(const QString& text) const {
    for (const QChar ch : text)
        if (!allowed_.contains(ch))
            return false;
    return true;
}

void ValueGrid::keyPressEvent(QKeyEvent* e) {
    // Enter outside editing never opens an editor. It reports the current cell, and is swallowed
    // even when there is none.
    if (IsEnter(e) && state() != QAbstractItemView::EditingState) {
        if (const auto cell = CurrentCell())
            emit enterPressed(*cell);
        e->accept();
        return;
    }
    // A character that may not be typed does not open the editor either.
    if (editable_ && !allowed_.isEmpty() && !e->text().isEmpty() && e->text().at(0).isPrint() &&
        !Allowed(e->text())) {
        e->accept();
        return;
    }
    QTableWidget::keyPressEvent(e);
}

void ValueGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableWidget::currentChanged(current, previous);
    // Moves from or to no cell, and a repeat of the same cell, emit no currentCellMoved.
    if (current.isValid() && previous.isValid() && current != previous)
        emit currentCellMoved(GridCell{previous.column() + 1, previous.row() + 1},
                              GridCell{current.column() + 1, current.row() + 1});
}

void ValueGrid::changeEvent(QEvent* e) {
    QTableWidget::changeEvent(e);
    // A new palette or style can bring back dimmed disabled colours, so the active ones are copied
    // over again.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        KeepColoursWhenDisabled();
}

void ValueGrid::KeepColoursWhenDisabled() {
    // The grid is disabled whenever no run is going; it must still read as clearly as when enabled.
    QPalette p = palette();
    bool changed = false;
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText,
                                     QPalette::Base, QPalette::Window, QPalette::Button}) {
        const QBrush active = p.brush(QPalette::Active, role);
        if (p.brush(QPalette::Disabled, role) != active) {
            p.setBrush(QPalette::Disabled, role, active);
            changed = true;
        }
    }
    // setPalette is called only on a real change. Its own PaletteChange runs this method again,
    // finds nothing to change, and stops there.
    if (changed)
        setPalette(p);
}

} // namespace oruk::gui
