/*
 * Tests the program library on the main database. It checks the encoding of condition check boxes
 * into the 24-digit ProCond and ProAnd masks and back, and adding, changing, finding and deleting
 * programs and their conditions. It also checks how program numbers fold, the refusal of invisible
 * characters and over-long texts, and the positions and list queries the program window uses.
 * ProgramLibraryTest derives from MainDatabaseTest and is instantiated by ORUK_ON_BOTH_ENGINES.
 * Each library test therefore runs once on SQLite and once on PostgreSQL, with a fresh database
 * each time; the PostgreSQL run is skipped when the server is not installed.
 */
#include "RecordsFixture.h"
#include "db/NumberKey.h"
#include "programs/ProgramLibrary.h"

#include <functional>

namespace oruk::test {
namespace {

TEST(ConditionMasks, BoxesEncodeAsTheEditorStoresThem) {
    ConditionBoxes range;
    range.Item[1] = true;
    range.Range = true;
    range.RangeChoice = 1; // "大於 >"
    // With Item[1], Range and choice 1, the first ProCond digit is '5' and the first ProAnd digit
    // is '1'; every other digit stays '0'.
    EXPECT_EQ(EncodeConditionBoxes(range).ProCond, "500000000000000000000000");
    EXPECT_EQ(EncodeConditionBoxes(range).ProAnd, "100000000000000000000000");
    range.RangeChoice = -1; // nothing chosen counts as "等於 ="
    EXPECT_EQ(EncodeConditionBoxes(range).ProCond[0], '4');

    ConditionBoxes lung; // both options of LU without the meridian's own box
    lung.First[6] = lung.Second[6] = true;
    lung.First[3] = true;  // musculoskeletal "異常"
    lung.Second[4] = true; // metabolism "增強"
    lung.First[19] = true; // fire deficiency
    lung.AgeAtLeast = lung.AgeAtMost = true;
    lung.SexCondition = true;
    lung.Female = true;
    const auto masks = EncodeConditionBoxes(lung);
    EXPECT_EQ(masks.ProCond, "001203000000000000100032");
    EXPECT_EQ(masks.ProAnd, "000000000000000000000000");
    // Decoding the encoded pair must give back exactly the boxes that were encoded, so the round
    // trip loses nothing for this combination.
    EXPECT_EQ(DecodeConditionMasks(masks.ProCond, masks.ProAnd), lung);

    ConditionBoxes unticked; // the sex radio buttons count only with the sex box ticked
    unticked.Female = true;
    // Index 23 carries the sex condition. Female alone, without SexCondition, leaves that digit at
    // '0'.
    EXPECT_EQ(EncodeConditionBoxes(unticked).ProCond[23], '0');

    // Blank and short masks count as all "0"; a digit of 2 on items 3 and 5 still ticks "異常".
    EXPECT_EQ(DecodeConditionMasks("", "   "), ConditionBoxes{});
    // ProAnd "1" ticks Item[1], but ProCond's first digit '0' leaves Range off. Box pair k reads
    // digit k-1: First[3] comes from index 2, First[5] from index 4, and First[7] from the '1' at
    // index 6. The '6' at index 5 must tick Second[6] without First[6].
    const auto odd = DecodeConditionMasks("0020261", "1");
    EXPECT_TRUE(odd.Item[1]);
    EXPECT_TRUE(odd.First[3]);
    EXPECT_TRUE(odd.First[5]);
    EXPECT_FALSE(odd.Range);
    EXPECT_TRUE(odd.First[7]);
    EXPECT_TRUE(odd.Second[6]);
    EXPECT_FALSE(odd.First[6]);
}

class ProgramLibraryTest : public MainDatabaseTest {
protected:
    // Only ProNo and ProName are filled; every other field keeps its default.
    Program Make(const std::string& no, const std::string& name) {
        Program p;
        p.ProNo = no;
        p.ProName = name;
        return p;
    }
    ProgramLibrary lib{db};
};
// Instantiates each TEST_P of the suite once per engine, named by EngineName.
ORUK_ON_BOTH_ENGINES(ProgramLibraryTest);

TEST_P(ProgramLibraryTest, ProgramsAndConditionsKeepTheirRules) {
    Program first = Make("P2", "Calm");
    first.ProFN = "1010";
    first.ProPrg[3] = "/usr/bin/true";
    // The length is given explicitly so the string keeps the embedded NUL and the byte after it;
    // the stored copy must match byte for byte.
    first.ProPict = std::string("\x89PNG\0x", 6);
    const auto added = lib.AddProgram(first);
    ASSERT_EQ(added.outcome, ProgramChange::Done);
    ASSERT_EQ(lib.AddProgram(Make("p1", "Sleep")).outcome, ProgramChange::Done);
    // " p2 " is refused as a duplicate of "P2", so numbers are compared after trimming spaces and
    // ignoring case. The duplicate's name comes back for the message.
    const auto dup = lib.AddProgram(Make(" p2 ", "Other"));
    EXPECT_EQ(dup.outcome, ProgramChange::Duplicate);
    EXPECT_EQ(DuplicateProgramMessage(dup.duplicateName),
              "您所輸入的群組編號已經與另一群組 [ Calm ] 重覆!!請重新指定另一個編號。");
    // A number made only of spaces counts as empty.
    EXPECT_EQ(lib.AddProgram(Make(" ", "Blank")).outcome, ProgramChange::EmptyNumber);

    const auto list = lib.Programs();
    ASSERT_EQ(list.size(), 2u);
    // "p1" sorts before "P2", so the list order ignores letter case.
    EXPECT_EQ(list[0].ProNo, "p1");
    const auto stored = *lib.FindProgramByKey(added.mkey);
    EXPECT_EQ(stored.ProPict, first.ProPict);
    // ProFN "1010" is read character by character: key k is enabled when character k-1 is '1'.
    EXPECT_TRUE(stored.FunctionKeyEnabled(1));
    EXPECT_FALSE(stored.FunctionKeyEnabled(2));
    EXPECT_TRUE(stored.FunctionKeyEnabled(3));
    EXPECT_FALSE(stored.FunctionKeyEnabled(4));
    EXPECT_EQ(stored.ProPrg[3], "/usr/bin/true");

    Program changed = stored;
    changed.ProNo = "ignored";
    changed.ProName = "Calmer";
    EXPECT_EQ(lib.ChangeProgram(changed).outcome, ProgramChange::Done);
    // ChangeProgram does not write the number: the row keeps "P2" and is found by it under its new
    // name.
    EXPECT_EQ(lib.FindProgram("P2")->ProName, "Calmer");

    Condition c;
    c.ProSubN = "one";
    c.ProCond = "100000000000000000000000";
    c.ProFlg = true;
    const int c1 = *lib.AddCondition("p2", c); // takes the program's own number
    c.ProSubN = "two";
    lib.AddCondition("P2", c);
    lib.AddCondition("P1", c);
    // "P2" and "P1" are found whatever the case of the number given, but "none" matches no
    // program, so no key comes back.
    EXPECT_FALSE(lib.AddCondition("none", c));
    const auto conds = lib.Conditions("P2");
    ASSERT_EQ(conds.size(), 2u);
    // The condition is stored under the program's own "P2", not the "p2" that was typed.
    EXPECT_EQ(conds[0].ProNo, "P2");
    EXPECT_EQ(conds[0].ProSubN, "one");
    // Setting MKey to the first condition's key makes ChangeCondition update that row instead of
    // another.
    c.MKey = c1;
    c.ProEng = 30.5;
    EXPECT_TRUE(lib.ChangeCondition(c));
    EXPECT_DOUBLE_EQ(lib.Conditions("P2")[0].ProEng, 30.5);

    // ForMatching gives one entry per program in number order, each carrying its conditions.
    // ProFlgC shows a set ProFlg as "X" and a default Condition as empty.
    const auto matching = lib.ForMatching();
    ASSERT_EQ(matching.size(), 2u);
    EXPECT_EQ(matching[0].ProNo, "p1");
    EXPECT_EQ(matching[0].Conditions.size(), 1u);
    EXPECT_EQ(matching[1].Conditions.size(), 2u);
    EXPECT_TRUE(matching[1].Conditions[0].ProFlg);
    EXPECT_EQ(ProFlgC(conds[0]), "X");
    EXPECT_EQ(ProFlgC(lib.Conditions("P1")[0]), "X");
    Condition optional;
    EXPECT_EQ(ProFlgC(optional), "");

    const int p2 = lib.FindProgram("P2")->MKey;
    EXPECT_EQ(lib.DeleteProgram(p2), 3); // the program and both of its conditions
    EXPECT_EQ(lib.ProgramCount(), 1);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MEPRDT").toInt(), 1);
    // A second delete of the same key finds nothing and returns 0.
    EXPECT_EQ(lib.DeleteProgram(p2), 0);
    EXPECT_TRUE(lib.DeleteCondition(lib.Conditions("P1")[0].MKey));
    EXPECT_EQ(lib.ConditionCount("P1"), 0);

    // An appending import may bring a second program with the same number. Deleting the second
    // one removes that row only: the first program stays, and so do the conditions of the number,
    // which the detail link shows under both. Deleting the last program of the number takes them.
    db.Exec("INSERT INTO MEPRO (ProNo, ProName) VALUES ('P1', 'Imported')");
    FillNumberKeys(db); // as the import does
    lib.AddCondition("P1", c);
    const int firstP1 = lib.FindProgram("P1")->MKey;
    const int imported = lib.FindProgramByName("Imported")->MKey;
    ASSERT_NE(firstP1, imported);
    // Only the imported row goes (count 1); the shared condition stays for the first program.
    EXPECT_EQ(lib.DeleteProgram(imported), 1);
    ASSERT_EQ(lib.Programs().size(), 1u);
    EXPECT_EQ(lib.Programs()[0].MKey, firstP1);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MEPRDT").toInt(), 1);
    // Now the last program of "P1" goes, and its condition with it: 2 rows.
    EXPECT_EQ(lib.DeleteProgram(firstP1), 2);
    EXPECT_EQ(lib.ProgramCount(), 0);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MEPRDT").toInt(), 0);
}

TEST_P(ProgramLibraryTest, ProgramNumbersFoldAsSubjectNumbersDo) {
    // Each pair is a stored form and a typed form that must fold to the same number: letter case,
    // a precomposed against a combining accent, full-width letters in both cases, and identical
    // CJK text.
    const std::pair<const char*, const char*> taken[] = {
        {"Éte", "ÉTE"}, {"Éte", "E\u0301te"}, {"ＰＲＯ", "ｐｒｏ"}, {"療程甲", "療程甲"}};
    for (const auto& [stored, typed] : taken) {
        SCOPED_TRACE(typed);
        ASSERT_EQ(lib.AddProgram(Make(stored, "First")).outcome, ProgramChange::Done);
        EXPECT_EQ(lib.AddProgram(Make(typed, "Second")).outcome, ProgramChange::Duplicate);
        EXPECT_EQ(lib.FindProgram(typed)->ProName, "First");
        // The table is cleared after each pair so the next stored form is not itself refused as a
        // duplicate.
        db.Exec("DELETE FROM MEPRO");
    }
    ASSERT_EQ(lib.AddProgram(Make("療程甲", "A")).outcome, ProgramChange::Done);
    // Different CJK characters stay distinct numbers.
    EXPECT_EQ(lib.AddProgram(Make("療程乙", "B")).outcome, ProgramChange::Done);
    // Conditions stored under another form of the number belong to the program for the matching
    // and for its deletion alike.
    ASSERT_EQ(lib.AddProgram(Make("ＰＲＯ", "Full")).outcome, ProgramChange::Done);
    // The condition is written directly under the full-width lowercase form. ForMatching must
    // attach it to "Full" only, and deleting through that form must remove the program and the
    // condition together.
    db.Exec("INSERT INTO MEPRDT (ProNo, ProSubN) VALUES ('ｐｒｏ', 'c')");
    for (const auto& p : lib.ForMatching())
        EXPECT_EQ(p.Conditions.size(), p.ProName == "Full" ? 1u : 0u) << p.ProName;
    EXPECT_EQ(lib.DeleteProgram(lib.FindProgram("ｐｒｏ")->MKey), 2);
}

// A program number that differs from another only by an invisible character is refused in words,
// as a subject number is; nothing is written.
TEST_P(ProgramLibraryTest, ProgramNumbersWithInvisibleCharactersAreRefused) {
    ASSERT_EQ(lib.AddProgram(Make("P1", "First")).outcome, ProgramChange::Done);
    // A zero-width space, a byte order mark and a tab each make the number refused with the
    // message; nothing is added.
    for (const char* typed : {"P\u200B1", "P1\uFEFF", "P\t1"}) {
        SCOPED_TRACE(typed);
        const auto r = lib.AddProgram(Make(typed, "Second"));
        EXPECT_EQ(r.outcome, ProgramChange::Refused);
        EXPECT_EQ(r.refusal, "編號中有看不見的字元或控制字元（例如零寬空白、定位字元、全形空白），"
                             "看起來與另一個編號相同卻不相同。請刪除這些字元後重新輸入編號。");
        EXPECT_EQ(lib.ProgramCount(), 1);
    }
}

TEST_P(ProgramLibraryTest, TextsLongerThanTheirColumnsAreRefused) {
    // Builds n copies of one CJK character, three bytes each in UTF-8. Because a 12-character
    // number is accepted, the limits are not counted in bytes.
    auto text = [](int n) {
        std::string t;
        for (int i = 0; i < n; ++i)
            t += "療";
        return t;
    };
    struct Case {
        const char* caption;
        std::function<void(Program&, int)> set;
        int limit;
    };
    // Each case gives the caption the refusal must name, a setter for the field, and the field's
    // limit.
    const Case cases[] = {
        {"療程編號", [&](Program& p, int n) { p.ProNo = text(n); }, 12},
        {"療程名稱", [&](Program& p, int n) { p.ProName = text(n); }, 24},
        {"說明", [&](Program& p, int n) { p.ProScrp[2] = text(n); }, 150},
        {"執行功能程式", [&](Program& p, int n) { p.ProPrg[4] = text(n); }, 150},
        {"參數與檔案", [&](Program& p, int n) { p.ProParm[1] = text(n); }, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        Program p = Make("P1", "Name");
        // One character over the limit gives TooLong naming the caption and limit, and nothing is
        // written. Exactly at the limit is accepted.
        c.set(p, c.limit + 1);
        const auto r = lib.AddProgram(p);
        EXPECT_EQ(r.outcome, ProgramChange::TooLong);
        EXPECT_EQ(r.tooLong.caption, c.caption);
        EXPECT_EQ(r.tooLong.limit, c.limit);
        EXPECT_EQ(lib.ProgramCount(), 0);
        c.set(p, c.limit);
        ASSERT_EQ(lib.AddProgram(p).outcome, ProgramChange::Done);
        Program stored = lib.Programs().front();
        c.set(stored, c.limit + 1);
        if (std::string(c.caption) != "療程編號") { // the number is not written by a change
            EXPECT_EQ(lib.ChangeProgram(stored).outcome, ProgramChange::TooLong);
        }
        // Clears the programs so the next case can add "P1" again.
        db.Exec("DELETE FROM MEPRO");
    }
    ASSERT_EQ(lib.AddProgram(Make("P1", "Name")).outcome, ProgramChange::Done);
    Condition c;
    c.ProSubN = text(25);
    // A 25-character condition name is refused both by AddCondition and by SaveConditionEdit.
    EXPECT_FALSE(lib.AddCondition("P1", c));
    EXPECT_FALSE(lib.SaveConditionEdit(lib.Programs().front(), c));
    c.ProSubN = text(24);
    // The note's limit is 50. ConditionFieldTooLong names the offending field, and no row is
    // written.
    c.ProNote = text(51);
    EXPECT_FALSE(lib.AddCondition("P1", c));
    EXPECT_EQ(ConditionFieldTooLong(c)->caption, "條件說明");
    EXPECT_EQ(lib.ConditionCount("P1"), 0);
    c.ProNote = text(50);
    EXPECT_TRUE(lib.AddCondition("P1", c));
}

TEST_P(ProgramLibraryTest, PositionAndConditionEditOfTheProgramWindow) {
    const int b = lib.AddProgram(Make("b2", "B")).mkey;
    const int a = lib.AddProgram(Make("A9", "A")).mkey;
    const int c = lib.AddProgram(Make("B1", "C")).mkey;
    // The list's order ignores letter case: A9, B1, b2.
    EXPECT_EQ(lib.ProgramPosition(a), 0);
    EXPECT_EQ(lib.ProgramPosition(c), 1);
    EXPECT_EQ(lib.ProgramPosition(b), 2);
    // A key that matches no program has no position.
    EXPECT_FALSE(lib.ProgramPosition(999));
    const auto list = lib.Programs();
    // The position indexes straight into Programs(), so the window can select the row it gives.
    EXPECT_EQ(list[static_cast<std::size_t>(*lib.ProgramPosition(b))].MKey, b);

    Program p = *lib.FindProgramByKey(b);
    p.ProData = "每日兩次";
    p.ProPict = "GIF89a";
    p.ProScal = true;
    p.ProName = "not written here";
    Condition cond;
    cond.ProSubN = "失眠";
    cond.ProCond = "500000000000000000000000";
    cond.ProAnd = "100000000000000000000000";
    cond.ProEng = 42.5;
    cond.ProAGL = 30;
    cond.ProAGH = 60;
    cond.ProFlg = true;
    // With no condition key set, the call adds the condition and returns its new key. It also
    // writes the program's ProData, ProPict and ProScal, but not its name.
    const auto key = lib.SaveConditionEdit(p, cond);
    ASSERT_TRUE(key);
    const Program stored = *lib.FindProgramByKey(b);
    EXPECT_EQ(stored.ProData, "每日兩次");
    EXPECT_EQ(stored.ProPict, "GIF89a");
    EXPECT_TRUE(stored.ProScal);
    EXPECT_EQ(stored.ProName, "B");
    auto rows = lib.Conditions("B2");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].MKey, *key);
    // The condition is stored under the program's own "b2", though the list was asked for with
    // "B2".
    EXPECT_EQ(rows[0].ProNo, "b2");
    EXPECT_EQ(rows[0].ProCond, cond.ProCond);
    EXPECT_DOUBLE_EQ(rows[0].ProEng, 42.5);
    EXPECT_EQ(rows[0].ProAGH, 60);
    EXPECT_EQ(lib.FindCondition(*key)->ProSubN, "失眠");
    EXPECT_FALSE(lib.FindCondition(*key + 100));

    // Changing keeps the row; a vanished condition or program changes nothing.
    cond.MKey = *key;
    cond.ProSubN = "淺眠";
    p.ProPict.clear();
    EXPECT_EQ(lib.SaveConditionEdit(p, cond), key);
    EXPECT_EQ(lib.Conditions("b2")[0].ProSubN, "淺眠");
    EXPECT_EQ(lib.FindProgramByKey(b)->ProPict, "");
    // An unknown condition key makes the whole call fail, taking the program change made with it.
    cond.MKey = 999;
    p.ProData = "changed";
    EXPECT_FALSE(lib.SaveConditionEdit(p, cond));
    EXPECT_EQ(lib.FindProgramByKey(b)->ProData, "每日兩次"); // rolled back with it
    // An unknown program key with a new condition adds nothing.
    p.MKey = 999;
    cond.MKey = 0;
    EXPECT_FALSE(lib.SaveConditionEdit(p, cond));
    EXPECT_EQ(lib.ConditionCount("b2"), 1);

    // Without a key, FindGroup gives the group first in ProGrp order: "G1", though it was inserted
    // second.
    EXPECT_FALSE(lib.FindGroup(std::nullopt)); // no groups yet
    db.Exec("INSERT INTO MEProGP (ProGrp, ProName) VALUES ('G2', '睡眠'), ('G1', '消化')");
    const auto first = lib.FindGroup(std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ProName, "消化");
    const int sleep = db.Scalar("SELECT MKEY FROM MEProGP WHERE ProGrp = 'G2'").toInt();
    EXPECT_EQ(lib.FindGroup(sleep)->ProName, "睡眠");
    EXPECT_EQ(lib.FindGroup(sleep + 10)->ProName, "消化"); // gone: the first again
}

TEST_P(ProgramLibraryTest, WindowListsStandWhereTheLibraryCountsThem) {
    const int b = lib.AddProgram(Make("b2", "B")).mkey;
    const int a = lib.AddProgram(Make("a9", "A")).mkey;
    const int c = lib.AddProgram(Make("B1", "C")).mkey;
    // A second program with a taken number, as an appending import brings one.
    db.Exec("INSERT INTO MEPRO (ProNo, ProName) VALUES ('b1', 'D')");
    const int d = db.Scalar("SELECT MKEY FROM MEPRO WHERE ProName = 'D'").toInt();
    // Builds the key prefix that starts each list row.
    const auto k = [](int key) { return std::to_string(key) + "|"; };
    // Letter case ignored on both engines (not "B1" before "a9" by the byte), then the key.
    EXPECT_EQ(ListRows(lib.ProgramList()),
              (std::vector<std::string>{k(a) + "a9|A", k(c) + "B1|C", k(d) + "b1|D", k(b) + "b2|B"}));
    // The window finds a program's row by its position.
    int row = 0;
    // Each program's position must equal its row in ProgramList, the imported duplicate included.
    for (int key : {a, c, d, b})
        EXPECT_EQ(lib.ProgramPosition(key), row++) << key;

    Condition cond;
    cond.ProSubN = "first";
    cond.ProNote = "note";
    cond.ProFlg = true;
    const int c1 = *lib.AddCondition("b2", cond);
    cond.ProSubN = "other program";
    lib.AddCondition("a9", cond);
    cond.ProSubN = "second";
    cond.ProNote.clear();
    cond.ProFlg = false;
    const int c2 = *lib.AddCondition("b2", cond);
    // Condition rows show key, ProFlg as 1 or 0, name and note, and only for the given number.
    EXPECT_EQ(ListRows(lib.ConditionList("b2")),
              (std::vector<std::string>{k(c1) + "1|first|note", k(c2) + "0|second|"}));
    // An empty number lists no conditions.
    EXPECT_TRUE(ListRows(lib.ConditionList("")).empty());

    db.Exec("INSERT INTO MEProGP (ProGrp, ProName) VALUES ('G2', 'later'), ('G1', 'first'), ('G2', 'last')");
    QSqlQuery keys = db.Exec("SELECT MKEY FROM MEProGP ORDER BY MKEY");
    std::vector<int> g;
    while (keys.next())
        g.push_back(keys.value(0).toInt());
    ASSERT_EQ(g.size(), 3u);
    // Groups are ordered by ProGrp, then by key, so the two "G2" rows keep their insertion order.
    EXPECT_EQ(ListRows(lib.GroupList()),
              (std::vector<std::string>{k(g[1]) + "G1|first", k(g[0]) + "G2|later", k(g[2]) + "G2|last"}));

    // A list that cannot be read is an inactive query, never an exception: the grid stays empty.
    db.Exec("DROP TABLE MEProGP");
    QSqlQuery gone;
    EXPECT_NO_THROW(gone = lib.GroupList());
    EXPECT_FALSE(gone.isActive());
}

} // namespace
} // namespace oruk::test
