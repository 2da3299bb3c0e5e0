/*
 * Integration tests of export to and import from a transfer file, run on both engines. Two
 * installations, a and b, under one temporary directory exchange data through a usb folder. The
 * fixture fills a database with two subjects, three measurements and two programs with three
 * conditions. Helpers list leftover files, count rows, snapshot every row of the four tables and
 * rebuild a transfer table without a column. The tests cover append and replace, the preview and
 * its question, number conflicts, missing tables and columns, unreadable values, error texts, a
 * stale journal, and progress.
 */
#include "RecordsFixture.h"
#include "db/NumberKey.h"
#include "records/Records.h"
#include "records/Transfer.h"
#include "records/TransferPreview.h"
#include "records/TransferSource.h"

#include <QSqlRecord>
#include <cerrno>
#include <tuple>

namespace oruk::test {
namespace {

namespace fs = std::filesystem;

// Two installations of the engine under test; the transfer file between them is SQLite always.
class TransferTest : public MainDatabaseTest {
protected:
    // A skipped engine returns before any folder is made; a and b each get a template before their
    // main database is opened, while usb only ever receives transfer files.
    void SetUp() override {
        MainDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* sub : {"a", "b", "usb"})
            fs::create_directories(dir / sub);
        for (const char* sub : {"a", "b"})
            CreateTemplateFile(dir / sub / dbfiles::Template);
        OpenMain(a, "a");
        OpenMain(b, "b");
    }
    // Two subjects with three measurements, two programs with three conditions.
    void Fill(DbSession& db) {
        Records r(db);
        Subject s;
        s.CustNo = "T1";
        s.Name = "Tsai";
        s.Birth = 25000;
        s.Memo = "note";
        r.AddSubject(s);
        // T2 is T1 with only the number changed, so both share name and birthday; T1 later gets
        // two measurements and T2 one.
        s.CustNo = "T2";
        r.AddSubject(s);
        MeasurementRecord m;
        m.Values.fill(42.5);
        m.Std[1] = 12.3;
        m.Memo = {"a", "b"};
        // The comma operator sets the date and then saves, once for each date.
        for (double d : {46000.125, 46001.5})
            m.MeDate = d, r.SaveMeasurement("T1", m);
        m.MeDate = 46002;
        r.SaveMeasurement("T2", m);
        // P1 carries a four-byte picture blob and a function key text, P2 an empty text and a null
        // picture, so both kinds of value cross the transfer.
        db.Exec("INSERT INTO MEPRO (ProNo, ProName, ProFN, ProPict) VALUES ('P1', 'One', '1100', ?), "
                "('P2', 'Two', '', NULL)",
                {QByteArray::fromHex("89504E47")});
        db.Exec("INSERT INTO MEPRDT (ProNo, ProSubN, ProCond, ProAnd, ProAGL, ProAGH, ProFlg) VALUES "
                "('P1', 'c1', '1', '1', 20, 60, 1), ('P1', 'c2', '2', '0', 0, 0, 0), ('P2', 'c3', '3', '0', "
                "0, 0, 0)");
        FillNumberKeys(db); // as every writer of programs leaves them
    }
    // Files an operation left in a working directory besides its template and main database.
    std::vector<std::string> Leftovers(const fs::path& workDir) {
        std::vector<std::string> names;
        // Anything besides the template, the main database and the transfer file counts, such as a
        // journal or a working copy left behind.
        for (const auto& e : fs::directory_iterator(workDir)) {
            const std::string n = e.path().filename().string();
            if (n != dbfiles::Template && n != dbfiles::Main && n != dbfiles::Transfer)
                names.push_back(n);
        }
        return names;
    }
    int Count(DbSession& db, const char* table) {
        return db.Scalar(QString("SELECT count(*) FROM ") + table).toInt();
    }
    // Every row of the four tables as one text, to show a refused import changed nothing.
    QString Contents(DbSession& db) {
        QString all;
        for (const char* t : {"MECUST", "MEDATA", "MEPRO", "MEPRDT"}) {
            // Rows are ordered by each engine's row id column, so two snapshots of unchanged
            // tables compare equal.
            QSqlQuery q = db.Exec(QString("SELECT * FROM ") + t + " ORDER BY " + db.RowIdColumn(t));
            while (q.next())
                for (int c = 0; c < q.record().count(); ++c)
                    all += q.value(c).toString() + "|";
        }
        return all;
    }
    // Rebuilds a transfer table without one column, as an older or foreign file might be.
    void DropColumn(const fs::path& file, const QString& table, const QString& column) {
        DbSession db(file, DbMode::ReadWrite);
        QStringList keep;
        // The column to drop is matched against the listed names in lower case.
        for (const auto& c : db.Columns(table))
            if (QString::fromStdString(c) != column.toLower())
                keep << QString::fromStdString(c);
        // Copying the table without the column, dropping the old one and renaming the copy leaves
        // a table of the same name with every other column and all rows.
        db.Exec("CREATE TABLE Rebuilt AS SELECT " + keep.join(", ") + " FROM " + table);
        db.Exec("DROP TABLE " + table);
        db.Exec("ALTER TABLE Rebuilt RENAME TO " + table);
    }

    DbSession a, b, c; // c: a third practice some tests open
    TransferObserver observer;
};
ORUK_ON_BOTH_ENGINES(TransferTest);

// Several errors share one code and its text; the second argument of TransferErrorText only
// changes the wording for a code without its own text, choosing between export and import.
TEST(TransferErrors, SystemErrorsMapOntoTheMessageTable) {
    const std::tuple<int, int, const char*> cases[] = {
        {ENOENT, 2, "來源的檔案資料不存在 !!"},
        {ENOTDIR, 2, "來源的檔案資料不存在 !!"},
        {EACCES, 5, "磁片或檔案是唯讀格式 !!"},
        {EPERM, 5, "磁片或檔案是唯讀格式 !!"},
        {EROFS, 19, "磁碟片防寫 !!"},
        {ENOMEDIUM, 21, "磁碟機尚未準備妥當，或沒有磁片 !!"},
        {ENODEV, 21, "磁碟機尚未準備妥當，或沒有磁片 !!"},
        {ENXIO, 21, "磁碟機尚未準備妥當，或沒有磁片 !!"},
        {EIO, 30, "無法讀取指定裝置，或磁碟格式化錯誤 !!"},
        {EBUSY, 32, "無法讀取指定裝置，或磁碟格式化錯誤 !!"},
        {ENOSPC, 112, "磁碟容量不足 !!"},
        {EDQUOT, 112, "磁碟容量不足 !!"},
    };
    for (const auto& [err, code, text] : cases) {
        EXPECT_EQ(TransferErrorCode(err), code) << err;
        EXPECT_EQ(TransferErrorText(code, true), text);
    }
    EXPECT_EQ(TransferErrorText(77, true), "資料匯出錯誤 !! ErrorCode[77]，");
    EXPECT_EQ(TransferErrorText(77, false), "資料匯入錯誤 !! ErrorCode[77]，");
}

TEST(TransferTexts, ALongConflictListNamesTwentyNumbersAndCountsTheRest) {
    // Odd indexes are programs and even ones subjects, so the kinds alternate; of 22 numbers only
    // N0 to N19 are named and the other two are counted.
    std::vector<NumberConflict> many;
    for (int i = 0; i < 22; ++i)
        many.push_back({i % 2 == 1, "N" + std::to_string(i), {"甲"}, {"乙"}});
    const std::string text = ConflictText(many);
    // rfind from position 0 tests that the text begins with the count of all 22 numbers.
    EXPECT_EQ(text.rfind("匯入檔案中有 22 個編號", 0), 0u) << text;
    EXPECT_NE(text.find("\n受測者編號 [N18]：系統中為「甲」，匯入檔案中為「乙」\n療程群組編號 [N19]："),
              std::string::npos);
    EXPECT_EQ(text.find("[N20]"), std::string::npos);
    EXPECT_NE(text.find("\n…（其餘 2 個編號未列出）\n"), std::string::npos);
}

TEST_P(TransferTest, RoundTripAppendsAndReplaces) {
    Fill(a);
    // The pair ticks programs first and records second; here both are chosen.
    const auto out = ExportTransfer(a, dir / "a", dir / "usb", {true, true}, observer);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.message, kExportOk);
    EXPECT_TRUE(TransferFileAvailable(dir / "usb"));
    EXPECT_FALSE(fs::exists(dir / "a" / dbfiles::Transfer)); // the working copy is gone
    EXPECT_TRUE(Leftovers(dir / "a").empty());

    // Appending twice: everything comes the first time, nothing the second.
    auto in = ImportTransfer(b, dir / "b", dir / "usb", {true, true}, false, observer);
    ASSERT_TRUE(in.ok) << in.message;
    EXPECT_EQ(in.message, "資料匯入成功，資料已經附加 !!\n"
                          "新增：受測者 2 人，檢測資料 3 筆，專家療程 2 組。\n"
                          "已存在而略過：受測者 0 人，檢測資料 0 筆，專家療程 0 組。");
    const QString once = Contents(b);
    in = ImportTransfer(b, dir / "b", dir / "usb", {true, true}, false, observer);
    ASSERT_TRUE(in.ok) << in.message;
    EXPECT_EQ(in.message, "資料匯入成功，資料已經附加 !!\n"
                          "新增：受測者 0 人，檢測資料 0 筆，專家療程 0 組。\n"
                          "已存在而略過：受測者 2 人，檢測資料 3 筆，專家療程 2 組。");
    EXPECT_EQ(Contents(b), once);

    in = ImportTransfer(b, dir / "b", dir / "usb", {true, true}, true, observer);
    ASSERT_TRUE(in.ok);
    EXPECT_EQ(in.message, kImportReplaced);
    EXPECT_EQ(Count(b, "MECUST"), 2);
    EXPECT_EQ(Count(b, "MEDATA"), 3);
    EXPECT_EQ(Count(b, "MEPRO"), 2);
    EXPECT_EQ(Count(b, "MEPRDT"), 3);

    // Every carried value arrives unchanged.
    Records ra(a), rb(b);
    // Premea holds T1's latest measurement date, 46001.5, and not the first one saved.
    const auto sa = *ra.FindSubject("T1"), sb = *rb.FindSubject("T1");
    EXPECT_EQ(sb.Name, sa.Name);
    EXPECT_EQ(sb.Memo, "note");
    EXPECT_DOUBLE_EQ(sb.Birth, 25000);
    EXPECT_DOUBLE_EQ(sb.Premea, 46001.5);
    const auto ma = ra.MeasurementsOf("T1"), mb = rb.MeasurementsOf("T1");
    ASSERT_EQ(mb.size(), 2u);
    // MeasurementsOf lists the newest first, so index 1 holds the earlier 46000.125 measurement.
    EXPECT_DOUBLE_EQ(mb[1].MeDate, 46000.125);
    EXPECT_EQ(mb[0].Values, ma[0].Values);
    EXPECT_EQ(mb[0].Std, ma[0].Std);
    EXPECT_EQ(mb[0].Memo1, ma[0].Memo1);
    QSqlQuery p1 = b.Exec("SELECT ProPict, ProFN FROM MEPRO WHERE ProNo = 'P1'");
    ASSERT_TRUE(p1.next());
    // The blob as uppercase hex followed by the function key text checks both values in one
    // comparison.
    EXPECT_EQ(p1.value(0).toByteArray().toHex().toUpper() + p1.value(1).toByteArray(), "89504E471100");
    EXPECT_EQ(b.Scalar("SELECT ProAGL || '-' || ProAGH || '-' || ProFlg FROM MEPRDT WHERE ProSubN = 'c1'")
                  .toString(),
              "20-60-1");
}

// Keeps the counts an append shows before it writes, and answers its question.
struct Asking : TransferObserver {
    // Keeps every preview it is shown and returns answer, so a test can decline the append after
    // seeing its counts.
    bool ConfirmAppend(const ImportPreview& preview) override {
        shown.push_back(preview);
        return answer;
    }
    std::vector<ImportPreview> shown;
    bool answer = true;
};

// In file / added / present / conflicting.
std::string Counted(const TransferCounts& c) {
    return std::to_string(c.inFile) + "/" + std::to_string(c.added) + "/" + std::to_string(c.present) + "/" +
           std::to_string(c.conflicting);
}

TEST_P(TransferTest, AStoredSubjectTakesOnlyTheMeasurementsItLacks) {
    Fill(a);
    // b holds T1 (the same person, its number and name in other letter case) with the first of
    // its two measurements, and an address of its own.
    {
        Records r(b);
        Subject s;
        s.CustNo = "t1";
        s.Name = "TSAI";
        s.Birth = 25000;
        s.Addr = "b's own";
        // Number and name differ from the file's T1 only in letter case, so the subject counts as
        // present, not as conflicting.
        r.AddSubject(s);
        MeasurementRecord m;
        m.Values.fill(42.5);
        m.MeDate = 46000.125;
        // This measurement has the date of the file's first T1 measurement, so only the other two
        // of the file are new.
        r.SaveMeasurement("t1", m);
    }
    ASSERT_TRUE(ExportTransfer(a, dir / "a", dir / "usb", {true, true}, observer).ok);
    const QString before = Contents(b);

    // Said no to: nothing changes; the counts were shown first.
    Asking asking;
    asking.answer = false;
    // Declining returns not ok with declined set, and no row of b changes.
    auto in = ImportTransfer(b, dir / "b", dir / "usb", {true, true}, false, asking);
    EXPECT_FALSE(in.ok);
    EXPECT_TRUE(in.declined);
    EXPECT_EQ(Contents(b), before);
    ASSERT_EQ(asking.shown.size(), 1u);
    // Subjects: 2 in the file, T2 added, T1 present; measurements: 3, two added, the one with the
    // matching date present; programs: both added.
    EXPECT_EQ(Counted(asking.shown[0].subjects), "2/1/1/0");
    EXPECT_EQ(Counted(asking.shown[0].measurements), "3/2/1/0");
    EXPECT_EQ(Counted(asking.shown[0].programRows), "2/2/0/0");
    EXPECT_TRUE(asking.shown[0].conflicts.empty());

    asking.answer = true;
    in = ImportTransfer(b, dir / "b", dir / "usb", {true, true}, false, asking);
    ASSERT_TRUE(in.ok) << in.message;
    EXPECT_EQ(in.message, "資料匯入成功，資料已經附加 !!\n"
                          "新增：受測者 1 人，檢測資料 2 筆，專家療程 2 組。\n"
                          "已存在而略過：受測者 1 人，檢測資料 1 筆，專家療程 0 組。");
    Records rb(b);
    EXPECT_EQ(rb.SubjectCount(), 2);
    EXPECT_EQ(rb.MeasurementsOf("T1").size(), 2u);
    EXPECT_EQ(rb.MeasurementsOf("T2").size(), 1u);
    const auto t1 = *rb.FindSubject("T1");
    // The stored address stays, so a present subject is not overwritten by the file's row.
    EXPECT_EQ(t1.Addr, "b's own");
    EXPECT_DOUBLE_EQ(t1.Premea, 46001.5); // its latest measurement came with the file
}

TEST_P(TransferTest, ANumberStoredForAnotherPersonStopsTheImportNamingBoth) {
    struct Case {
        const char* name;
        double birth;
        const char* here; // as the refusal names the stored subject; empty: the same person
    };
    // The first two cases differ only in letter case and surrounding spaces and count as one
    // person; another name, another birthday, no birthday or no name makes the stored T2 someone
    // else, with a zero birthday left out of the refusal and an empty name shown by a placeholder.
    const Case cases[] = {
        {"Tsai", 25000, ""},
        {" tsai ", 25000, ""},
        {"Lin", 25000, "Lin（生日 1968-06-11）"},
        {"Tsai", 30000, "Tsai（生日 1982-02-18）"},
        {"Tsai", 0, "Tsai"},
        {"", 25000, "（未填姓名）（生日 1968-06-11）"},
    };
    Fill(a); // T2: Tsai, born on day 25000, one measurement
    // Records only, so the file holds T1, T2 and their three measurements and no programs.
    ASSERT_TRUE(ExportTransfer(a, dir / "a", dir / "usb", {false, true}, observer).ok);
    for (const Case& c : cases) {
        for (const char* t : {"MECUST", "MEDATA"})
            b.Exec(QString("DELETE FROM ") + t);
        b.Exec("INSERT INTO MECUST (CUSTNO, NAME, DBIRTH, CUSTKEY) VALUES ('T2', ?, ?, 't2')",
               {c.name, c.birth});
        const QString before = Contents(b);
        Asking asking;
        const auto in = ImportTransfer(b, dir / "b", dir / "usb", {false, true}, false, asking);
        // An empty here means the same person: the import succeeds with T1 added and T2 present.
        if (!*c.here) {
            ASSERT_TRUE(in.ok) << c.name << in.message;
            EXPECT_EQ(Counted(in.counts.subjects), "2/1/1/0") << c.name;
            continue;
        }
        EXPECT_FALSE(in.ok) << c.here;
        EXPECT_EQ(in.message,
                  std::string("匯入檔案中有 1 個編號已經屬於不同的資料，為了不讓資料歸到別人名下，"
                              "未匯入任何資料：\n受測者編號 [T2]：系統中為「") +
                      c.here +
                      "」，匯入檔案中為「Tsai（生日 1968-06-11）」\n請將其中一方改用其他編號（修改受測者"
                      "編號時，其檢測資料會一併移動）。 請排除問題後重新匯入資料。");
        EXPECT_EQ(Contents(b), before) << c.here;
        EXPECT_TRUE(asking.shown.empty()); // no question to say yes to
        // A conflicting subject is counted as conflicting, not present, and its one measurement
        // with it.
        EXPECT_EQ(Counted(in.counts.subjects), "2/1/0/1");
        EXPECT_EQ(Counted(in.counts.measurements), "3/2/0/1");
    }
    // Renumbered (the stored subject keeps its measurements), the import goes through.
    Records rb(b);
    // Renumbering the stored subject to L2 frees T2 for the file's subject.
    Subject renamed = *rb.FindSubject("T2");
    renamed.CustNo = "L2";
    ASSERT_EQ(rb.ChangeSubject(renamed.RowId, renamed).outcome, SubjectChange::Done);
    const auto in = ImportTransfer(b, dir / "b", dir / "usb", {false, true}, false, observer);
    ASSERT_TRUE(in.ok) << in.message;
    // b then holds L2 plus the file's T1 and T2, the new T2 with its one measurement.
    EXPECT_EQ(rb.SubjectCount(), 3);
    EXPECT_EQ(rb.MeasurementsOf("T2").size(), 1u);
}

TEST_P(TransferTest, AFileHoldingOneNumberTwiceAddsThePersonOnceOrNamesBothPeople) {
    Fill(a);
    ASSERT_TRUE(ExportTransfer(a, dir / "a", dir / "usb", {false, true}, observer).ok);
    {
        DbSession xfer(dir / "usb" / dbfiles::Transfer, DbMode::ReadWrite);
        // Copies T1's row within the file, so one number appears twice for the same person.
        xfer.Exec("INSERT INTO MECUST SELECT * FROM MECUST WHERE CUSTNO = 'T1'");
    }
    auto in = ImportTransfer(b, dir / "b", dir / "usb", {false, true}, false, observer);
    ASSERT_TRUE(in.ok) << in.message;
    // Three subject rows in the file: T1 and T2 added once, the second T1 counted as present; b
    // still gets only two subjects.
    EXPECT_EQ(Counted(in.counts.subjects), "3/2/1/0");
    EXPECT_EQ(Count(b, "MECUST"), 2);

    // The second T1 of the file another person: the file says two people, nothing comes over.
    {
        DbSession xfer(dir / "usb" / dbfiles::Transfer, DbMode::ReadWrite);
        // The row with the largest rowid, the copy, gets another name, so the file itself holds
        // two people under one number.
        xfer.Exec("UPDATE MECUST SET NAME = 'Lin' WHERE rowid = (SELECT max(rowid) FROM MECUST)");
    }
    fs::create_directories(dir / "c");
    // A fresh installation c has nothing stored to clash with, so the refusal comes from the file
    // alone.
    OpenMain(c, "c");
    in = ImportTransfer(c, dir / "c", dir / "usb", {false, true}, false, observer);
    EXPECT_FALSE(in.ok);
    // Both of the file's people are named under the one number, and neither subjects nor
    // measurements are written.
    EXPECT_NE(in.message.find(
                  "受測者編號 [T1]：匯入檔案中為「Tsai（生日 1968-06-11）」、「Lin（生日 1968-06-11）」"),
              std::string::npos)
        << in.message;
    EXPECT_EQ(Count(c, "MECUST"), 0);
    EXPECT_EQ(Count(c, "MEDATA"), 0);
}

TEST_P(TransferTest, AProgramComesOnceAndItsNumberWithOtherConditionsIsAConflict) {
    Fill(a);
    Fill(b);
    ASSERT_TRUE(ExportTransfer(a, dir / "a", dir / "usb", {true, false}, observer).ok);
    b.Exec("UPDATE MEPRDT SET ProCond = '9' WHERE ProSubN = 'c3'"); // a condition of P2
    const QString before = Contents(b);
    auto in = ImportTransfer(b, dir / "b", dir / "usb", {true, false}, false, observer);
    EXPECT_FALSE(in.ok);
    // A stored program whose conditions differ from the file's is a conflict even under the same
    // name; programRows counts P1 present and P2 conflicting.
    EXPECT_NE(in.message.find("\n療程群組編號 [P2]：系統中為「Two」，匯入檔案中為「Two」\n"),
              std::string::npos)
        << in.message;
    EXPECT_EQ(Counted(in.counts.programRows), "2/0/1/1");
    EXPECT_EQ(Contents(b), before);

    // With the condition put back, both programs match, nothing is added, and the message names
    // only programs because records were not chosen.
    b.Exec("UPDATE MEPRDT SET ProCond = '3' WHERE ProSubN = 'c3'");
    in = ImportTransfer(b, dir / "b", dir / "usb", {true, false}, false, observer);
    ASSERT_TRUE(in.ok) << in.message;
    EXPECT_EQ(in.message,
              "資料匯入成功，資料已經附加 !!\n新增：專家療程 0 組。\n已存在而略過：專家療程 2 組。");
    EXPECT_EQ(Count(b, "MEPRO"), 2);
    EXPECT_EQ(Count(b, "MEPRDT"), 3);
}

TEST_P(TransferTest, TheExportPageListsAndCountsTheMainDatabase) {
    // A database with no subjects or programs lists and counts nothing.
    EXPECT_EQ(TransferProgramCount(a), 0);
    EXPECT_EQ(TransferSubjectCount(a), 0);
    EXPECT_TRUE(ListRows(TransferProgramList(a)).empty());
    EXPECT_TRUE(ListRows(TransferSubjectList(a)).empty());
    Fill(a);
    Records(a).AddSubject([] {
        Subject s;
        s.CustNo = "S0";
        s.Name = "Lin";
        s.Addr = "Taipei";
        return s;
    }());
    EXPECT_EQ(TransferProgramCount(a), 2);
    EXPECT_EQ(TransferSubjectCount(a), 3);
    // Lists are ordered by number, each row joining number and name, and for subjects the address,
    // with bars.
    EXPECT_EQ(ListRows(TransferProgramList(a)), (std::vector<std::string>{"P1|One", "P2|Two"}));
    EXPECT_EQ(ListRows(TransferSubjectList(a)),
              (std::vector<std::string>{"S0|Lin|Taipei", "T1|Tsai|", "T2|Tsai|"}));
    EXPECT_EQ(TransferSubjectCount(b), 0); // only the session's own database
}

TEST_P(TransferTest, ChosenSetsOnlyAndEmptySourcesAreSkipped) {
    Fill(a);
    // Programs only: the file's subject and measurement tables exist but hold no rows.
    ASSERT_TRUE(ExportTransfer(a, dir / "a", dir / "usb", {true, false}, observer).ok);
    {
        DbSession xfer(dir / "usb" / dbfiles::Transfer, DbMode::ReadOnly);
        EXPECT_EQ(Count(xfer, "MEPRO"), 2);
        EXPECT_EQ(Count(xfer, "MECUST"), 0);
        EXPECT_EQ(Count(xfer, "MEDATA"), 0);
    }
    // Replacing case data from a file without any: skipped, nothing deleted; programs still come.
    Fill(b);
    // Both chosen with replace: the empty records are skipped with kSkipRecords and b keeps its
    // subjects, while programs still come.
    const auto in = ImportTransfer(b, dir / "b", dir / "usb", {true, true}, true, observer);
    ASSERT_TRUE(in.ok);
    EXPECT_EQ(in.skipped, std::vector<std::string>{kSkipRecords});
    EXPECT_EQ(Count(b, "MECUST"), 2);
    EXPECT_EQ(Count(b, "MEPRO"), 2);

    ASSERT_TRUE(ExportTransfer(a, dir / "a", dir / "usb", {false, true}, observer).ok);
    // A records-only file imported for programs only skips them with kSkipPrograms, and b keeps
    // its two programs.
    const auto in2 = ImportTransfer(b, dir / "b", dir / "usb", {true, false}, true, observer);
    EXPECT_EQ(in2.skipped, std::vector<std::string>{kSkipPrograms});
    EXPECT_EQ(Count(b, "MEPRO"), 2);
}

TEST_P(TransferTest, OlderTransferFilesAndFailuresLeaveTheMainDatabaseSound) {
    Fill(b);
    // A file of an older version: no function keys, no age limits, no STD, no PREMEA.
    {
        DbSession old(dir / "usb" / dbfiles::Transfer, DbMode::Create);
        old.Exec("CREATE TABLE MEPRO (ProNo TEXT, ProName TEXT, ProData TEXT, ProPict BLOB, ProScal INTEGER, "
                 "PrtFG INTEGER)");
        old.Exec("CREATE TABLE MEPRDT (ProNo TEXT, ProSubN TEXT, ProNote TEXT, ProAnd TEXT, ProCond TEXT, "
                 "ProEng REAL, "
                 "ProFlg INTEGER, PrtFG INTEGER)");
        old.Exec("CREATE TABLE MECUST (CustNo TEXT, Name TEXT, Sex INTEGER, DBirth REAL, Addr TEXT, Tel "
                 "TEXT, Tel2 TEXT, "
                 "Tel3 TEXT, EMail TEXT, BType TEXT, Height REAL, Weight REAL, Memo TEXT, CustCat TEXT, "
                 "CustFG TEXT, "
                 "PrtFG INTEGER)");
        QString points;
        for (int i = 1; i <= 24; ++i)
            points += QString(", ME%1 REAL").arg(i);
        old.Exec("CREATE TABLE MEDATA (CustNo TEXT, MeDate REAL, MeVota INTEGER, MEMO1 TEXT, MEMO2 TEXT, "
                 "AutoKey TEXT, PrtFG INTEGER" +
                 points + ")");
        // One row in each table with most columns left null, so what the old layout lacks must be
        // filled in on import.
        old.Exec("INSERT INTO MEPRO (ProNo, ProName) VALUES ('OLD', 'Old')");
        old.Exec("INSERT INTO MEPRDT (ProNo, ProSubN, ProEng) VALUES ('OLD', 'c', 12)");
        old.Exec("INSERT INTO MECUST (CustNo, Name) VALUES ('X9', 'Old')");
        old.Exec("INSERT INTO MEDATA (CustNo, MeDate, ME1) VALUES ('X9', 45000, 3)");
    }
    const auto in = ImportTransfer(b, dir / "b", dir / "usb", {true, true}, false, observer);
    ASSERT_TRUE(in.ok) << in.message;
    // A single null would make the whole concatenation null, so this shows the three texts arrive
    // empty and both age limits as 0.
    EXPECT_EQ(
        b.Scalar(
             "SELECT ProFN || ProScrp1 || ProParm4 || ProAGL || ProAGH FROM MEPRO JOIN MEPRDT USING (ProNo) "
             "WHERE ProNo = 'OLD'")
            .toString(),
        "00");
    // A missing STD arrives as empty text and a missing PREMEA as 0.
    EXPECT_EQ(b.Scalar("SELECT STD FROM MEDATA WHERE CUSTNO = 'X9'").toString(), "");
    EXPECT_DOUBLE_EQ(b.Scalar("SELECT PREMEA FROM MECUST WHERE CUSTNO = 'X9'").toDouble(), 0);

    // A transfer file that breaks half-way (no MEDATA table): all or nothing, even when replacing.
    {
        DbSession broken(dir / "usb" / dbfiles::Transfer, DbMode::ReadWrite);
        broken.Exec("DROP TABLE MEDATA");
    }
    const int subjects = Count(b, "MECUST"), measurements = Count(b, "MEDATA");
    // Replacing records fails without MEDATA and gives the retry text; the unchanged subject count
    // shows that the subjects replace deletes were kept.
    const auto failed = ImportTransfer(b, dir / "b", dir / "usb", {false, true}, true, observer);
    EXPECT_FALSE(failed.ok);
    EXPECT_NE(failed.message.find(kImportRetry), std::string::npos);
    EXPECT_EQ(Count(b, "MECUST"), subjects);
    EXPECT_EQ(Count(b, "MEDATA"), measurements);

    // No transfer file in the folder.
    fs::remove(dir / "usb" / dbfiles::Transfer);
    EXPECT_FALSE(TransferFileAvailable(dir / "usb"));
    const auto missing = ImportTransfer(b, dir / "b", dir / "usb", {true, true}, false, observer);
    EXPECT_FALSE(missing.ok);
    // A missing file gives code 2, the not-found text followed by the import retry text.
    EXPECT_EQ(missing.errorCode, 2);
    EXPECT_EQ(missing.message, std::string("來源的檔案資料不存在 !!") + kImportRetry);
}

TEST_P(TransferTest, AFailedCopyToTheDestinationIsReportedByItsCause) {
    Fill(a);
    // A destination that is not a folder makes the copy fail after the file was built.
    const auto out = ExportTransfer(a, dir / "a", dir / "no-such-folder", {true, true}, observer);
    EXPECT_FALSE(out.ok);
    // The failed copy gives code 2 with the export retry text, and the working copy in a is
    // removed as well.
    EXPECT_EQ(out.errorCode, 2);
    EXPECT_EQ(out.message, std::string("來源的檔案資料不存在 !!") + kExportRetry);
    EXPECT_FALSE(fs::exists(dir / "a" / dbfiles::Transfer));
    EXPECT_TRUE(Leftovers(dir / "a").empty());
}

TEST_P(TransferTest, AJournalLeftByAStoppedTransferIsNotPlayedIntoTheNextOne) {
    // A transfer stopped while writing leaves a rollback journal beside its working copy.
    const fs::path stale = dir / "stale.mdb";
    CreateTemplateFile(stale);
    {
        DbSession s(stale, DbMode::ReadWrite);
        for (int i = 0; i < 5; ++i)
            s.Exec("INSERT INTO MECUST (CUSTNO) VALUES (?)", {QString("S%1").arg(i)});
        // With synchronous off, a transaction that deletes the five rows leaves a real rollback
        // journal, which is copied beside a's working transfer file before the rollback.
        s.Exec("PRAGMA synchronous=OFF");
        s.Exec("BEGIN");
        s.Exec("DELETE FROM MECUST");
        fs::copy_file(fs::path(stale.string() + "-journal"),
                      fs::path(WorkingTransferFile(dir / "a").string() + "-journal"));
        s.Exec("ROLLBACK");
    }
    Fill(a);
    // The fresh working copy must not take in the stale journal: the exported file passes its
    // integrity check and holds exactly Fill's two subjects.
    ASSERT_TRUE(ExportTransfer(a, dir / "a", dir / "usb", {false, true}, observer).ok);
    DbSession xfer(dir / "usb" / dbfiles::Transfer, DbMode::ReadOnly);
    EXPECT_EQ(xfer.Scalar("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(Count(xfer, "MECUST"), 2);
    // The copied journal does not remain in a either.
    EXPECT_TRUE(Leftovers(dir / "a").empty());
}

TEST_P(TransferTest, TheWorkingDirectoryItselfCanBeTheTransferFolder) {
    Fill(a);
    // Exporting into the working directory leaves the transfer file there.
    const auto out = ExportTransfer(a, dir / "a", dir / "a", {true, true}, observer);
    ASSERT_TRUE(out.ok) << out.message;
    ASSERT_TRUE(TransferFileAvailable(dir / "a"));
    {
        DbSession xfer(dir / "a" / dbfiles::Transfer, DbMode::ReadOnly);
        EXPECT_EQ(Count(xfer, "MECUST"), 2);
    }
    // Importing from it reads that file and keeps it; what it holds is there already.
    const auto in = ImportTransfer(a, dir / "a", dir / "a", {true, true}, false, observer);
    ASSERT_TRUE(in.ok) << in.message;
    // Appending a's own export finds everything present, so the counts stay the same and the file
    // is kept.
    EXPECT_EQ(Count(a, "MECUST"), 2);
    EXPECT_EQ(Count(a, "MEPRDT"), 3);
    EXPECT_TRUE(TransferFileAvailable(dir / "a"));
    EXPECT_TRUE(Leftovers(dir / "a").empty());
}

TEST_P(TransferTest, ATransferFileLackingARequiredColumnIsRefusedBeforeAnythingChanges) {
    // Each listed column is one the import needs; lacking any of them, the file is refused with a
    // message naming the table and the column.
    const std::pair<const char*, const char*> cases[] = {
        {"MECUST", "CustNo"}, {"MEDATA", "CustNo"}, {"MEDATA", "MeDate"}, {"MEDATA", "ME1"},
        {"MEDATA", "ME24"},   {"MEPRO", "ProNo"},   {"MEPRDT", "ProNo"},  {"MECUST", "Sex"},
    };
    Fill(a);
    Fill(b);
    const QString before = Contents(b);
    for (const auto& [table, column] : cases) {
        // Each round exports afresh, since the previous round's file lost a column.
        ASSERT_TRUE(ExportTransfer(a, dir / "a", dir / "usb", {true, true}, observer).ok);
        DropColumn(dir / "usb" / dbfiles::Transfer, table, column);
        // Replace is used so that any rows deleted before the refusal would show in the
        // comparison.
        const auto in = ImportTransfer(b, dir / "b", dir / "usb", {true, true}, true, observer);
        EXPECT_FALSE(in.ok) << table << "." << column;
        EXPECT_EQ(in.message, std::string("匯入檔案的 ") + table + " 資料表缺少 " + column +
                                  " 欄位，未匯入任何資料。 請排除問題後重新匯入資料。");
        EXPECT_EQ(Contents(b), before) << table << "." << column;
    }
    // The refusals leave no working files in b.
    EXPECT_TRUE(Leftovers(dir / "b").empty());

    // A file without the measurement table at all.
    ASSERT_TRUE(ExportTransfer(a, dir / "a", dir / "usb", {true, true}, observer).ok);
    {
        DbSession xfer(dir / "usb" / dbfiles::Transfer, DbMode::ReadWrite);
        xfer.Exec("DROP TABLE MEDATA");
    }
    const auto in = ImportTransfer(b, dir / "b", dir / "usb", {false, true}, true, observer);
    // A missing table has its own message, which names only the table.
    EXPECT_EQ(in.message, "匯入檔案缺少 MEDATA 資料表，未匯入任何資料。 請排除問題後重新匯入資料。");
    EXPECT_EQ(Contents(b), before);
}

TEST_P(TransferTest, AValueThatCannotBeReadRefusesTheWholeImportNamingRowAndColumn) {
    struct Case {
        const char* table;
        const char* column;
        const char* value; // an SQL literal put into the second row
        const char* expected;
        // row counts from 1; the update picks it with OFFSET row - 1 in rowid order.
        int row = 2;
    };
    const Case cases[] = {
        // The very first row read: its failure comes with the read's start.
        {"MEDATA", "ME5", "'x'", "匯入檔案的 MEDATA 資料表第 1 筆資料，ME5 欄位的內容「x」無法作為數值", 1},
        {"MEDATA", "ME1", "'abc'", "匯入檔案的 MEDATA 資料表第 2 筆資料，ME1 欄位的內容「abc」無法作為數值"},
        {"MEDATA", "ME20", "'12,5'",
         "匯入檔案的 MEDATA 資料表第 2 筆資料，ME20 欄位的內容「12,5」無法作為數值"},
        {"MEDATA", "ME3", "'0x1A'",
         "匯入檔案的 MEDATA 資料表第 2 筆資料，ME3 欄位的內容「0x1A」無法作為數值"},
        {"MECUST", "Sex", "'male'",
         "匯入檔案的 MECUST 資料表第 2 筆資料，Sex 欄位的內容「male」無法作為是/否值"},
        {"MEDATA", "MeDate", "'yesterday'",
         "匯入檔案的 MEDATA 資料表第 2 筆資料，MeDate 欄位的內容「yesterday」無法作為日期"},
        {"MEPRDT", "ProAGL", "'20 years'",
         "匯入檔案的 MEPRDT 資料表第 2 筆資料，ProAGL 欄位的內容「20 years」無法作為數值"},
        {"MECUST", "Name", "x'00FF'",
         "匯入檔案的 MECUST 資料表第 2 筆資料，Name 欄位的內容二進位資料無法作為文字"},
    };
    Fill(a);
    Fill(b);
    const QString before = Contents(b);
    for (const Case& c : cases) {
        // Each case starts from a fresh export, so only one value is unreadable at a time.
        ASSERT_TRUE(ExportTransfer(a, dir / "a", dir / "usb", {true, true}, observer).ok);
        {
            DbSession xfer(dir / "usb" / dbfiles::Transfer, DbMode::ReadWrite);
            xfer.Exec(
                QString("UPDATE %1 SET %2 = %3 WHERE rowid = (SELECT rowid FROM %1 ORDER BY rowid LIMIT 1 "
                        "OFFSET %4)")
                    .arg(c.table, c.column, c.value)
                    .arg(c.row - 1));
        }
        // Replace mode, so that rows deleted before the failure would show in the comparison.
        const auto in = ImportTransfer(b, dir / "b", dir / "usb", {true, true}, true, observer);
        EXPECT_FALSE(in.ok) << c.column;
        EXPECT_EQ(in.message, std::string(c.expected) + "，未匯入任何資料。 請排除問題後重新匯入資料。");
        EXPECT_EQ(Contents(b), before) << c.column;
    }
}

TEST_P(TransferTest, ValuesAreStoredAsTheirColumnsKind) {
    // Columns without declared types keep every value as written, texts included.
    {
        DbSession xfer(dir / "usb" / dbfiles::Transfer, DbMode::Create);
        QString points;
        for (int i = 1; i <= 24; ++i)
            points += QString(", ME%1").arg(i);
        xfer.Exec(
            "CREATE TABLE MECUST (CUSTNO, NAME, SEX, DBIRTH, ADDR, TEL, TEL2, TEL3, EMAIL, BTYPE, HEIGHT, "
            "WEIGHT, MEMO, CUSTCAT, CUSTFG, PRTFG, PREMEA)");
        xfer.Exec("CREATE TABLE MEDATA (CUSTNO, MEDATE, MEVOTA, MEMO1, MEMO2, AUTOKEY, STD, PRTFG" + points +
                  ")");
        xfer.Exec("CREATE TABLE MEPRO (PRONO, PRONAME, PRODATA, PROPICT, PROSCAL, PRTFG)");
        xfer.Exec(
            "CREATE TABLE MEPRDT (PRONO, PROSUBN, PRONOTE, PROAND, PROCOND, PROENG, PROAGL, PROAGH, PROFLG, "
            "PRTFG)");
        // K1 holds a number as name, a true text as sex, an ISO date text as birthday, '-1' as
        // print flag and a padded numeric text; K2 holds nulls, an empty text, 'no' and a numeric
        // height text.
        xfer.Exec("INSERT INTO MECUST (CUSTNO, NAME, SEX, DBIRTH, HEIGHT, PRTFG, PREMEA) VALUES "
                  "('K1', 123, 'True', '2024-01-02', NULL, '-1', ' 45000.5 '), "
                  "('K2', NULL, 0.0, '', '172.5', 'no', 7)");
        xfer.Exec("INSERT INTO MEDATA (CUSTNO, MEDATE, MEVOTA, ME1, ME2, STD) VALUES "
                  "('K1', '45000.25', 'false', ' 12.5 ', '-3e1', 42)");
        xfer.Exec("INSERT INTO MEPRO (ProNo, ProScal) VALUES ('P', 'yes')");
        xfer.Exec("INSERT INTO MEPRDT (ProNo, ProAGL, ProAGH, ProEng) VALUES ('P', '20', 64.6, NULL)");
    }
    // Added to the empty database, and replacing what is there: the same values either way.
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "append");
        const auto in = ImportTransfer(b, dir / "b", dir / "usb", {true, true}, replace, observer);
        ASSERT_TRUE(in.ok) << in.message;
        EXPECT_EQ(b.Scalar("SELECT count(*) FROM MECUST").toInt(), 2);
        // The values as read back, the same on both engines.
        const std::pair<const char*, const char*> expected[] = {
            {"SELECT NAME, SEX, PRTFG, DBIRTH, PREMEA, HEIGHT FROM MECUST WHERE CUSTNO = 'K1'",
             "123|1|1|45293|45000.5|0"},
            {"SELECT NAME, SEX, DBIRTH, PRTFG, PREMEA, HEIGHT FROM MECUST WHERE CUSTNO = 'K2'",
             "|0|0|0|7|172.5"},
            {"SELECT MEDATE, MEVOTA, ME1, ME2, STD FROM MEDATA", "45000.25|0|12.5|-30|42"},
            {"SELECT ProScal FROM MEPRO", "1"},
            // The folded number keys are set for the copied subjects and programs.
            {"SELECT CUSTKEY FROM MECUST WHERE CUSTNO = 'K1'", "k1"},
            {"SELECT ProKey FROM MEPRO", "p"},
            {"SELECT ProAGL, ProAGH, ProEng FROM MEPRDT", "20|65|0"},
        };
        for (const auto& [sql, value] : expected) {
            QSqlQuery q = b.Exec(sql);
            ASSERT_TRUE(q.next()) << sql;
            QStringList got;
            for (int c = 0; c < q.record().count(); ++c)
                got << q.value(c).toString();
            EXPECT_EQ(got.join('|').toStdString(), value) << sql;
        }
        if (OnServer())
            continue; // the server's columns have one type each
        // A file database keeps each value in its column's storage class.
        const std::pair<const char*, const char*> classes[] = {
            {"SELECT typeof(NAME) || typeof(SEX) || typeof(HEIGHT) FROM MECUST WHERE CUSTNO = 'K1'",
             "textintegerreal"},
            {"SELECT typeof(MEDATE) || typeof(STD) FROM MEDATA", "realtext"},
            {"SELECT typeof(ProAGL) || typeof(ProEng) FROM MEPRDT", "integerreal"},
        };
        for (const auto& [sql, value] : classes)
            EXPECT_EQ(b.Scalar(sql).toString().toStdString(), value) << sql;
    }
}

TEST_P(TransferTest, TheBarMovesOnWithEachPartOfTheWork) {
    // Keeps every percent reported across both runs, export first.
    struct Recorder : TransferObserver {
        void Progress(int percent) override { seen.push_back(percent); }
        std::vector<int> seen;
    } recorder;
    Fill(a);
    Records r(a);
    MeasurementRecord m;
    m.Values.fill(30);
    for (int i = 0; i < 40; ++i)
        m.MeDate = 47000 + i, r.SaveMeasurement("T2", m);
    ASSERT_TRUE(ExportTransfer(a, dir / "a", dir / "usb", {true, true}, recorder).ok);
    ASSERT_TRUE(ImportTransfer(b, dir / "b", dir / "usb", {true, true}, false, recorder).ok);
    // Two runs, each from 0 to 100 without stepping back, the measurements in several slices.
    ASSERT_FALSE(recorder.seen.empty());
    // Each run reports 0 and 100 exactly once, so the second 0 splits the list into the export run
    // and the import run.
    EXPECT_EQ(std::count(recorder.seen.begin(), recorder.seen.end(), 0), 2);
    EXPECT_EQ(std::count(recorder.seen.begin(), recorder.seen.end(), 100), 2);
    const auto restart = std::find(recorder.seen.begin() + 1, recorder.seen.end(), 0);
    EXPECT_TRUE(std::is_sorted(recorder.seen.begin(), restart));
    EXPECT_TRUE(std::is_sorted(restart, recorder.seen.end()));
    // With 40 more measurements the import run alone reports at least 15 values, so measurements
    // are copied in several slices.
    EXPECT_GE(std::distance(restart, recorder.seen.end()), 15);
}

} // namespace
} // namespace oruk::test
