// The analysis window's session without a widget: the record list and the analysed record, the
// treatment record and where it is written, the matched programs, and the page and chart choices.
#include "analysis/gui/AnalysisSession.h"
#include "analysis/gui/RecordListModel.h"
#include "charts/ChartChoice.h"
#include "core/TextCipher.h"
#include "db/Schema.h"
#include "records/ReferenceBuild.h"

// The session and its record list stand without widgets.
#if defined(QWIDGET_H) || defined(QAPPLICATION_H)
#error "the analysis session includes a QtWidgets header"
#endif

#include <QCoreApplication>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace oruk::gui {
namespace {

namespace fs = std::filesystem;

MeasurementRecord RecordWith(int seed, double date) {
    MeasurementRecord r;
    for (int p = 1; p <= kPointCount; ++p) {
        r.Values[p] = 25 + (p * seed) % 45;
        r.Std[p] = 85;
    }
    r.MeDate = date;
    return r;
}

// A working directory with the three databases of the window: a subject "A-1" with three
// measurements (newest first: newest with a treatment record, one with a value missing, older),
// the seventeen reference topics, a user program and a reference program for men.
class AnalysisSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir =
            fs::temp_directory_path() / ("oruk-session-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(dir);
        CreateMainFile(dir / dbfiles::Main);
        main.Open(dir / dbfiles::Main, DbMode::ReadWrite);
        {
            DbSession t(dir / dbfiles::Texts, DbMode::Create);
            CreateTextTables(t);
            for (int mkey = 1; mkey <= 17; ++mkey)
                AddTopic(t, mkey);
        }
        texts.Open(dir / dbfiles::Texts, DbMode::ReadOnly);
        std::ofstream(dir / "programs.json") << R"({"programs": [
            {"ProNo": "R01", "ProName": "男性參考", "ProData": "參考說明", "ProMed1": "針灸一", "ProMed2": "漢方二",
             "ProHel1": "營養一", "ProHel5": "按摩五",
             "conditions": [{"ProSubN": 1, "ProNote": "men", "ProAnd": "000000000000000000000000",
                             "ProCond": "000000000000000000000001", "ProFlg": false}]},
            {"ProNo": "R02", "ProName": "女性參考", "ProData": "x",
             "conditions": [{"ProSubN": 1, "ProNote": "women", "ProAnd": "000000000000000000000000",
                             "ProCond": "000000000000000000000002", "ProFlg": false}]}]})";
        BuildProgramDatabase(dir / "programs.json", dir / dbfiles::Programs);
        programs.Open(dir / dbfiles::Programs, DbMode::ReadOnly);

        Records records(main);
        Subject s;
        s.CustNo = "A-1";
        s.Name = "王小明";
        s.Birth = 25000;
        ASSERT_EQ(records.AddSubject(s).outcome, SubjectChange::Done);
        olderKey = *records.SaveMeasurement("A-1", RecordWith(7, 45000.25));
        MeasurementRecord incomplete = RecordWith(5, 45001.5);
        incomplete.Values[9] = 0;
        incompleteKey = *records.SaveMeasurement("A-1", incomplete);
        newestKey = *records.SaveMeasurement("A-1", RecordWith(11, 45002.75));
        records.WriteTreatmentMemo(newestKey, {"舊的記錄", "第二行"});

        ProgramLibrary library(main);
        Program program;
        program.ProNo = "M01";
        program.ProName = "  男性調理 ";
        program.ProData = "每週兩次";
        program.ProFN = "1000";
        program.ProPrg[1] = "  player ";
        program.ProParm[1] = " a.mp4 ";
        ASSERT_EQ(library.AddProgram(program).outcome, ProgramChange::Done);
        Condition male;
        male.ProCond = std::string(23, '0') + "1";
        male.ProAnd = std::string(24, '0');
        ASSERT_TRUE(library.AddCondition("M01", male));

        state.WorkDir = dir;
        LoadCurrent(newestKey);
    }
    void TearDown() override {
        main.Close();
        texts.Close();
        programs.Close();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static void AddTopic(DbSession& t, int mkey) {
        QString cols = QStringLiteral("MKEY");
        QString marks = QStringLiteral("?");
        QVariantList values{mkey};
        for (const char* c : {"DtEA1", "DtPot1", "DtMA1", "DtMH1", "DtML1"}) {
            cols += QStringLiteral(", ") + QLatin1String(c);
            marks += QStringLiteral(", ?");
            values << QString::fromStdString(
                EncipherText(std::string(c) + " of " + std::to_string(mkey), CipherKey::Texts));
        }
        t.Exec(QStringLiteral("INSERT INTO MEMTDB (%1) VALUES (%2)").arg(cols, marks), values);
    }

    void LoadCurrent(int mkey) { LoadIntoSharedState(state, *Records(main).LoadMeasurement(mkey)); }

    AnalysisWindowContext Context() {
        AnalysisWindowContext c{state, &main, &texts, &programs, {}, {}, {}};
        c.launch = [this](const std::string& program, const std::string& params) {
            launched.emplace_back(program, params);
            return LaunchOutcome{LaunchKind::Program, program, program, params, true, LaunchProblem::None};
        };
        c.saveSettings = [this](const Settings& settings) {
            saved.push_back(settings);
            return saveWorks;
        };
        return c;
    }

    using Lines = std::vector<std::string>;
    Lines StoredMemo(int mkey) { return Records(main).FindMeasurement(mkey)->ToRecord().Memo; }

    QString ListCell(AnalysisSession& session, int row, int column) {
        RecordListModel& list = session.RecordList();
        return list.data(list.index(row, column), Qt::DisplayRole).toString();
    }

    fs::path dir;
    DbSession main, texts, programs;
    SharedState state;
    int olderKey = 0, incompleteKey = 0, newestKey = 0;
    std::vector<std::pair<std::string, std::string>> launched;
    std::vector<Settings> saved;
    bool saveWorks = true;
};

TEST_F(AnalysisSessionTest, ListsTheSubjectsRecordsAndAnalysesTheChosenOne) {
    AnalysisSession session(Context());
    ASSERT_TRUE(session.HasRecordList());
    ASSERT_EQ(session.RecordList().rowCount(), 3);
    EXPECT_EQ(ListCell(session, 0, 0), QStringLiteral("1"));
    EXPECT_EQ(ListCell(session, 1, 0), QStringLiteral("*2")) << "a missing value is starred";
    EXPECT_EQ(ListCell(session, 2, 1), QString::fromStdString(ShortDateText(45000.25)));
    EXPECT_EQ(session.AnalysedRow(), 0);
    EXPECT_EQ(session.Analysed().MKey, newestKey);
    ASSERT_TRUE(session.AnalysedOk());
    MeasurementRecord newest = RecordWith(11, 45002.75);
    EXPECT_DOUBLE_EQ(session.Result().BodyEnergy, Analyse(newest, true, 25000, state.tables).BodyEnergy);
    EXPECT_EQ(session.TreatmentText(), "舊的記錄\n第二行");
    EXPECT_EQ(session.Topics().size(), 17u);
    ASSERT_FALSE(session.Items(AdviceList::Findings).empty());
    const AdviceTexts first = session.TextsOf(AdviceList::Findings, 0);
    EXPECT_FALSE(first.first.empty());
    EXPECT_TRUE(session.TextsOf(AdviceList::Diet, 99).first.empty()) << "no such item: no text";

    // A row with a missing value is unfinished: the analysis stays.
    RecordChoiceOutcome unfinished = session.ChooseRecord(1);
    EXPECT_EQ(unfinished.choice, RecordChoice::Unfinished);
    EXPECT_EQ(session.Analysed().MKey, newestKey);

    RecordChoiceOutcome older = session.ChooseRecord(2);
    EXPECT_EQ(older.choice, RecordChoice::Analysed);
    EXPECT_EQ(older.kept, TreatmentWrite::Nothing) << "nothing was edited";
    EXPECT_EQ(session.Analysed().MKey, olderKey);
    EXPECT_EQ(session.AnalysedRow(), 2);
    MeasurementRecord olderRecord = RecordWith(7, 45000.25);
    const AnalysisResult expected = Analyse(olderRecord, true, 25000, state.tables);
    EXPECT_DOUBLE_EQ(session.Result().BodyEnergy, expected.BodyEnergy);
    EXPECT_EQ(session.Items(AdviceList::Findings), FindingItems(expected));
    EXPECT_EQ(session.TreatmentText(), "");
    EXPECT_EQ(session.ChooseRecord(3).choice, RecordChoice::NoRow);
    EXPECT_EQ(state.current.MKey, newestKey) << "choosing a record does not change the current one";

    // A subject without a number has no list.
    state.subject.CustNo = "  ";
    state.current.MKey = 0;
    AnalysisSession none(Context());
    EXPECT_FALSE(none.HasRecordList());
    EXPECT_EQ(none.RecordList().rowCount(), 0);
    EXPECT_EQ(none.AnalysedRow(), std::nullopt);
}

TEST_F(AnalysisSessionTest, TheTreatmentRecordGoesWhereTheAnalysedMeasurementLives) {
    struct Case {
        const char* name;
        int current;  // the current measurement's key (0: not saved)
        int analysed; // the row chosen in the list before editing (-1: none)
        bool edit;
        Lines currentMemo, newestMemo, olderMemo;
        TreatmentWrite kept;
    };
    const Lines old{"舊的記錄", "第二行"}, edited{"新的", "第二段"};
    const Case cases[] = {
        {"stored current", 1, -1, true, edited, edited, {}, TreatmentWrite::Written},
        {"unsaved current", 0, -1, true, edited, old, {}, TreatmentWrite::Nothing},
        {"another stored row", 1, 2, true, old, old, edited, TreatmentWrite::Written},
        {"another row, unsaved current", 0, 2, true, {"現在的"}, old, edited, TreatmentWrite::Written},
        {"not edited", 1, -1, false, old, old, {}, TreatmentWrite::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Records(main).WriteTreatmentMemo(newestKey, {"舊的記錄", "第二行"});
        Records(main).WriteTreatmentMemo(olderKey, {});
        LoadCurrent(newestKey);
        if (c.current == 0) {
            state.current = RecordWith(3, 45010);
            state.current.Memo = {"現在的"};
        }
        AnalysisSession session(Context());
        if (c.analysed >= 0) {
            ASSERT_EQ(session.ChooseRecord(c.analysed).choice, RecordChoice::Analysed);
        }
        session.SetTreatmentText(session.TreatmentText(), false); // the editor showing what was loaded
        EXPECT_FALSE(session.TreatmentChanged());
        if (c.edit)
            session.SetTreatmentText("新的\n第二段");
        EXPECT_EQ(session.TreatmentChanged(), c.edit);
        EXPECT_EQ(session.KeepTreatmentRecord(), c.kept);
        EXPECT_FALSE(session.TreatmentChanged());
        EXPECT_EQ(state.current.Memo, c.currentMemo);
        EXPECT_EQ(StoredMemo(newestKey), c.newestMemo);
        EXPECT_EQ(StoredMemo(olderKey), c.olderMemo);
    }
}

TEST_F(AnalysisSessionTest, PastingEditsAndLeavingARowKeepsTheEditFirst) {
    AnalysisSession session(Context());
    session.PasteIntoTreatment("每週兩次");
    EXPECT_TRUE(session.TreatmentChanged());
    EXPECT_EQ(session.TreatmentText(), "舊的記錄\n第二行\n\n每週兩次");
    const RecordChoiceOutcome left = session.ChooseRecord(2);
    EXPECT_EQ(left.kept, TreatmentWrite::Written);
    const Lines pasted{"舊的記錄", "第二行", "", "每週兩次"};
    EXPECT_EQ(StoredMemo(newestKey), pasted);
    EXPECT_EQ(state.current.Memo, pasted) << "the analysed one was the current one";
    EXPECT_FALSE(session.TreatmentChanged()) << "loading a record's text is not an edit";

    // The report prints the record as the editor holds it.
    session.SetTreatmentText("腰痛");
    EXPECT_EQ(session.ReportInputFor(ReportOptions{}).treatmentRecord, "腰痛");

    // A write the database refuses is reported and leaves the stored text as it was; the edit
    // stays marked, and the list does not leave the row whose record is still to be written.
    main.Exec(QStringLiteral("DROP TABLE MEDATA"));
    EXPECT_EQ(session.KeepTreatmentRecord(), TreatmentWrite::Failed);
    EXPECT_EQ(session.TreatmentText(), "腰痛");
    EXPECT_TRUE(session.TreatmentChanged());
    const RecordChoiceOutcome stayed = session.ChooseRecord(0);
    EXPECT_EQ(stayed.kept, TreatmentWrite::Failed);
    EXPECT_EQ(stayed.choice, RecordChoice::Kept);
    EXPECT_EQ(session.Analysed().MKey, olderKey);
    EXPECT_EQ(session.TreatmentText(), "腰痛");
}

TEST_F(AnalysisSessionTest, MatchesTheUsersAndTheReferencePrograms) {
    AnalysisSession session(Context());
    ASSERT_EQ(session.ExpertMatches().size(), 1u);
    EXPECT_EQ(session.ExpertMatches()[0].ProName, "  男性調理 ");
    ASSERT_EQ(session.ReferenceMatches().size(), 1u);
    EXPECT_EQ(session.ReferenceMatches()[0].ProName, "男性參考");

    EXPECT_FALSE(session.LaunchExpertKey(1)) << "no program chosen yet";
    const Program* expert = session.ChooseExpert(0);
    ASSERT_TRUE(expert);
    EXPECT_EQ(expert->ProData, "每週兩次");
    EXPECT_TRUE(session.LaunchExpertKey(1));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], std::make_pair(std::string("player"), std::string("a.mp4")));
    EXPECT_EQ(session.ChooseExpert(1), nullptr);
    EXPECT_EQ(session.Expert(), nullptr);

    const Program* reference = session.ChooseReference(0);
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->ProMed[2], "漢方二");
    EXPECT_EQ(reference->ProHel[5], "按摩五");
    session.ClearReference();
    EXPECT_EQ(session.Reference(), nullptr);
    EXPECT_EQ(session.ChooseReference(-1), nullptr);

    const ReportInput report = session.ReportInputFor(ReportOptions{});
    ASSERT_EQ(report.programs.size(), 1u);
    EXPECT_EQ(report.texts.size(), 17u);

    // A woman matches the other reference program and none of the user's.
    state.subject.Male = false;
    AnalysisSession woman(Context());
    EXPECT_TRUE(woman.ExpertMatches().empty());
    ASSERT_EQ(woman.ReferenceMatches().size(), 1u);
    EXPECT_EQ(woman.ReferenceMatches()[0].ProName, "女性參考");

    // Without the program databases nothing is suggested; the analysis is still there.
    AnalysisWindowContext bare{state, nullptr, nullptr, nullptr, {}, {}, {}};
    AnalysisSession alone(bare);
    EXPECT_TRUE(alone.AnalysedOk());
    EXPECT_TRUE(alone.ExpertMatches().empty());
    EXPECT_TRUE(alone.ReferenceMatches().empty());
    EXPECT_FALSE(alone.HasRecordList());
}

TEST_F(AnalysisSessionTest, PageAndChartChoicesLiveInTheSharedState) {
    struct Case {
        int familyBefore;
        int family; // ChooseFamily (0: not called)
        int chart;  // ChooseChart (0: not called)
        int familyAfter, choiceAfter;
        std::optional<ChartKind> shown;
    };
    const Case cases[] = {
        {1, 0, 0, 1, 1, ChartKind::EnergyBalance},
        {1, 0, 3, 1, 3, ChartKind::Autonomic},
        {1, 2, 2, 2, 2, ChartKind::Slope},
        {2, 5, 0, 5, 1, ChartKind::FiveElements},
        {1, 3, 2, 3, 2, std::nullopt}, // the yin-yang family offers one chart
        {6, 0, 2, 6, 0, std::nullopt}, // no such family: the choice is not kept
    };
    for (const Case& c : cases) {
        state.AnalysisChartFlags.fill(1);
        state.AnalysisChartFlags[kChartFamilyFlag] = c.familyBefore;
        const auto before = state.AnalysisChartFlags;
        AnalysisSession session(Context());
        if (c.family)
            session.ChooseFamily(c.family);
        if (c.chart)
            session.ChooseChart(c.chart);
        const std::string trace =
            std::to_string(c.familyBefore) + " " + std::to_string(c.family) + " " + std::to_string(c.chart);
        EXPECT_EQ(session.ChartFamily(), c.familyAfter) << trace;
        EXPECT_EQ(session.ChartChoice(), c.choiceAfter) << trace;
        EXPECT_EQ(session.ChosenChart(), c.shown) << trace;
        EXPECT_EQ(state.AnalysisChartFlags[kChartFamilyFlag], c.familyAfter) << trace;
        for (int f = 1; f <= kChartFamilies + 1; ++f) {
            const int stored = state.AnalysisChartFlags[ChartChoiceFlag(f)];
            EXPECT_EQ(stored,
                      f == c.familyAfter && c.choiceAfter ? c.choiceAfter : before[ChartChoiceFlag(f)])
                << trace << " family " << f;
        }
    }

    // The page last shown, clamped to the eight pages; kept with the print options and index mode.
    for (const auto& [stored, page] : {std::pair{-1, 0}, {0, 0}, {5, 5}, {9, 7}}) {
        state.AnalysisLastPage = stored;
        EXPECT_EQ(AnalysisSession(Context()).Page(), page) << stored;
    }
    state.settings.AnalysisChartMode = 7;
    AnalysisSession session(Context());
    EXPECT_EQ(session.BalanceIndexMode(), 2);
    ReportOptions options = ReportOptions::Parse("0111");
    EXPECT_TRUE(session.KeepChoices(4, options, 1));
    EXPECT_EQ(state.AnalysisLastPage, 4);
    EXPECT_EQ(state.settings.AnalysisChartMode, 1);
    EXPECT_EQ(state.settings.AnalysisOptionFlags, options.ToFlags());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].AnalysisOptionFlags, options.ToFlags());
    saveWorks = false;
    EXPECT_FALSE(session.KeepChoices(3, options, 0)) << "a settings file that cannot be written";
}

} // namespace
} // namespace oruk::gui
