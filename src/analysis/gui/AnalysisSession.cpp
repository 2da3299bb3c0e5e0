/*
 * Holds the analysis window's state apart from its widgets: the analysed record and its result,
 * the three evaluation lists, the treatment text and the matched programs. The constructor and a
 * successful ChooseRecord both run Analyse, which recomputes the result, rebuilds the lists and
 * matches programs. Reference texts are read lazily, either as the full map for the report or one
 * code at a time with each answer cached. Database errors are caught, so a store that cannot be
 * read only empties what depends on it. Page, chart and option choices are written into the shared
 * state, and KeepChoices hands the settings to saveSettings.
 */
#include "analysis/gui/AnalysisSession.h"

#include "analysis/AnalysisPage.h"
#include "analysis/gui/RecordListModel.h"
#include "charts/ChartChoice.h"
#include "core/Launcher.h"
#include "core/OleDate.h"
#include "programs/ReportInputs.h"
#include "records/ReferenceTexts.h"

#include <algorithm>
#include <utility>

namespace oruk::gui {

AnalysisSession::AnalysisSession(AnalysisWindowContext context)
    : ctx_(std::move(context)), records_(std::make_unique<RecordListModel>(ctx_.main)) {
    // When the context brings no launcher, programs are started through LaunchProgram.
    if (!ctx_.launch)
        ctx_.launch = [](const std::string& program, const std::string& params) {
            return LaunchProgram(program, params);
        };
    // The analysis starts from the shared state's current record, together with its treatment
    // memo.
    analysed_ = ctx_.state.current;
    treatment_ = ReportTreatmentText(JoinMemo(analysed_.Memo));
    records_->SetSubject(ctx_.state.subject.CustNo);
    Analyse();
}

AnalysisSession::~AnalysisSession() = default;

bool AnalysisSession::Usable(DbSession* db) {
    return db && db->IsOpen();
}

// ---- the record list ---------------------------------------------------------------------------

bool AnalysisSession::HasRecordList() const {
    return !TrimText(ctx_.state.subject.CustNo).empty() && records_->TotalRows() > 0;
}

std::optional<int> AnalysisSession::AnalysedRow() {
    return records_->RowOfKey(analysed_.MKey);
}

RecordChoiceOutcome AnalysisSession::ChooseRecord(int row) {
    RecordChoiceOutcome outcome;
    // The edited treatment text is kept before switching records. If writing it fails, the
    // analysed record stays and the outcome is Kept, so the edit is not lost.
    outcome.kept = KeepTreatmentRecord();
    if (outcome.kept == TreatmentWrite::Failed) {
        outcome.choice = RecordChoice::Kept;
        return outcome;
    }
    const auto m = records_->RowAt(row);
    // A row with no record returns with the outcome's default choice and nothing analysed.
    if (!m)
        return outcome;
    MeasurementRecord record = m->ToRecord();
    // An incomplete record is not analysed, and the analysed record stays as it was.
    if (!record.IsComplete()) {
        outcome.choice = RecordChoice::Unfinished;
        return outcome;
    }
    analysed_ = std::move(record);
    treatment_ = ReportTreatmentText(JoinMemo(analysed_.Memo));
    // The new record's memo becomes the treatment text, marked as not edited.
    treatmentChanged_ = false;
    Analyse();
    outcome.choice = RecordChoice::Analysed;
    return outcome;
}

// ---- the analysed record -----------------------------------------------------------------------

void AnalysisSession::Analyse() {
    const SharedState& st = ctx_.state;
    try {
        result_ = oruk::Analyse(analysed_, st.subject.Male, st.subject.Birth, st.tables);
        analysedOk_ = true;
    } catch (const AnalysisError&) {
        // After an AnalysisError the lists are built from an empty result, and analysedOk_ false
        // makes MatchPrograms suggest nothing.
        result_ = AnalysisResult{};
        analysedOk_ = false;
    }
    findings_ = FindingItems(result_);
    prescriptions_ = PrescriptionItems(result_);
    diet_ = DietItems(result_);
    MatchPrograms();
}

ChartInput AnalysisSession::AnalysisChartInput() const {
    ChartInput input;
    // These pointers point into the session and follow each later Analyse.
    input.result = &result_;
    input.tables = &ctx_.state.tables;
    input.male = ctx_.state.subject.Male;
    input.workDir = ctx_.state.WorkDir.string();
    return input;
}

// ---- reference texts and evaluation lists ------------------------------------------------------

const std::map<int, ReferenceTopic>& AnalysisSession::Topics() const {
    // The map is filled on the first call only. A read error leaves it empty, and it is not read
    // again.
    if (!topics_) {
        topics_.emplace();
        if (Usable(ctx_.texts)) {
            try {
                *topics_ = ReadReferenceTopics(*ctx_.texts);
            } catch (const DbError&) {
                topics_->clear(); // the texts stay empty; the analysis itself is shown
            }
        }
    }
    return *topics_;
}

const ReferenceTopic* AnalysisSession::TopicFor(int code) const {
    // Once the full map is loaded, it answers every lookup.
    if (topics_) {
        auto it = topics_->find(code);
        return it == topics_->end() ? nullptr : &it->second;
    }
    auto cached = topicCache_.find(code);
    if (cached == topicCache_.end()) {
        std::optional<ReferenceTopic> topic;
        if (Usable(ctx_.texts)) {
            try {
                topic = ReadReferenceTopic(*ctx_.texts, code);
            } catch (const DbError&) {
                topic.reset(); // no text for this item; the analysis itself is shown
            }
        }
        // Each code is read at most once. A missing text or a read error is cached as empty too.
        cached = topicCache_.emplace(code, std::move(topic)).first;
    }
    return cached->second ? &*cached->second : nullptr;
}

const std::vector<EvaluationItem>& AnalysisSession::Items(AdviceList list) const {
    switch (list) {
    case AdviceList::Findings:
        return findings_;
    case AdviceList::Prescriptions:
        return prescriptions_;
    case AdviceList::Diet:
        break;
    }
    return diet_;
}

AdviceTexts AnalysisSession::TextsOf(AdviceList list, int row) const {
    const auto& items = Items(list);
    if (row < 0 || row >= static_cast<int>(items.size()))
        return {};
    const EvaluationItem& item = items[row];
    const ReferenceTopic* topic = TopicFor(item.Code);
    switch (list) {
    case AdviceList::Findings: {
        // Findings give two texts, details and the ryodoraku text, one for each of their two
        // panes. The other lists give one text each.
        FindingTexts texts = FindingTextsFor(item, result_, topic);
        return {std::move(texts.Details), std::move(texts.Ryodoraku)};
    }
    case AdviceList::Prescriptions:
        return {PrescriptionTextsFor(item, result_, topic), {}};
    case AdviceList::Diet:
        break;
    }
    return {DietTextsFor(item, result_, topic), {}};
}

// ---- the treatment record ----------------------------------------------------------------------

void AnalysisSession::SetTreatmentText(const std::string& text, bool edited) {
    treatment_ = text;
    // A call with edited false replaces the text but keeps an earlier edit flag.
    if (edited)
        treatmentChanged_ = true;
}

void AnalysisSession::PasteIntoTreatment(const std::string& selected) {
    SetTreatmentText(PasteIntoRecord(treatment_, selected));
}

TreatmentWrite AnalysisSession::KeepTreatmentRecord() {
    const MemoKeeping keep =
        oruk::KeepTreatmentRecord(treatmentChanged_, analysed_.MKey, ctx_.state.current.MKey);
    const std::vector<std::string> lines = SplitMemo(treatment_);
    // The memo in memory always takes the text, even when nothing is written.
    analysed_.Memo = lines;
    if (keep.copyToCurrent)
        ctx_.state.current.Memo = lines;
    if (keep.writeRow <= 0 || !Usable(ctx_.main)) {
        // When there is no row to write or the database is unusable, the edit counts as kept.
        treatmentChanged_ = false;
        return TreatmentWrite::Nothing;
    }
    try {
        Records(*ctx_.main).WriteTreatmentMemo(keep.writeRow, lines);
    } catch (const DbError&) {
        // On failure the edit flag stays set, so the next KeepTreatmentRecord tries to write
        // again.
        return TreatmentWrite::Failed;
    }
    treatmentChanged_ = false;
    // The record list model gets the new memo, so the list shows it.
    records_->MemoWritten(keep.writeRow, JoinMemo(lines));
    return TreatmentWrite::Written;
}

// ---- matched programs --------------------------------------------------------------------------

void AnalysisSession::MatchPrograms() {
    const MatchSubject who{ctx_.state.subject.Male, ctx_.state.subject.Birth, OleNow()};
    expertMatches_.clear();
    referenceMatches_.clear();
    // Every earlier match and chosen program is dropped before matching again.
    expert_.reset();
    reference_.reset();
    if (!analysedOk_)
        return;
    try {
        // Both libraries share one try block, so an error reading the main library also leaves the
        // reference matches empty.
        if (Usable(ctx_.main))
            expertMatches_ = oruk::MatchPrograms(ProgramLibrary(*ctx_.main).ForMatching(), result_, who);
        if (Usable(ctx_.programs))
            referenceMatches_ =
                oruk::MatchPrograms(ProgramLibrary(*ctx_.programs).ForMatching(), result_, who);
    } catch (const DbError&) {
        // A library that cannot be read suggests nothing; the analysis is still shown.
    }
}

const Program* AnalysisSession::ChooseExpert(int row) {
    expert_.reset();
    if (row >= 0 && row < static_cast<int>(expertMatches_.size()) && Usable(ctx_.main)) {
        try {
            expert_ = ProgramLibrary(*ctx_.main).FindProgramByKey(expertMatches_[row].MKey);
        } catch (const DbError&) {
            expert_.reset();
        }
    }
    return Expert();
}

std::optional<LaunchOutcome> AnalysisSession::LaunchExpertKey(int n) {
    // Only keys 1 to 4 of a chosen expert program launch, with the program and its parameters
    // trimmed.
    if (!expert_ || n < 1 || n > 4)
        return std::nullopt;
    return ctx_.launch(TrimText(expert_->ProPrg[n]), TrimText(expert_->ProParm[n]));
}

const Program* AnalysisSession::ChooseReference(int row) {
    // The reference is reset first, so a failed choice leaves none chosen.
    reference_.reset();
    if (row < 0 || row >= static_cast<int>(referenceMatches_.size()) || !Usable(ctx_.programs))
        return nullptr;
    try {
        reference_ = ProgramLibrary(*ctx_.programs).FindProgramByName(referenceMatches_[row].ProName);
    } catch (const DbError&) {
        reference_.reset();
    }
    return Reference();
}

// ---- page and chart choices --------------------------------------------------------------------

int AnalysisSession::Page() const {
    // The stored page is clamped to 0 to 7 when read; SetPage stores it unclamped.
    return std::clamp(ctx_.state.AnalysisLastPage, 0, 7);
}

void AnalysisSession::SetPage(int page) {
    ctx_.state.AnalysisLastPage = page;
}

int AnalysisSession::ChartFamily() const {
    return ctx_.state.AnalysisChartFlags[kChartFamilyFlag];
}

int AnalysisSession::ChartChoice() const {
    const int family = ChartFamily();
    // Each family keeps its own choice flag. A family outside 1 to kChartFamilies gives choice 0.
    return family >= 1 && family <= kChartFamilies ? ctx_.state.AnalysisChartFlags[ChartChoiceFlag(family)]
                                                   : 0;
}

void AnalysisSession::ChooseFamily(int family) {
    ctx_.state.AnalysisChartFlags[kChartFamilyFlag] = family;
}

void AnalysisSession::ChooseChart(int choice) {
    const int family = ChartFamily();
    // Without a valid family, the choice is not stored.
    if (family >= 1 && family <= kChartFamilies)
        ctx_.state.AnalysisChartFlags[ChartChoiceFlag(family)] = choice;
}

std::optional<ChartKind> AnalysisSession::ChosenChart() const {
    return ChartOfChoice(ChartFamily(), ChartChoice());
}

int AnalysisSession::BalanceIndexMode() const {
    return std::clamp(ctx_.state.settings.AnalysisChartMode, 0, 2);
}

void AnalysisSession::SetBalanceIndexMode(int mode) {
    ctx_.state.settings.AnalysisChartMode = mode;
}

// ---- the report and closing --------------------------------------------------------------------

ReportInput AnalysisSession::ReportInputFor(const ReportOptions& options) const {
    const SharedState& st = ctx_.state;
    ReportInput in =
        MakeReportInput(st.subject, analysed_, result_, st.tables, st.settings, options, OleNow());
    // The report takes every topic, so this loads the full map.
    in.texts = Topics();
    in.treatmentRecord = ReportTreatmentText(treatment_);
    in.workDir = st.WorkDir.string();
    if (Usable(ctx_.main)) {
        try {
            ProgramLibrary library(*ctx_.main);
            // The report's programs are looked up in the main library from the expert matches; a
            // read error leaves the report with none.
            in.programs = ReportProgramsFor(expertMatches_, library);
        } catch (const DbError&) {
            in.programs.clear();
        }
    }
    return in;
}

bool AnalysisSession::KeepChoices(int page, const ReportOptions& options, int balanceIndexMode) {
    SharedState& st = ctx_.state;
    SetPage(page);
    st.settings.AnalysisOptionFlags = options.ToFlags();
    SetBalanceIndexMode(balanceIndexMode);
    // Returns true when there is no saver or saving succeeds. The choices stay in the shared state
    // even when saving fails.
    return !ctx_.saveSettings || ctx_.saveSettings(st.settings);
}

} // namespace oruk::gui
