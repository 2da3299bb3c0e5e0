#include "charts/painter/PaperFonts.h"

#include "charts/painter/FaceCopy.h"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <mutex>
#include <optional>

namespace oruk {

namespace {

constexpr const char* kCopyFamily = "ORUK Print CJK TC";

// Every table an OpenType face may carry that matters for drawing and embedding.
constexpr const char* kTableTags[] = {
    "BASE", "CBDT", "CBLC", "CFF ", "CFF2", "COLR", "CPAL", "EBDT", "EBLC", "EBSC", "GDEF", "GPOS",
    "GSUB", "HVAR", "JSTF", "LTSH", "MATH", "MVAR", "OS/2", "PCLT", "STAT", "SVG ", "VDMX", "VORG",
    "VVAR", "avar", "cmap", "cvar", "cvt ", "fpgm", "fvar", "gasp", "glyf", "gvar", "hdmx", "head",
    "hhea", "hmtx", "kern", "loca", "maxp", "meta", "name", "post", "prep", "sbix", "vhea", "vmtx"};

// The copy of one weight of the screen's CJK face, registered; empty when the installed face is
// missing, has no real face of that weight or cannot be copied.
QString RegisterCopy(bool bold) {
    QFont source;
    source.setFamilies({QString::fromLatin1(kScreenCjkFamily)});
    source.setBold(bold);
    const QRawFont raw = QRawFont::fromFont(source, QFontDatabase::TraditionalChinese);
    if (!raw.isValid() || raw.familyName() != QLatin1String(kScreenCjkFamily) ||
        (raw.weight() >= QFont::DemiBold) != bold)
        return {};
    FaceTables tables;
    for (const char* tag : kTableTags) {
        QByteArray table = raw.fontTable(tag);
        if (!table.isEmpty())
            tables.emplace(tag, std::move(table));
    }
    const std::optional<QByteArray> copy =
        SingleCodeFaceCopy(std::move(tables), kCopyFamily, bold ? "Bold" : "Regular",
                           bold ? "ORUKPrintCJKTC-Bold" : "ORUKPrintCJKTC-Regular");
    if (!copy)
        return {};
    const int id = QFontDatabase::addApplicationFontFromData(*copy);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.front();
}

} // namespace

QString PaperCjkFamily(bool bold) {
    static std::mutex mutex;
    static std::optional<QString> regular, boldCopy;
    std::lock_guard lock(mutex);
    // The regular weight first: a bold copy alone would also be picked for regular text.
    if (!regular)
        regular = RegisterCopy(false);
    if (regular->isEmpty() || !bold)
        return *regular;
    if (!boldCopy)
        boldCopy = RegisterCopy(true);
    return *boldCopy;
}

} // namespace oruk
