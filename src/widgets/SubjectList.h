#pragma once

#include "core/SharedState.h"
#include "records/Records.h"

#include <QWidget>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

namespace oruk::gui {

class GradientHeader;
class PrivacySwitch;
class SubjectListModel;

// The subject list shared by the record browser, the save window and the comparison window:
// the subject grid sorted by a header click (the database sorts, in the order the shared sort
// column names), and the search box that searches in the column the list is sorted by.
class SubjectList : public QWidget {
    Q_OBJECT
public:
    SubjectList(Records& records, SharedState& state, QWidget* parent = nullptr);

    // The window shows: the sort column is taken up, the search box emptied, the list run.
    void Open();
    // The last sort text, run again (after a subject was added, changed or deleted).
    void Rerun();
    std::string LastSql() const;

    // Positioning: exact number (letter case ignored) or partial key (the first number that
    // begins with the text). False when no subject matches; the list then stays where it was.
    bool PositionOnNumber(const std::string& custNo);
    bool PositionOnNumberPrefix(const std::string& prefix);
    // One subject row by its identity (Subject::RowId), wherever the order puts it.
    bool PositionOnRow(long long rowId);
    // Row 0-based; clamped into the list.
    void SelectRow(int row);
    int CurrentRow() const;
    int Count() const;
    std::optional<Subject> CurrentSubject() const;
    std::string CurrentNumber() const; // trimmed; empty when the list is empty

    // The header gradient of the active grid or of the other one (record browser).
    void SetActive(bool active);

    void ClickHeader(int column);
    void Search();
    int SearchIconState() const { return icon_; }

    // False while privacy hides this subject's name and contacts (the row is not revealed).
    bool ShowsInFull(const Subject& subject) const;

    SubjectListModel* Model() const { return model_; }
    QTableView* Grid = nullptr;
    GradientHeader* Header = nullptr;
    QLineEdit* SearchBox = nullptr;
    QToolButton* SearchButton = nullptr;
    QLabel* SearchIcon = nullptr;
    QLabel* Example = nullptr;
    // Privacy mode: a press on a row reveals that row until another row is selected.
    PrivacySwitch* Privacy = nullptr;

signals:
    void currentSubjectChanged();
    void searched(bool found);
    void subjectActivated(); // a double-click on a row, or Enter or Space on it
    void deleteRequested();  // Delete on a row
    void gridFocused();
    void databaseError();
    // What the list hides changed (privacy switched, a row revealed or hidden again): a window
    // that shows the selected subject shows it anew.
    void shownChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplySearchState();
    void SetIcon(int state);
    void RunSort();
    void RevealRowAt(const QPoint& viewportPos);
    void HideRevealedUnlessCurrent();

    Records& records_;
    SharedState& state_;
    SubjectListModel* model_ = nullptr;
    int icon_ = 1;
    bool quiet_ = false;
};

} // namespace oruk::gui
