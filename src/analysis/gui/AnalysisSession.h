#pragma once

// The analysis window's session: what the window works on and every database access it makes,
// without widgets (Qt Core only), so a test can drive it without a screen.

#include "analysis/Analysis.h"
#include "analysis/EvaluationTexts.h"
#include "charts/AnalysisReport.h"
#include "charts/Charts.h"
#include "charts/ReportOptions.h"
#include "core/Launcher.h"
#include "core/SharedState.h"
#include "programs/ProgramLibrary.h"
#include "records/Records.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace oruk::gui {

class RecordListModel;

// What the analysis window works on beside the shared state.
struct AnalysisWindowContext {
    SharedState& state;
    DbSession* main = nullptr;     // MEDATA and the user's programs
    DbSession* texts = nullptr;    // MEMTDB
    DbSession* programs = nullptr; // the reference programs
    // Starts a program's launch button (LaunchProgram by default).
    std::function<LaunchOutcome(const std::string& program, const std::string& params)> launch;
    // Writes the settings file; false when it could not be written.
    std::function<bool(const Settings& settings)> saveSettings;
    // Opens the subject's history over every visit; without it the window offers no such button.
    std::function<void(QWidget* parent)> openHistory;
};

// The three evaluation lists of pages 3 to 5.
enum class AdviceList { Findings, Prescriptions, Diet };

// The texts an item of an evaluation list shows: a finding fills two panes ("詳細說明" and
// "良導絡辨症"), a prescription or a diet item one (second stays empty).
struct AdviceTexts {
    std::vector<std::string> first, second;
};

// What became of the treatment record when it was kept.
enum class TreatmentWrite {
    Nothing, // unchanged, or the analysed measurement is not stored: nothing written
    Written, // MEMO1 of the analysed measurement's row written
    Failed,  // the database refused the write: the text stays, still marked changed
};

// What choosing a row of the record list did.
enum class RecordChoice {
    NoRow,      // no such row
    Unfinished, // a measurement with a missing value: shown as unfinished, not analysed
    Analysed,   // the row's measurement is the analysed one now
    Kept,       // the treatment record could not be written: the analysed one stays, edit and all
};
struct RecordChoiceOutcome {
    RecordChoice choice = RecordChoice::NoRow;
    TreatmentWrite kept = TreatmentWrite::Nothing; // the treatment record kept before the choice
};

// The session of one analysis window: the subject's record list, the analysed record and its
// analysis, the reference texts, the evaluation lists, the treatment record, the matched expert
// (main database) and reference programs, and the page and chart choices of the shared state.
class AnalysisSession {
public:
    // Starts on the shared state's current measurement: reads the reference texts, lists the
    // subject's records and analyses.
    explicit AnalysisSession(AnalysisWindowContext context);
    ~AnalysisSession();
    AnalysisSession(const AnalysisSession&) = delete;
    AnalysisSession& operator=(const AnalysisSession&) = delete;

    SharedState& State() { return ctx_.state; }
    const SharedState& State() const { return ctx_.state; }

    // ---- the record list ----
    // The subject's measurements, newest first (a Qt Core model the window's lists show).
    RecordListModel& RecordList() { return *records_; }
    // The subject has a number and at least one stored measurement.
    bool HasRecordList() const;
    // The list position of the analysed measurement; nothing when it is not stored.
    std::optional<int> AnalysedRow();
    // Keeps the treatment record, then makes the row's measurement the analysed one (a measurement
    // with a missing value is only reported unfinished). When the record cannot be written the
    // analysed measurement stays, so the edit is not lost.
    RecordChoiceOutcome ChooseRecord(int row);

    // ---- the analysed record ----
    const MeasurementRecord& Analysed() const { return analysed_; }
    const AnalysisResult& Result() const { return result_; }
    bool AnalysedOk() const { return analysedOk_; } // false: the measurement could not be analysed
    // What the chart box draws the analysis with.
    ChartInput AnalysisChartInput() const;

    // ---- reference texts and evaluation lists ----
    // Read when first asked for: opening the window needs only the few topics its first items show.
    const std::map<int, ReferenceTopic>& Topics() const;
    const ReferenceTopic* TopicFor(int code) const; // nullptr: no text for the code
    const std::vector<EvaluationItem>& Items(AdviceList list) const;
    // The texts of an item; empty when the row is not in the list.
    AdviceTexts TextsOf(AdviceList list, int row) const;

    // ---- the treatment record ----
    const std::string& TreatmentText() const { return treatment_; }
    bool TreatmentChanged() const { return treatmentChanged_; }
    // The text as the editor holds it; edited = false when the editor only shows a loaded text.
    void SetTreatmentText(const std::string& text, bool edited = true);
    // "貼上": an empty line and the selected text after the record (an edit).
    void PasteIntoTreatment(const std::string& selected);
    // An edited record goes to the analysed measurement's row (when it is stored) and to the
    // current measurement (when it is the analysed one or the analysed one is not stored). It
    // stays marked changed until the row has it, so a failed write is tried again.
    TreatmentWrite KeepTreatmentRecord();

    // ---- matched programs ----
    const std::vector<ProgramMatch>& ExpertMatches() const { return expertMatches_; }
    const std::vector<ProgramMatch>& ReferenceMatches() const { return referenceMatches_; }
    // The user's program of a row of the matches, read from the main database; nullptr when none.
    const Program* ChooseExpert(int row);
    const Program* Expert() const { return expert_ ? &*expert_ : nullptr; }
    // Starts the chosen program's function key n (1..4); nothing when no program is chosen.
    std::optional<LaunchOutcome> LaunchExpertKey(int n);
    // The reference program of a row of its matches, read by name; nullptr when none.
    const Program* ChooseReference(int row);
    const Program* Reference() const { return reference_ ? &*reference_ : nullptr; }
    void ClearReference() { reference_.reset(); }

    // ---- page and chart choices (the shared state's AnalysisLastPage and AnalysisChartFlags) ----
    int Page() const; // 0..7, the page last shown
    void SetPage(int page);
    int ChartFamily() const; // as stored; 1..kChartFamilies shows a chart
    // The chart chosen within the chosen family; 0 when the family is outside 1..kChartFamilies.
    int ChartChoice() const;
    void ChooseFamily(int family);
    void ChooseChart(int choice); // within the chosen family; ignored when it is outside
    std::optional<ChartKind> ChosenChart() const;
    // The balance index beside the selector: 0 " Disable", 1 "  E.C.I.", 2 "Average".
    int BalanceIndexMode() const; // clamped to 0..2
    void SetBalanceIndexMode(int mode);

    // ---- the report and closing ----
    // What "列  印" prints with these options.
    ReportInput ReportInputFor(const ReportOptions& options) const;
    // The window closes on this page with these print options and index mode: all are kept in the
    // shared state and the settings file is written; false when it could not be.
    bool KeepChoices(int page, const ReportOptions& options, int balanceIndexMode);

private:
    void Analyse();
    void MatchPrograms();
    static bool Usable(DbSession* db);

    AnalysisWindowContext ctx_;
    std::unique_ptr<RecordListModel> records_;
    MeasurementRecord analysed_;
    AnalysisResult result_;
    bool analysedOk_ = false;
    // Topics read one by one (nothing: the database has no text for the code), until every one is
    // asked for at once.
    mutable std::map<int, std::optional<ReferenceTopic>> topicCache_;
    mutable std::optional<std::map<int, ReferenceTopic>> topics_;
    std::vector<EvaluationItem> findings_, prescriptions_, diet_;
    std::string treatment_;
    bool treatmentChanged_ = false;
    std::vector<ProgramMatch> expertMatches_, referenceMatches_;
    std::optional<Program> expert_, reference_;
};

} // namespace oruk::gui
