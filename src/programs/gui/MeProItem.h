#pragma once

#include "core/Launcher.h"
#include "programs/ProgramLibrary.h"

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace oruk::gui {

class PictureBox;

// The program item window "專家療程異動": adds a program or changes the current one. Saving posts
// at once; leaving saves nothing.
class TMeProItem : public QDialog {
    Q_OBJECT
public:
    using Launcher = std::function<LaunchOutcome(const std::string& program, const std::string& params)>;
    using Sound = std::function<void(int)>;

    // current: the program to change; none opens the window to add one.
    TMeProItem(ProgramLibrary& library, const std::optional<Program>& current, Launcher launch, Sound sound,
               QWidget* parent = nullptr);

    bool AddMode() const { return !current_; }
    // The key of the program saved (after an add, the new program's); none when nothing was saved.
    std::optional<int> SavedKey() const { return savedKey_; }

    QLineEdit* NumberEdit = nullptr;
    QLineEdit* NameEdit = nullptr;
    QPlainTextEdit* TextEdit = nullptr;
    PictureBox* Picture = nullptr;
    QToolButton* PictureLoad = nullptr;
    QToolButton* PictureClear = nullptr;
    QCheckBox* OwnSize = nullptr;            // "原圖大小( 1 : 1 )"
    std::array<QCheckBox*, 5> KeyBox{};      // [1] .. [4]: "程式 k"
    std::array<QLineEdit*, 5> HintEdit{};    // "說明"
    std::array<QLineEdit*, 5> ProgramEdit{}; // "執行功能程式"
    std::array<QLineEdit*, 5> ParamsEdit{};  // "參數與檔案"
    std::array<QToolButton*, 5> ProgramBrowse{};
    std::array<QToolButton*, 5> ParamsBrowse{};
    std::array<QToolButton*, 5> TestButton{};
    QToolButton* SaveButton = nullptr;
    QToolButton* LeaveButton = nullptr;

public slots:
    void Save();
    // Escape and the close box: leaves, after asking when something was typed.
    void reject() override;

private:
    Program FromBoxes() const;
    void Fill(const Program& p);

    ProgramLibrary& library_;
    std::optional<Program> current_;
    Launcher launch_;
    Sound sound_;
    std::optional<int> savedKey_;
    Program opened_; // the boxes as the window opened
};

} // namespace oruk::gui
