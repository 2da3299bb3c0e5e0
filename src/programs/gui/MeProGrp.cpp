/*
 * Builds the group-choosing dialog: a read-only table over the library's group list with its key
 * column hidden, plus save and leave buttons. The dialog starts on the row of the group passed in,
 * or on the first row when none was given or it is not in the list. Save puts the key of the
 * selected row into chosen_ and accepts. Every rejection, including Leave, resets chosen_ to the
 * key passed in.
 */
#include "programs/gui/MeProGrp.h"

#include "programs/ProgramLibrary.h"
#include "programs/gui/LibraryGridModel.h"
#include "widgets/ToolBarBuilder.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oruk::gui {

TMeProGrp::TMeProGrp(DbSession& db, std::optional<int> current, QWidget* parent)
    : QDialog(parent), remembered_(current), chosen_(current) {
    setObjectName(QStringLiteral("MeProGrp"));
    setWindowTitle(QStringLiteral("療程群組異動"));

    ToolBarBuilder toolbar(this, Qt::ToolButtonTextBesideIcon, 24);
    SaveButton = toolbar.Add({"save", "儲存資料  ", "儲存療程資料", "SaveButton", [this] {
                                  // With no current row, or an empty grid, the row is -1 and KeyAt
                                  // gives none, so chosen_ keeps its previous value.
                                  if (auto key = model_->KeyAt(Grid->currentIndex().row()))
                                      chosen_ = key;
                                  accept();
                              }});
    LeaveButton =
        toolbar.Add({"exit", "   離  開   ", "離開療程異動系統", "LeaveButton", [this] { reject(); }});

    model_ = new LibraryGridModel({QStringLiteral("群組編號"), QStringLiteral("群組名稱")},
                                  LibraryGridModel::KeyColumn::Hidden, this);
    // The session is captured by pointer, so a Reload reopens the list through the same DbSession;
    // it has to outlive the model.
    model_->Load([session = &db] { return ProgramLibrary(*session).GroupList(); });
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(model_);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control; the arrows move between rows.
    Grid->setTabKeyNavigation(false);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setColumnWidth(0, 140); // after the query, which sets the columns up
    // RowOfKey may fetch the whole list while searching; a key that is not found falls back to row
    // 0 below.
    const std::optional<int> row = current ? model_->RowOfKey(*current) : std::nullopt;
    if (model_->rowCount() > 0)
        Grid->setCurrentIndex(model_->index(row.value_or(0), 0));

    // Any other way of closing returns to the remembered group.
    connect(this, &QDialog::rejected, this, [this] { chosen_ = remembered_; });

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 8);
    main->addWidget(toolbar.Bar());
    main->addWidget(Grid, 1);
    resize(520, 420);
}

} // namespace oruk::gui
