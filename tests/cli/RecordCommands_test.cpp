#include "CliRun.h"
#include "db/DbSession.h"
#include "db/NumberKey.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace oruk {
namespace {

namespace fs = std::filesystem;

class RecordCommands : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QTemporaryDir runtimeDir;
    QString work = tmp.path() + "/work";

    CliRun Cli(QStringList args, const QString& workdir = {}) const {
        args << "--workdir" << (workdir.isEmpty() ? work : workdir);
        return RunCli(args, OffscreenEnvironment(runtimeDir.path()), 60000);
    }
    // A new working directory, set up on request as an installation does.
    void Init(const QString& workdir = {}) const {
        const CliRun run = Cli({"init"}, workdir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    QJsonArray JsonList(QStringList args) const {
        args << "--json";
        const CliRun run = Cli(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).array();
    }
    static QString Values(double all, int raisedA = 0, int raisedB = 0, double raised = 0) {
        QStringList v;
        for (int i = 1; i <= 24; ++i)
            v << QString::number(i == raisedA || i == raisedB ? raised : all);
        return v.join(",");
    }
    static std::set<std::string> Files(const QString& dir) {
        std::set<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(dir.toStdString(), ec), end; !ec && it != end; it.increment(ec))
            names.insert(it->path().filename().string());
        return names;
    }
};

TEST_F(RecordCommands, InitProvisionsTheWorkingDirectory) {
    const CliRun run = Cli({"init"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto files = Files(work);
    for (const char* name : {"MeSpa_60.mdb", "oruk6.mdb", "orukTW.mdb", "orukMTW.mdb", "Data"})
        EXPECT_TRUE(files.count(name)) << name;
    EXPECT_TRUE(JsonList({"subjects"}).isEmpty());
}

TEST_F(RecordCommands, OnlyInitSetsUpAWorkingDirectory) {
    // A folder without a practice (a share that is not mounted, a mistyped path) is not quietly
    // made into an empty one: each command refuses in words and leaves the folder as it was.
    const QString empty = tmp.path() + "/unmounted";
    QDir().mkpath(empty);
    const QString missing = tmp.path() + "/nowhere";
    for (const QString& dir : {empty, missing}) {
        for (const QStringList& args : {QStringList{"subjects"}, QStringList{"subject", "add", "--no", "N1"},
                                        QStringList{"measurements", "--subject", "N1"},
                                        QStringList{"export", "--to", tmp.path(), "--records"}}) {
            const CliRun run = Cli(args, dir);
            EXPECT_EQ(run.exitCode, 1) << args.join(' ').toStdString() << run.out << run.err;
            EXPECT_NE(run.err.find("oruk-cli init --workdir " + dir.toStdString()), std::string::npos)
                << run.err;
        }
    }
    EXPECT_TRUE(Files(empty).empty());
    EXPECT_FALSE(QFileInfo::exists(missing));
    // After init the same commands work.
    Init(empty);
    EXPECT_EQ(Cli({"subject", "add", "--no", "N1"}, empty).exitCode, 0);
}

TEST_F(RecordCommands, SubjectsMeasurementsAndBadInput) {
    Init();
    ASSERT_EQ(
        Cli({"subject", "add", "--no", "Q'1", "--name", "王", "--birth", "1980-05-01", "--sex", "female"})
            .exitCode,
        0);
    ASSERT_EQ(Cli({"subject", "add", "--no", "B2", "--name", "Bo"}).exitCode, 0);
    const CliRun dup = Cli({"subject", "add", "--no", "q'1", "--name", "X"});
    EXPECT_EQ(dup.exitCode, 2);
    EXPECT_NE(dup.err.find("重覆!!請重新指定另一個編號。"), std::string::npos) << dup.err;

    const CliRun saved = Cli({"save", "--subject", "q'1", "--values", Values(40), "--date",
                              "2026-11-02T08:30", "--high", "--memo", "first"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const int mkey = std::stoi(saved.out);
    EXPECT_GT(mkey, 0);

    // Bad input: exit 2, nothing written.
    for (const QStringList& bad :
         {QStringList{"save", "--subject", "nobody", "--values", Values(40)},
          QStringList{"save", "--subject", "B2", "--values", "1,2,3"},
          QStringList{"save", "--subject", "B2", "--values", Values(40), "--date", "soon"},
          QStringList{"subject", "delete", "--no", "nobody"},
          QStringList{"measurements", "--subject", "nobody"},
          QStringList{"subject", "add", "--no", "1234567890123456"}, QStringList{"subjects", "--sort", "12"},
          QStringList{"subjects", "--sort", "3", "--search", "x"}}) {
        const CliRun run = Cli(bad);
        EXPECT_EQ(run.exitCode, 2) << bad.join(" ").toStdString() << "\n" << run.err;
    }
    EXPECT_EQ(JsonList({"measurements", "--subject", "B2"}).size(), 0);

    const QJsonArray subjects = JsonList({"subjects", "--sort", "-1"});
    ASSERT_EQ(subjects.size(), 2);
    EXPECT_EQ(subjects[0].toObject()["CUSTNO"].toString(), "Q'1");
    EXPECT_EQ(subjects[0].toObject()["Sex_S"].toString(), "女");
    EXPECT_EQ(subjects[0].toObject()["PREMEA"].toString(), "2026-11-02T08:30:00");
    const QJsonArray found = JsonList({"subjects", "--sort", "4", "--search", "1980-05-01"});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].toObject()["RENO"].toInt(), 2);

    const QJsonArray ms = JsonList({"measurements", "--subject", "Q'1"});
    ASSERT_EQ(ms.size(), 1);
    EXPECT_EQ(ms[0].toObject()["MKEY"].toInt(), mkey);
    EXPECT_TRUE(ms[0].toObject()["MEVOTA"].toBool());
    EXPECT_EQ(ms[0].toObject()["MEMO1"].toString(), "first");
    EXPECT_EQ(ms[0].toObject()["Values"].toArray().size(), 24);

    // Renumbering carries the measurement; deleting removes both.
    ASSERT_EQ(Cli({"subject", "change", "--no", "Q'1", "--new-no", "N1", "--tel", "123"}).exitCode, 0);
    EXPECT_EQ(Cli({"subject", "change", "--no", "N1", "--new-no", "b2"}).exitCode, 2);
    EXPECT_EQ(JsonList({"measurements", "--subject", "N1"}).size(), 1);
    EXPECT_EQ(JsonList({"subjects", "--search", "N"})[0].toObject()["TEL"].toString(), "123");
    const CliRun del = Cli({"subject", "delete", "--no", "n1"});
    EXPECT_EQ(del.exitCode, 0) << del.err;
    EXPECT_EQ(JsonList({"subjects"}).size(), 1);
}

// Two subjects with one number (an older file, an appending import): a command that addresses a
// subject by that number refuses in words, naming both, instead of picking one; nothing changes.
TEST_F(RecordCommands, ANumberTwoSubjectsShareIsRefused) {
    Init();
    ASSERT_EQ(Cli({"subject", "add", "--no", "S2", "--name", "Amy"}).exitCode, 0);
    const CliRun saved = Cli({"save", "--subject", "S2", "--values", Values(40)});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const QString mkey = QString::fromStdString(saved.out).trimmed();
    const fs::path file = (work + "/oruk6.mdb").toStdString();
    {
        DbSession db(file, DbMode::ReadWrite);
        db.Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES ('s2', 'Ben')");
        FillNumberKeys(db);
    }
    for (const QStringList& args :
         {QStringList{"subject", "change", "--no", "S2", "--tel", "1"},
          QStringList{"subject", "delete", "--no", "S2"},
          QStringList{"save", "--subject", "s2", "--values", Values(40)},
          QStringList{"measurements", "--subject", "S2"}, QStringList{"analyze", "--mkey", mkey}}) {
        const CliRun run = Cli(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(" ").toStdString() << "\n" << run.err;
        EXPECT_NE(run.err.find("2 subjects share the number S2 (Amy, Ben)"), std::string::npos)
            << args.join(" ").toStdString() << "\n"
            << run.err;
    }
    DbSession db(file, DbMode::ReadWrite);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MECUST WHERE TEL = ''").toInt(), 2);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MEDATA").toInt(), 1);
}

TEST_F(RecordCommands, ExportAndImportBetweenWorkingDirectories) {
    Init();
    ASSERT_EQ(Cli({"subject", "add", "--no", "E1"}).exitCode, 0);
    ASSERT_EQ(Cli({"save", "--subject", "E1", "--values", Values(33)}).exitCode, 0);
    const QString usb = tmp.path() + "/usb";
    QDir().mkpath(usb);
    const CliRun exported = Cli({"export", "--to", usb, "--records"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_NE(exported.out.find("資料匯出成功 !!"), std::string::npos);

    const QString other = tmp.path() + "/other";
    Init(other);
    const CliRun first = Cli({"import", "--from", usb}, other);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "資料匯入成功，資料已經附加 !!\n新增：受測者 1 人，檢測資料 1 筆。\n"
                         "已存在而略過：受測者 0 人，檢測資料 0 筆。\n");
    // The same file again adds nothing.
    const CliRun again = Cli({"import", "--from", usb, "--records"}, other);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "資料匯入成功，資料已經附加 !!\n新增：受測者 0 人，檢測資料 0 筆。\n"
                         "已存在而略過：受測者 1 人，檢測資料 1 筆。\n");
    EXPECT_EQ(QJsonDocument::fromJson(
                  QByteArray::fromStdString(Cli({"measurements", "--subject", "E1", "--json"}, other).out))
                  .array()
                  .size(),
              1);
    EXPECT_EQ(Cli({"subjects", "--json"}, other).out.find("E1") != std::string::npos, true);

    // E1 is someone else here: refused in words, nothing imported.
    const QString third = tmp.path() + "/third";
    Init(third);
    ASSERT_EQ(Cli({"subject", "add", "--no", "E1", "--name", "陳"}, third).exitCode, 0);
    const CliRun conflict = Cli({"import", "--from", usb}, third);
    EXPECT_EQ(conflict.exitCode, 1);
    EXPECT_NE(conflict.err.find("受測者編號 [E1]：系統中為「陳」，匯入檔案中為「（未填姓名）」"),
              std::string::npos)
        << conflict.err;
    EXPECT_EQ(Cli({"measurements", "--subject", "E1", "--json"}, third).out.find("MKEY"), std::string::npos);
    const CliRun replaced = Cli({"import", "--from", usb, "--replace"}, other);
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_NE(replaced.out.find("資料匯入成功，原有的資料已被取代 !!"), std::string::npos);
    EXPECT_NE(replaced.err.find("來源的 [專家療程] 資料是空的，將跳過匯入動作。"), std::string::npos);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(Cli({"subjects", "--json"}, other).out))
                  .array()
                  .size(),
              1);
    EXPECT_EQ(Cli({"import", "--from", tmp.path()}, other).exitCode, 2); // no MeTran.mdb there
}

TEST_F(RecordCommands, AnalyzeAStoredLiverExcessMeasurement) {
    Init();
    ASSERT_EQ(Cli({"subject", "add", "--no", "LV", "--birth", "1970-01-01"}).exitCode, 0);
    const CliRun saved =
        Cli({"save", "--subject", "LV", "--values", Values(40, 14, 20, 90), "--date", "2026-12-01"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const CliRun run = Cli({"analyze", "--mkey", QString::fromStdString(saved.out).trimmed(), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QJsonObject r = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(r["PointGrade"].toArray()[13].toInt(), r["PointGrade"].toArray()[19].toInt());
    EXPECT_GT(r["PointGrade"].toArray()[13].toInt(), 0);
    bool liver = false;
    for (const QJsonValue& f : r["Findings"].toArray())
        if (f.toObject()["Code"].toInt() == 8) {
            liver = true;
            EXPECT_EQ(f.toObject()["Item"].toString(), "【肝經異常辨證】");
            EXPECT_GT(f.toObject()["Texts"].toArray().size(), 6); // the excess text follows the general ones
        }
    EXPECT_TRUE(liver);
    EXPECT_FALSE(r["ReferencePrograms"].toArray().isEmpty());
    EXPECT_TRUE(r["ExpertPrograms"].isArray());
    EXPECT_TRUE(r["Diet"].isArray());
    EXPECT_EQ(Cli({"analyze", "--mkey", "999"}).exitCode, 2);

    // Plain values read the reference databases of the directory and create nothing there.
    const QString refOnly = tmp.path() + "/ref";
    QDir().mkpath(refOnly);
    for (const char* name : {"orukTW.mdb", "orukMTW.mdb"})
        ASSERT_TRUE(QFile::copy(work + "/" + name, refOnly + "/" + name));
    const auto before = Files(refOnly);
    const CliRun values = Cli({"analyze", "--values", Values(40, 14, 20, 90), "--json"}, refOnly);
    ASSERT_EQ(values.exitCode, 0) << values.err;
    const QJsonObject v = QJsonDocument::fromJson(QByteArray::fromStdString(values.out)).object();
    EXPECT_EQ(v["ReferencePrograms"], r["ReferencePrograms"]);
    EXPECT_EQ(Files(refOnly), before);
}

// Stored texts holding tabs, line breaks or terminal controls keep the subject listing one line of
// twelve fields a subject; ordinary texts are listed as they are.
TEST_F(RecordCommands, TheSubjectListingEscapesItsTexts) {
    Init();
    ASSERT_EQ(Cli({"subject", "add", "--no", "E1", "--name", "A\tB\nC", "--addr", "x\\y\x1b[31m", "--tel",
                   "1\r2", "--email", "m\u202Ee"})
                  .exitCode,
              0);
    ASSERT_EQ(Cli({"subject", "add", "--no", "E2", "--name", "王小明", "--addr", "台北市 1號", "--birth",
                   "1980-05-01"})
                  .exitCode,
              0);
    const CliRun run = Cli({"subjects"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<QStringList> lines;
    for (const QString& line : QString::fromStdString(run.out).split('\n', Qt::SkipEmptyParts))
        lines.push_back(line.split('\t'));
    ASSERT_EQ(lines.size(), 2u) << run.out;
    for (const QStringList& fields : lines)
        EXPECT_EQ(fields.size(), 12) << fields.join('|').toStdString();
    EXPECT_EQ(lines[0][1], "E1");
    EXPECT_EQ(lines[0][2], "A\\tB\\nC");
    EXPECT_EQ(lines[0][7], "1\\r2");
    EXPECT_EQ(lines[0][8], "x\\\\y\\x1B[31m");
    EXPECT_EQ(lines[0][9], "m\\u202Ee");
    EXPECT_EQ(lines[1].mid(1, 2), (QStringList{"E2", "王小明"}));
    EXPECT_EQ(lines[1][4], "1980-05-01");
    EXPECT_EQ(lines[1][8], "台北市 1號");
    // The JSON list gives the texts themselves.
    EXPECT_EQ(JsonList({"subjects"})[0].toObject()["NAME"].toString(), "A\tB\nC");
}

// One rule for numbers and birthdays in every command: a number with an invisible character, a
// birthday before 1910-12-14 or after today, and a measurement dated before the birthday are
// refused in words (exit 2) and change nothing.
TEST_F(RecordCommands, NumbersBirthdaysAndMeasuringDatesFollowOneRule) {
    Init();
    ASSERT_EQ(Cli({"subject", "add", "--no", "R1", "--birth", "1980-05-01"}).exitCode, 0);
    const std::string early = "生日不可早於 1910年12月14日";
    const std::string beforeBirth = "測量日期早於受測者的生日，測量年齡不可能是負數。";
    const struct {
        QStringList args;
        std::string words;
    } cases[] = {
        {{"subject", "add", "--no", "R1\u200B"}, "編號中有看不見的字元或控制字元"},
        {{"subject", "change", "--no", "R1", "--new-no", "R\u20601"}, "編號中有看不見的字元或控制字元"},
        {{"subject", "add", "--no", "R2", "--birth", "1905-06-01"}, early},
        {{"subject", "add", "--no", "R2", "--birth", "2999-01-01"}, "生日不可晚於今天。"},
        {{"subject", "change", "--no", "R1", "--birth", "1910-12-13"}, early},
        {{"save", "--subject", "R1", "--values", Values(40), "--date", "1980-04-30T20:00"}, beforeBirth},
        {{"analyze", "--values", Values(40), "--birth", "1980-05-01", "--date", "1980-04-30"}, beforeBirth},
        {{"analyze", "--values", Values(40), "--birth", "1900-01-01", "--date", "1980-04-30"}, early},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args.join(" ").toStdString() << "\n" << run.err;
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    }
    const QJsonArray subjects = JsonList({"subjects"});
    ASSERT_EQ(subjects.size(), 1);
    EXPECT_EQ(subjects[0].toObject()["CUSTNO"].toString(), "R1");
    EXPECT_EQ(subjects[0].toObject()["DBIRTH"].toString(), "1980-05-01");
    EXPECT_TRUE(JsonList({"measurements", "--subject", "R1"}).isEmpty());
    // The birthday itself is a measuring day like any later one.
    EXPECT_EQ(Cli({"save", "--subject", "R1", "--values", Values(40), "--date", "1980-05-01T08:00"}).exitCode,
              0);
}

} // namespace
} // namespace oruk
