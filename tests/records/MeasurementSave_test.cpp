/*
 * Tests storing the current measurement from the shared state under a selected subject. It also
 * covers raising the subject's latest measurement date (Premea), failures that must leave both
 * state and database untouched, detection of a measurement already stored unchanged, and the save
 * panel texts. The fixture creates a fresh main file, adds one subject and fills the current
 * measurement, so each test starts from one subject and no measurements.
 */
#include "RecordsFixture.h"
#include "records/MeasurementSave.h"
#include "records/Records.h"

#include <functional>

namespace oruk::test {
namespace {

class MeasurementSaveTest : public TempDirTest {
protected:
    // The selection is read back through FindSubject so that its RowId matches the stored row.
    void SetUp() override {
        TempDirTest::SetUp();
        CreateMainFile(dir / "oruk6.mdb");
        db.Open(dir / "oruk6.mdb", DbMode::ReadWrite);
        Subject s;
        s.CustNo = "A-1";
        s.Name = "王小明";
        s.Male = false;
        s.Birth = 30000;
        s.Tel = "02-1234";
        ASSERT_EQ(records.AddSubject(s).outcome, SubjectChange::Done);
        selection = *records.FindSubject("A-1");
        state.current.MeDate = 46000.5;
        state.current.Values.fill(42);
        state.current.Std.fill(91.5);
        state.current.Memo = {"頭痛", ""};
    }
    // Closes the database before the temporary directory is removed.
    void TearDown() override {
        db.Close();
        TempDirTest::TearDown();
    }

    // db is declared before records, which is constructed from it.
    DbSession db;
    Records records{db};
    SharedState state;
    Subject selection;
};

TEST_F(MeasurementSaveTest, SavedRowBecomesCurrentWithTheSubject) {
    // A successful save gives the current measurement the new row key and copies the selected
    // subject into the shared state.
    ASSERT_EQ(StoreCurrentMeasurement(records, state, selection), SaveOutcome::Saved);
    const auto stored = records.MeasurementsOf("A-1");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(state.current.MKey, stored[0].MKey);
    // Scores are stored as text; 91.5 appears as " 91.5" at the start of a 120-character string.
    EXPECT_EQ(stored[0].Std.size(), 120u);
    EXPECT_EQ(stored[0].Std.substr(0, 5), " 91.5");
    EXPECT_DOUBLE_EQ(stored[0].Values[24], 42);
    EXPECT_DOUBLE_EQ(records.FindSubject("A-1")->Premea, 46000.5);
    EXPECT_EQ(state.subject.CustNo, "A-1");
    EXPECT_EQ(state.subject.Name, "王小明");
    EXPECT_FALSE(state.subject.Male);
    EXPECT_EQ(state.subject.Tel, "02-1234");
}

TEST_F(MeasurementSaveTest, OnlyANewerMeasurementRaisesTheLatestDate) {
    // The older date 45999.0 leaves Premea at 46000.5, and only 46003.25 raises it.
    const double dates[] = {46000.5, 45999.0, 46003.25};
    const double latest[] = {46000.5, 46000.5, 46003.25};
    for (int i = 0; i < 3; ++i) {
        state.current.MeDate = dates[i];
        ASSERT_EQ(StoreCurrentMeasurement(records, state, selection), SaveOutcome::Saved);
        EXPECT_DOUBLE_EQ(records.FindSubject("A-1")->Premea, latest[i]) << "save " << i;
    }
    EXPECT_EQ(records.MeasurementCount("A-1"), 3);
}

TEST_F(MeasurementSaveTest, FailuresLeaveTheSharedStateAndTheDatabaseAlone) {
    state.subject.CustNo = "before";
    state.current.MKey = 7;
    // Shifting RowId by 100 points at no stored row, which gives SubjectGone.
    Subject gone = selection; // a row deleted since the list showed it
    gone.RowId += 100;
    EXPECT_EQ(StoreCurrentMeasurement(records, state, gone), SaveOutcome::SubjectGone);
    // The trigger aborts every insert into MEDATA, which forces a database error.
    db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON MEDATA BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_EQ(StoreCurrentMeasurement(records, state, selection), SaveOutcome::DatabaseError);
    EXPECT_EQ(state.subject.CustNo, "before");
    EXPECT_EQ(state.current.MKey, 7);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MEDATA").toInt(), 0);
    EXPECT_DOUBLE_EQ(records.FindSubject("A-1")->Premea, 0);
    for (SaveOutcome o : {SaveOutcome::SubjectGone, SaveOutcome::DatabaseError}) {
        // Both messages say nothing was saved and do not include the database's own error text.
        const std::string m = SaveFailureMessage(o);
        EXPECT_NE(m.find("沒有儲存"), std::string::npos);
        EXPECT_EQ(m.find("disk full"), std::string::npos);
    }
}

// A measurement stored already and not changed since is found where it is stored, so the save
// window can ask before storing it twice; any change of its data makes it a new measurement.
TEST_F(MeasurementSaveTest, AMeasurementStoredUnchangedIsNamedWithItsSubjectAndDate) {
    EXPECT_FALSE(StoredUnchanged(records, state)); // not stored yet
    ASSERT_EQ(StoreCurrentMeasurement(records, state, selection), SaveOutcome::Saved);
    const auto copy = StoredUnchanged(records, state);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->custNo, "A-1");
    EXPECT_EQ(copy->name, "王小明");
    EXPECT_DOUBLE_EQ(copy->meDate, 46000.5);
    // The fraction .5 of the date shows as 12:00:00 in the question.
    EXPECT_EQ(SaveAgainQuestion(*copy), "這筆檢測資料已經儲存於受測者 [ A-1  王小明 ] 之下，測量日期 " +
                                            ShortDateText(46000.5) +
                                            " 12:00:00。\n您確定要再儲存一筆相同的資料嗎？");
    // Scores are kept to one decimal: a finer difference is no change.
    state.current.Std[3] = 91.52;
    EXPECT_TRUE(StoredUnchanged(records, state));
    // Loaded from the browser as another current subject: the stored row's subject is named.
    state.subject = SubjectInfo{};
    EXPECT_EQ(StoredUnchanged(records, state)->name, "王小明");

    // Each change is applied to a fresh copy of the saved state, so each case tests exactly one
    // difference. They include a one-second date shift, an unset key, and a key with no row.
    const SharedState saved = state;
    const std::function<void(SharedState&)> changes[] = {
        [](SharedState& s) { s.current.Values[7] = 43; },
        [](SharedState& s) { s.current.MeDate += 1.0 / 86400; },
        [](SharedState& s) { s.current.HighVoltage = true; },
        [](SharedState& s) { s.current.Std[24] = 80; },
        [](SharedState& s) { s.current.MKey = 0; },
        [](SharedState& s) { s.current.MKey += 50; }, // the row is gone
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        state = saved;
        changes[i](state);
        EXPECT_FALSE(StoredUnchanged(records, state)) << "change " << i;
    }
}

TEST(SavePanelTest, PanelTextsAndCount) {
    Subject s;
    s.CustNo = "B7";
    s.Name = "林";
    s.Male = true;
    s.Birth = 0;
    // Birth 0 gives an empty birthday, and Male selects the sex label.
    EXPECT_EQ(SavePanelOf(s), (SavePanel{"B7", "林", "", "男性"}));
    // A negative Birth also gives an empty birthday.
    s.Birth = -5;
    s.Male = false;
    EXPECT_EQ(SavePanelOf(s).birthday, "");
    EXPECT_EQ(SavePanelOf(s).sex, "女性");
    s.Birth = 30000;
    EXPECT_EQ(SavePanelOf(s).birthday, ShortDateText(30000));
    EXPECT_FALSE(SavePanelOf(s).birthday.empty());
    // Without a subject, every field is empty except the sex label, which follows the argument.
    EXPECT_EQ(SavePanelWithout(false), (SavePanel{"", "", "", "女性"}));
    // The count is right-aligned to six characters.
    EXPECT_EQ(SubjectCountText(42), "    42");
    EXPECT_EQ(SubjectCountText(0), "     0");
}

} // namespace
} // namespace oruk::test
