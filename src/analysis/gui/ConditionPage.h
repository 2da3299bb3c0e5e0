#pragma once

#include "analysis/ValueGridCells.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;

namespace oruk::gui {

class AnalysisSession;
class PrivacySwitch;
class TALed;
class ValueGrid;

// Page 1 of the analysis window, "體能狀況": the subject, the five indexes with their bars, the balance
// index and grid, the value grid of the analysed measurement and the record list beside it.
class ConditionPage : public QWidget {
    Q_OBJECT
public:
    // recordList and unfinished are the window's (made before the page); the page lays them out.
    ConditionPage(AnalysisSession& session, QTableView* recordList, QLabel* unfinished, QWidget* parent);

    // Shows the analysed record of the session.
    void Fill();

    QLabel* CustNoText = nullptr;
    QLabel* NameText = nullptr;
    QLabel* BirthText = nullptr;
    QLabel* AgeText = nullptr;
    QLabel* TelText = nullptr;
    QLabel* SexText = nullptr;
    QLabel* ModeText = nullptr;
    QLabel* HighNote = nullptr; // "以高電位能量評分"
    PrivacySwitch* Privacy = nullptr;
    std::array<QLabel*, 5> IndexMeans{};
    std::array<QLabel*, 5> IndexRatio{};
    std::array<QLabel*, 5> IndexRange{};
    std::array<QProgressBar*, 5> IndexBar{};
    std::array<QLabel*, 5> IndexTextLabel{};
    TALed* LowEnergyLamp1 = nullptr;
    QComboBox* IndexSelector = nullptr;
    QLabel* BalanceTitle = nullptr;
    QLabel* BalanceValue = nullptr;
    QTableWidget* BalanceGrid = nullptr;
    ValueGrid* Grid = nullptr;
    QLabel* GridTitle = nullptr;
    QPushButton* GridModeButton = nullptr;
    QLabel* AvgText = nullptr;
    QLabel* DateText = nullptr;
    QLabel* TimeText = nullptr;
    QLabel* MeasureAgeText = nullptr;

private:
    void ShowIdentity(); // name and phone, masked in privacy mode
    void ShowBalanceIndex(int mode);
    void FillBalanceGrid();
    void FillGrid();

    AnalysisSession& session_;
    GridMode gridMode_ = GridMode::Values;
};

} // namespace oruk::gui
