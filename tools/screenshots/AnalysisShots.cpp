// The analysis window: each of its eight pages for a stored measurement, the chart page once per
// chart, a subject whose average energy is too low, and the progress box of a print job.
#include "Shots.h"
#include "analysis/gui/Meany.h"
#include "app/gui/AnalysisWindow.h"
#include "programs/ProgramLibrary.h"
#include "records/Records.h"
#include "widgets/AbortBox.h"

#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>
#include <memory>

namespace oruk::shots {

namespace {

// Each point p gets base + (p * 13) % spread, so values run from base to base + spread - 1; with
// Sample(28, 40, …) point 3 gives 28 + 39 = 67 and point 4 gives 28 + 52 % 40 = 40. Std stays
// between 70 and 99.
MeasurementRecord Sample(double base, int spread, double date) {
    MeasurementRecord r;
    for (int p = 1; p <= kPointCount; ++p) {
        r.Values[p] = base + (p * 13) % spread;
        r.Std[p] = 70 + (p * 7) % 30;
    }
    r.MeDate = date;
    return r;
}

// The measurement is loaded into the workstation's shared state before the window is made, so the
// window opens on it; mkey must name a stored measurement. The window is shown and settled before
// it is returned.
std::unique_ptr<gui::TMeany> OpenFor(ShotContext& ctx, int mkey) {
    Records records(*ctx.ws.Connections().main);
    LoadIntoSharedState(ctx.ws.State(), *records.LoadMeasurement(mkey));
    std::unique_ptr<gui::TMeany> w(
        static_cast<gui::TMeany*>(gui::MakeAnalysisWindow(ctx.ws, &ctx.ws.MainWindow())));
    w->show();
    Settle();
    return w;
}

} // namespace

void AnalysisShots(ShotContext& ctx) {
    DbSession& db = *ctx.ws.Connections().main;
    Records records(db);
    Subject s;
    s.CustNo = "A-1001";
    s.Name = "林美華";
    s.Male = false;
    s.Birth = 27500; // 1975
    s.Tel = "02-2345-6789";
    records.AddSubject(s);
    records.SaveMeasurement("A-1001", Sample(28, 40, 46000.40));
    MeasurementRecord incomplete = Sample(30, 30, 46010.45);
    // The zero at point 20 is what makes this second record the incomplete one.
    incomplete.Values[20] = 0;
    records.SaveMeasurement("A-1001", incomplete);
    // Lung and liver raised on both sides, kidney and stomach lowered: findings, prescriptions and
    // diet advice to show.
    MeasurementRecord uneven = Sample(40, 12, 46020.60);
    // Both sides of meridians 1 and 8 go to 95, far above this sample's 40 to 51.
    for (int meridian : {1, 8})
        uneven.Values[LeftPointOf(meridian)] = uneven.Values[RightPointOf(meridian)] = 95;
    for (int meridian : {9, 12})
        uneven.Values[LeftPointOf(meridian)] = uneven.Values[RightPointOf(meridian)] = 12;
    // The memo and the analysis below both use this third measurement's key.
    const int key = *records.SaveMeasurement("A-1001", uneven);
    records.WriteTreatmentMemo(key, {"主訴：肩頸僵硬，睡眠不佳。", "處置：按摩肩井、風池。"});

    // A program suggested for every female subject.
    ProgramLibrary lib(db);
    Program p;
    p.ProNo = "F01";
    p.ProName = "女性調理療程";
    p.ProData = "每週兩次，每次三十分鐘。\n配合溫和的經絡按摩與飲食調整。";
    p.ProFN = "1100";
    p.ProScrp[1] = "說明影片";
    p.ProScrp[2] = "講義";
    lib.AddProgram(p);
    Condition c;
    // The condition is 24 characters, all '0' except a '2' in the last place; ProAnd is 24 zeros.
    c.ProCond = std::string(23, '0') + "2";
    c.ProAnd = std::string(24, '0');
    lib.AddCondition("F01", c);

    {
        auto w = OpenFor(ctx, key);
        static const char* const kPages[] = {"condition", "charts",   "meridians", "prescriptions",
                                             "health",    "programs", "record",    "print"};
        // Pictures are numbered from 1, e.g. page 0 saves analysis-page1-condition. The finding
        // and reference rows are picked only when the lists hold enough rows.
        for (int page = 0; page < 8; ++page) {
            w->PageControl1->setCurrentIndex(page);
            if (page == 2 && w->FindingList->count() > 5)
                w->FindingList->setCurrentRow(5);
            if (page == 3 && w->ReferenceList->count() > 0)
                w->ReferenceList->setCurrentRow(0);
            Settle();
            Save(w.get(),
                 QStringLiteral("analysis-page%1-%2").arg(page + 1).arg(QString::fromLatin1(kPages[page])));
        }
        w->PageControl1->setCurrentIndex(1);
        static const char* const kCharts[5][3] = {{"energy-balance", "eci", "autonomic"},
                                                  {"bar", "slope", "ryodoraku"},
                                                  {"yin-yang", nullptr, nullptr},
                                                  {"qi-blood", nullptr, nullptr},
                                                  {"five-elements", nullptr, nullptr}};
        // Each family button comes first, then its chart buttons until the first null name:
        // families 2 to 4 click only ChartButton[0], so nine charts are saved.
        for (int f = 0; f < 5; ++f) {
            w->FamilyButton[f]->click();
            for (int c = 0; c < 3 && kCharts[f][c]; ++c) {
                w->ChartButton[c]->click();
                Settle();
                Save(w.get(), QStringLiteral("analysis-chart-%1").arg(QString::fromLatin1(kCharts[f][c])));
            }
        }
        w->RecordListButton->click();
        Settle();
        Save(w.get(), QStringLiteral("analysis-chart-record-list"));
        // The window is closed before the unique_ptr deletes it at the end of the block.
        w->reject();
    }
    {
        // Low energy: the lamp and the blinking warning above the chart.
        const int low = *records.SaveMeasurement("A-1001", Sample(6, 10, 46030.5));
        // Sample(6, 10, …) gives values from 6 to 15, low enough for the warning.
        auto w = OpenFor(ctx, low);
        w->PageControl1->setCurrentIndex(1);
        Settle();
        Save(w.get(), QStringLiteral("analysis-chart-low-energy"));
        // The condition page is shot too, with the same low-energy record.
        w->PageControl1->setCurrentIndex(0);
        Settle();
        Save(w.get(), QStringLiteral("analysis-page1-low-energy"));
        w->reject();
    }
    {
        // The progress box is shown alone, with no print job behind it.
        gui::TAbortBox box;
        box.show();
        Settle();
        Save(&box, QStringLiteral("analysis-print-progress"));
    }
}

} // namespace oruk::shots
