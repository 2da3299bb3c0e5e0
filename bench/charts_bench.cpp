// Painting each screen chart at the chart box's design size, and printing the full analysis report
// (every section ticked) as a PDF at 600 dpi. Each screen paint shows a new subject (the values
// move a little every time), so nothing that follows the data is ever found kept from before; a
// repaint of one subject (a resized or uncovered box) is measured apart. Baselines measured in the
// same run: every shape and text drawn by Qt afresh (the painting before anything was kept), only
// the texts laid out afresh (the painting before texts were kept), a plain white fill of the same
// image (the floor every chart pays) and the bar chart (the light charts' cost). After the
// usual output a summary puts each figure beside them; with --benchmark_repetitions the medians
// are used. Wall clock on a shared machine is noisy: compare CPU times, run several times.
//
// For instruction counts, profile one chart with its warm-up left out:
//   valgrind --tool=callgrind --toggle-collect='*PaintChartOnce*' bin/charts_bench
//     --benchmark_filter='BM_ScreenChart/1$' --benchmark_min_time=2
// and divide the inclusive count of PaintChartOnce by its number of calls (PrintReportOnce likewise
// for the report).
#include "analysis/Analysis.h"
#include "charts/AnalysisReport.h"
#include "charts/Charts.h"
#include "charts/painter/ChartOutput.h"
#include "charts/painter/GuiApp.h"
#include "charts/painter/PainterCanvas.h"
#include "charts/painter/PdfPrintDevice.h"

#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

namespace {

using namespace oruk;

constexpr int kBoxW = 965, kBoxH = 554;

struct Sample {
    MeasurementRecord record;
    DisplayTables tables = DefaultDisplayTables();
    AnalysisResult result;
    Sample() {
        const double v[24] = {42, 38, 51, 47, 35, 40, 44, 39, 55, 49, 33, 41,
                              30, 36, 45, 52, 28, 37, 31, 35, 47, 56, 26, 39};
        for (int i = 1; i <= 24; ++i)
            record.Values[i] = v[i - 1];
        record.MeDate = 46000.5;
        result = Analyse(record, true, 29221, tables);
    }
};

const Sample& TheSample() {
    static Sample s;
    return s;
}

// The sample subject with every value the charts read moved by a step too small to see: paint n
// meets no shape of an earlier paint that follows the data.
void Vary(AnalysisResult& r, const AnalysisResult& base, long n) {
    const double step = 1e-7 * static_cast<double>(n % 1000000 + 1);
    r = base;
    r.BodyEnergy += step;
    for (int p = 1; p <= 24; ++p) {
        r.Deviation[p] += step;
        r.PointBalance[p] += step;
    }
    for (int g = 1; g <= 8; ++g)
        r.GroupMean[g] += step;
    for (int e = 1; e <= 7; ++e)
        for (int k = 1; k <= 3; ++k)
            r.ElementMean[e][k] += step;
}

// One painted chart; its own name so that a profiler can count it alone.
[[gnu::noinline]] QImage PaintChartOnce(ChartKind kind, const ChartInput& in) {
    return RenderChartImage(kind, in, kBoxW, kBoxH);
}

enum class Plain { None, Texts, All };

// The same image painted with every shape and text, or only every text, drawn by Qt afresh.
QImage PaintPlain(ChartKind kind, const ChartInput& in, Plain plain) {
    QImage image(kBoxW, kBoxH, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PainterCanvas canvas(painter, kBoxW, kBoxH, 96);
    if (plain == Plain::All)
        canvas.SetPlainQt(true);
    else
        canvas.SetPlainTexts(true);
    DrawScreenChart(kind, canvas, in);
    return image;
}

long paintCount = 0; // across benchmarks, so that no two paints show the same subject

void ScreenChart(benchmark::State& state, Plain plain, bool newSubject) {
    EnsureGuiApplication();
    const Sample& s = TheSample();
    AnalysisResult r = s.result;
    ChartInput in;
    in.result = &r;
    in.tables = &s.tables;
    const auto kind = static_cast<ChartKind>(state.range(0));
    Vary(r, s.result, ++paintCount);
    RenderChartImage(kind, in, kBoxW, kBoxH); // fonts and glyphs loaded outside the timing
    for (auto _ : state) {
        if (newSubject)
            Vary(r, s.result, ++paintCount);
        QImage img = plain != Plain::None ? PaintPlain(kind, in, plain) : PaintChartOnce(kind, in);
        benchmark::DoNotOptimize(img.bits());
    }
    state.SetLabel(std::string(ChartName(kind)));
}

void BM_PlainFill(benchmark::State& state) {
    EnsureGuiApplication();
    for (auto _ : state) {
        QImage img = RenderImage([](Canvas&) {}, kBoxW, kBoxH);
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMillisecond);

void BM_ScreenChart(benchmark::State& state) {
    ScreenChart(state, Plain::None, true);
}
BENCHMARK(BM_ScreenChart)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

void BM_ScreenChartTextsAfresh(benchmark::State& state) {
    ScreenChart(state, Plain::Texts, true);
}
BENCHMARK(BM_ScreenChartTextsAfresh)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

void BM_ScreenChartPlainQt(benchmark::State& state) {
    ScreenChart(state, Plain::All, true);
}
BENCHMARK(BM_ScreenChartPlainQt)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

void BM_ScreenChartRepaint(benchmark::State& state) {
    ScreenChart(state, Plain::None, false);
}
BENCHMARK(BM_ScreenChartRepaint)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The PDF file whose end of the job (Qt's writer embedding the fonts and writing the file) is
// timed apart from the drawing of the pages.
class EndTimedPdf : public PdfPrintDevice {
public:
    using PdfPrintDevice::PdfPrintDevice;
    bool End() override {
        const double start = ThreadCpuMs();
        const bool ok = PdfPrintDevice::End();
        endMs += ThreadCpuMs() - start;
        return ok;
    }
    double endMs = 0;
};

// One printed report; its own name so that a profiler can count it alone.
[[gnu::noinline]] bool PrintReportOnce(const std::string& path, const ReportInput& in, double& endMs) {
    EndTimedPdf device(path, 600);
    const bool ok = PrintAnalysisReport(device, in);
    endMs += device.endMs;
    return ok;
}

void BM_FullReportPdf(benchmark::State& state) {
    EnsureGuiApplication();
    const Sample& s = TheSample();
    ReportInput in;
    in.subject.CustNo = "0042";
    in.subject.Name = "王小明";
    in.subject.Birth = 29221;
    in.record = s.record;
    in.result = s.result;
    in.tables = s.tables;
    in.options = ReportOptions::All();
    in.orgName = "素凡事業有限公司";
    in.orgUnit = "自然醫學研究中心";
    in.today = 46001;
    ReferenceTopic t;
    t.DtMA[1] = t.DtMA[2] = t.DtMA[3] = std::string(40, 'x') + "經絡說明文字，用於測試換行與分頁。";
    t.DtMH[1] = t.DtML[1] = t.DtMH[2] = t.DtML[2] = t.DtMH[3] = t.DtML[3] = t.DtMH[4] = t.DtML[4] =
        t.DtMH[5] = t.DtML[5] = t.DtMA[1];
    for (int code = 1; code <= 17; ++code)
        in.texts[code] = t;
    in.findings = {{13, "   身體能量狀況"}, {14, "   精神壓力狀態"}, {15, "   肌肉骨骼系統"},
                   {16, "   機體新陳代謝"}, {17, "   自律神經功能"}, {9, "【腎經異常辨證】"}};
    in.prescriptions = {{9, "【腎經異常】"}};
    in.diet = {{9, "【腎經異常食療】"}};
    in.programs = {{"睡眠調理", "每日按摩湧泉穴十分鐘。"}};
    in.treatmentRecord = "頭痛三日，建議休息。";
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/report.pdf";
    {
        PdfPrintDevice warmUp(path, 600); // the paper faces are prepared once per process, outside the timing
        PrintAnalysisReport(warmUp, in);
    }
    double endMs = 0;
    for (auto _ : state) {
        if (!PrintReportOnce(path, in, endMs))
            state.SkipWithError("report failed");
    }
    state.counters["end_ms"] = benchmark::Counter(endMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullReportPdf)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's CPU time per iteration (its median when repeated) for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration && run.repetitions > 1)
                continue;
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            Figure& f = figures[run.run_name.str()];
            f.cpuMs = run.GetAdjustedCPUTime(); // every benchmark reports in milliseconds
            f.realMs = run.GetAdjustedRealTime();
            f.label = run.report_label;
            if (auto it = run.counters.find("end_ms"); it != run.counters.end())
                f.endMs = it->second.value;
        }
    }
    struct Figure {
        double cpuMs = -1, realMs = -1, endMs = -1;
        std::string label;
    };
    std::map<std::string, Figure> figures;
};

void PrintSummary(const SummaryReporter& rep) {
    auto find = [&](const std::string& name) -> const SummaryReporter::Figure* {
        auto it = rep.figures.find(name);
        return it == rep.figures.end() ? nullptr : &it->second;
    };
    const auto* fill = find("BM_PlainFill");
    const auto* bar = find("BM_ScreenChart/" + std::to_string(static_cast<int>(ChartKind::Bar)));
    std::printf("\nSummary (CPU ms per painting; baselines from this run)\n");
    if (fill)
        std::printf("  baseline plain fill of the %dx%d image: %.3f ms\n", kBoxW, kBoxH, fill->cpuMs);
    if (bar)
        std::printf("  baseline bar chart:                        %.3f ms\n", bar->cpuMs);
    std::printf("  new subject every paint:\n");
    std::printf("  %-16s %9s %9s %10s %9s %12s %7s %12s %7s  %s\n", "chart", "cpu ms", "wall ms", "less fill",
                "x bar", "texts afresh", "x texts", "plain Qt ms", "x plain", "target 1.5 ms");
    for (int k = 0; k <= 8; ++k) {
        const auto* f = find("BM_ScreenChart/" + std::to_string(k));
        if (!f)
            continue;
        const auto* texts = find("BM_ScreenChartTextsAfresh/" + std::to_string(k));
        const auto* plain = find("BM_ScreenChartPlainQt/" + std::to_string(k));
        const double net = fill ? f->cpuMs - fill->cpuMs : f->cpuMs;
        auto ratio = [&](const SummaryReporter::Figure* base) {
            return base && base->cpuMs > 0 ? f->cpuMs / base->cpuMs : 0.0;
        };
        std::printf("  %-16s %9.3f %9.3f %10.3f %9.2f %12.3f %7.2f %12.3f %7.2f  %s\n", f->label.c_str(),
                    f->cpuMs, f->realMs, net, bar && bar->cpuMs > 0 ? f->cpuMs / bar->cpuMs : 0.0,
                    texts ? texts->cpuMs : 0.0, ratio(texts), plain ? plain->cpuMs : 0.0, ratio(plain),
                    f->cpuMs < 1.5 ? "met" : "NOT met");
    }
    std::printf("  same subject repainted:\n");
    for (int k = 0; k <= 8; ++k)
        if (const auto* f = find("BM_ScreenChartRepaint/" + std::to_string(k)))
            std::printf("  %-16s %9.3f %9.3f\n", f->label.c_str(), f->cpuMs, f->realMs);
    if (const auto* pdf = find("BM_FullReportPdf")) {
        std::printf("  %-16s %9.3f %9.3f %10s %9s  target 25 ms: %s\n", "report PDF", pdf->cpuMs, pdf->realMs,
                    "", "", pdf->cpuMs < 25 ? "met" : "NOT met");
        // The five faces the report's texts need (Latin regular and bold, the bold serif figures,
        // the CJK copy regular and bold) are each embedded when the job ends.
        if (pdf->endMs >= 0)
            std::printf(
                "  %-16s %9.3f %9s  of which the job's end (fonts embedded, file written); pages %.3f\n",
                "  job end", pdf->endMs, "", pdf->cpuMs - pdf->endMs);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
