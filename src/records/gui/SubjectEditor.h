#pragma once

#include "core/SharedState.h"
#include "records/Records.h"
#include "records/SubjectEditing.h"

#include <QDialog>
#include <optional>
#include <string>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;

namespace oruk {
class DeviceControl;
} // namespace oruk

namespace oruk::gui {

// The subject editor "受測者資料異動": a subject's basic data, typed in for a new subject or
// changed for an existing one. The number stays unique (letter case ignored); a changed number
// takes the subject's measurements with it in the same transaction.
class SubjectEditor : public QDialog {
    Q_OBJECT
public:
    // Change mode works on `row`; the add modes start empty with the current subject's sex.
    SubjectEditor(Records& records, SharedState& state, SubjectEditorMode mode, std::optional<Subject> row,
                  DeviceControl* device, QWidget* parent = nullptr);

    SubjectEditorMode Mode() const { return mode_; }
    // The number the subject has after a save (trimmed); empty when nothing was stored.
    const std::string& SavedNumber() const { return savedNumber_; }

    QToolButton* SaveButton = nullptr;
    QToolButton* LeaveButton = nullptr;
    QLineEdit* Number = nullptr;
    QLineEdit* NameBox = nullptr;
    QCheckBox* BirthdayTick = nullptr;
    QDateEdit* Birthday = nullptr;
    QLineEdit* Address = nullptr;
    QLineEdit* Email = nullptr;
    QLineEdit* Tel = nullptr;
    QLineEdit* Mobile = nullptr;
    QLineEdit* Fax = nullptr;
    QRadioButton* Male = nullptr;
    QRadioButton* Female = nullptr;
    QPlainTextEdit* Remarks = nullptr;
    QLabel* StatusBar1 = nullptr;

public slots:
    void Save();
    // "    離  開    ": leaves without saving.
    void Leave();
    // Escape and the close box: leaves too, after asking when something was typed.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void Fill();
    Subject Typed() const;
    void RefuseDuplicate(const std::string& name, const QString& numberBack);

    Records& records_;
    SharedState& state_;
    SubjectEditorMode mode_;
    std::optional<Subject> row_;
    DeviceControl* device_;
    BirthdayStart birthday_;
    Subject opened_; // the boxes as the editor opened
    std::string savedNumber_;
};

} // namespace oruk::gui
