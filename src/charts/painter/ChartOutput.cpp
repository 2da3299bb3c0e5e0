/*
 * Renders charts through PainterCanvas at 96 dpi on a white ground, either into a QImage, a PNG
 * file or an SVG file. Files are written through QSaveFile, so the target is replaced only when
 * CommitSaveFile commits. A failure before that cancels the write and sets the error text.
 */
#include "charts/painter/ChartOutput.h"

#include "charts/painter/PainterCanvas.h"
#include "core/FileOps.h"

#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace oruk {

namespace {
constexpr int kScreenDpi = 96;
// 96 dots per inch is about 3780 dots per metre.
constexpr int kDotsPerMeter = 3780; // 96 dpi
} // namespace

QImage RenderChartImage(ChartKind kind, const ChartInput& input, int width, int height) {
    return RenderImage([&](Canvas& c) { DrawScreenChart(kind, c, input); }, width, height);
}

QImage RenderImage(const std::function<void(Canvas&)>& draw, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    PainterCanvas canvas(painter, width, height, kScreenDpi);
    draw(canvas);
    // The painter ends before the image is returned, so all drawing is finished in it.
    painter.end();
    return image;
}

bool SaveChartPng(ChartKind kind, const ChartInput& input, int width, int height, const std::string& path,
                  std::string& error) {
    return SavePng([&](Canvas& c) { DrawScreenChart(kind, c, input); }, width, height, path, error);
}

bool SavePng(const std::function<void(Canvas&)>& draw, int width, int height, const std::string& path,
             std::string& error) {
    QImage image = RenderImage(draw, width, height);
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = SaveFileErrorWords(file);
        return false;
    }
    // A write that failed on the way is told by the commit, not taken for an encoding fault.
    if (!image.save(&file, "PNG") && file.error() == QFileDevice::NoError) {
        // Cancelling leaves any existing file at the path untouched.
        file.cancelWriting();
        error = "cannot encode the image";
        return false;
    }
    return CommitSaveFile(file, error);
}

bool SaveChartSvg(ChartKind kind, const ChartInput& input, int width, int height, const std::string& path,
                  std::string& error) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = SaveFileErrorWords(file);
        return false;
    }
    {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setResolution(kScreenDpi);
        svg.setTitle(QString::fromStdString(std::string(ChartCaption(kind))));
        QPainter painter;
        if (!painter.begin(&svg)) {
            // Nothing is written in place of the target file.
            file.cancelWriting();
            error = "cannot start the SVG output";
            return false;
        }
        // A white fill so the SVG has the same opaque ground as the PNG.
        painter.fillRect(QRect(0, 0, width, height), Qt::white);
        PainterCanvas canvas(painter, width, height, kScreenDpi);
        DrawScreenChart(kind, canvas, input);
        painter.end();
    }
    return CommitSaveFile(file, error);
}

} // namespace oruk
