/*
 * Supplies the subject grid from Records a page of kPageRows rows at a time. Run fixes the sort
 * column, empties the page cache and reads only the count. data and SubjectAt then load a row's
 * page on demand through Page, which drops the least recently used page once kKeptPages are held.
 * Privacy and the revealed RowId decide, cell by cell, whether text shows in full or masked.
 */
#include "widgets/SubjectListModel.h"

#include "core/OleDate.h"
#include "core/PrivacyMask.h"
#include "records/RecordGrids.h"

#include <QColor>
#include <QFont>
#include <algorithm>

namespace oruk::gui {

namespace {

// The columns privacy hides: name; telephone, mobile and fax; address and e-mail.
std::string MaskedCell(int column, const std::string& text) {
    // Columns not listed here pass through unmasked.
    switch (column) {
    case 2:
        return MaskName(text);
    case 7:
    case 10:
    case 11:
        return MaskPhone(text);
    case 8:
    case 9:
        return MaskHidden(text);
    default:
        return text;
    }
}

} // namespace

SubjectListModel::SubjectListModel(Records& records, QObject* parent)
    : QAbstractTableModel(parent), records_(records) {}

bool SubjectListModel::Run(int sortColumn) {
    // All of the clearing happens inside one begin/endResetModel pair, so views never see old
    // pages with the new count. now_ is taken once per run, so every cell of the run is judged
    // against the same moment. A failed count gives an empty list and false.
    beginResetModel();
    sortColumn_ = sortColumn;
    pages_.clear();
    pageUse_.clear();
    rowsRead_ = 0;
    now_ = OleNow();
    bool ok = true;
    try {
        count_ = records_.SubjectCount();
    } catch (const DbError&) {
        count_ = 0;
        ok = false;
    }
    endResetModel();
    return ok;
}

void SubjectListModel::Refresh() {
    // count_ and sortColumn_ stay as they are; the emptied cache makes the next paint read its
    // pages again.
    pages_.clear();
    pageUse_.clear();
    AllCellsChanged();
}

void SubjectListModel::AllCellsChanged() {
    // Skipped for an empty list, where index(count_ - 1, ...) would be invalid.
    if (count_ > 0)
        emit dataChanged(index(0, 0), index(count_ - 1, kSubjectListColumns - 1));
}

void SubjectListModel::SetPrivacy(bool on) {
    if (privacy_ == on)
        return;
    privacy_ = on;
    AllCellsChanged();
}

void SubjectListModel::Reveal(std::optional<long long> rowId) {
    if (revealed_ == rowId)
        return;
    revealed_ = rowId;
    // With privacy off a reveal changes nothing on screen, so no repaint is signalled.
    if (privacy_)
        AllCellsChanged();
}

// For example, row 300 is on page 2 (300 / 128) at offset 44. A failed read returns nullptr and
// caches nothing. A cached page moves to the back of pageUse_, and a new page first evicts the
// front one once 12 are held.
const std::vector<Subject>* SubjectListModel::Page(int page) const {
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        std::vector<Subject> rows;
        try {
            rows = records_.ListSubjects(sortColumn_, page * kPageRows, kPageRows);
        } catch (const DbError&) {
            return nullptr; // an unreadable page shows empty cells; the next paint tries again
        }
        rowsRead_ += static_cast<long long>(rows.size());
        if (pages_.size() >= kKeptPages) {
            pages_.erase(pageUse_.front());
            pageUse_.erase(pageUse_.begin());
        }
        it = pages_.emplace(page, std::move(rows)).first;
    } else {
        pageUse_.erase(std::find(pageUse_.begin(), pageUse_.end(), page));
    }
    pageUse_.push_back(page);
    return &it->second;
}

std::optional<Subject> SubjectListModel::SubjectAt(int row) const {
    if (row < 0 || row >= count_)
        return std::nullopt;
    const auto* page = Page(row / kPageRows);
    const auto i = static_cast<std::size_t>(row % kPageRows);
    if (!page || i >= page->size())
        return std::nullopt;
    return (*page)[i];
}

int SubjectListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int SubjectListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kSubjectListColumns;
}

QVariant SubjectListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // Alignment needs no row to be read; columns 3 to 6 are centred.
    if (role == Qt::TextAlignmentRole)
        return index.column() >= 3 && index.column() <= 6 ? int(Qt::AlignCenter)
                                                          : int(Qt::AlignLeft | Qt::AlignVCenter);
    // Any other role returns nothing without touching the database.
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::AccessibleTextRole)
        return {};
    const auto s = SubjectAt(index.row());
    if (!s)
        return {};
    const GridCellLook c = SubjectListCell(*s, index.row(), index.column(), now_);
    if (role == Qt::ForegroundRole)
        return QColor(c.colour.r, c.colour.g, c.colour.b);
    // Display text and accessible text both pass through the mask, so assistive technology reads
    // masked cells just as they are shown.
    return QString::fromStdString(ShowsInFull(*s) ? c.text : MaskedCell(index.column(), c.text));
}

QVariant SubjectListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kSubjectListColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(SubjectListHeaders()[static_cast<std::size_t>(section)]);
    if (role == Qt::TextAlignmentRole)
        return section >= 3 && section <= 6 ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

} // namespace oruk::gui
