#pragma once

#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace oruk::gui {

class AnalysisSession;
class PictureBox;

// Page 6 of the analysis window, "專家療程": the user's programs the analysis matches, the chosen
// one's description, picture and function-key buttons, "全選" and "貼上".
class ProgramPage : public QWidget {
    Q_OBJECT
public:
    ProgramPage(AnalysisSession& session, QWidget* parent);

    // The session's matched programs, the first chosen.
    void Fill();

    QListWidget* ExpertList = nullptr;     // "療程項目"
    QPlainTextEdit* ProgramText = nullptr; // "療程說明"
    PictureBox* ProgramPicture = nullptr;
    QLabel* ScaleLabel = nullptr; // "Scale" / "Fit"
    QComboBox* PictureChoice = nullptr;
    std::array<QPushButton*, 4> LaunchButton{};
    QPushButton* SelectAllButton = nullptr; // "全選"
    QPushButton* PasteButton = nullptr;     // "貼上"

signals:
    // "貼上": the text selected in the description (the selection is cleared).
    void pasteRequested(const QString& text);

private:
    void ExpertChosen(int row);
    void Paste();
    void UpdatePasteButton();

    AnalysisSession& session_;
};

} // namespace oruk::gui
