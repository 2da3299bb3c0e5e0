#pragma once

#include "analysis/Analysis.h"
#include "analysis/EvaluationTexts.h"
#include "analysis/ValueGridCells.h"
#include "core/SharedState.h"
#include "charts/AnalysisReport.h"
#include "charts/Charts.h"
#include "programs/ProgramLibrary.h"

#include <QDialog>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QButtonGroup;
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
class QTimer;
class QToolButton;

namespace oruk {
class ChartView;
class DbSession;
} // namespace oruk

namespace oruk::gui {

class PictureBox;
class PrintOptionsPanel;
class RecordListModel;
class TALed;
class ValueGrid;

// What the analysis window works on beside the shared state.
struct AnalysisWindowContext {
    SharedState& state;
    DbSession* main = nullptr;     // MEDATA and the user's programs
    DbSession* texts = nullptr;    // MEMTDB
    DbSession* programs = nullptr; // the reference programs
    // Starts a program's launch button (LaunchProgram by default).
    std::function<void(const std::string& program, const std::string& params)> launch;
    // Writes the settings file; false when it could not be written.
    std::function<bool(const Settings& settings)> saveSettings;
};

// The analysis window "資料分析": the analysis of a copy of the current measurement (or of another
// stored measurement of the subject chosen in the record list), its charts, texts, suggested
// programs, the treatment record and the printed report.
class TMeany : public QDialog {
    Q_OBJECT
public:
    explicit TMeany(AnalysisWindowContext context, QWidget* parent = nullptr);
    ~TMeany() override;

    const MeasurementRecord& Analysed() const { return analysed_; }
    const AnalysisResult& Result() const { return result_; }
    bool MemoChanged() const { return memoChanged_; }
    // What "列  印" prints with the options as ticked now.
    ReportInput CurrentReportInput() const;
    // The chart the box shows now; nothing when the family shows none.
    std::optional<ChartKind> ShownChart() const { return shownChart_; }

    QTabWidget* PageControl1 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* StatusPanel2 = nullptr;
    QPushButton* ExitButton = nullptr; // "離  開"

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPage1(QWidget* page);
    void BuildPage2(QWidget* page);
    void BuildTextPages();
    void BuildProgramPage(QWidget* page);
    void BuildRecordLists();

    void Analyse();
    void FillAll();
    void FillPage1();
    void FillGrid();
    void FillLists();
    void FillPrograms();
    void ShowChart();
    void ChooseFamily(int family);
    void ChooseChart(int choice);
    void PageChanged(int index);

    void FindingSelected(int row);
    void DietSelected(int row);
    void PrescriptionSelected(int row);
    void ReferenceSelected(int row);
    void ExpertSelected(int row);
    void SetAdviceButtonsEnabled(bool on);
    void UpdatePasteButtons();
    void SelectAllOfPage(int page);
    void PasteFromPage(int page);

    void RecordRowChanged(int row);
    void KeepTreatmentRecord();
    void LoadTreatmentRecord(const std::string& text);
    void Print();

    const ReferenceTopic* TopicFor(int code) const;

    AnalysisWindowContext ctx_;
    MeasurementRecord analysed_;
    AnalysisResult result_;
    bool analysed_ok_ = false;
    GridMode gridMode_ = GridMode::Values;
    bool memoChanged_ = false;
    bool loadingMemo_ = false;
    bool following_ = false;
    std::optional<ChartKind> shownChart_;
    std::map<int, ReferenceTopic> topics_;
    std::vector<EvaluationItem> findings_, prescriptions_, diet_;
    std::vector<ProgramMatch> expertMatches_, referenceMatches_;
    std::optional<Program> referenceProgram_;
    std::optional<Program> expertProgram_;
    bool quietSelect_ = false;
    RecordListModel* records_ = nullptr;
    QTimer* blink_ = nullptr;
    QButtonGroup* medGroup_ = nullptr;
    QButtonGroup* helGroup_ = nullptr;
};

} // namespace oruk::gui
