#pragma once

#include "db/DbSession.h"

#include <QDialog>
#include <optional>

class QTableView;
class QToolButton;

namespace oruk::gui {

class LibraryGridModel;

// The group window "療程群組異動": chooses the group whose name the program window shows.
// Groups are only shown here, not edited.
class TMeProGrp : public QDialog {
    Q_OBJECT
public:
    // current: the group shown now (its key), kept unless the operator saves another.
    TMeProGrp(DbSession& db, std::optional<int> current, QWidget* parent = nullptr);

    std::optional<int> Chosen() const { return chosen_; }

    QTableView* Grid = nullptr;
    QToolButton* SaveButton = nullptr;
    QToolButton* LeaveButton = nullptr;

private:
    LibraryGridModel* model_ = nullptr;
    std::optional<int> remembered_;
    std::optional<int> chosen_;
};

} // namespace oruk::gui
