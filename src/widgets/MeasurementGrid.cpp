/*
 * Shows one subject's stored measurements in a read-only table. The model holds the rows read from
 * the records, and each cell's text, colour, boldness and alignment come from the record grids'
 * cell and header looks, turned into Qt roles. The view reapplies fixed column widths after each
 * reset and selects the first row after loading. It turns double-clicks and row keys into signals
 * and paints its header with the active or inactive gradient.
 */
#include "widgets/MeasurementGrid.h"

#include "records/RecordGrids.h"
#include "widgets/GradientHeader.h"
#include "widgets/RowKeys.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>

namespace oruk::gui {

namespace {

QColor ColourOf(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

// Converts one cell look into the value a role asks for. Roles not listed give an empty variant,
// so the view uses its defaults.
QVariant LookData(const GridCellLook& c, int role) {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString::fromStdString(c.text);
    case Qt::ForegroundRole:
        return ColourOf(c.colour);
    case Qt::FontRole:
        // A non-bold cell returns no font and keeps the view's own font; a bold one returns a
        // default font with bold set.
        if (c.bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        return c.centred ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

} // namespace

MeasurementGridModel::MeasurementGridModel(QObject* parent) : QAbstractTableModel(parent) {}

bool MeasurementGridModel::Load(Records& records, const std::string& custNo, double subjectBirth) {
    // The reset brackets the whole read, so views see either the old rows or the new ones.
    beginResetModel();
    birth_ = subjectBirth;
    bool ok = true;
    try {
        // An empty subject number gives no rows without asking the database.
        rows_ = custNo.empty() ? std::vector<StoredMeasurement>{} : records.MeasurementsOf(custNo);
    } catch (const DbError&) {
        // A read failure leaves the grid empty and reports false instead of throwing.
        rows_.clear();
        ok = false;
    }
    endResetModel();
    return ok;
}

void MeasurementGridModel::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

const StoredMeasurement* MeasurementGridModel::At(int row) const {
    // Rows out of range, including -1 when there is no current row, give null.
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
}

int MeasurementGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MeasurementGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kMeasurementGridColumns;
}

QVariant MeasurementGridModel::data(const QModelIndex& index, int role) const {
    // A cell's look depends on its row and column and on the subject's birth, not only on the
    // measurement.
    const StoredMeasurement* m = index.isValid() ? At(index.row()) : nullptr;
    if (!m)
        return {};
    return LookData(MeasurementGridCell(*m, index.row(), index.column(), birth_), role);
}

QVariant MeasurementGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections beyond the columns fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= kMeasurementGridColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return LookData(MeasurementHeaderLook(section), role);
}

MeasurementGrid::MeasurementGrid(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("MeasurementGrid"));
    setAccessibleName(QStringLiteral("經絡能量數據"));
    model_ = new MeasurementGridModel(this);
    header_ = new GradientHeader(this);
    // Header sections do not react to clicks in this grid.
    header_->setSectionsClickable(false);
    setHorizontalHeader(header_);
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    auto widths = [this] {
        setColumnWidth(0, 44);
        setColumnWidth(1, 92);
        setColumnWidth(2, 72);
        setColumnWidth(3, 66);
        setColumnWidth(4, 70);
        setColumnWidth(5, 66);
        // Columns 6, 12, 18 and 24 are 62 pixels wide; the other value columns are 46.
        for (int c = 6; c < kMeasurementGridColumns; ++c)
            setColumnWidth(c, c == 6 || c == 12 || c == 18 || c == 24 ? 62 : 46);
    };
    widths();
    // The widths are applied again after every model reset, that is after each load or clear.
    connect(model_, &QAbstractItemModel::modelReset, this, widths);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { emit currentMeasurementChanged(); });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            emit measurementActivated();
    });
    // The key handler's two callbacks emit the activation and delete signals of this grid.
    new RowKeys(
        this, [this] { emit measurementActivated(); }, [this] { emit deleteRequested(); });
    // The grid starts with the inactive header gradient.
    SetActive(false);
}

bool MeasurementGrid::Load(Records& records, const std::string& custNo, double subjectBirth) {
    const bool ok = model_->Load(records, custNo, subjectBirth);
    // After every load the first row becomes current; with no rows the current index is cleared.
    SelectRow(0);
    return ok;
}

void MeasurementGrid::Clear() {
    model_->Clear();
}

int MeasurementGrid::Count() const {
    return model_->rowCount();
}

int MeasurementGrid::CurrentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void MeasurementGrid::SelectRow(int row) {
    if (model_->rowCount() == 0) {
        setCurrentIndex({});
        return;
    }
    // Example: with 5 rows, SelectRow(99) selects row 4 and SelectRow(-3) selects row 0.
    row = std::clamp(row, 0, model_->rowCount() - 1);
    // The current cell is placed in column 1 of the row; row selection highlights the whole row.
    setCurrentIndex(model_->index(row, 1));
    scrollTo(currentIndex());
}

std::optional<StoredMeasurement> MeasurementGrid::CurrentMeasurement() const {
    const StoredMeasurement* m = model_->At(CurrentRow());
    // Returns a copy, so it stays valid after the model reloads.
    return m ? std::optional<StoredMeasurement>(*m) : std::nullopt;
}

void MeasurementGrid::SetActive(bool active) {
    active_ = active;
    // The flag serves Active(), while the header's colours carry the look.
    const HeaderGradient g = active ? kActiveHeader : kInactiveHeader;
    header_->SetGradient(ColourOf(g.from), ColourOf(g.to));
}

void MeasurementGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // Emitted after the base handling on every focus gain, so a window can react to this grid
    // taking focus.
    emit gridFocused();
}

} // namespace oruk::gui
