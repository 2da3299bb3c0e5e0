/*
 * Tests the printed analysis report in two ways: through a recording device that keeps every
 * drawing op (kind, text, font, coordinates in v), and through a PDF device whose file is read
 * back with the external pdfinfo and pdftotext tools. Each test takes its input from a
 * ReportFixture and picks sections with a 42-character option string given to
 * ReportOptions::Parse, or with ReportOptions::All. Small helpers turn the recording into page
 * texts or header-field lines and compare PDF text with all blanks removed. On the recording, page
 * numbers and owner lines sit at y 40, so later tests treat any text with v[1] > 40 as page body.
 */
#include "ReportFixture.h"
#include "charts/RecordingPrintDevice.h"
#include "charts/painter/PdfPrintDevice.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace oruk {
namespace {

using Kind = RecordingCanvas::Kind;
using Op = RecordingCanvas::Op;
using testing::ReportFixture;

// Waits at most 60 seconds and returns only standard output, so a tool that is missing or fails
// yields an empty string.
std::string Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

// Reads the count after the six characters of "Pages:"; atoi skips the padding spaces. Output
// without that label gives -1, which fails the page-count checks.
int PdfPages(const std::string& path) {
    std::string info = Run("pdfinfo", {QString::fromStdString(path)});
    auto pos = info.find("Pages:");
    return pos == std::string::npos ? -1 : std::atoi(info.c_str() + pos + 6);
}

// With first > 0 only pages first..last are extracted; the trailing "-" sends the text to standard
// output, where Run collects it.
std::string PdfText(const std::string& path, int first = 0, int last = 0) {
    QStringList args{"-layout"};
    if (first > 0)
        args << "-f" << QString::number(first) << "-l" << QString::number(last);
    args << QString::fromStdString(path) << "-";
    return Run("pdftotext", args);
}

// Extracted PDF text compares without blanks (the layout squeezes them).
std::string Squeezed(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.remove(QRegularExpression("\\s"));
    return s.toStdString();
}

// Blanks are removed on both sides, so a phrase still matches after pdftotext has widened or
// dropped its spaces.
bool Has(const std::string& text, const std::string& part) {
    return Squeezed(text).find(Squeezed(part)) != std::string::npos;
}

// Ops between page breaks: the texts of page `page` (1-based).
std::vector<std::string> PageTexts(const RecordingCanvas& rec, int page) {
    std::vector<std::string> out;
    int current = 1;
    for (const Op& op : rec.Ops()) {
        if (op.kind == Kind::NewPage)
            ++current;
        else if (op.kind == Kind::Text && current == page)
            out.push_back(op.text);
    }
    return out;
}

// The path member is initialised from dir, which works only because dir is declared first. The
// temporary directory, and the PDF in it, go away with the object.
struct PdfOut {
    QTemporaryDir dir;
    std::string path = dir.path().toStdString() + "/report.pdf";
};

// These options leave out every chart and text section, so the subject block and the
// measured-value table alone must fit on one page.
TEST(AnalysisReport, SubjectBlockAndTableOnlyMakeOnePage) {
    ReportFixture fx;
    fx.in.options = ReportOptions::Parse("010000000000000000000000000000100000201111");
    PdfOut out;
    PdfPrintDevice pdf(out.path, 600);
    std::string error;
    ASSERT_TRUE(PrintAnalysisReport(pdf, fx.in, nullptr, &error)) << error;
    EXPECT_EQ(PdfPages(out.path), 1);
    std::string text = PdfText(out.path);
    // The fixture gives no title, so the default title is expected.
    EXPECT_TRUE(Has(text, "O.R.U.K.經絡能量分析系統報表")); // empty title: the default
    EXPECT_TRUE(Has(text, "素凡事業有限公司"));
    EXPECT_TRUE(Has(text, "2025/12/10 Printed.  第   1 頁")) << text;
    EXPECT_TRUE(Has(text, "測量日期: 2025/12/09 : 12:00:00"));
    EXPECT_TRUE(Has(text, "編號:  0042"));
    EXPECT_TRUE(Has(text, "王小明"));
    EXPECT_TRUE(Has(text, "受測時年齡:  46.0"));
    EXPECT_TRUE(Has(text, "標準電位測值 (一般測量法)"));
    EXPECT_TRUE(Has(text, "cmp."));
    EXPECT_TRUE(Has(text, "[42.0]"));
}

// A birth of 0 prints N.A. for the age. The complete subject block adds the address and birth
// lines, and the high-voltage record changes the mode line and draws it in red.
TEST(AnalysisReport, SubjectBlockCompleteOrSimpleAndHighPotential) {
    ReportFixture fx;
    fx.in.subject.Birth = 0;
    fx.in.record.HighVoltage = true;
    for (bool complete : {true, false}) {
        fx.in.options.subjectComplete = complete;
        fx.in.options.compensatedValues = false;
        RecordingPrintDevice dev(600);
        ASSERT_TRUE(PrintAnalysisReport(dev, fx.in));
        auto& rec = dev.Recording();
        EXPECT_EQ(rec.Texts("受測時年齡:  N.A.").size(), 1u);
        EXPECT_EQ(rec.Texts("地址:  台北市中正區").size(), complete ? 1u : 0u);
        EXPECT_EQ(rec.Texts("生日:   (N.A.)").size(), complete ? 1u : 0u);
        auto mode = rec.Texts("高電位量測值 (擴大測量法)");
        ASSERT_EQ(mode.size(), 1u);
        EXPECT_EQ(mode[0].font.colour, (Rgb{0xFF, 0, 0}));
        // With compensated values turned off, no "cmp." column is drawn.
        EXPECT_TRUE(rec.Texts("cmp.").empty());
        auto sex = rec.Texts("男 性");
        ASSERT_EQ(sex.size(), 1u);
        // The value starts exactly one label width, "性別: " with its space, right of the label's x.
        EXPECT_EQ(sex[0].v[0], dev.Recording().Texts("性別:")[0].v[0] + rec.TextWidth("性別: "));
    }
}

TEST(AnalysisReport, EveryChartStartsWhereItFitsAndLaterPagesAreNumbered) {
    ReportFixture fx;
    fx.in.options = ReportOptions::All();
    RecordingPrintDevice dev(600);
    ASSERT_TRUE(PrintAnalysisReport(dev, fx.in));
    EXPECT_TRUE(dev.Ended());
    auto& rec = dev.Recording();
    PrintLayout probe(dev);
    // One line is the height of "X" plus 1 mm. The limit is the page height less 5 mm, the 86 mm a
    // chart needs and five lines; every chart title must start at or above it, which means a chart
    // that would not fit moved to a new page.
    const int L = rec.TextHeight("X") + probe.MmToDots(1);
    const int limit = dev.PageHeight() - probe.MmToDots(5) - probe.MmToDots(86) - 5 * L;
    int charts = 0;
    for (ChartKind k :
         {ChartKind::Bar, ChartKind::Slope, ChartKind::YinYang, ChartKind::QiBlood, ChartKind::Eci,
          ChartKind::Ryodoraku, ChartKind::Autonomic, ChartKind::EnergyBalance, ChartKind::FiveElements}) {
        auto t = rec.Texts(std::string(ChartPaperTitle(k)));
        ASSERT_EQ(t.size(), 1u) << ChartName(k);
        EXPECT_LE(t[0].v[1] - L, limit) << ChartName(k); // the cursor before its title
        ++charts;
    }
    EXPECT_EQ(charts, 9);
    ASSERT_GE(dev.Pages(), 5);
    // From page 2 on, each page must carry its own page-number text.
    for (int page = 2; page <= dev.Pages(); ++page) {
        auto texts = PageTexts(rec, page);
        EXPECT_NE(std::find(texts.begin(), texts.end(), PageNumberText(page)), texts.end()) << page;
    }
    // the first page carries its number only in the header line
    auto first = PageTexts(rec, 1);
    // On page 1 the number is part of the header line, so the separate page-number text must not
    // appear there.
    EXPECT_EQ(std::find(first.begin(), first.end(), PageNumberText(1)), first.end());
}

TEST(AnalysisReport, FullReportPdfHasNumberedPagesAndEveryTitle) {
    ReportFixture fx;
    fx.in.options = ReportOptions::All();
    QTemporaryDir tmp;
    // When ORUK_CHART_OUTPUT is set and not empty, the PDF is written there and kept for
    // inspection; otherwise it goes to a temporary directory.
    const char* keep = std::getenv("ORUK_CHART_OUTPUT");
    std::string path = (keep && *keep ? std::string(keep) : tmp.path().toStdString()) + "/report.pdf";
    PdfPrintDevice pdf(path, 600);
    std::string error;
    ASSERT_TRUE(PrintAnalysisReport(pdf, fx.in, nullptr, &error)) << error;
    int pages = PdfPages(path);
    ASSERT_GE(pages, 5);
    std::string second = PdfText(path, 2, 2);
    EXPECT_TRUE(Has(second, "第   2 頁")) << second;
    std::string all = PdfText(path);
    for (const char* title : {"經絡虛實分析圖 - 斜率曲線", "良導絡分析圖", "自律神經平衡圖", "能量平衡分析圖",
                              "五行分析圖 - 整合", "經絡能量辨證", "專家療程建議", "睡前泡腳"})
        EXPECT_TRUE(Has(all, title)) << title;
}

// Grade -3 on index 1 gives the low-energy warning and grade 1 on index 2 gives the stress note.
// Both styles are recorded from the same input, and only the detailed flag changes between them.
TEST(AnalysisReport, ConciseAndDetailedStyles) {
    ReportFixture fx;
    fx.in.options = ReportOptions::Parse("000010100000011100000000000000100000200000");
    fx.in.options.diet = true;
    fx.in.result.IndexGrade[1] = -3;
    fx.in.result.IndexGrade[2] = 1;
    // Collects every text op of one print so that whole lines can be looked up.
    auto texts = [&](bool detailed) {
        fx.in.options.detailed = detailed;
        RecordingPrintDevice dev(600);
        EXPECT_TRUE(PrintAnalysisReport(dev, fx.in));
        std::vector<std::string> out;
        for (const Op& op : dev.Recording().Select(Kind::Text))
            out.push_back(op.text);
        return out;
    };
    auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    auto concise = texts(false), detailed = texts(true);
    // item lines in both
    for (const auto* v : {&concise, &detailed}) {
        EXPECT_TRUE(has(*v, "[ 1 ]   身體能量狀況"));
        EXPECT_TRUE(has(*v, "[ 3 ]【腎經異常辨證】"));
        EXPECT_TRUE(has(*v, "[ 1 ]睡眠調理"));
        EXPECT_TRUE(has(*v, "【您的體能過度低落，請特別留意身體機能及經絡的異常狀態】"));
        EXPECT_TRUE(has(*v, "能量偏低的說明第一行"));
        EXPECT_TRUE(has(*v, "精神壓力偏高注意事項"));
        // meridian findings print their full note in both styles, with the Ryodoraku paragraph
        EXPECT_TRUE(has(*v, "腎經虛證第二行"));
        EXPECT_TRUE(has(*v, "腎經良導絡說明"));
        // prescriptions: deficiency texts with the compound paragraph
        EXPECT_TRUE(has(*v, "腎經配穴建議"));
        EXPECT_TRUE(has(*v, "腎經複方建議"));
        EXPECT_TRUE(has(*v, "腎經食療總論"));
    }
    // concise: only the first line of an index note, no main texts, no diet note, no program text
    EXPECT_FALSE(has(concise, "能量偏低的說明第二行"));
    EXPECT_FALSE(has(concise, "細節補充說明"));
    EXPECT_FALSE(has(concise, "身體能量說明第一段"));
    EXPECT_FALSE(has(concise, "腎經主治說明"));
    EXPECT_FALSE(has(concise, "腎經虛證食療"));
    EXPECT_FALSE(has(concise, "睡前泡腳。"));
    EXPECT_TRUE(has(detailed, "能量偏低的說明第二行"));
    EXPECT_TRUE(has(detailed, "身體能量說明第一段"));
    EXPECT_TRUE(has(detailed, "腎經主治說明"));
    EXPECT_TRUE(has(detailed, "腎經虛證食療"));
    EXPECT_TRUE(has(detailed, "睡前泡腳。"));
}

TEST(AnalysisReport, NoteFirstLineRedAndItemColours) {
    ReportFixture fx;
    fx.in.options = ReportOptions::Parse("100010100000000000000000000000100000200000");
    RecordingPrintDevice dev(600);
    ASSERT_TRUE(PrintAnalysisReport(dev, fx.in));
    auto& rec = dev.Recording();
    // In a note, only the first line is red and the lines after it are black.
    EXPECT_EQ(rec.Texts("腎經虛證說明")[0].font.colour, (Rgb{0xFF, 0, 0}));
    EXPECT_EQ(rec.Texts("腎經虛證第二行")[0].font.colour, (Rgb{0, 0, 0}));
    EXPECT_EQ(rec.Texts("[ 1 ]睡眠調理")[0].font.colour, (Rgb{0xFF, 0, 0}));
    EXPECT_EQ(rec.Texts("[ 3 ]【腎經異常辨證】")[0].font.colour, (Rgb{0, 0, 0xFF}));
    // The findings heading starts at the 20 mm left margin.
    EXPECT_EQ(rec.Texts("經絡能量辨證  **本資料僅供學術研究參考**")[0].v[0], PrintLayout(dev).MmToDots(20));
}

TEST(AnalysisReport, HeaderSpaceOnTheFirstPageOrOnEveryPage) {
    ReportFixture fx;
    // Returns the title's y on page 1 and the y of the first body text on page 2. v[1] > 40 skips
    // the page-number line drawn at y 40.
    auto titleAndPageTwoTop = [&](const char* flags) {
        fx.in.options = ReportOptions::Parse(flags);
        RecordingPrintDevice dev(600);
        EXPECT_TRUE(PrintAnalysisReport(dev, fx.in));
        auto& rec = dev.Recording();
        int title = rec.Texts("O.R.U.K.經絡能量分析系統報表").at(0).v[1];
        // the first text below the page number on page 2
        int current = 1, top = -1;
        for (const Op& op : rec.Ops()) {
            if (op.kind == Kind::NewPage)
                ++current;
            else if (current == 2 && op.kind == Kind::Text && op.v[1] > 40) {
                top = op.v[1];
                break;
            }
        }
        return std::pair<int, int>{title, top};
    };
    RecordingPrintDevice probeDevice(600);
    PrintLayout probe(probeDevice);
    ASSERT_TRUE(probe.StartJob("t", 10, true, 0));
    // space is 25 mm, the header space the three option strings below ask for; the strings differ
    // only in the header-space flags.
    const int mm10 = probe.MmToDots(10), mm15 = probe.MmToDots(15), space = probe.MmToDots(25);
    // charts from the third one on start page 2 at its top
    auto none = titleAndPageTwoTop("011000011000000000000000000000100000251111");
    auto first = titleAndPageTwoTop("011000011000000000000000000000101100251111");
    auto every = titleAndPageTwoTop("011000011000000000000000000000101000251111");
    // With no header space the title is at 10 mm. With space on the first page only, page 2 keeps
    // the plain top; with space on every page, page 2 also moves down by 25 mm.
    EXPECT_EQ(none.first, mm10);
    EXPECT_EQ(first.first, mm10 + space);
    EXPECT_EQ(every.first, mm10 + space);
    ASSERT_GT(none.second, 0);
    EXPECT_EQ(first.second, none.second);
    EXPECT_EQ(every.second, none.second + space);
    // Page 2 opens with one line of text at 15 mm, and the chart title follows one line height
    // below it.
    EXPECT_EQ(none.second, mm15 + probe.LineHeight); // a chart title after one line
}

TEST(AnalysisReport, MissingReferenceRowPrintsOnlyTheItemLine) {
    ReportFixture fx;
    fx.in.options = ReportOptions::Parse("100010000000000000000000000000100000200000");
    // With topic 14 removed, item 2 has no reference texts to print.
    fx.in.texts.erase(14);
    RecordingPrintDevice dev(600);
    ASSERT_TRUE(PrintAnalysisReport(dev, fx.in));
    auto& rec = dev.Recording();
    const int L = rec.TextHeight("X") + PrintLayout(dev).MmToDots(1);
    auto second = rec.Texts("[ 2 ]   精神壓力狀態"), third = rec.Texts("[ 3 ]【腎經異常辨證】");
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(third.size(), 1u);
    // The next item comes two lines lower: the item line and one blank line.
    EXPECT_EQ(third[0].v[1] - second[0].v[1], 2 * L); // the item line and its blank line, nothing else
}

TEST(AnalysisReport, LongTextsWrapAtTheBoxWidth) {
    RecordingCanvas c(1000, 1000, 600);
    c.font.size = 10;
    // 700 pixels at 96 dpi scaled to the canvas's 600 dpi: 700 * 600 / 96 = 4375 dots.
    const int width = 700 * 600 / 96;
    std::string para;
    for (int i = 0; i < 120; ++i)
        para += "經";
    auto lines = WrapText(c, para + "\n\nshort words here", width);
    ASSERT_GE(lines.size(), 4u);
    for (const auto& l : lines)
        EXPECT_LE(c.TextWidth(l), width);
    // Every line except the last two rebuilds the 120-character paragraph exactly. The blank
    // paragraph between them becomes an empty line, and the short Latin paragraph ends the output.
    std::string joined;
    for (std::size_t i = 0; i + 2 < lines.size(); ++i)
        joined += lines[i];
    EXPECT_EQ(joined, para);
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "short words here");
    // Latin text breaks between words
    auto words = WrapText(c, "alpha beta gamma delta", c.TextWidth("alpha beta ga"));
    EXPECT_EQ(words, (std::vector<std::string>{"alpha beta", "gamma delta"}));
    // Empty input still gives one empty line.
    EXPECT_EQ(WrapText(c, "", width), (std::vector<std::string>{""}));
    // closing punctuation stays on the line before: "經經，" does not fit, so "經，" moves down
    auto punct = WrapText(c, "經經經，經", c.TextWidth("經經經"));
    EXPECT_EQ(punct, (std::vector<std::string>{"經經", "經，經"}));
}

// Answers "no" to the first n abort questions and "yes" from then on. With n = 3 the calls see 3,
// 2 and 1 and return false; the fourth sees 0 and returns true.
struct AbortAfterQuestions : PrintObserver {
    int left;
    explicit AbortAfterQuestions(int n) : left(n) {}
    bool AbortRequested() override { return left-- <= 0; }
};

TEST(AnalysisReport, AbortedJobLeavesNoFile) {
    ReportFixture fx;
    fx.in.options = ReportOptions::All();
    PdfOut out;
    PdfPrintDevice pdf(out.path, 600);
    AbortAfterQuestions observer(3);
    std::string error;
    // A job stopped at the observer's request fails with no error text. The PDF device removes its
    // partial file, and the temporary directory stays empty.
    EXPECT_FALSE(PrintAnalysisReport(pdf, fx.in, &observer, &error));
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(out.path));
    EXPECT_TRUE(std::filesystem::is_empty(out.dir.path().toStdString()));

    RecordingPrintDevice dev(600);
    AbortAfterQuestions again(3);
    EXPECT_FALSE(PrintAnalysisReport(dev, fx.in, &again));
    // The recording device is marked aborted, not ended, and the abort came before a second page
    // began.
    EXPECT_TRUE(dev.Aborted());
    EXPECT_FALSE(dev.Ended());
    EXPECT_EQ(dev.Pages(), 1);
}

TEST(AnalysisReport, UnwritableTargetFailsWithAReason) {
    ReportFixture fx;
    // The parent directory does not exist, so the PDF cannot be created; the call must fail and
    // give a reason.
    PdfPrintDevice pdf("/nonexistent-dir/report.pdf", 600);
    std::string error;
    EXPECT_FALSE(PrintAnalysisReport(pdf, fx.in, nullptr, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ReportOptionsString, PositionsAndShortStrings) {
    // A full-length string sets its positions one by one; 20 is taken as the header space in
    // millimetres.
    auto o = ReportOptions::Parse("011100000000000000000000000000100000201111");
    EXPECT_FALSE(o.detailed);
    EXPECT_TRUE(o.measuredValues && o.barChart && o.indexBlock);
    EXPECT_TRUE(o.colour);
    EXPECT_DOUBLE_EQ(o.headerSpaceMm, 20);
    EXPECT_TRUE(o.reportTitle && o.subjectData && o.compensatedValues && o.subjectComplete);
    EXPECT_EQ(o.FontSize(), 10);
    // A four-character string sets only its leading flags; colour stays off and the header space
    // stays 20 mm.
    auto s = ReportOptions::Parse("1111");
    EXPECT_TRUE(s.indexBlock);
    EXPECT_FALSE(s.colour);
    EXPECT_DOUBLE_EQ(s.headerSpaceMm, 20);
    // The small-font flag brings the size from 10 to 8 points, and the 25 in the string becomes
    // both the header space and the top margin.
    auto h = ReportOptions::Parse("000000000000000000000000000000011010250000");
    EXPECT_TRUE(h.smallFont && h.headerSpace && !h.headerFirstPageOnly);
    EXPECT_DOUBLE_EQ(h.headerSpaceMm, 25);
    EXPECT_DOUBLE_EQ(h.TopMarginMm(), 25);
    EXPECT_EQ(h.FontSize(), 8);
    EXPECT_TRUE(IsValidOptionString("011100000000000000000000000000100000201111"));
    // Only the full length is accepted as valid, and every character must be a digit.
    EXPECT_FALSE(IsValidOptionString("0111"));
    EXPECT_FALSE(IsValidOptionString("01110000000000000000000000000010000020111x"));
}

// The text sections alone, detailed, with every paragraph of the notes headed in brackets.
ReportFixture TextSections() {
    // Turns off every flag in the string, then switches on the text sections one by one. Topic 9's
    // notes get bracketed headings in the style the report splits off and draws in red.
    ReportFixture fx;
    fx.in.options = ReportOptions::Parse("000000000000000000000000000000100000200000");
    auto& o = fx.in.options;
    o.detailed = o.findings = o.treatmentRecord = o.prescriptions = o.diet = o.expertPrograms = true;
    o.ryodorakuFindings = o.singleCompound = true;
    auto& t9 = fx.in.texts[9];
    t9.DtML[1] = "【腎經虛證】腎經虛證說明\n腎經虛證第二行";
    t9.DtML[3] = "【經絡配穴】腎經配穴建議\n以補法為主";
    t9.DtML[4] = "【腎經虛證食療】腎經虛證食療\n宜溫和平補";
    return fx;
}

TEST(AnalysisReport, HeadingsAndItemLinesStayWithWhatTheyHead) {
    ReportFixture fx = TextSections();
    const std::set<std::string> headings = {"經絡能量辨證  **本資料僅供學術研究參考**", "症狀描述與處置",
                                            "醫方建議  **本資料僅供學術研究參考**", "養生食療建議",
                                            "專家療程建議"};
    // Page heights a line apart cover every place where the page's foot can fall.
    for (int height = 2400; height < 2400 + 124; height += 3) {
        RecordingPrintDevice dev(600, 4960, height);
        ASSERT_TRUE(PrintAnalysisReport(dev, fx.in));
        struct Line {
            int page;
            std::string text;
            Rgb colour;
        };
        std::vector<Line> lines;
        int page = 1;
        for (const Op& op : dev.Recording().Ops()) {
            if (op.kind == Kind::NewPage)
                ++page;
            else if (op.kind == Kind::Text && op.v[1] > 40 && op.text != PageNumberText(page))
                lines.push_back({page, op.text, op.font.colour});
        }
        ASSERT_GT(page, 3) << height;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const Line& l = lines[i];
            // A line heads what follows if it is a section heading, an item line beginning "[ ",
            // or a red line beginning with a bracket. Its next body line must then be on the same
            // page.
            const bool heads = headings.count(l.text) || l.text.rfind("[ ", 0) == 0 ||
                               (l.colour == Rgb{0xFF, 0, 0} && l.text.rfind("【", 0) == 0);
            if (heads) {
                EXPECT_EQ(lines[i + 1].page, l.page) << "page height " << height << ": \"" << l.text
                                                     << "\" left at the foot of page " << l.page;
            }
        }
    }
}

TEST(AnalysisReport, NoteBoxesPrintAsTheirDataMean) {
    ReportFixture fx = TextSections();
    // Only the findings and the treatment record stay, so the note boxes of items 1 and 2 can be
    // measured alone.
    fx.in.options.prescriptions = fx.in.options.diet = fx.in.options.expertPrograms = false;
    fx.in.texts[13].DtML[1] = "【能量偏低】能量偏低的說明第一行\n能量偏低的說明第二行";
    fx.in.texts[14].DtMH[1] = "精神壓力偏高注意事項"; // a note of one line
    fx.in.result.IndexGrade[1] = -1;
    fx.in.result.IndexGrade[2] = 1;
    RecordingPrintDevice dev(600);
    ASSERT_TRUE(PrintAnalysisReport(dev, fx.in));
    auto& rec = dev.Recording();
    const int L = rec.TextHeight("X") + PrintLayout(dev).MmToDots(1);
    const Rgb red{0xFF, 0, 0}, black{0, 0, 0};
    // the bracketed heading alone in red, its sentence whole in black two lines lower
    auto heading = rec.Texts("【能量偏低】");
    auto first = rec.Texts("能量偏低的說明第一行"), second = rec.Texts("能量偏低的說明第二行");
    ASSERT_EQ(heading.size(), 1u);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(heading[0].font.colour, red);
    EXPECT_EQ(first[0].font.colour, black);
    // The red heading, a blank line, then the sentence: 2 lines below the heading, with its second
    // line at 3.
    EXPECT_EQ(first[0].v[1], heading[0].v[1] + 2 * L);
    EXPECT_EQ(second[0].v[1], heading[0].v[1] + 3 * L);
    // a one-line note: its red line, the blank line, and the second blank line before the next item
    auto note = rec.Texts("精神壓力偏高注意事項");
    auto next = rec.Texts("[ 3 ]【腎經異常辨證】");
    ASSERT_EQ(note.size(), 1u);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(note[0].font.colour, red);
    // A one-line note is followed by two blank lines, so the next item starts 3 lines lower.
    EXPECT_EQ(next[0].v[1], note[0].v[1] + 3 * L);
    // a paragraph that is a bracket alone stays as it is
    fx.in.result.IndexGrade[1] = -3;
    RecordingPrintDevice low(600);
    ASSERT_TRUE(PrintAnalysisReport(low, fx.in));
    EXPECT_EQ(low.Recording().Texts(kLowEnergyWarning).size(), 1u);
}

// The ops of one header field: the line that starts with its label and the lines that continue it
// (drawn next, further right, each lower).
std::vector<Op> FieldOps(const RecordingCanvas& rec, const std::string& label) {
    const auto& ops = rec.Ops();
    std::vector<Op> out;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].kind != Kind::Text || ops[i].text.rfind(label, 0) != 0)
            continue;
        out.push_back(ops[i]);
        for (std::size_t j = i + 1; j < ops.size() && ops[j].kind == Kind::Text &&
                                    ops[j].v[0] > ops[i].v[0] && ops[j].v[1] > out.back().v[1];
             ++j)
            out.push_back(ops[j]);
        break;
    }
    return out;
}

TEST(AnalysisReport, ShortSubjectFieldsAreDrawnWholeOnTheirRows) {
    ReportFixture fx;
    fx.in.options = ReportOptions::Parse("010000000000000000000000000000100000200101");
    RecordingPrintDevice dev(600);
    ASSERT_TRUE(PrintAnalysisReport(dev, fx.in));
    RecordingCanvas& rec = dev.Recording();
    PrintLayout probe(dev);
    // At 600 dpi, 1 mm rounds to 24 dots, and "X" at 10 points is 100 dots high, so one row is 124
    // dots.
    const int row1 = rec.FindText("編號:  ")->v[1], L = 124; // 1 mm + the 100 dots of "X" at 10 points
    const struct {
        std::string text;
        double xMm;
        int row, size;
    } fields[] = {
        {"編號:   0042 ", 20, 0, 10},
        {"姓名:  王小明", 70, 0, 10},
        {"生日:  1980/01/01 (46.0)", 160, 0, 9}, // a point smaller to end at 8 inches
        {"地址:  台北市中正區", 20, 1, 10},
        {"電話:  02-2345-6789", 115, 1, 10},
        {"受測時年齡:  46.0", 160, 1, 10},
    };
    for (const auto& f : fields) {
        const auto ops = rec.Texts(f.text);
        ASSERT_EQ(ops.size(), 1u) << f.text;
        EXPECT_EQ(ops[0].v, (std::vector<int>{probe.MmToDots(f.xMm), row1 + f.row * L})) << f.text;
        EXPECT_EQ(ops[0].font.size, f.size) << f.text;
    }
    const Op* table = rec.FindText("測量方式:");
    ASSERT_NE(table, nullptr);
    // The measured-value table starts two rows below the first row, plus a 3 mm gap.
    EXPECT_EQ(table->v[1], row1 + 2 * L + probe.MmToDots(3));
}

// Nothing the operator stored is cut: a field too long for its column is drawn smaller, and wrapped
// at that size under its value when it is longer still; every character reaches the paper, no line
// reaches the next field, and the rows below move down.
TEST(AnalysisReport, LongSubjectFieldsAreDrawnWholeWithinTheirColumns) {
    const struct {
        std::string label, value;
        double xMm, nextMm;
        std::size_t lines;
    } fields[] = {
        {"姓名:  ", "歐陽上官司馬諸葛東方", 70, 115, 1}, // a little smaller is enough
        {"姓名:  ", "歐陽上官司馬諸葛東方皇甫尉遲公孫長孫慕容", 70, 115, 2},
        {"地址:  ", "台北市中正區重慶南路一段一百二十二號之三十五樓之一（總統府對面的那一棟大樓）", 20, 115,
         2},
        {"電話:  ", "02-2345-6789 ext 321, 0912-345-678", 115, 160, 2},
        {"電話:  ", "0223456789012345678901234567890", 115, 160, 2}, // no place to break: between digits
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.value);
        ReportFixture one;
        one.in.options = ReportOptions::Parse("010000000000000000000000000000100000200101");
        (f.label == "姓名:  "   ? one.in.subject.Name
         : f.label == "地址:  " ? one.in.subject.Addr
                                : one.in.subject.Tel) = f.value;
        RecordingPrintDevice dev(600);
        ASSERT_TRUE(PrintAnalysisReport(dev, one.in));
        RecordingCanvas& rec = dev.Recording();
        PrintLayout probe(dev);
        const auto ops = FieldOps(rec, f.label);
        ASSERT_EQ(ops.size(), f.lines);
        std::string drawn;
        for (const Op& op : ops) {
            drawn += op.text;
            // The op's own font is set on the canvas before measuring, because the field may have
            // been drawn at a smaller size.
            rec.font = op.font;
            // Each line must end at least 1 mm before the next field's column.
            EXPECT_LE(op.v[0] + rec.TextWidth(op.text), probe.MmToDots(f.nextMm) - probe.MmToDots(1))
                << op.text;
            EXPECT_LT(op.font.size, 10);
            EXPECT_GE(op.font.size, 8); // three quarters of 10, rounded up
        }
        // The lines, joined and with blanks removed, must give back the label and the whole value,
        // so nothing was cut.
        EXPECT_EQ(Squeezed(drawn), Squeezed(f.label + f.value));
        EXPECT_EQ(ops[0].v[0], probe.MmToDots(f.xMm));
        // The block's next row (or the table) starts below the field's last line.
        const Op* next = rec.FindText(f.label == "姓名:  " ? "地址:  " : "測量方式:");
        ASSERT_NE(next, nullptr);
        // The row below, or the table, starts at least one line height under the field's last
        // line, so a wrapped field pushes the rows below it down.
        EXPECT_GE(next->v[1], ops.back().v[1] + probe.LineHeight);
    }
}

// A loose page names its owner beside its number; the number keeps its place at the right.
TEST(AnalysisReport, EveryPageNamesItsOwnerBesideThePageNumber) {
    ReportFixture fx;
    for (bool complete : {true, false}) {
        fx.in.options = ReportOptions::All();
        fx.in.options.subjectComplete = complete;
        RecordingPrintDevice dev(600);
        ASSERT_TRUE(PrintAnalysisReport(dev, fx.in));
        ASSERT_GE(dev.Pages(), 5);
        auto& rec = dev.Recording();
        // The complete subject block also names the subject; the simple one gives only the number
        // and the date.
        const std::string owner =
            complete ? "編號: 0042  姓名: 王小明  測量日期: 2025/12/09" : "編號: 0042  測量日期: 2025/12/09";
        const PrintLayout layout(dev);
        int page = 1;
        int owners = 0;
        for (const auto& op : rec.Ops()) {
            if (op.kind == Kind::NewPage)
                ++page;
            if (op.kind != Kind::Text || op.text != owner)
                continue;
            EXPECT_EQ(op.v[0], layout.MmToDots(10)) << page;
            EXPECT_EQ(op.v[1], 40) << page;
            // Each page must hold exactly one owner line, at 10 mm from the left and y 40.
            EXPECT_EQ(owners + 1, page) << "one owner line on each page";
            ++owners;
        }
        EXPECT_EQ(owners, dev.Pages()) << complete;
        // the page number stays right-aligned on the same line as before
        auto rightEnd = [&](const Op& op) {
            rec.font = op.font;
            return op.v[0] + rec.TextWidth(op.text);
        };
        const std::string first = "2025/12/10 Printed.  第   1 頁";
        ASSERT_EQ(rec.Texts(first).size(), 1u);
        // On every page, the page number's right end is 30 dots inside the layout's right edge, on
        // the owner's line at y 40.
        EXPECT_EQ(rightEnd(rec.Texts(first)[0]), layout.RightEdge - 30);
        EXPECT_EQ(rec.Texts(first)[0].v[1], 40);
        for (int p = 2; p <= dev.Pages(); ++p) {
            auto number = rec.Texts(PageNumberText(p));
            ASSERT_EQ(number.size(), 1u) << p;
            EXPECT_EQ(rightEnd(number[0]), layout.RightEdge - 30) << p;
            EXPECT_EQ(number[0].v[1], 40) << p;
        }
    }
}

} // namespace
} // namespace oruk
