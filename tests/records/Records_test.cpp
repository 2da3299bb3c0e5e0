#include "RecordsFixture.h"
#include "core/OleDate.h"
#include "db/NumberKey.h"
#include "records/Records.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace oruk::test {
namespace {

class RecordsTest : public MainDatabaseTest {
protected:
    Subject Make(const std::string& no, const std::string& name, double birth = 0, bool male = true) {
        Subject s;
        s.CustNo = no;
        s.Name = name;
        s.Birth = birth;
        s.Male = male;
        return s;
    }
    MeasurementRecord Measurement(double date, double value = 50) {
        MeasurementRecord r;
        r.MeDate = date;
        r.Values.fill(value);
        return r;
    }
    std::vector<std::string> Numbers(int sortColumn) {
        std::vector<std::string> out;
        for (const auto& s : records.ListSubjects(sortColumn, 0, 100))
            out.push_back(s.CustNo);
        return out;
    }
    double Premea(const std::string& no) { return records.FindSubject(no)->Premea; }
    long long Row(const std::string& no) { return records.FindSubject(no).value().RowId; }
    // A second subject with a number that is taken, as an appending import or an older file
    // brings one in (SQLite only: the server refuses it).
    long long AddSecondWithNumber(const std::string& no, const std::string& name) {
        db.Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES (?, ?)",
                {QString::fromStdString(no), QString::fromStdString(name)});
        FillNumberKeys(db); // as the import does
        return records.SubjectsNumbered(no).back().RowId;
    }

    Records records{db};
};
ORUK_ON_BOTH_ENGINES(RecordsTest);

TEST(SubjectListRules, SortColumnReadsItsGridColumnAndDirection) {
    // (sort column, grid column, ascending)
    const std::tuple<int, int, bool> cases[] = {
        {1, 1, true}, {-1, 1, false}, {0, 1, false}, {11, 11, true}, {-7, 7, false}};
    for (const auto& [sortColumn, column, ascending] : cases) {
        EXPECT_EQ(SortedGridColumn(sortColumn), column) << sortColumn;
        EXPECT_EQ(SortsAscending(sortColumn), ascending) << sortColumn;
    }
    EXPECT_EQ(SortColumnOf(7, false), -7);
    EXPECT_EQ(SortColumnOf(2, true), 2);
}

TEST(SubjectListRules, HeaderClicksAndSortTexts) {
    // (sort column before, clicked column, sort column after)
    const std::tuple<int, int, int> clicks[] = {
        {1, 1, -1}, {-1, 1, 1}, {-1, 2, -2}, {2, 0, 1}, {-3, 0, -1}, {0, 4, -4}, {5, 5, -5},
    };
    for (const auto& [before, clicked, after] : clicks)
        EXPECT_EQ(SortColumnAfterHeaderClick(before, clicked), after) << before << " click " << clicked;
    EXPECT_EQ(SortColumnOnOpen(0), -1);
    EXPECT_EQ(SortSql(1), "select * from MeCust ORDER BY CustNo");
    EXPECT_EQ(SortSql(-5), "select * from MeCust ORDER BY DBirth DESC");
    EXPECT_EQ(SortSql(0), "select * from MeCust ORDER BY CustNo DESC");
    EXPECT_EQ(SortSql(6), "select * from MeCust ORDER BY Premea");
    EXPECT_EQ(SortSql(9), "select * from MeCust ORDER BY email");
    for (int c : {3, 5, 6, -6}) {
        EXPECT_FALSE(SearchBoxStateFor(c, 46000).enabled) << c;
        EXPECT_EQ(SearchBoxStateFor(c, 46000).icon, 0);
    }
    for (int c : {1, 2, 4, 7, 8, 9, 10, 11})
        EXPECT_TRUE(SearchBoxStateFor(c, 46000).enabled) << c;
    EXPECT_TRUE(SearchBoxStateFor(-4, 46000).showExample);
    EXPECT_EQ(SearchBoxStateFor(-4, 46000).example, "範例：" + ShortDateText(41000));
    EXPECT_FALSE(SearchBoxStateFor(2, 46000).showExample);
}

TEST(SubjectListRules, CalculatedColumns) {
    Subject s;
    s.Male = false;
    s.Birth = 4000; // counts as no birthday
    s.Premea = 46000.5;
    const auto none = SubjectDisplayColumns(s, -3, 46365);
    EXPECT_EQ(none.RENO, "3");
    EXPECT_EQ(none.Sex_S, "女");
    EXPECT_EQ(none.DBIRTH_C, "");
    EXPECT_EQ(none.MEAGE, "");
    EXPECT_EQ(none.PREMEA_C, ShortDateText(46000) + " 12:00:00");
    s.Birth = 4001;
    EXPECT_EQ(SubjectDisplayColumns(s, 1, 4001 + 365 * 20.25).MEAGE, "20.2");

    StoredMeasurement m;
    m.MeDate = 46000.75;
    m.HighVoltage = true;
    m.Values.fill(48);
    m.Values[3] = 0; // an unmeasured point still counts in the mean
    const auto md = MeasurementDisplayColumns(m, 2, 3000);
    EXPECT_EQ(md.Dta_Avg, "46.0");
    EXPECT_EQ(md.MEVOTA_C, "HI");
    EXPECT_EQ(md.MEDATE_T, "18:00:00");
    // Times show whole seconds; the last moments of a day stay on that day.
    for (const auto& [seconds, shown] : {std::pair{0.0, "00:00:00"}, std::pair{45296.0, "12:34:56"},
                                         std::pair{45296.7, "12:34:56"}, std::pair{86399.6, "23:59:59"}})
        EXPECT_EQ(TimeText(46000 + seconds / 86400.0), shown) << seconds;
    EXPECT_EQ(md.Mea_Age, "");
    EXPECT_EQ(MeasurementDisplayColumns(m, 2, 46000.75 - 3650).Mea_Age, "10.0");
}

TEST_P(RecordsTest, SubjectListSortsPositionsAndSearches) {
    ASSERT_EQ(records.AddSubject(Make("b7", "Chen", 20000)).outcome, SubjectChange::Done);
    ASSERT_EQ(records.AddSubject(Make("A12", "alpha", 30000, false)).outcome, SubjectChange::Done);
    ASSERT_EQ(records.AddSubject(Make("a100", "Alpha", 25000)).outcome, SubjectChange::Done);
    ASSERT_EQ(records.AddSubject(Make("C3", "Bea", 0)).outcome, SubjectChange::Done);
    EXPECT_EQ(records.SubjectCount(), 4);

    // Numbers sort without letter case; ties keep insertion order, reversed when descending.
    EXPECT_EQ(Numbers(1), (std::vector<std::string>{"a100", "A12", "b7", "C3"}));
    EXPECT_EQ(Numbers(-1), (std::vector<std::string>{"C3", "b7", "A12", "a100"}));
    EXPECT_EQ(Numbers(2), (std::vector<std::string>{"A12", "a100", "C3", "b7"}));
    EXPECT_EQ(Numbers(-2), (std::vector<std::string>{"b7", "C3", "a100", "A12"}));
    EXPECT_EQ(Numbers(5), (std::vector<std::string>{"C3", "b7", "a100", "A12"})); // age sorts by birthday
    EXPECT_EQ(records.ListSubjects(1, 2, 10).size(), 2u);

    // Positioning on a number ignores case; in every order the position is the row shown.
    for (int sort : {1, -1, 2, -2, 4, -4, 3, -7}) {
        const auto rows = Numbers(sort);
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(records.PositionOfSubject(sort, rows[i]), static_cast<int>(i))
                << sort << " " << rows[i];
    }
    EXPECT_EQ(records.PositionOfSubject(1, "B7"), 2);
    EXPECT_FALSE(records.PositionOfSubject(1, "B"));
    EXPECT_EQ(records.PositionOfNumberPrefix(1, "b"), 2);

    // The search box finds the first row, in the current order, that begins with the text.
    EXPECT_EQ(records.Search(1, "A1"), 0);  // a100
    EXPECT_EQ(records.Search(-1, "A1"), 2); // A12 comes first when descending
    EXPECT_EQ(records.Search(2, " alp "), 0);
    EXPECT_EQ(records.Search(-2, "alp"), 2);
    EXPECT_FALSE(records.Search(1, "Z"));
    EXPECT_FALSE(records.Search(3, "男")); // sex, age and latest measurement cannot be searched
    EXPECT_FALSE(records.Search(5, "30"));
    // Birthday column: a date finds the birthday on that day; an invalid date finds nothing.
    EXPECT_EQ(records.Search(4, "1982-02-18"), 3); // day 30000: A12, last by birthday
    EXPECT_EQ(records.Search(-4, "1982-02-18"), 0);
    EXPECT_FALSE(records.Search(4, "1982-02-30"));
    EXPECT_FALSE(records.Search(4, "not a date"));
}

// Rows an import brought with NULL or empty fields: in every order, a subject's position and the
// search hit are the rows the list shows.
TEST_P(RecordsTest, PositionsAgreeWithTheListWhenFieldsAreNullOrEmpty) {
    ASSERT_EQ(records.AddSubject(Make("K2", "Kim", 20000)).outcome, SubjectChange::Done);
    db.Exec("INSERT INTO MECUST (CUSTNO, NAME, SEX, DBIRTH, ADDR, TEL, TEL2, TEL3, EMAIL, PREMEA) VALUES "
            "('N1', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
            "('E1', '', 0, 0, '', '', '', '', '', 0), "
            "('N2', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    FillNumberKeys(db);
    Subject full = Make("F3", "Fay", 30000);
    full.Addr = full.Tel = full.Tel2 = full.Tel3 = full.Email = "x1";
    ASSERT_EQ(records.AddSubject(full).outcome, SubjectChange::Done);
    for (int sort = -11; sort <= 11; ++sort) {
        if (sort == 0)
            continue;
        const auto rows = Numbers(sort);
        ASSERT_EQ(rows.size(), 5u);
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(records.PositionOfSubject(sort, rows[i]), static_cast<int>(i))
                << sort << " " << rows[i];
        const int c = std::abs(sort);
        if (c == 3 || c == 4 || c == 5 || c == 6)
            continue;
        const std::string text = c == 1 ? "F" : c == 2 ? "Fa" : "x";
        const auto hit = std::find(rows.begin(), rows.end(), "F3") - rows.begin();
        EXPECT_EQ(records.Search(sort, text), static_cast<int>(hit)) << sort;
    }
}

TEST_P(RecordsTest, NumbersAreUniqueWithoutLetterCaseAndQuotesAreData) {
    EXPECT_EQ(records.AddSubject(Make("O'Neil", "Quote")).outcome, SubjectChange::Done);
    EXPECT_EQ(records.AddSubject(Make("  ", "Blank")).outcome, SubjectChange::EmptyNumber);
    const auto dup = records.AddSubject(Make("o'neil ", "Other"));
    EXPECT_EQ(dup.outcome, SubjectChange::Duplicate);
    EXPECT_EQ(dup.duplicateName, "Quote");
    EXPECT_EQ(DuplicateSubjectMessage(" Quote "),
              "您所輸入的受測者編號已經與姓名為\n[ Quote ]\n重覆!!請重新指定另一個編號。");
    const auto mkey = records.SaveMeasurement("O'Neil", Measurement(46000));
    ASSERT_TRUE(mkey);
    EXPECT_EQ(records.MeasurementsOf("o'neil").size(), 1u);
    EXPECT_EQ(records.Search(1, "O'"), 0);
    if (OnServer()) {
        // Workstations share the server: the number is unique there whoever writes it.
        try {
            db.Exec("INSERT INTO MECUST (CUSTNO, NAME, CUSTKEY) VALUES ('O''NEIL', 'Imported', 'o''neil')");
            ADD_FAILURE() << "a second O'NEIL was stored";
        } catch (const DbError& e) {
            EXPECT_EQ(e.GetKind(), DbError::Kind::Duplicate);
        }
    }
    const long long row = Row("O'Neil");
    EXPECT_EQ(records.DeleteSubject(row), 2);
    EXPECT_EQ(records.DeleteSubject(row), 0);
    EXPECT_EQ(records.SubjectCount(), 0);
}

// A changed subject row reaches the shared state only when it is the current subject: known by
// its number, and where the number is shared by all of its fields too.
TEST(SubjectListRules, TheCurrentSubjectFollowsItsChangedRow) {
    Subject before;
    before.RowId = 2;
    before.CustNo = "S2";
    before.Name = "Ben";
    before.Tel = "02-1";
    Subject after = before;
    after.Tel = "0911";
    after.Addr = "台北";
    SubjectInfo other = before.Info();
    other.Name = "Amy";
    const struct {
        SubjectInfo current;
        bool shared;
        bool follows;
    } cases[] = {
        {before.Info(), false, true},
        {before.Info(), true, true},
        {[&] {
             SubjectInfo i = before.Info();
             i.CustNo = "s2 ";
             return i;
         }(),
         false, true},
        {other, false, true}, // the number alone tells who is current
        {other, true, false}, // the other person with the number
        {[&] {
             SubjectInfo i = before.Info();
             i.CustNo = "S3";
             return i;
         }(),
         false, false},
        {SubjectInfo{}, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SharedState state;
        state.subject = cases[i].current;
        state.current.MKey = 9;
        state.current.Values.fill(12);
        FollowChangedSubject(state, before, after, cases[i].shared);
        EXPECT_EQ(state.subject.Tel, cases[i].follows ? "0911" : cases[i].current.Tel) << i;
        EXPECT_EQ(state.subject.Addr, cases[i].follows ? "台北" : cases[i].current.Addr) << i;
        EXPECT_EQ(state.current.MKey, 9) << i; // the current measurement stays
        EXPECT_EQ(state.current.Values[24], 12) << i;
    }
}

// Two subjects with one number: every operation on a chosen row acts on that row alone, and the
// measurements, which name their subject by number only, are neither moved nor deleted while
// another subject still has the number.
TEST_P(RecordsTest, SubjectsSharingANumberAreEachActedOnByTheirRow) {
    if (OnServer())
        GTEST_SKIP() << "the server keeps numbers unique";
    ASSERT_EQ(records.AddSubject(Make("S2", "Amy", 30000, true)).outcome, SubjectChange::Done);
    const long long amy = Row("S2");
    const int shared = *records.SaveMeasurement("S2", Measurement(46000));
    const long long ben = AddSecondWithNumber("s2", "Ben");
    ASSERT_NE(amy, ben);
    EXPECT_EQ(records.SubjectsNumbered("S2").size(), 2u);

    // A save under the second row raises the second row's latest date only.
    const int saved = *records.SaveMeasurementUnderRow(ben, Measurement(46010));
    EXPECT_DOUBLE_EQ(records.FindSubjectByRow(ben)->Premea, 46010);
    EXPECT_DOUBLE_EQ(records.FindSubjectByRow(amy)->Premea, 46000);
    EXPECT_EQ(records.FindMeasurement(saved)->CustNo, "s2"); // the row's own form of the number
    // Loading through the second row gives the second person.
    const auto loaded = records.LoadMeasurement(shared, ben);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->subject.Name, "Ben");
    EXPECT_FALSE(loaded->subject.Male);
    EXPECT_DOUBLE_EQ(loaded->subject.Birth, 0);
    EXPECT_EQ(loaded->record.MKey, shared);
    EXPECT_EQ(records.PositionOfSubjectRow(1, ben), 1);

    // Changing the second row's fields leaves the first row as it was.
    Subject changed = *records.FindSubjectByRow(ben);
    changed.Tel = "0911";
    ASSERT_EQ(records.ChangeSubject(ben, changed).outcome, SubjectChange::Done);
    EXPECT_EQ(records.FindSubjectByRow(ben)->Tel, "0911");
    EXPECT_EQ(records.FindSubjectByRow(amy)->Tel, "");
    EXPECT_EQ(records.FindSubjectByRow(amy)->Name, "Amy");

    // Renumbering the second row: the number's measurements stay under it, with the first.
    changed.CustNo = "B7";
    ASSERT_EQ(records.ChangeSubject(ben, changed).outcome, SubjectChange::Done);
    EXPECT_EQ(records.MeasurementCount("S2"), 2);
    EXPECT_EQ(records.MeasurementCount("B7"), 0);
    EXPECT_EQ(records.FindSubject("S2")->Name, "Amy");

    // Deleting a row that shares its number removes that row only.
    const long long cal = AddSecondWithNumber("S2", "Cal");
    EXPECT_EQ(records.DeleteSubject(cal), 1);
    EXPECT_EQ(records.MeasurementCount("S2"), 2);
    ASSERT_EQ(records.SubjectsNumbered("S2").size(), 1u);
    EXPECT_EQ(records.SubjectsNumbered("S2")[0].RowId, amy);
    // The last subject of a number takes its measurements with it again.
    EXPECT_EQ(records.DeleteSubject(amy), 3);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MEDATA").toInt(), 0);
    EXPECT_EQ(records.SubjectCount(), 1); // B7
}

// One folding rule for every script: accents in either normal form, full-width letters and text
// without letter case.
TEST_P(RecordsTest, NumbersFoldTheSameWayInEveryScript) {
    struct Case {
        const char* stored;
        const char* typed;
        bool same;
    };
    const Case cases[] = {
        {"Émile", "émile", true},         {"Émile", "E\u0301MILE", true},
        {"ＡＢ", "ａｂ", true},           {"ＡＢ", "AB", false},
        {"張三", "張三", true},           {"張三", "張四", false},
        {"Straße-1", "STRASSE-1", false}, {"ǅ1", "ǆ1", true},
        {"Ωmega", "ωMEGA", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.typed);
        ASSERT_EQ(records.AddSubject(Make(c.stored, "First")).outcome, SubjectChange::Done);
        EXPECT_EQ(records.AddSubject(Make(c.typed, "Second")).outcome,
                  c.same ? SubjectChange::Duplicate : SubjectChange::Done);
        EXPECT_EQ(records.FindSubject(c.typed)->Name, c.same ? "First" : "Second");
        db.Exec("DELETE FROM MECUST WHERE NAME = 'Second'");
        // Renaming another subject to the number is the same check.
        ASSERT_EQ(records.AddSubject(Make("other", "Other")).outcome, SubjectChange::Done);
        EXPECT_EQ(records.ChangeSubject(Row("OTHER"), Make(c.typed, "Other")).outcome,
                  c.same ? SubjectChange::Duplicate : SubjectChange::Done);
        db.Exec("DELETE FROM MECUST");
    }
}

TEST_P(RecordsTest, AFoldedNumberReachesTheSubjectAndItsMeasurements) {
    ASSERT_EQ(records.AddSubject(Make("Ｅmile-1", "Emil")).outcome, SubjectChange::Done);
    const auto mkey = records.SaveMeasurement("ｅMILE-1", Measurement(46000.5));
    ASSERT_TRUE(mkey);
    // Stored under the subject's own number, so the subject's list shows it.
    EXPECT_EQ(records.FindMeasurement(*mkey)->CustNo, "Ｅmile-1");
    EXPECT_EQ(records.MeasurementsOf("Ｅmile-1").size(), 1u);
    EXPECT_DOUBLE_EQ(Premea("ｅmile-1"), 46000.5);
    EXPECT_EQ(records.PositionOfSubject(1, "ｅMILE-1"), 0);
    EXPECT_EQ(records.DeleteSubject(Row("ｅmile-1")), 2);
    EXPECT_EQ(records.SubjectCount(), 0);
}

// The editor's limits hold for every writer, counted in characters (a CJK character is one).
TEST_P(RecordsTest, TextsLongerThanTheEditorTakesAreRefused) {
    struct Case {
        std::string Subject::*field;
        const char* caption;
        int limit;
    };
    const Case cases[] = {{&Subject::CustNo, "編號", 15}, {&Subject::Name, "姓名", 20},
                          {&Subject::Addr, "地址", 50},   {&Subject::Email, "E-Mail", 50},
                          {&Subject::Tel, "電話", 30},    {&Subject::Tel2, "行動", 30},
                          {&Subject::Tel3, "傳真", 30}};
    auto text = [](int n) {
        std::string t;
        for (int i = 0; i < n; ++i)
            t += "測";
        return t;
    };
    ASSERT_EQ(records.AddSubject(Make("OLD", "Old")).outcome, SubjectChange::Done);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        Subject s = Make("N" + std::string(c.caption), "Name");
        s.*c.field = text(c.limit + 1);
        const auto added = records.AddSubject(s);
        EXPECT_EQ(added.outcome, SubjectChange::TooLong);
        EXPECT_EQ(FieldTooLongMessage(added.tooLong), "「" + std::string(c.caption) + "」最多 " +
                                                          std::to_string(c.limit) +
                                                          " 個字，輸入的文字太長，資料沒有儲存。");
        Subject changed = Make("OLD", "Old");
        changed.*c.field = text(c.limit + 1);
        EXPECT_EQ(records.ChangeSubject(Row("OLD"), changed).outcome, SubjectChange::TooLong);
        EXPECT_EQ(records.SubjectCount(), 1);
        EXPECT_EQ(records.FindSubject("OLD")->Name, "Old");
        s.*c.field = text(c.limit); // exactly the limit fits
        if (c.field == &Subject::CustNo) {
            EXPECT_EQ(records.AddSubject(s).outcome, SubjectChange::Done);
        } else {
            EXPECT_EQ(records
                          .ChangeSubject(Row("OLD"),
                                         [&] {
                                             Subject fits = Make("OLD", "Old");
                                             fits.*c.field = text(c.limit);
                                             return fits;
                                         }())
                          .outcome,
                      SubjectChange::Done);
        }
        db.Exec("DELETE FROM MECUST WHERE CUSTNO <> 'OLD'");
        db.Exec("UPDATE MECUST SET NAME = 'Old'");
    }
}

// A longer text an import put into a row stays whole: a change is refused only in a field it
// changes, and the message names that field.
TEST_P(RecordsTest, StoredTextsOverTheLimitStayUntilTheirFieldIsChanged) {
    const std::string longName(26, 'N'), longAddr(60, 'A');
    struct Case {
        const char* what;
        std::string Subject::*field;
        std::string typed, stored; // the field's text given to the change, and as stored after
        const char* refused;       // the caption a refusal names; "" when the change is written
    };
    const Case cases[] = {
        {"another field", &Subject::Tel, "02-1234", "02-1234", ""},
        {"the name, blanks around it", &Subject::Name, "  " + longName + " ", longName, ""},
        {"the name, still too long", &Subject::Name, longName.substr(1), longName, "姓名"},
        {"the name, made to fit", &Subject::Name, std::string(20, 'n'), std::string(20, 'n'), ""},
        {"the address, longer still", &Subject::Addr, longAddr + "B", longAddr, "地址"},
    };
    ASSERT_EQ(records.AddSubject(Make("IMP-1", "x")).outcome, SubjectChange::Done);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.Exec("UPDATE MECUST SET NAME = ?, ADDR = ?, TEL = ''",
                {QString::fromStdString(longName), QString::fromStdString(longAddr)});
        Subject changed = *records.FindSubject("IMP-1");
        changed.*c.field = c.typed;
        const SubjectChangeResult r = records.ChangeSubject(changed.RowId, changed);
        EXPECT_EQ(r.outcome, *c.refused ? SubjectChange::TooLong : SubjectChange::Done);
        EXPECT_EQ(r.tooLong.caption, c.refused);
        Subject expected = Make("IMP-1", longName);
        expected.Addr = longAddr;
        if (!*c.refused)
            expected.*c.field = c.stored;
        const Subject stored = *records.FindSubject("IMP-1");
        EXPECT_EQ(stored.Name, expected.Name);
        EXPECT_EQ(stored.Addr, expected.Addr);
        EXPECT_EQ(stored.Tel, expected.Tel);
    }
}

TEST_P(RecordsTest, RenumberingMovesTheMeasurementsAndKeepsTheRest) {
    Subject s = Make("S1", "Lin", 30000);
    s.Memo = "allergic";
    records.AddSubject(s);
    records.AddSubject(Make("S2", "Wu"));
    records.SaveMeasurement("S1", Measurement(46000));
    records.SaveMeasurement("S1", Measurement(46002));

    Subject changed = *records.FindSubject("S1");
    const long long s1 = changed.RowId;
    changed.CustNo = "s2";
    EXPECT_EQ(records.ChangeSubject(s1, changed).outcome, SubjectChange::Duplicate);
    changed.CustNo = "s1"; // only the letter case of its own number: refused as well
    EXPECT_EQ(records.ChangeSubject(s1, changed).outcome, SubjectChange::Duplicate);
    changed.CustNo = "N9";
    changed.Name = " Lin Mei ";
    changed.Birth = 0; // birthday removed
    EXPECT_EQ(records.ChangeSubject(s1, changed).outcome, SubjectChange::Done);

    EXPECT_FALSE(records.FindSubject("S1"));
    const auto moved = records.FindSubject("N9");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->Name, "Lin Mei");
    EXPECT_EQ(moved->Memo, "allergic");
    EXPECT_DOUBLE_EQ(moved->Birth, 0);
    EXPECT_DOUBLE_EQ(moved->Premea, 46002);
    EXPECT_EQ(records.MeasurementsOf("N9").size(), 2u);
    EXPECT_TRUE(records.MeasurementsOf("S1").empty());
    EXPECT_EQ(records.DeleteSubject(s1 + 100), 0);
    EXPECT_EQ(records.ChangeSubject(s1 + 100, changed).outcome, SubjectChange::NotFound);
}

TEST_P(RecordsTest, LatestMeasurementDateFollowsSavesChangesAndDeletes) {
    records.AddSubject(Make("P", "Pat"));
    const int newer = *records.SaveMeasurement("P", Measurement(46010.5));
    EXPECT_DOUBLE_EQ(Premea("P"), 46010.5);
    const int older = *records.SaveMeasurement("P", Measurement(46001)); // older: not lowered
    EXPECT_GT(older, newer);
    EXPECT_DOUBLE_EQ(Premea("P"), 46010.5);
    const auto list = records.MeasurementsOf("P");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].MKey, newer); // newest first

    // A change by hand sets the newest date, even when that lowers it.
    EXPECT_TRUE(records.ChangeMeasurement(newer, Measurement(46005)));
    EXPECT_DOUBLE_EQ(Premea("P"), 46005);
    const int added = *records.AddMeasurementByHand("P", Measurement(46020));
    EXPECT_DOUBLE_EQ(Premea("P"), 46020);

    EXPECT_TRUE(records.DeleteMeasurement(added));
    EXPECT_DOUBLE_EQ(Premea("P"), 46005);
    EXPECT_TRUE(records.DeleteMeasurement(newer));
    EXPECT_TRUE(records.DeleteMeasurement(older));
    EXPECT_DOUBLE_EQ(Premea("P"), 0);
    EXPECT_FALSE(records.DeleteMeasurement(older));

    // Rows written behind the service's back (a measurement entered by another window): the
    // latest date is set again from what is stored.
    records.SaveMeasurement("P", Measurement(46030));
    db.Exec("UPDATE MECUST SET PREMEA = 1 WHERE CUSTNO = 'P'");
    records.KeepLatestMeasurement("p");
    EXPECT_DOUBLE_EQ(Premea("P"), 46030);
    db.Exec("DELETE FROM MEDATA");
    records.KeepLatestMeasurement("P");
    EXPECT_DOUBLE_EQ(Premea("P"), 0);

    // Saving under a number no subject has writes nothing.
    EXPECT_FALSE(records.SaveMeasurement("nobody", Measurement(46000)));
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MEDATA").toInt(), 0);
}

TEST_P(RecordsTest, StoredMeasurementRoundTrip) {
    records.AddSubject(Make("R", "Ray", 20000, false));
    MeasurementRecord r = Measurement(46000.4, 0);
    for (int i = 1; i <= 24; ++i)
        r.Values[i] = 10.25 * i;
    r.HighVoltage = true;
    const int zeros = *records.SaveMeasurement("R", r);
    std::string zeroStd;
    for (int i = 0; i < 24; ++i)
        zeroStd += "  0.0";
    EXPECT_EQ(records.FindMeasurement(zeros)->Std, zeroStd); // 120 characters
    r.Std[1] = 5.0;
    r.Std[2] = 12.3;
    r.Std[3] = 100.0;
    r.Memo = {"line one", "", "line three"};
    const int mkey = *records.SaveMeasurement("R", r);

    const auto loaded = records.LoadMeasurement(mkey);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->subject.CustNo, "R");
    EXPECT_FALSE(loaded->subject.Male);
    EXPECT_DOUBLE_EQ(loaded->subject.Birth, 20000);
    EXPECT_EQ(loaded->record.MKey, mkey);
    EXPECT_TRUE(loaded->record.HighVoltage);
    EXPECT_DOUBLE_EQ(loaded->record.MeDate, 46000.4);
    EXPECT_EQ(loaded->record.Values, r.Values);
    EXPECT_EQ(loaded->record.Std, r.Std);
    EXPECT_EQ(loaded->record.Memo, r.Memo);

    EXPECT_TRUE(records.WriteTreatmentMemo(mkey, {"treated"}));
    EXPECT_EQ(records.FindMeasurement(mkey)->Memo1, "treated");
    EXPECT_FALSE(records.WriteTreatmentMemo(999, {"x"}));

    // Entry by hand has no quality values: a change keeps the stored STD, an addition stores none.
    const std::string savedStd = records.FindMeasurement(mkey)->Std;
    MeasurementRecord typed = Measurement(46001, 33);
    EXPECT_TRUE(records.ChangeMeasurement(mkey, typed));
    EXPECT_EQ(records.FindMeasurement(mkey)->Std, savedStd);
    EXPECT_EQ(records.FindMeasurement(mkey)->Values, typed.Values);
    EXPECT_EQ(records.FindMeasurement(*records.AddMeasurementByHand("R", typed))->Std, "");

    SharedState state;
    state.AnalysisLastPage = 3;
    state.AnalysisChartFlags[ChartChoiceFlag(1)] = 0;
    state.MeasuredPointCount = 24;
    LoadIntoSharedState(state, *loaded);
    EXPECT_EQ(state.subject.CustNo, "R");
    EXPECT_EQ(state.current.MKey, mkey);
    EXPECT_EQ(state.AnalysisLastPage, 0);
    EXPECT_EQ(state.AnalysisChartFlags[ChartChoiceFlag(1)], 1);
    EXPECT_EQ(state.MeasuredPointCount, 0);
    EXPECT_EQ(RecordCountText(12, 3), "    12  -  [ 3 ]");
    EXPECT_EQ(RecordCountText(0, 0), "     0  -  [ 0 ]"); // an empty list counts 0, not blanks

    // An empty STD loads as 24 zeros.
    db.Exec("UPDATE MEDATA SET STD = '' WHERE MKEY = ?", {mkey});
    EXPECT_EQ(records.LoadMeasurement(mkey)->record.Std, PointValues{});
}

// A number that differs from another only by characters nobody sees is refused in words, on adding
// and on renumbering; nothing is written. Keeping a stored number as it is stays possible.
TEST_P(RecordsTest, NumbersWithInvisibleCharactersAreRefused) {
    const std::string refusal = "編號中有看不見的字元或控制字元（例如零寬空白、定位字元、全形空白），"
                                "看起來與另一個編號相同卻不相同。請刪除這些字元後重新輸入編號。";
    ASSERT_EQ(records.AddSubject(Make("A1", "Amy")).outcome, SubjectChange::Done);
    for (const char* number : {"A\u200B1", "A1\u2060", "A\t1", "A\u30001"}) {
        SCOPED_TRACE(number);
        const SubjectChangeResult added = records.AddSubject(Make(number, "Ben"));
        EXPECT_EQ(added.outcome, SubjectChange::Refused);
        EXPECT_EQ(added.refusal, refusal);
        const SubjectChangeResult renumbered = records.ChangeSubject(Row("A1"), Make(number, "Amy"));
        EXPECT_EQ(renumbered.outcome, SubjectChange::Refused);
        EXPECT_EQ(renumbered.refusal, refusal);
        EXPECT_EQ(records.SubjectCount(), 1);
        EXPECT_EQ(records.FindSubject("A1")->CustNo, "A1");
    }
    // A stored number with such a character (an older file) keeps it while the rest changes.
    db.Exec("UPDATE MECUST SET CUSTNO = ?", {QString::fromStdString("A1\u200B")});
    Subject kept = records.ListSubjects(1, 0, 1).at(0);
    kept.Tel = "02-1";
    EXPECT_EQ(records.ChangeSubject(kept.RowId, kept).outcome, SubjectChange::Done);
    EXPECT_EQ(records.ListSubjects(1, 0, 1).at(0).Tel, "02-1");
}

// A birthday before 1910-12-14 would be stored yet shown as none; one after today gives a negative
// age. Both are refused in words on adding and on changing the birthday; a stored one from an
// older file stays while other fields change.
TEST_P(RecordsTest, BirthdaysOutsideTheirRangeAreRefused) {
    const std::string early =
        "生日不可早於 1910年12月14日：更早的日期無法當作生日。沒有生日請取消生日的勾選。";
    const double today = std::floor(OleNow());
    const struct {
        const char* what;
        double birth;
        std::string refusal;
    } cases[] = {
        {"1905", ParseIsoDate("1905-06-01").value(), early},
        {"1910-12-13", ParseIsoDate("1910-12-13").value(), early},
        {"tomorrow", today + 1, "生日不可晚於今天。"},
        {"1910-12-14", ParseIsoDate("1910-12-14").value(), ""},
        {"today", today, ""},
        {"none", 0, ""},
    };
    ASSERT_EQ(records.AddSubject(Make("B1", "Amy", 30000)).outcome, SubjectChange::Done);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SubjectChangeResult added = records.AddSubject(Make("NEW", "Ben", c.birth));
        EXPECT_EQ(added.outcome, c.refusal.empty() ? SubjectChange::Done : SubjectChange::Refused);
        EXPECT_EQ(added.refusal, c.refusal);
        EXPECT_EQ(records.FindSubject("NEW").has_value(), c.refusal.empty());
        const SubjectChangeResult changed = records.ChangeSubject(Row("B1"), Make("B1", "Amy", c.birth));
        EXPECT_EQ(changed.refusal, c.refusal);
        EXPECT_EQ(records.FindSubject("B1")->Birth, c.refusal.empty() ? c.birth : 30000);
        db.Exec("DELETE FROM MECUST WHERE CUSTNO = 'NEW'");
        db.Exec("UPDATE MECUST SET DBIRTH = 30000");
    }
    db.Exec("UPDATE MECUST SET DBIRTH = ?", {today + 400});
    Subject kept = *records.FindSubject("B1");
    kept.Name = "Amy Lee";
    EXPECT_EQ(records.ChangeSubject(kept.RowId, kept).outcome, SubjectChange::Done);
    EXPECT_EQ(records.FindSubject("B1")->Name, "Amy Lee");
}

// Every write of a measurement dated before its subject's birthday is refused in words and
// writes nothing: the save, the manual entry's add and its change.
TEST_P(RecordsTest, AMeasurementBeforeTheBirthdayIsNotWritten) {
    const double birth = ParseIsoDate("1980-05-01").value();
    ASSERT_EQ(records.AddSubject(Make("C1", "Amy", birth)).outcome, SubjectChange::Done);
    ASSERT_EQ(records.AddSubject(Make("C2", "Ben")).outcome, SubjectChange::Done);
    const int kept = records.SaveMeasurement("C1", Measurement(birth + 0.01)).value(); // the day itself
    const double dayBefore = birth - 0.01;
    const auto refused = [&](const std::function<void()>& write) {
        try {
            write();
            ADD_FAILURE() << "written";
        } catch (const EntryRefused& e) {
            EXPECT_EQ(std::string(e.what()),
                      "測量日期早於受測者的生日，測量年齡不可能是負數。請確認測量日期與生日。");
        }
    };
    refused([&] { records.SaveMeasurement("C1", Measurement(dayBefore)); });
    refused([&] { records.SaveMeasurementUnderRow(Row("C1"), Measurement(dayBefore)); });
    refused([&] { records.AddMeasurementByHand("C1", Measurement(dayBefore)); });
    refused([&] { records.ChangeMeasurement(kept, Measurement(dayBefore, 70)); });
    EXPECT_EQ(records.MeasurementCount("C1"), 1);
    EXPECT_EQ(records.FindMeasurement(kept)->MeDate, birth + 0.01);
    EXPECT_EQ(records.FindMeasurement(kept)->Values[1], 50);
    EXPECT_EQ(Premea("C1"), birth + 0.01);
    // Without a birthday every date is taken.
    EXPECT_TRUE(records.SaveMeasurement("C2", Measurement(dayBefore)));
}

} // namespace
} // namespace oruk::test
