// Printing as an operator meets it: the print page with its preview button, the preview of the
// analysis report, Qt's own print and file dialogs (in Chinese), and the user settings as the first
// start opens them.
#include "Shots.h"
#include "analysis/gui/Meany.h"
#include "analysis/gui/PrintOptionsPanel.h"
#include "app/gui/AnalysisWindow.h"
#include "app/gui/MeCust.h"
#include "records/Records.h"
#include "widgets/ReportPrinting.h"

#include <QApplication>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <memory>

namespace oruk::shots {

namespace {

// Clicks `button` and, once the modal dialog of type T it opens is up, saves it as <name> and
// closes it. A dialog that does not come (no printer system here) is left out.
template <typename T> void ShootQtDialog(QPushButton* button, const QString& name) {
    QTimer::singleShot(200, qApp, [name] {
        if (!WaitFor([] { return qobject_cast<T*>(QApplication::activeModalWidget()) != nullptr; }))
            return;
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        Settle();
        Save(dialog, name);
        dialog->reject();
    });
    button->click();
}

} // namespace

void PrintShots(ShotContext& ctx) {
    {
        gui::TMeCust cust(ctx.ws.State(), &ctx.ws.MainWindow());
        cust.ShowReportHeaderReason(gui::TMeForm::ReportHeaderReason());
        cust.show();
        Settle();
        Save(&cust, QStringLiteral("first-start-user-settings"));
        cust.hide();
    }
    DbSession* db = ctx.ws.Connections().main.get();
    if (!db)
        return;
    Records records(*db);
    Subject s;
    s.CustNo = "P-2001";
    s.Name = "陳志明";
    s.Birth = 25000;
    records.AddSubject(s);
    MeasurementRecord r;
    for (int p = 1; p <= kPointCount; ++p) {
        r.Values[p] = 35 + (p * 17) % 40;
        r.Std[p] = 80;
    }
    r.MeDate = 46040.45;
    const auto key = records.SaveMeasurement(s.CustNo, r);
    if (!key)
        return;
    LoadIntoSharedState(ctx.ws.State(), *records.LoadMeasurement(*key));
    std::unique_ptr<gui::TMeany> w(
        static_cast<gui::TMeany*>(gui::MakeAnalysisWindow(ctx.ws, &ctx.ws.MainWindow())));
    w->show();
    w->PageControl1->setCurrentIndex(7);
    Settle();
    Save(w.get(), QStringLiteral("print-page-with-preview"));
    // The preview is modal: shot and closed from inside its own loop.
    QTimer::singleShot(200, qApp, [] {
        WaitFor([] { return qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget()); });
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            preview->resize(1100, 740);
            Settle();
            Save(preview, QStringLiteral("print-preview"));
            preview->close();
        }
    });
    w->PrintOptions->PreviewButton->click();
    ShootQtDialog<QPrintDialog>(w->PrintOptions->SetupButton, QStringLiteral("print-setup-dialog"));
    ShootQtDialog<QFileDialog>(w->PrintOptions->PrintButton, QStringLiteral("print-pdf-file-dialog"));
    w->reject();
}

} // namespace oruk::shots
