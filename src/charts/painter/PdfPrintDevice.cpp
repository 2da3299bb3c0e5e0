/*
 * Writes report pages into an A4 portrait PDF through a QSaveFile, a QPdfWriter and one QPainter
 * that a PainterCanvas with paper fonts draws on. The constructor sizes the canvas from the margin
 * before anything is opened. Begin opens the save file, sets up the writer, starts the painter and
 * resizes the canvas to the writer's real page. End commits the file; Abort and the destructor end
 * the painter and cancel the save file, so an unfinished job leaves no file.
 */
#include "charts/painter/PdfPrintDevice.h"

#include "core/FileOps.h"

#include <QPageLayout>
#include <QPageSize>
#include <cmath>

namespace oruk {

PdfPrintDevice::PdfPrintDevice(const std::string& path, int dpi, double marginMm)
    : path_(path), dpi_(dpi), marginMm_(marginMm > 0 ? marginMm : 0) {
    // The printable area of A4 in dots, as the writer lays it out.
    width_ = static_cast<int>(std::lround((210.0 - 2 * marginMm_) / 25.4 * dpi));
    height_ = static_cast<int>(std::lround((297.0 - 2 * marginMm_) / 25.4 * dpi));
    canvas_ = std::make_unique<PainterCanvas>(painter_, width_, height_, dpi);
    canvas_->SetPaperFonts(true);
}

PdfPrintDevice::~PdfPrintDevice() {
    if (painter_.isActive())
        painter_.end();
    if (file_)
        file_->cancelWriting();
}

bool PdfPrintDevice::Begin(const std::string& title) {
    file_ = std::make_unique<QSaveFile>(QString::fromStdString(path_));
    if (!file_->open(QIODevice::WriteOnly)) {
        error_ = SaveFileErrorWords(*file_);
        file_.reset();
        return false;
    }
    writer_ = std::make_unique<QPdfWriter>(file_.get());
    writer_->setTitle(QString::fromStdString(title));
    writer_->setCreator("ORUK");
    writer_->setResolution(dpi_);
    writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(marginMm_, marginMm_, marginMm_, marginMm_),
                                       QPageLayout::Millimeter));
    if (!painter_.begin(writer_.get())) {
        error_ = "無法開始產生 PDF 檔案";
        file_->cancelWriting();
        file_.reset();
        return false;
    }
    // The writer's own printable size replaces the estimate, which may round differently, so the
    // canvas matches the page it draws on.
    width_ = writer_->width();
    height_ = writer_->height();
    canvas_->SetSize(width_, height_);
    // The painter's hints are applied again now that it is active.
    canvas_->Activate();
    return true;
}

void PdfPrintDevice::NewPage() {
    if (writer_)
        writer_->newPage();
}

bool PdfPrintDevice::End() {
    if (!file_)
        return false;
    // The painter ends before the writer is dropped, so the PDF is finished into the save file
    // before CommitSaveFile flushes, syncs and renames it.
    painter_.end();
    writer_.reset();
    const bool ok = CommitSaveFile(*file_, error_);
    file_.reset();
    return ok;
}

void PdfPrintDevice::Abort() {
    if (painter_.isActive())
        painter_.end();
    writer_.reset();
    if (file_) {
        file_->cancelWriting();
        file_.reset();
    }
}

} // namespace oruk
