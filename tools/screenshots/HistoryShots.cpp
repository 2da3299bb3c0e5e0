// The history window of a client followed over a year (one visit left unfinished), its meridian
// view and its printed report.
#include "Shots.h"
#include "charts/HistoryReport.h"
#include "charts/painter/PainterCanvas.h"
#include "core/OleDate.h"
#include "records/SubjectHistory.h"
#include "records/gui/HistoryWindow.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace oruk::shots {

namespace {

// One A4 page at 150 dpi as a picture.
class PagePicture : public PrintDevice {
public:
    // 1240 × 1754 pixels is A4 (210 × 297 mm) at 150 dpi. Painting starts here and stops in End or
    // Abort.
    PagePicture() : image_(1240, 1754, QImage::Format_RGB32) {
        image_.fill(Qt::white);
        painter_.begin(&image_);
        painter_.setRenderHint(QPainter::Antialiasing);
        canvas_ = std::make_unique<PainterCanvas>(painter_, image_.width(), image_.height(), 150);
    }
    bool Begin(const std::string&) override { return true; }
    Canvas& GetCanvas() override { return *canvas_; }
    int Dpi() const override { return 150; }
    int PageWidth() const override { return image_.width(); }
    int PageHeight() const override { return image_.height(); }
    // Every page draws on the same image, so the picture shows only one page.
    void NewPage() override {}
    // Ending the painter completes the image before Image() reads it.
    bool End() override {
        painter_.end();
        return true;
    }
    void Abort() override { painter_.end(); }
    const QImage& Image() const { return image_; }

private:
    QImage image_;
    QPainter painter_;
    std::unique_ptr<PainterCanvas> canvas_;
};

} // namespace

void HistoryShots(ShotContext& ctx) {
    DbSession* db = ctx.ws.Connections().main.get();
    if (!db)
        return;
    Records records(*db);
    Subject s;
    s.CustNo = "H001";
    s.Name = "陳美玲";
    s.Male = false;
    s.Birth = 27000;
    records.AddSubject(s);
    // Low energy at first, recovering over the months of treatment.
    for (int v = 0; v < 14; ++v) {
        MeasurementRecord r;
        r.MeDate = 45700.4 + v * 26 + (v % 3) * 4;
        const double base = 20 + v * 2.6;
        for (int i = 1; i <= kPointCount; ++i)
            r.Values[i] = base * (1 + 0.25 * std::sin(i * 1.3 + v * 0.7) * (14 - v) / 14.0);
        // The zero at point 17 leaves visit 6 unfinished.
        if (v == 6)
            r.Values[17] = 0;
        records.SaveMeasurement(s.CustNo, r);
    }
    const auto stored = records.FindSubject(s.CustNo);
    if (!stored)
        return;
    SharedState& state = ctx.ws.State();
    {
        gui::THistoryWindow w(*db, state, *stored, &ctx.ws.MainWindow());
        w.show();
        Settle();
        Save(&w, QStringLiteral("history-window"));
        w.FollowChoice->setCurrentIndex(9); // KI
        Settle();
        Save(&w, QStringLiteral("history-meridian"));
        w.hide();
    }
    // The history is loaded with the state's tables; in.history points into h, which outlives the
    // print.
    const SubjectHistory h = LoadSubjectHistory(records, *stored, state.tables);
    HistoryReportInput in;
    in.subject = stored->Info();
    in.history = &h.history;
    in.orgName = state.settings.OrgName;
    in.orgUnit = state.settings.OrgUnit;
    in.now = OleNow();
    PagePicture page;
    // The page is saved only when the report printed.
    if (PrintHistoryReport(page, in))
        SaveImage(page.Image(), QStringLiteral("history-report"));
}

} // namespace oruk::shots
