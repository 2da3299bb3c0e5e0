#pragma once

#include "analysis/ValueGridCells.h"
#include "analysis/gui/AnalysisSession.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTextEdit;
class QToolButton;

namespace oruk {
class ChartView;
} // namespace oruk

namespace oruk::gui {

class AdvicePages;
class ChartPage;
class ConditionPage;
class PictureBox;
class PrintOptionsPanel;
class ProgramPage;
class TALed;
class ValueGrid;

// The analysis window "資料分析": the analysis of a copy of the current measurement (or of another
// stored measurement of the subject chosen in the record list), its charts, texts, suggested
// programs, the treatment record and the printed report. What it works on, and every database
// access, is its AnalysisSession; each page with content is a panel of its own.
class TMeany : public QDialog {
    Q_OBJECT
public:
    explicit TMeany(AnalysisWindowContext context, QWidget* parent = nullptr);
    ~TMeany() override;

    const MeasurementRecord& Analysed() const { return session_->Analysed(); }
    const AnalysisResult& Result() const { return session_->Result(); }
    bool MemoChanged() const { return session_->TreatmentChanged(); }
    // What "列  印" prints with the options as ticked now.
    ReportInput CurrentReportInput() const;
    // The chart the box shows now; nothing when the family shows none.
    std::optional<ChartKind> ShownChart() const;

    QTabWidget* PageControl1 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* StatusPanel2 = nullptr;
    QPushButton* ExitButton = nullptr;    // "離  開"
    QPushButton* HistoryButton = nullptr; // "客戶歷程", when the window was given a way to open it

    // Page 1.
    QLabel* CustNoText = nullptr;
    QLabel* NameText = nullptr;
    QLabel* BirthText = nullptr;
    QLabel* AgeText = nullptr;
    QLabel* TelText = nullptr;
    QLabel* SexText = nullptr;
    QLabel* ModeText = nullptr;
    QLabel* HighNote = nullptr; // "以高電位能量評分"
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
    QTableView* RecordList1 = nullptr;
    QLabel* Unfinished1 = nullptr;

    // Page 2.
    std::array<QToolButton*, 5> FamilyButton{};
    std::array<QToolButton*, 3> ChartButton{};
    QLabel* ChartCaption = nullptr;
    ChartView* Chart = nullptr;
    TALed* LowEnergyLamp2 = nullptr;
    QLabel* LowEnergyLabel = nullptr;        // "平均能量過低"
    QToolButton* RecordListButton = nullptr; // "載入分析紀錄"
    QTableView* RecordList2 = nullptr;
    QLabel* Unfinished2 = nullptr;

    // Pages 3-6.
    QListWidget* FindingList = nullptr; // "單經絡分析"
    QTextEdit* DetailsPane = nullptr;   // "詳細說明"
    QTextEdit* RyodorakuPane = nullptr; // "良導絡辨症"
    QListWidget* PrescriptionList = nullptr;
    QTextEdit* PrescriptionPane = nullptr;
    QListWidget* DietList = nullptr; // "食物療法表列"
    QTextEdit* DietPane = nullptr;
    QListWidget* ReferenceList = nullptr;    // "多經絡分析"
    std::array<QToolButton*, 3> MedButton{}; // "針  灸", "漢  方", "按  摩"
    std::array<QToolButton*, 5> HelButton{}; // "營養素", "禁  忌", "藥  膳", "花草茶", "按  摩"
    std::array<QPushButton*, 4> SelectAllButton{}; // "全選" of pages 3..6
    std::array<QPushButton*, 4> PasteButton{};     // "貼上" of pages 3..6
    QListWidget* ExpertList = nullptr;             // "療程項目"
    QPlainTextEdit* ProgramText = nullptr;         // "療程說明"
    PictureBox* ProgramPicture = nullptr;
    QLabel* ScaleLabel = nullptr; // "Scale" / "Fit"
    QComboBox* PictureChoice = nullptr;
    std::array<QPushButton*, 4> LaunchButton{};

    // Page 7 and 8.
    QPlainTextEdit* TreatmentRecord = nullptr;
    PrintOptionsPanel* PrintOptions = nullptr;

protected:
    void done(int result) override;

private:
    void BuildRecordLists();
    void TakePanelWidgets();
    void FillAll();
    void PageChanged(int index);
    void RecordRowChanged(int row, int previous);
    void ShowTreatmentText();
    void PasteIntoRecord(const QString& text);
    void TellIfNotWritten(TreatmentWrite kept);
    // Prints the analysis report, or shows it in the preview first.
    void Print(bool preview);
    // The history window; a visit loaded there becomes the analysed record when the list has it.
    void ShowHistory();

    std::function<void(QWidget* parent)> openHistory_;
    std::unique_ptr<AnalysisSession> session_;
    ConditionPage* conditionPage_ = nullptr;
    ChartPage* chartPage_ = nullptr;
    AdvicePages* advice_ = nullptr;
    ProgramPage* programPage_ = nullptr;
    bool loadingMemo_ = false;
    bool quietSelect_ = false;
};

} // namespace oruk::gui
