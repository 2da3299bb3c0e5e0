#include "programs/gui/MeProGrp.h"

#include "programs/ProgramLibrary.h"
#include "programs/gui/LibraryGridModel.h"
#include "widgets/Look.h"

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

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(24, 24));
    QAction* save = bar->addAction(WorkstationIcon(QStringLiteral("save")), QStringLiteral("儲存資料  "));
    save->setIconText(save->text());
    save->setToolTip(QStringLiteral("儲存療程資料"));
    QAction* leave = bar->addAction(WorkstationIcon(QStringLiteral("exit")), QStringLiteral("   離  開   "));
    leave->setIconText(leave->text());
    leave->setToolTip(QStringLiteral("離開療程異動系統"));
    SaveButton = qobject_cast<QToolButton*>(bar->widgetForAction(save));
    LeaveButton = qobject_cast<QToolButton*>(bar->widgetForAction(leave));
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    LeaveButton->setObjectName(QStringLiteral("LeaveButton"));
    SaveButton->setAccessibleName(save->text());
    LeaveButton->setAccessibleName(leave->text());

    model_ = new LibraryGridModel({QStringLiteral("群組編號"), QStringLiteral("群組名稱")},
                                  LibraryGridModel::KeyColumn::Hidden, this);
    model_->Load([session = &db] { return ProgramLibrary(*session).GroupList(); });
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(model_);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setColumnWidth(0, 140); // after the query, which sets the columns up
    const std::optional<int> row = current ? model_->RowOfKey(*current) : std::nullopt;
    if (model_->rowCount() > 0)
        Grid->setCurrentIndex(model_->index(row.value_or(0), 0));

    connect(save, &QAction::triggered, this, [this] {
        if (auto key = model_->KeyAt(Grid->currentIndex().row()))
            chosen_ = key;
        accept();
    });
    connect(leave, &QAction::triggered, this, &QDialog::reject);
    // Any other way of closing returns to the remembered group.
    connect(this, &QDialog::rejected, this, [this] { chosen_ = remembered_; });

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 8);
    main->addWidget(bar);
    main->addWidget(Grid, 1);
    resize(520, 420);
}

} // namespace oruk::gui
