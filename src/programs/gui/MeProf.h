/*
 * Declares the expert program dialog: its widget pointers, the slots behind the tool bar and
 * function keys, and the private state that links the grids to the condition editor. current_
 * holds the selected program, while editing_ together with editCondition_ and editPicture_ holds
 * an unsaved condition edit. active_ and mode_ decide what ApplyMode enables. The launcher can be
 * replaced, so the function keys can run through a launcher other than LaunchProgram.
 */
#pragma once

#include "core/Launcher.h"
#include "db/DbSession.h"
#include "programs/ProgramEditor.h"
#include "programs/ProgramLibrary.h"

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QToolButton;

namespace oruk {
class DeviceControl;
} // namespace oruk

namespace oruk::gui {

class ConditionPanels;
class LibraryGridModel;
class PictureBox;

// The expert program window "自訂專家療程": the programs, their conditions and the condition
// editor. Program rows change through the program item window; a condition is edited here
// until "確認異動" stores it (with the program's text and picture) or "放  棄" drops it.
class TMeProf : public QDialog {
    Q_OBJECT
public:
    using Launcher = std::function<LaunchOutcome(const std::string& program, const std::string& params)>;

    TMeProf(DbSession& db, DeviceControl* device, QWidget* parent = nullptr);

    // Replaces the default launcher; RunFunctionKey uses whichever launcher is set when a key is
    // pressed.
    void SetLauncher(Launcher launch) { launch_ = std::move(launch); }
    bool Editing() const { return editing_; }
    ProgramEditorMode Mode() const { return mode_; }
    ProgramGrid ActiveGrid() const { return active_; }
    const std::optional<Program>& CurrentProgram() const { return current_; }
    // Reads the condition from the library on each call, so callers get the stored condition
    // rather than the grid row.
    std::optional<Condition> CurrentCondition();

    // All of these are created by the constructor and are null until then.
    QToolButton* GroupButton = nullptr;
    QToolButton* AddProgramButton = nullptr;
    QToolButton* ChangeProgramButton = nullptr;
    QToolButton* DeleteProgramButton = nullptr;
    QToolButton* AddConditionButton = nullptr;
    QToolButton* ChangeConditionButton = nullptr;
    QToolButton* DeleteConditionButton = nullptr;
    QToolButton* ConfirmButton = nullptr;
    QToolButton* DiscardButton = nullptr;
    QToolButton* LeaveButton = nullptr;
    QLabel* GroupName = nullptr;
    std::array<QToolButton*, 5> FunctionKey{}; // [1] .. [4]
    QLabel* Totals = nullptr;
    QTableView* ProgramTable = nullptr;
    QTableView* ConditionTable = nullptr;
    QPlainTextEdit* ProData = nullptr;
    PictureBox* Picture = nullptr;
    QCheckBox* Scaled = nullptr; // "Scaled  1 : 1"
    QToolButton* PictureLoad = nullptr;
    QToolButton* PictureClear = nullptr;
    QGroupBox* ConditionData = nullptr;
    QLineEdit* ConditionName = nullptr;
    QLineEdit* ConditionNote = nullptr;
    QCheckBox* Mandatory = nullptr; // "必須條件"
    ConditionPanels* Panels = nullptr;
    QLabel* StatusBar1 = nullptr;

public slots:
    void ChooseGroup();
    void AddProgram();
    void ChangeProgram();
    void DeleteProgram();
    void AddCondition();
    void ChangeCondition();
    void DeleteCondition();
    void Confirm();
    void Discard();
    void RunFunctionKey(int k);
    void Activate(oruk::ProgramGrid grid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;

private:
    QWidget* BuildToolbar();
    QWidget* BuildHeader();
    QWidget* BuildProgramSide();
    QWidget* BuildConditionSide();
    void ShowWindow();
    void ProgramRowChanged();
    void ShowProgram();
    void ShowCondition();
    void ShowGroup();
    void RefreshCounts();
    void ApplyMode();
    void SetStatus(ProgramEditorMode mode);
    void SelectProgram(std::optional<int> key, int fallbackRow = 0);
    void SelectCondition(std::optional<int> key, int fallbackRow = 0);
    void OpenItemWindow(bool change);
    void StartEdit(ProgramEditorMode mode, const Condition& condition);
    int ConditionCount();
    // Runs a database step; a failure tells the operator in words and changes nothing more.
    bool Safely(const std::function<void()>& step);

    DbSession& db_;
    ProgramLibrary library_;
    DeviceControl* device_;
    Launcher launch_;
    LibraryGridModel* programs_ = nullptr;
    LibraryGridModel* conditions_ = nullptr;
    // The chosen group's key; empty when none is chosen or when the stored key no longer finds a
    // group.
    std::optional<int> groupKey_;
    // Reread from the library on each program row change and after each confirmed edit.
    std::optional<Program> current_;
    ProgramGrid active_ = ProgramGrid::Programs;
    ProgramEditorMode mode_ = ProgramEditorMode::Browse;
    bool editing_ = false;
    // The counts as last read by RefreshCounts; ApplyMode uses them so that setting button states
    // needs no database call.
    int programCount_ = 0, conditionCount_ = 0;
    // The condition being edited, with its key, as StartEdit received it. Confirm copies it and
    // writes the edited fields over the copy.
    Condition editCondition_;
    // The picture that Confirm will store. It starts as the program's picture and changes only
    // through the picture buttons.
    std::string editPicture_;
};

} // namespace oruk::gui
