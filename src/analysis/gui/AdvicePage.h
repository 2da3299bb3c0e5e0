#pragma once

#include "analysis/gui/AnalysisSession.h"

#include <QObject>
#include <QString>
#include <QWidget>
#include <vector>

class QButtonGroup;
class QListWidget;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace oruk::gui {

// How one of the pages 3 to 5 is laid out.
struct AdvicePageLayout {
    QString listName;  // the list's accessible name
    QString listTitle; // the title of the box around it
    struct Pane {
        QString name; // the pane's accessible name and the title of its box
        int stretch = 1;
    };
    std::vector<Pane> panes;
    struct Button {
        const char* caption;
        const char* icon;
    };
    std::vector<Button> buttons; // the advice buttons of a reference program, left of "全選"
};

// One of the pages 3 to 5 of the analysis window: an evaluation list, the panes its item shows,
// the advice buttons of a chosen reference program, "全選" and "貼上".
class AdvicePage : public QWidget {
    Q_OBJECT
public:
    AdvicePage(const AdvicePageLayout& layout, QWidget* parent);

    QListWidget* List = nullptr;
    std::vector<QTextEdit*> Panes;
    std::vector<QToolButton*> Buttons;
    QButtonGroup* ButtonGroup = nullptr;
    QPushButton* SelectAllButton = nullptr; // "全選"
    QPushButton* PasteButton = nullptr;     // "貼上"

    // Takes a widget shared by the pages (the reference-program list) to its right-hand side.
    void HoldAside(QWidget* side);

signals:
    // "貼上": the text selected in the panes (the selections are cleared).
    void pasteRequested(const QString& text);

private:
    void SelectAll();
    void Paste();
    void UpdatePasteButton();
};

// The pages 3 to 5 together with the reference-program list beside them: which item each list
// shows, how the lists follow each other, and what a chosen reference program puts in the panes.
class AdvicePages : public QObject {
    Q_OBJECT
public:
    AdvicePages(AnalysisSession& session, AdvicePage* findings, AdvicePage* prescriptions, AdvicePage* diet,
                QListWidget* referenceList, QObject* parent);

    // The session's evaluation lists, each showing its first item.
    void Fill();
    // The session's matched reference programs, none chosen.
    void FillReferences();
    // Page (1..8) is shown now.
    void PageShown(int page);

private:
    AdvicePage* PageOf(AdviceList list) const;
    // The one routine that fills a page's panes: the texts of its list's item at row.
    void ShowTexts(AdviceList list, int row);
    // A list follows another: its item at row is selected and shown.
    void Follow(AdviceList list, int row);
    // The operator chose the item at row of a list; the other lists follow.
    void Chosen(AdviceList list, int row);
    void ReferenceChosen(int row);
    void SetButtonsEnabled(bool on);

    AnalysisSession& session_;
    AdvicePage* findings_;
    AdvicePage* prescriptions_;
    AdvicePage* diet_;
    QListWidget* referenceList_;
    bool following_ = false; // selecting by code: the lists' own handlers stay quiet
};

} // namespace oruk::gui
