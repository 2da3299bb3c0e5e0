/*
 * Adapts a QPrinter to the PrintDevice interface. The held QPainter draws on the printer between
 * Begin and End, and the canvas wraps that painter with the printer's size and resolution. Calls
 * go in order: Begin, pages drawn through GetCanvas and NewPage, then End or Abort.
 */
#include "widgets/PrinterPrintDevice.h"

#include <QPrintDialog>
#include <QString>

namespace oruk {

PrinterPrintDevice::PrinterPrintDevice(QPrinter& printer) : printer_(printer) {
    // The constructor builds a canvas so that GetCanvas has one before Begin.
    canvas_ =
        std::make_unique<PainterCanvas>(painter_, printer_.width(), printer_.height(), printer_.resolution());
    canvas_->SetPaperFonts(true);
}

PrinterPrintDevice::~PrinterPrintDevice() {
    if (painter_.isActive())
        painter_.end();
}

bool PrinterPrintDevice::Begin(const std::string& title) {
    printer_.setDocName(QString::fromStdString(title));
    if (!painter_.begin(&printer_)) {
        error_ = "the printer cannot start the job";
        return false;
    }
    // The canvas is rebuilt once the painter is active, taking the printer's size and resolution
    // at the start of the job.
    canvas_ =
        std::make_unique<PainterCanvas>(painter_, printer_.width(), printer_.height(), printer_.resolution());
    canvas_->SetPaperFonts(true);
    return true;
}

bool PrinterPrintDevice::End() {
    if (!painter_.isActive())
        return false;
    painter_.end();
    // The printer's state is checked after the painter ends, when it reflects the whole job.
    if (printer_.printerState() == QPrinter::Error) {
        error_ = "the printer reported an error";
        return false;
    }
    return true;
}

void PrinterPrintDevice::Abort() {
    // The job is aborted before the painter ends, so ending does not complete the output.
    printer_.abort();
    if (painter_.isActive())
        painter_.end();
}

bool ChoosePrinter(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle("列印設定");
    return dialog.exec() == QDialog::Accepted;
}

} // namespace oruk
