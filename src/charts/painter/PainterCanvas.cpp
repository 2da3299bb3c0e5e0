/*
 * Draws a chart's lines, shapes, texts and pictures on a QPainter, turning the canvas's current
 * pen, brush and font fields into Qt objects before each call. On raster devices, ellipses and
 * pies seen again are copied from pictures kept in ShapeSprites, and a solid pie outlined in its
 * own colour is filled once as a widened path. Text sizes and shaped glyph runs come from the
 * per-thread KeptTexts store, so a text is measured and shaped once per font and device. Pictures
 * load once per path, with their bottom-left colour made see-through.
 */
#include "charts/painter/PainterCanvas.h"

#include "charts/painter/PaperFonts.h"
#include "charts/painter/ShapeSprites.h"

#include <QBitmap>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygon>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace oruk {

// Times New Roman is drawn with DejaVu Serif and a serif CJK family, and Tahoma or an empty name
// with DejaVu Sans. Any other name comes first, followed by DejaVu Sans. The screen CJK family is
// always last.
QStringList FontFamiliesFor(const std::string& name) {
    if (name == "Times New Roman")
        return {"DejaVu Serif", "Noto Serif CJK TC", kScreenCjkFamily};
    if (name == "Tahoma" || name.empty())
        return {"DejaVu Sans", kScreenCjkFamily};
    return {QString::fromStdString(name), "DejaVu Sans", kScreenCjkFamily};
}

// On paper the face copy named by PaperCjkFamily goes just before the screen CJK family, so
// characters it holds are taken from it first; with no copy the list is the screen one.
QStringList PaperFontFamiliesFor(const std::string& name, bool bold) {
    QStringList families = FontFamiliesFor(name);
    const QString copy = PaperCjkFamily(bold);
    const qsizetype cjk = families.indexOf(QString::fromLatin1(kScreenCjkFamily));
    if (!copy.isEmpty() && cjk >= 0)
        families.insert(cjk, copy);
    return families;
}

QFont MakeQFont(const Font& font, bool paper) {
    QFont f;
    f.setFamilies(paper ? PaperFontFamiliesFor(font.name, font.bold) : FontFamiliesFor(font.name));
    // Qt ignores a point size of zero or less, so such a size becomes 1 point.
    f.setPointSize(font.size > 0 ? font.size : 1);
    f.setBold(font.bold);
    return f;
}

namespace {
QColor ToQColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}
} // namespace

PainterCanvas::PainterCanvas(QPainter& painter, int width, int height, int dpi)
    : p_(painter), width_(width), height_(height), dpi_(dpi) {
    // A painter begun later gets its render hints from Activate.
    if (p_.isActive())
        Activate();
}

void PainterCanvas::Activate() {
    p_.setRenderHint(QPainter::Antialiasing, true);
    p_.setRenderHint(QPainter::TextAntialiasing, true);
    // Hatches print as lines scaled to the page, not as a grey dither.
    p_.setRenderHint(QPainter::NonCosmeticBrushPatterns, true);
}

QPen PainterCanvas::MakePen() const {
    if (pen.style == PenStyle::None)
        return QPen(Qt::NoPen);
    QPen qp(ToQColor(pen.colour));
    // A width of 0 or less becomes 1. Flat caps and mitred joins keep line ends and corners at the
    // given coordinates.
    qp.setWidthF(pen.width > 0 ? pen.width : 1);
    qp.setStyle(pen.style == PenStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
    qp.setCapStyle(Qt::FlatCap);
    qp.setJoinStyle(Qt::MiterJoin);
    return qp;
}

void PainterCanvas::ApplyPen() {
    p_.setPen(MakePen());
}

void PainterCanvas::ApplyBrush() {
    // Empty and solid brushes leave the background transparent; hatches then set it to opaque
    // white, so the gaps between hatch lines paint white.
    p_.setBackgroundMode(Qt::TransparentMode);
    switch (brush.style) {
    case BrushStyle::None:
        p_.setBrush(Qt::NoBrush);
        return;
    case BrushStyle::Solid:
        p_.setBrush(QBrush(ToQColor(brush.colour)));
        return;
    default:
        break;
    }
    Qt::BrushStyle style = brush.style == BrushStyle::HatchUp     ? Qt::BDiagPattern
                           : brush.style == BrushStyle::HatchDown ? Qt::FDiagPattern
                                                                  : Qt::DiagCrossPattern;
    // At 600 dpi the hatch is scaled by 600 / 96 = 6.25; at 120 dpi or below it stays at device
    // size.
    QBrush b(ToQColor(brush.colour), style);
    // Patterns are 8 device units wide; widen them to their screen look on high-resolution pages.
    if (dpi_ > 120)
        b.setTransform(QTransform::fromScale(dpi_ / 96.0, dpi_ / 96.0));
    p_.setBrush(b);
    p_.setBackgroundMode(Qt::OpaqueMode);
    p_.setBackground(Qt::white);
}

void PainterCanvas::ApplyFont() {
    p_.setFont(MakeQFont(font, paperFonts_));
}

void PainterCanvas::Line(int x1, int y1, int x2, int y2) {
    ApplyPen();
    // A hatch brush may have left the background opaque, which would fill the gaps of a dotted
    // pen.
    p_.setBackgroundMode(Qt::TransparentMode);
    p_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void PainterCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    ApplyPen();
    ApplyBrush();
    p_.drawRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized());
}

void PainterCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    const QRectF box = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    // A start and span of zero mark a full ellipse in the sprite key.
    if (DrawKept(box, 0, 0))
        return;
    ApplyPen();
    ApplyBrush();
    p_.drawEllipse(box);
}

void PainterCanvas::Pie(double cx, double cy, double rx, double ry, double fromDeg, double toDeg) {
    // Our angles run clockwise from 9 o'clock; Qt's run counter-clockwise from 3 o'clock.
    int start = static_cast<int>(std::lround((180.0 - toDeg) * 16));
    // fromDeg 0 to toDeg 90 (9 to 12 o'clock, clockwise) gives start 1440 and span 1440 in Qt's
    // sixteenths of a degree: the same arc, run from 12 to 9 o'clock counter-clockwise. A zero
    // span skips both shortcuts.
    int span = static_cast<int>(std::lround((toDeg - fromDeg) * 16));
    const QRectF box(cx - rx, cy - ry, 2 * rx, 2 * ry);
    if (span != 0 && (DrawKept(box, start, span) || FillWidenedPie(box, start, span)))
        return;
    ApplyPen();
    ApplyBrush();
    p_.drawPie(box, start, span);
}

namespace {

// The smallest box around a pie: its centre, the ends of its arc and the ellipse's extreme points
// the arc passes.
QRectF PieBounds(const QRectF& box, int start16, int span16) {
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    // Angles are in degrees, counter-clockwise; y is subtracted because device y grows downwards.
    auto at = [&](double deg) {
        const double a = deg * std::numbers::pi / 180;
        return QPointF(c.x() + rx * std::cos(a), c.y() - ry * std::sin(a));
    };
    const double from = std::min(start16, start16 + span16) / 16.0;
    const double to = std::max(start16, start16 + span16) / 16.0;
    double left = c.x(), right = c.x(), top = c.y(), bottom = c.y();
    auto take = [&](QPointF p) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    };
    take(at(from));
    take(at(to));
    // Each multiple of 90 degrees inside the arc is an extreme point, so an arc from 30 to 200
    // also takes 90 and 180.
    for (double deg = std::ceil(from / 90) * 90; deg <= to; deg += 90)
        take(at(deg));
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace

// A sector outlined in its own colour with a pen wider than a device pixel is the sector grown by
// half the pen, mitred at its corners. Filled once, it costs a fifth of Qt's fill and wide-pen
// stroke of the arc; vector pages keep the outline as drawn.
bool PainterCanvas::FillWidenedPie(const QRectF& box, int start16, int span16) {
    // The fill is used only on a raster device with no rotation or shear, a pen wider than one
    // device pixel after scaling, a sector under 180 degrees (so it is convex), and a box at least
    // four pen widths across.
    if (plainQt_ || pen.style != PenStyle::Solid || brush.style != BrushStyle::Solid ||
        !(pen.colour == brush.colour) || !p_.paintEngine() ||
        p_.paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const QTransform t = p_.deviceTransform();
    const double h = pen.width / 2.0;
    if (t.type() > QTransform::TxScale || pen.width * std::min(std::abs(t.m11()), std::abs(t.m22())) <= 1.0 ||
        std::abs(span16) >= 180 * 16 || box.width() < 4 * pen.width || box.height() < 4 * pen.width)
        return false;
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    const double a0 = std::min(start16, start16 + span16) / 16.0 * std::numbers::pi / 180;
    const double a1 = std::max(start16, start16 + span16) / 16.0 * std::numbers::pi / 180;
    auto on = [&](double a, double grow) {
        return QPointF(c.x() + (rx + grow) * std::cos(a), c.y() - (ry + grow) * std::sin(a));
    };
    auto unit = [](QPointF v) { return v / std::hypot(v.x(), v.y()); };
    // Outward normals: of the radius at each end (turned away from the sector) and of the ellipse.
    const QPointF d0 = unit(on(a0, 0) - c), d1 = unit(on(a1, 0) - c);
    const QPointF n0(-d0.y(), d0.x()), n1(d1.y(), -d1.x());
    auto ellipseNormal = [&](double a) { return unit(QPointF(std::cos(a) / rx, -std::sin(a) / ry)); };
    // Gives the corner of two lines each shifted by h along unit normals na and nb. For
    // perpendicular normals (1,0) and (0,1) the dot product is 0, so the corner lies at p + (h,
    // h).
    auto mitre = [&](QPointF p, QPointF na, QPointF nb) {
        return p + (na + nb) * (h / (1 + na.x() * nb.x() + na.y() * nb.y()));
    };
    QPainterPath path;
    // The apex, mitred as Qt mitres it, or bevelled where the mitre would reach beyond its limit.
    const double cosApex = d0.x() * d1.x() + d0.y() * d1.y();
    // h divided by the sine of half the apex angle: a 90-degree apex gives 1.41h, within Qt's
    // default limit of 2 pen widths, while a 10-degree apex gives about 11.5h and is bevelled.
    const double mitreLength = h / std::sqrt((1 - cosApex) / 2);
    if (mitreLength <= QPen().miterLimit() * pen.width) {
        path.moveTo(mitre(c, n1, n0));
    } else {
        path.moveTo(c + n1 * h);
        path.lineTo(c + n0 * h);
    }
    path.lineTo(mitre(on(a0, 0), n0, ellipseNormal(a0)));
    // The arc follows the ellipse with both radii grown by h, which for a circle is exactly the
    // outer edge of the outline.
    path.arcTo(QRectF(box.x() - h, box.y() - h, box.width() + 2 * h, box.height() + 2 * h),
               a0 * 180 / std::numbers::pi, (a1 - a0) * 180 / std::numbers::pi);
    path.lineTo(mitre(on(a1, 0), n1, ellipseNormal(a1)));
    path.closeSubpath();
    // The pen is dropped because the widened path already covers the outline; ApplyBrush still
    // sets the fill.
    p_.setPen(Qt::NoPen);
    ApplyBrush();
    p_.drawPath(path);
    return true;
}

bool PainterCanvas::DrawKept(const QRectF& box, int start16, int span16) {
    // Only where a copied picture gives the same pixels: a raster device without rotation, a
    // plain fill or none (hatches are aligned to the device), nothing blended differently.
    if (plainQt_ || !p_.paintEngine() || p_.paintEngine()->type() != QPaintEngine::Raster ||
        (brush.style != BrushStyle::Solid && brush.style != BrushStyle::None) || p_.opacity() != 1.0 ||
        p_.compositionMode() != QPainter::CompositionMode_SourceOver || p_.viewTransformEnabled() ||
        p_.hasClipping())
        return false;
    const QTransform t = p_.deviceTransform();
    if (t.type() > QTransform::TxScale || !p_.worldTransform().isInvertible())
        return false;
    // Everything that changes the pixels goes into the key: shape kind, box, angles, device scale
    // and offset, both colours packed as 0xRRGGBB, pen and brush styles, and render hints.
    const ShapeSprites::Key key{
        span16 == 0 ? 0.0 : 1.0,
        box.x(),
        box.y(),
        box.width(),
        box.height(),
        static_cast<double>(start16),
        static_cast<double>(span16),
        t.m11(),
        t.m22(),
        t.dx(),
        t.dy(),
        static_cast<double>(pen.colour.r << 16 | pen.colour.g << 8 | pen.colour.b),
        static_cast<double>(pen.width),
        static_cast<double>(pen.style),
        static_cast<double>(brush.colour.r << 16 | brush.colour.g << 8 | brush.colour.b),
        static_cast<double>(brush.style),
        static_cast<double>(p_.renderHints().toInt()),
        0.0};
    QImage sprite;
    // A first sighting is drawn as usual, and later ones past the second draw the sprite Look
    // handed back.
    const ShapeSprites::Sighting sighting = ShapeSprites::Shared().Look(key, sprite);
    if (sighting == ShapeSprites::Sighting::First)
        return false;
    // The pixels the shape may touch: its bounds widened by a mitred corner of the pen.
    const QRectF shape = span16 == 0 ? box : PieBounds(box, start16, span16);
    // The margin is two pen widths (at least one unit) plus two, so pen width 3 gives 8 units on
    // each side, later scaled to device pixels.
    const double reach = (pen.style == PenStyle::None ? 0.0 : 2.0 * std::max(pen.width, 1)) + 2.0;
    const QRectF device = t.mapRect(shape);
    const double sx = std::abs(t.m11()), sy = std::abs(t.m22());
    const QRect pixels = device.adjusted(-reach * sx, -reach * sy, reach * sx, reach * sy).toAlignedRect();
    // On the second sighting the shape is rendered into a sprite and kept, unless its 4-byte
    // pixels exceed a quarter of the store's byte limit.
    if (sighting == ShapeSprites::Sighting::Second) {
        // A picture too big to keep would be drawn for nothing.
        if (pixels.isEmpty() || 4.0 * pixels.width() * pixels.height() > ShapeSprites::kMaxBytes / 4)
            return false;
        sprite = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        sprite.fill(Qt::transparent);
        QPainter sp(&sprite);
        sp.setRenderHints(p_.renderHints());
        // Uses the device's scale, shifted so that the top-left of pixels lands on the sprite's
        // origin.
        sp.setTransform(QTransform(t.m11(), 0, 0, t.m22(), t.dx() - pixels.x(), t.dy() - pixels.y()));
        sp.setPen(MakePen());
        sp.setBrush(brush.style == BrushStyle::None ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush.colour)));
        if (span16 == 0)
            sp.drawEllipse(box);
        else
            sp.drawPie(box, start16, span16);
        sp.end();
        ShapeSprites::Shared().Keep(key, sprite);
    }
    // Copied pixel for pixel: placed on its device pixels through what lies beyond the world
    // transform (the device pixel ratio, and a widget's place in its window's backing store).
    const QTransform world = p_.worldTransform();
    const QTransform beyond = world.inverted() * t;
    // With device pixel ratio 2 and no world scaling, beyond scales by 2, so the sprite gets ratio
    // 2 and its pixels land one to one.
    sprite.setDevicePixelRatio(beyond.m11());
    p_.setWorldTransform(QTransform());
    p_.drawImage(beyond.inverted().map(QPointF(pixels.topLeft())), sprite);
    p_.setWorldTransform(world);
    return true;
}

void PainterCanvas::Polygon(const std::vector<Point>& points) {
    ApplyPen();
    ApplyBrush();
    // Points are integers, so the polygon's corners fall on whole units.
    QPolygon poly;
    for (const Point& pt : points)
        poly << QPoint(pt.x, pt.y);
    p_.drawPolygon(poly);
}

bool PainterCanvas::RasterDevice() const {
    return p_.paintEngine() && p_.paintEngine()->type() == QPaintEngine::Raster;
}

// Finds or makes the layout for the text in the current font and device. Metrics are taken on
// first use; glyph runs are made only when a caller asks for them. The reference stays valid only
// until the next Keep on this thread, which may clear the store.
KeptTexts::Layout& PainterCanvas::KeptText(const std::string& text, bool shaped) {
    const QPaintDevice* device = p_.device();
    const KeptTexts::Key key{text,
                             font.name,
                             font.size,
                             font.bold,
                             paperFonts_,
                             device ? device->logicalDpiX() : 0,
                             device ? device->logicalDpiY() : 0,
                             p_.paintEngine() ? static_cast<int>(p_.paintEngine()->type()) : -1};
    KeptTexts& store = KeptTexts::ThisThread();
    KeptTexts::Layout* kept = store.Find(key);
    if (!kept) {
        ApplyFont();
        const QFontMetrics fm = p_.fontMetrics();
        KeptTexts::Layout made;
        made.width = fm.horizontalAdvance(QString::fromStdString(text));
        made.height = fm.height();
        made.ascent = fm.ascent();
        kept = &store.Keep(key, std::move(made));
    }
    if (shaped && !kept->shaped) {
        ApplyFont();
        // One line with no width limit; its runs are positioned relative to that line.
        QTextLayout layout(QString::fromStdString(text), p_.font(), p_.device());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        kept->runs = layout.glyphRuns();
        kept->baseline = line.isValid() ? line.ascent() : 0;
        kept->shaped = true;
    }
    return *kept;
}

void PainterCanvas::Text(int x, int y, const std::string& text) {
    p_.setBackgroundMode(Qt::TransparentMode);
    if (plainTexts_) {
        ApplyFont();
        p_.setPen(ToQColor(font.colour));
        // The text is placed by its top, so the baseline goes one ascent below y.
        p_.drawText(QPointF(x, y + p_.fontMetrics().ascent()), QString::fromStdString(text));
        return;
    }
    // Vector pages keep drawing the string itself, so that their text can be found and copied.
    const bool fromRuns = RasterDevice();
    const KeptTexts::Layout& kept = KeptText(text, fromRuns);
    p_.setPen(ToQColor(font.colour));
    if (!fromRuns) {
        ApplyFont();
        p_.drawText(QPointF(x, y + kept.ascent), QString::fromStdString(text));
        return;
    }
    // Runs sit relative to the line's top, and its baseline can lie below the font's ascent when
    // fallback faces are taller. Shifting by ascent minus baseline puts the baseline where
    // drawText would: ascent 12 and baseline 14 move the runs up 2.
    const QPointF origin(x, y + kept.ascent - kept.baseline);
    for (const QGlyphRun& run : kept.runs)
        p_.drawGlyphRun(origin, run);
}

int PainterCanvas::TextWidth(const std::string& text) {
    if (plainTexts_) {
        ApplyFont();
        return p_.fontMetrics().horizontalAdvance(QString::fromStdString(text));
    }
    return KeptText(text, false).width;
}

int PainterCanvas::TextHeight(const std::string&) {
    if (plainTexts_) {
        ApplyFont();
        return p_.fontMetrics().height();
    }
    // The height depends only on the font, so every text shares the entry of the empty string.
    return KeptText(std::string(), false).height;
}

const QImage* PainterCanvas::LoadPicture(const std::string& path) {
    // Failed loads stay cached as null images, so a missing file is tried only once.
    auto it = pictures_.find(path);
    if (it != pictures_.end())
        return it->second.isNull() ? nullptr : &it->second;
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    if (!img.isNull()) {
        // Drawn transparent: the colour of the bottom-left pixel is see-through.
        img = img.convertToFormat(QImage::Format_ARGB32);
        // Comparison is on the full ARGB value; converting to ARGB32 first makes each pixel one
        // QRgb.
        QRgb key = img.pixel(0, img.height() - 1);
        for (int yy = 0; yy < img.height(); ++yy) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(yy));
            for (int xx = 0; xx < img.width(); ++xx)
                if (line[xx] == key)
                    line[xx] = qRgba(0, 0, 0, 0);
        }
    }
    auto& slot = pictures_[path];
    slot = img;
    return slot.isNull() ? nullptr : &slot;
}

bool PainterCanvas::PictureSize(const std::string& path, int& width, int& height) {
    const QImage* img = LoadPicture(path);
    if (!img)
        return false;
    width = img->width();
    height = img->height();
    return true;
}

bool PainterCanvas::Picture(int x, int y, const std::string& path) {
    const QImage* img = LoadPicture(path);
    if (!img)
        return false;
    // Drawn at its own pixel size, with no scaling.
    p_.drawImage(QPoint(x, y), *img);
    return true;
}

} // namespace oruk
