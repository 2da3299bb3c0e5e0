// The printed reports as a reader gets them: the real PDF output of the whole analysis report and of
// the comparison report, read back with pdftotext. Its text is the printed text, no two words of a
// page overlap, every word stays inside the printable area and no heading is left at a page's foot.
#include "analysis/Analysis.h"
#include "analysis/EvaluationTexts.h"
#include "charts/AnalysisReport.h"
#include "charts/Comparison.h"
#include "charts/painter/PdfPrintDevice.h"

#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace oruk {
namespace {

// --- what the report drew ---------------------------------------------------------------------

// Forwards every drawing call to the PDF's canvas and keeps the texts, so that a word read back
// from the PDF can be traced to the one text it belongs to.
class TeeCanvas : public Canvas {
public:
    // Keeps a reference, so the inner canvas must outlive the tee.
    explicit TeeCanvas(Canvas& inner) : inner_(inner) {}
    // One entry per Text call, holding the whole string in drawing order; measuring calls add
    // nothing.
    std::vector<std::string> texts;

    // Size and resolution come from the inner canvas, so the report lays out exactly as it does on
    // the PDF alone.
    int Width() const override { return inner_.Width(); }
    int Height() const override { return inner_.Height(); }
    int Dpi() const override { return inner_.Dpi(); }
    void Line(int x1, int y1, int x2, int y2) override { Sync().Line(x1, y1, x2, y2); }
    void Rectangle(int x1, int y1, int x2, int y2) override { Sync().Rectangle(x1, y1, x2, y2); }
    void Ellipse(int x1, int y1, int x2, int y2) override { Sync().Ellipse(x1, y1, x2, y2); }
    void Pie(double cx, double cy, double rx, double ry, double from, double to) override {
        Sync().Pie(cx, cy, rx, ry, from, to);
    }
    void Polygon(const std::vector<Point>& points) override { Sync().Polygon(points); }
    void Text(int x, int y, const std::string& text) override {
        texts.push_back(text);
        Sync().Text(x, y, text);
    }
    int TextWidth(const std::string& text) override { return Sync().TextWidth(text); }
    int TextHeight(const std::string& text) override { return Sync().TextHeight(text); }
    bool Picture(int x, int y, const std::string& path) override { return Sync().Picture(x, y, path); }
    bool PictureSize(const std::string& path, int& w, int& h) override {
        return Sync().PictureSize(path, w, h);
    }

private:
    // The report sets pen, brush and font on the canvas it was given, which is the tee. Copying
    // them onto the inner canvas before each forwarded call makes the PDF draw and measure with
    // the state in force. Without this, the PDF would use whatever state the inner canvas last
    // had.
    Canvas& Sync() {
        inner_.pen = pen;
        inner_.brush = brush;
        inner_.font = font;
        return inner_;
    }
    Canvas& inner_;
};

class TeePdfDevice : public PrintDevice {
public:
    // pdf_ is declared before tee_, so it is constructed first and its canvas exists when tee_
    // binds to it.
    explicit TeePdfDevice(const std::string& path) : pdf_(path, 600), tee_(pdf_.GetCanvas()) {}
    bool Begin(const std::string& title) override { return pdf_.Begin(title); }
    // The report draws through the tee, and every other call goes straight to the PDF device.
    Canvas& GetCanvas() override { return tee_; }
    int Dpi() const override { return pdf_.Dpi(); }
    int PageWidth() const override { return pdf_.PageWidth(); }
    int PageHeight() const override { return pdf_.PageHeight(); }
    void NewPage() override { pdf_.NewPage(); }
    bool End() override { return pdf_.End(); }
    void Abort() override { pdf_.Abort(); }
    std::string ErrorText() const override { return pdf_.ErrorText(); }
    const std::vector<std::string>& Texts() const { return tee_.texts; }

private:
    PdfPrintDevice pdf_;
    TeeCanvas tee_;
};

// --- what a reader gets back ------------------------------------------------------------------

std::string Run(const QString& program, const QStringList& args) {
    // Waits up to a minute. If the program cannot start or does not finish in time, the output is
    // empty or partial and PdfWords returns fewer pages.
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

struct Word {
    // PDF points as pdftotext -bbox reports them, with the origin at the top of the page.
    double x0, y0, x1, y1; // points, y down
    QString text;
};
struct Page {
    double width = 0, height = 0;
    std::vector<Word> words;
};

// Any code point from U+2E80 up counts as wide; the word's first character alone decides which
// face's metrics are used.
bool IsCjk(QChar c) {
    return c.unicode() >= 0x2E80;
}

// Ascent and descent of a face, per em: pdftotext's word boxes reach from one to the other.
struct FaceMetrics {
    double ascent, descent;
};
// Ascent and descent divided by the pixel size give fractions of an em, independent of the size Qt
// resolves the family at.
FaceMetrics MetricsOf(const char* family) {
    QFont font;
    font.setFamilies({QString::fromLatin1(family)});
    const QRawFont raw = QRawFont::fromFont(font);
    return {raw.ascent() / raw.pixelSize(), raw.descent() / raw.pixelSize()};
}

// The word boxes of every page. A box from ascent to descent is taller than a line of the reports'
// stacked chart labels, so each box is cut down to its em square: the ideographic em box for a word
// that starts with a CJK character (whose face gives the box its height), the Latin one from the
// descender up otherwise.
std::vector<Page> PdfWords(const std::string& path) {
    // Measured once per process, since the faces do not change between PDFs.
    static const FaceMetrics cjk = MetricsOf("Noto Sans CJK TC"), latin = MetricsOf("DejaVu Sans");
    static const QRegularExpression pageRe(R"re(<page width="([\d.]+)" height="([\d.]+)")re");
    static const QRegularExpression wordRe(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*)</word>)re");
    std::vector<Page> pages;
    const QString out =
        QString::fromStdString(Run("pdftotext", {"-bbox", QString::fromStdString(path), "-"}));
    // pdftotext writes one page or word element per line. Words before the first page element are
    // skipped.
    for (const QString& line : out.split('\n')) {
        if (auto m = pageRe.match(line); m.hasMatch()) {
            pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
            continue;
        }
        auto m = wordRe.match(line);
        if (!m.hasMatch() || pages.empty())
            continue;
        QString text = m.captured(5);
        // &amp; is decoded last, so "&amp;lt;" becomes the literal "&lt;" rather than "<".
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
        text.replace("&amp;", "&");
        const double top = m.captured(2).toDouble(), bottom = m.captured(4).toDouble();
        const bool wide = IsCjk(text.front());
        const FaceMetrics& face = wide ? cjk : latin;
        // Worked example: a box 12 points tall in a face with ascent 1.0 and descent 0.2 gives an
        // em of 10, a baseline 2 points above the bottom, and for Latin text a top 7.6 points
        // above the baseline.
        const double em = (bottom - top) / (face.ascent + face.descent);
        const double baseline = bottom - em * face.descent;
        // The em box keeps 0.88 em above the baseline for CJK text and 0.76 em for Latin text,
        // leaving 0.12 or 0.24 em below it.
        const double emTop = baseline - em * (wide ? 0.88 : 0.76);
        pages.back().words.push_back(
            {m.captured(1).toDouble(), emTop, m.captured(3).toDouble(), emTop + em, text});
    }
    return pages;
}

// Runs of spaces and line breaks become one space, so a title split across lines by pdftotext
// still matches.
std::string Collapsed(const std::string& text) {
    static const QRegularExpression blanks("\\s+");
    return QString::fromStdString(text).replace(blanks, " ").toStdString();
}

// Every check a reader's eye makes, on one PDF.
void ExpectReadable(const std::string& path, const std::vector<std::string>& drawn,
                    const std::vector<std::string>& titles) {
    // Plain text without boxes, searched for every expected title.
    const std::string text = Collapsed(Run("pdftotext", {QString::fromStdString(path), "-"}));
    for (const std::string& title : titles)
        EXPECT_NE(text.find(Collapsed(title)), std::string::npos) << "not in the PDF text: " << title;
    // Any code point from U+2E80 to U+2FDF in the extracted text fails the check, and the first
    // one found is named in the message.
    std::set<char32_t> radicals;
    for (char32_t c : QString::fromStdString(text).toUcs4())
        if (c >= 0x2E80 && c <= 0x2FDF)
            radicals.insert(c);
    EXPECT_TRUE(radicals.empty()) << radicals.size() << " radical look-alikes, the first U+" << std::hex
                                  << (radicals.empty() ? 0u : static_cast<unsigned>(*radicals.begin()));

    // Drawn texts joined by a separator no word holds: a word found in it lies inside one text.
    std::string joined = "\x01";
    for (const std::string& t : drawn)
        joined += t + "\x01";
    // The margin is converted from millimetres to points, less half a point of slack. For example,
    // 10 mm gives 28.35 − 0.5 = 27.85.
    const double margin = PdfPrintDevice::kPrintableMarginMm / 25.4 * 72 - 0.5;
    const std::vector<Page> pages = PdfWords(path);
    ASSERT_FALSE(pages.empty());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const Page& page = pages[p];
        for (std::size_t i = 0; i < page.words.size(); ++i) {
            const Word& a = page.words[i];
            const std::string word = a.text.toStdString();
            // A word that spans two drawn texts means pdftotext merged them, so they were placed
            // too close together.
            EXPECT_NE(joined.find(word), std::string::npos)
                << "page " << p + 1 << ": \"" << word << "\" runs two texts together";
            EXPECT_TRUE(a.x0 >= margin && a.x1 <= page.width - margin && a.y0 >= margin &&
                        a.y1 <= page.height - margin)
                << "page " << p + 1 << ": \"" << word << "\" outside the printable area";
            // Every pair on the page is compared once. Boxes count as overlapping only if they
            // overlap by more than 0.2 points in both directions, so touching or rounding-level
            // contact passes.
            for (std::size_t j = i + 1; j < page.words.size(); ++j) {
                const Word& b = page.words[j];
                const double ox = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
                const double oy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
                EXPECT_FALSE(ox > 0.2 && oy > 0.2) << "page " << p + 1 << ": \"" << word << "\" overlaps \""
                                                   << b.text.toStdString() << "\" by " << ox << " x " << oy;
            }
        }
    }
}

// A heading's page also holds the first line it heads.
void ExpectHeadingsKeptWithTheirText(const std::string& path, const std::vector<QString>& headings) {
    // Each heading must come back from pdftotext as one whole word; a heading split into several
    // words is never found, and that fails the found check.
    const std::vector<Page> pages = PdfWords(path);
    for (const QString& heading : headings) {
        bool found = false;
        // Only the heading's first occurrence is checked, and the loops stop there.
        for (std::size_t p = 0; p < pages.size() && !found; ++p)
            for (const Word& w : pages[p].words) {
                if (w.text != heading)
                    continue;
                found = true;
                bool below = false;
                for (const Word& other : pages[p].words)
                    below |= other.y0 > w.y1;
                EXPECT_TRUE(below) << heading.toStdString() << " alone at the foot of page " << p + 1;
                break;
            }
        EXPECT_TRUE(found) << heading.toStdString();
    }
}

// --- the reports ------------------------------------------------------------------------------

std::map<int, ReferenceTopic> SuppliedTexts() {
    // The JSON file is located through ORUK_SOURCE_DIR, which is set when the project is built.
    QFile file(QString::fromStdString(
        (std::filesystem::path(ORUK_SOURCE_DIR) / "resources" / "reference" / "texts.json").string()));
    // Uses EXPECT, not ASSERT: if the file does not open, readAll returns nothing, the rows array
    // is empty and the map comes back empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<int, ReferenceTopic> topics;
    for (const auto& v : QJsonDocument::fromJson(file.readAll()).object().value("rows").toArray()) {
        const QJsonObject row = v.toObject();
        ReferenceTopic t;
        t.MKey = row.value("MKEY").toInt();
        auto text = [&](const QString& key) { return row.value(key).toString().toStdString(); };
        // The text arrays are filled from index 1, matching the numbered keys DtMH1..5, DtML1..5
        // and DtMA1..3.
        for (int i = 1; i <= 5; ++i) {
            t.DtMH[i] = text(QString("DtMH%1").arg(i));
            t.DtML[i] = text(QString("DtML%1").arg(i));
        }
        for (int i = 1; i <= 3; ++i)
            t.DtMA[i] = text(QString("DtMA%1").arg(i));
        // A repeated MKEY keeps only the later row.
        topics[t.MKey] = t;
    }
    return topics;
}

// values[0..23] go into Values[1..24], and Values[0] is left as constructed.
ReportInput Report(const std::array<double, 24>& values, bool male, bool highVoltage) {
    ReportInput in;
    in.subject.CustNo = "A001";
    in.subject.Name = "王小明";
    in.subject.Male = male;
    in.subject.Birth = 27496; // 1975-04-12
    in.subject.Addr = "台北市中正區重慶南路一段";
    in.subject.Tel = "02-2345-6789";
    in.record.MeDate = 45964.427;
    in.record.HighVoltage = highVoltage;
    for (int i = 1; i <= 24; ++i)
        in.record.Values[i] = values[i - 1];
    // The analysis has to run before the finding, prescription and diet lists below, which are all
    // derived from in.result.
    in.result = Analyse(in.record, male, in.subject.Birth, in.tables);
    in.options = ReportOptions::All();
    in.orgName = "素凡事業有限公司";
    in.orgUnit = "自然醫學研究中心";
    in.today = 46001.5;
    in.findings = FindingItems(in.result);
    in.prescriptions = PrescriptionItems(in.result);
    in.diet = DietItems(in.result);
    in.texts = SuppliedTexts();
    // The program text spans two lines; the second line is among the titles the PDF text must
    // contain.
    in.programs = {{"睡眠調理", "每日按摩湧泉穴十分鐘。\n睡前以溫水泡腳，放鬆肩頸。"}};
    in.treatmentRecord = "頭痛三日，睡眠不佳。建議休息並定期追蹤。";
    return in;
}

// Each title must appear in the whitespace-collapsed PDF text; the full report test adds the
// numbered items to these.
const std::vector<std::string> kReportTitles = {"O.R.U.K.經絡能量分析系統報表",
                                                "測量方式:",
                                                "經絡虛實分析圖 - 長條",
                                                "經絡虛實分析圖 - 斜率曲線",
                                                "經絡陰陽平衡圖(A)",
                                                "經絡氣血平衡圖(A)",
                                                "能量組成分析圖 - E.C.I.",
                                                "良導絡分析圖",
                                                "自律神經平衡圖",
                                                "能量平衡分析圖",
                                                "五行分析圖 - 整合",
                                                "能量組成(E.C.I.):",
                                                "經絡能量辨證  **本資料僅供學術研究參考**",
                                                "症狀描述與處置",
                                                "醫方建議  **本資料僅供學術研究參考**",
                                                "養生食療建議",
                                                "專家療程建議",

                                                "睡前以溫水泡腳，放鬆肩頸。"};

// A non-empty ORUK_CHART_OUTPUT keeps the PDFs in that directory. Otherwise they go into the
// temporary directory, which is removed when tmp is destroyed.
std::string OutputDir(const QTemporaryDir& tmp) {
    const char* keep = std::getenv("ORUK_CHART_OUTPUT");
    if (keep && *keep) {
        std::filesystem::create_directories(keep);
        return keep;
    }
    return tmp.path().toStdString();
}

struct Measurement {
    const char* name;
    std::array<double, 24> values;
    bool male, high;
};

// A usual measurement, a very low-energy one and one with strong left/right differences (hands and
// feet high on the left, low on the right), each ticking every section.
const Measurement kMeasurements[] = {
    {"usual",
     {42, 38, 51, 47, 35, 40, 44, 39, 55, 49, 33, 41, 30, 36, 45, 52, 28, 37, 31, 35, 47, 56, 26, 39},
     true,
     false},
    {"low-energy", {5, 3, 7, 9, 4, 6, 8, 5, 3, 7, 6, 4, 9, 5, 3, 6, 8, 4, 7, 5, 9, 3, 6, 8}, false, false},
    {"left-right",
     {70, 65, 80, 72, 68, 75, 30, 28, 35, 32, 25, 31, 60, 72, 66, 58, 75, 70, 22, 30, 26, 35, 28, 24},
     true,
     true},
};

// Three measurements, each printed with the normal and the small font, give six PDFs.
TEST(ReportPdf, FullReportReadsAsPrintedForThreeMeasurements) {
    QTemporaryDir tmp;
    const std::string dir = OutputDir(tmp);
    for (const Measurement& m : kMeasurements) {
        for (bool small : {false, true}) {
            SCOPED_TRACE(std::string(m.name) + (small ? ", small font" : ""));
            ReportInput in = Report(m.values, m.male, m.high);
            in.options.smallFont = small;
            // the low-energy warning of the body energy topic is among the printed texts
            ASSERT_EQ(std::string(m.name) == "low-energy", in.result.IndexGrade[1] == -3);
            const std::string path = dir + "/report-" + m.name + (small ? "-small" : "") + ".pdf";
            TeePdfDevice device(path);
            std::string error;
            ASSERT_TRUE(PrintAnalysisReport(device, in, nullptr, &error)) << error;
            std::vector<std::string> titles = kReportTitles;
            for (const auto* list : {&in.findings, &in.prescriptions, &in.diet})
                for (std::size_t i = 0; i < list->size(); ++i)
                    titles.push_back("[ " + std::to_string(i + 1) + " ]" + (*list)[i].Item);
            if (in.result.IndexGrade[1] == -3)
                titles.push_back(kLowEnergyWarning);
            ExpectReadable(path, device.Texts(), titles);
            // Each section heading must be followed on its page by at least one word.
            ExpectHeadingsKeptWithTheirText(
                path, {"經絡能量辨證", "症狀描述與處置", "醫方建議", "養生食療建議", "專家療程建議"});
        }
    }
}

// Turning colour off must not change or lose any text.
TEST(ReportPdf, MonochromeReportHasTheSameText) {
    QTemporaryDir tmp;
    const std::string path = OutputDir(tmp) + "/report-mono.pdf";
    ReportInput in = Report(kMeasurements[0].values, true, false);
    in.options.colour = false;
    TeePdfDevice device(path);
    ASSERT_TRUE(PrintAnalysisReport(device, in));
    ExpectReadable(path, device.Texts(), kReportTitles);
}

TEST(ReportPdf, ComparisonReportReadsAsPrinted) {
    QTemporaryDir tmp;
    const std::string dir = OutputDir(tmp);
    // The comparison is printed once as bars and once as a line chart.
    for (bool line : {false, true}) {
        ComparisonInput in;
        MeasurementRecord a, b;
        a.MeDate = 45964.427;
        b.MeDate = 45966.6;
        b.HighVoltage = true;
        // The first side takes the usual measurement and the second the left-right one, on the
        // high-voltage setting.
        for (int i = 1; i <= 24; ++i) {
            a.Values[i] = kMeasurements[0].values[i - 1];
            b.Values[i] = kMeasurements[2].values[i - 1];
        }
        in.source = MakeComparisonSide("A001", "王小明", a, in.tables);
        in.comparison = MakeComparisonSide("A002", "林美華", b, in.tables);
        in.lineChart = line;
        in.orgName = "素凡事業有限公司";
        in.orgUnit = "自然醫學研究中心";
        in.now = 46001.5;
        const std::string path = dir + (line ? "/compare-line.pdf" : "/compare.pdf");
        TeePdfDevice device(path);
        std::string error;
        ASSERT_TRUE(PrintComparisonReport(device, in, nullptr, &error)) << error;
        ExpectReadable(path, device.Texts(),
                       {"O.R.U.K. 能量比對分析報表", "1. 原始資料", "2. 比對資料", "測量電位:", "標準電位",
                        "高電位", "心經", "Hand 手", "Foot 足"});
    }
}

} // namespace
} // namespace oruk
