#pragma once

#include "core/SharedState.h"
#include "records/Records.h"

#include <QDialog>
#include <optional>

class QLabel;
class QToolButton;

namespace oruk {
class DeviceControl;
} // namespace oruk

namespace oruk::gui {

class SubjectList;

// The save window "經絡能量資料儲存": the current measurement is stored under the subject picked
// in the subject list, or under one added here with the subject editor.
class TMeSave : public QDialog {
    Q_OBJECT
public:
    // device: sounds the device after a subject was added (may be null).
    TMeSave(SharedState& state, DbSession& db, DeviceControl* device, QWidget* parent = nullptr);

    bool Stored() const { return stored_; }
    const std::optional<Subject>& Selection() const { return selection_; }

    SubjectList* List = nullptr;
    QToolButton* AddButton = nullptr;
    QToolButton* SaveButton = nullptr;
    QToolButton* LeaveButton = nullptr;
    QLabel* NumberValue = nullptr;
    QLabel* NameValue = nullptr;
    QLabel* BirthValue = nullptr;
    QLabel* SexValue = nullptr;
    QLabel* CountValue = nullptr;
    QLabel* StatusBar1 = nullptr;

public slots:
    void Store();       // "儲存數據": the save routine without a question
    void AskAndStore(); // a double-click on a row
    void AddSubject();

private:
    void OpenList();
    void TakeSelectionFromList();
    void ShowPanel();
    void ShowCount();

    SharedState& state_;
    Records records_;
    DeviceControl* device_;
    std::optional<Subject> selection_;
    bool stored_ = false;
};

} // namespace oruk::gui
