/*
 * Tests the history command, which sets out a subject's stored visits as a text table, CSV, JSON,
 * PNG or PDF. SetUp runs init in a fresh working folder. ThreeVisitsAndAGap stores four visits out
 * of date order, one of them missing a reading, so the tests can check sorting by date, the
 * treatment of an incomplete visit, and the change and trend between complete visits. The refusal
 * test checks each exit code and message, and that nothing reaches stdout.
 */
#include "CliRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace oruk {
namespace {

// Twenty-four copies of value joined by commas, the last zeros of them replaced by 0: Uniform(40,
// 1) gives 23 readings of 40 followed by one 0.
QString Uniform(double value, int zeros = 0) {
    QStringList v;
    for (int i = 0; i < 24; ++i)
        v << (i >= 24 - zeros ? "0" : QString::number(value));
    return v.join(',');
}

class HistoryCommand : public ::testing::Test {
protected:
    QTemporaryDir workDir, outDir, runtimeDir;

    CliRun Run(QStringList args) const {
        args << "--workdir" << workDir.path();
        return RunCli(args, OffscreenEnvironment(runtimeDir.path()), 60000);
    }
    // A working directory set up on request, as an installation does.
    void SetUp() override { ASSERT_EQ(Run({"init"}).exitCode, 0); }
    QString Out(const QString& name) const { return outDir.filePath(name); }
    void AddSubject(const QString& no, const QString& name) const {
        const CliRun add = Run({"subject", "add", "--no", no, "--name", name, "--sex", "male"});
        ASSERT_EQ(add.exitCode, 0) << add.err;
    }
    void Save(const QString& no, const QString& values, const QString& date) const {
        const CliRun save = Run({"save", "--subject", no, "--values", values, "--date", date});
        ASSERT_EQ(save.exitCode, 0) << save.err;
    }
    // Body energy 25 (low), 40 (normal), a visit with one value missing, 72 (high).
    void ThreeVisitsAndAGap() const {
        AddSubject("H1", "王小明");
        // Saved before the earlier 2026-01-05 visit, so the output order shows that history sorts
        // by date and not by save order.
        Save("H1", Uniform(40), "2026-02-01T09:30");
        Save("H1", Uniform(25), "2026-01-05T10:00");
        Save("H1", Uniform(40, 1), "2026-02-10T11:00");
        Save("H1", Uniform(72), "2026-03-01T08:15");
    }
};

TEST_F(HistoryCommand, TextTableShowsEveryVisitWithItsChange) {
    ThreeVisitsAndAGap();
    // The lower-case "h1" must still find subject H1.
    const CliRun run = Run({"history", "--subject", "h1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("subject H1  王小明: 4 visit(s), 3 complete"), std::string::npos) << run.out;
    // Returns the whole output line that begins with start, or an empty string. Searching for a
    // leading "\n" keeps it from matching in mid-line, so the very first output line can never be
    // found this way.
    const auto line = [&](const std::string& start) {
        const auto at = run.out.find("\n" + start);
        return at == std::string::npos ? std::string()
                                       : run.out.substr(at + 1, run.out.find('\n', at + 1) - at - 1);
    };
    const std::string first = line("2026-01-05 10:00"), second = line("2026-02-01 09:30"),
                      gap = line("2026-02-10 11:00"), last = line("2026-03-01 08:15");
    EXPECT_NE(first.find("25.0 偏低-2"), std::string::npos) << first;
    EXPECT_NE(second.find("40.0 正常"), std::string::npos) << second;
    // 25 to 40 is a change of +15 that reaches the normal range.
    EXPECT_NE(second.find("+15.0 改善"), std::string::npos) << second;
    EXPECT_NE(gap.find("未完成（23/24 點），不列入圖表"), std::string::npos) << gap;
    // 40 normal to 72 high: away from normal, counted past the incomplete visit.
    EXPECT_NE(last.find("+32.0 惡化"), std::string::npos) << last;
    // The earliest date must be printed before the latest.
    EXPECT_LT(run.out.find("2026-01-05"), run.out.find("2026-03-01"));
}

TEST_F(HistoryCommand, CsvJsonPngAndPdf) {
    ThreeVisitsAndAGap();
    const CliRun csv = Run({"history", "--subject", "H1", "--csv", Out("h.csv")});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    QFile file(Out("h.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The CSV begins with the UTF-8 byte order mark, which is cut off before the lines are split.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QByteArray> lines = bytes.mid(3).split('\n');
    ASSERT_EQ(lines.size(), 6) << "header, four visits, and the empty text after the last CR LF";
    EXPECT_TRUE(lines[1].startsWith("2026-01-05T10:00:00,")) << lines[1].toStdString();
    // Each data row has 40 comma-separated fields; field 28 of the first visit, whose readings are
    // all 25, must read 25.
    EXPECT_EQ(lines[1].split(',').size(), 40);
    EXPECT_EQ(lines[1].split(',')[28], "25");

    const CliRun json = Run({"history", "--subject", "H1", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    const QJsonArray visits = doc.object()["visits"].toArray();
    ASSERT_EQ(visits.size(), 4);
    // Once sorted, index 2 is the 2026-02-10 visit whose last reading is 0, so only 23 points
    // count and it is marked incomplete.
    EXPECT_FALSE(visits[2].toObject()["complete"].toBool());
    EXPECT_EQ(visits[2].toObject()["measuredPoints"].toInt(), 23);
    const QJsonObject energy = visits[3].toObject()["BodyEnergy"].toObject();
    // The last visit: value 72, grade 2, and a change of +32 against 40, the value of the last
    // complete visit, so the trend is "worse".
    EXPECT_EQ(energy["value"].toDouble(), 72);
    EXPECT_EQ(energy["grade"].toInt(), 2);
    EXPECT_EQ(energy["change"].toDouble(), 32);
    EXPECT_EQ(energy["trend"].toString(), "worse");

    // --meridian picks one meridian for the image; only the PNG signature is checked here.
    const CliRun png = Run({"history", "--subject", "H1", "--png", Out("h.png"), "--meridian", "ki"});
    ASSERT_EQ(png.exitCode, 0) << png.err;
    QFile image(Out("h.png"));
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    EXPECT_TRUE(image.read(4).startsWith("\x89PNG"));

    // Only the "%PDF-" header is checked.
    const CliRun pdf = Run({"history", "--subject", "H1", "--pdf", Out("h.pdf")});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
    QFile report(Out("h.pdf"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.read(5).startsWith("%PDF-"));
}

// E1 has no measurements yet, so its one plain query exits 1; every other case is a usage error
// exiting 2. Each case must print its message on stderr and nothing on stdout.
TEST_F(HistoryCommand, RefusalsSayWhyAndWriteNothing) {
    AddSubject("E1", "陳一");
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{"history"}, 2, "--subject needs a subject number"},
        {{"history", "--subject", "NOPE"}, 2, "no subject has the number NOPE"},
        {{"history", "--subject", "E1"}, 1, "subject E1 has no stored measurements"},
        {{"history", "--subject", "E1", "--csv", "x.csv", "--json"}, 2, "give at most one of"},
        {{"history", "--subject", "E1", "--csv", ""}, 2, "the output file name is empty"},
        {{"history", "--subject", "E1", "--json", "--meridian", "LU"}, 2, "goes with --png or --pdf"},
        {{"history", "--subject", "E1", "--png", "x.png", "--meridian", "XX"}, 2, "--meridian must be"},
        {{"history", "--subject", "E1", "--csv", "x.csv", "--size", "300x300"}, 2, "--size goes with --png"},
    };
    for (const Case& c : cases) {
        const CliRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // x.csv is a relative name, so this looks in the test process's current folder, which the CLI
    // inherits.
    EXPECT_FALSE(QFile::exists("x.csv"));

    // Stores a measurement for E1, so the FIFO case is not refused for having no measurements.
    Save("E1", Uniform(40), "2026-01-01T10:00");

    // Something that is not a regular file is never replaced.
    const QString fifo = Out("pipe.csv");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const CliRun run = Run({"history", "--subject", "E1", "--csv", fifo});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("FIFO"), std::string::npos) << run.err;
    // The path must still be a FIFO afterwards, neither removed nor replaced by a regular file.
    struct stat st {};
    ASSERT_EQ(stat(fifo.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
} // namespace oruk
