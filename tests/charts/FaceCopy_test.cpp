/*
 * Tests for copying a font face: reducing a code-point-to-glyph map so each glyph keeps one code
 * point, building and reading "cmap" tables, renaming a "name" table, and assembling tables into a
 * checksummed font file. The helpers read and write big-endian integers, as OpenType tables store
 * them. OnlySubtable, NameTable and NamesById build or parse tables by hand, so the results are
 * checked apart from the code under test. The last test uses the installed CJK face and skips when
 * that face is missing.
 */
#include "charts/painter/FaceCopy.h"
#include "charts/painter/PainterCanvas.h"
#include "charts/painter/PaperFonts.h"

#include <QFont>
#include <QRawFont>
#include <gtest/gtest.h>

namespace oruk {
namespace {

// Reads a big-endian 16-bit value starting at byte offset at.
std::uint32_t U16(const QByteArray& b, qsizetype at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) << 8 |
                                      static_cast<unsigned char>(b[at + 1]));
}
std::uint32_t U32(const QByteArray& b, qsizetype at) {
    // Joins two 16-bit reads into a big-endian 32-bit value.
    return U16(b, at) << 16 | U16(b, at + 2);
}
void Put16(QByteArray& b, std::uint32_t v) {
    b.append(static_cast<char>(v >> 8));
    b.append(static_cast<char>(v & 0xFF));
}

// All code points of a case map to one glyph, numbered 1 upward. Only the kept code point should
// remain mapped to it.
TEST(FaceCopy, EachGlyphKeepsTheCodePointTextUses) {
    // Every case its own glyph: the code points that reach it, and the one that stays.
    const struct {
        std::vector<char32_t> codes;
        char32_t kept;
    } cases[] = {
        {{0x2F3C, 0x5FC3}, 0x5FC3},         // ⼼ 心: the ideograph, not the radical
        {{0x2ED1, 0x2FA7, 0x9577}, 0x9577}, // ⻑ ⾧ 長
        {{0x2F12, 0x529B, 0xF98A}, 0x529B}, // ⼒ 力 and its compatibility ideograph
        {{0x4E0D, 0xF967}, 0x4E0D},         // 不
        {{0x232A, 0x3009}, 0x3009},         // angle brackets: the CJK one
        {{0x301C, 0xFF5E}, 0xFF5E},         // wave dash and full-width tilde: the higher one
        {{0x2E87, 0x20628}, 0x20628},       // a radical and a supplementary ideograph
        {{0x2D, 0xAD, 0x2011}, 0x2011},     // hyphens: the highest of one class
        {{0x41}, 0x41},                     // a glyph of its own stays
    };
    CodeMap map, expected;
    std::uint16_t glyph = 1;
    for (const auto& c : cases) {
        for (char32_t code : c.codes)
            map[code] = glyph;
        expected[c.kept] = glyph++;
    }
    EXPECT_EQ(OneCodePointPerGlyph(map), expected);
}

// The subtable a (platform, encoding) record of a "cmap" table points to, alone in a table.
QByteArray OnlySubtable(const QByteArray& cmap, std::uint32_t platform, std::uint32_t encoding) {
    // The cmap header holds a 16-bit table count at byte 2. Encoding records start at byte 4, 8
    // bytes each: platform, encoding and a 32-bit subtable offset.
    for (std::uint32_t i = 0; i < U16(cmap, 2); ++i) {
        const qsizetype rec = 4 + 8 * i;
        if (U16(cmap, rec) != platform || U16(cmap, rec + 2) != encoding)
            continue;
        const std::uint32_t at = U32(cmap, rec + 4);
        // Format 4 stores a 16-bit length at byte 2. Any other format is read with the 32-bit
        // length at byte 4, as format 12 lays it out.
        const std::uint32_t length = U16(cmap, at) == 4 ? U16(cmap, at + 2) : U32(cmap, at + 4);
        QByteArray out;
        // The new header is version 0 with one record, whose subtable begins right after the
        // 4-byte header and 8-byte record, at offset 12.
        Put16(out, 0);
        Put16(out, 1);
        Put16(out, platform);
        Put16(out, encoding);
        Put16(out, 0);
        Put16(out, 12);
        return out + cmap.mid(at, length);
    }
    return {};
}

// The map covers constant-delta runs, consecutive codes with scattered glyphs, lone codes and
// codes beyond U+FFFF, so every run shape of both formats is exercised.
TEST(FaceCopy, CharacterMapReadsBackInBothFormats) {
    CodeMap map;
    for (char32_t c = 0x20; c <= 0x7E; ++c) // one run of constant delta
        map[c] = static_cast<std::uint16_t>(c - 0x1F);
    for (char32_t c = 0x4E00; c <= 0x4E40; ++c) // consecutive codes, glyphs out of order
        map[c] = static_cast<std::uint16_t>(1000 + (c * 7919) % 97);
    for (char32_t c : {0x5FC3u, 0x6728u, 0x9577u, 0xFF5Eu, 0xFFFDu}) // scattered codes
        map[c] = static_cast<std::uint16_t>(c % 5000 + 2000);
    for (char32_t c = 0x20000; c <= 0x20010; ++c) // beyond the basic plane
        map[c] = static_cast<std::uint16_t>(c - 0x20000 + 3000);
    // A format 14 subtable with a 32-bit length of 10 (written as halves 0 and 10) and a 32-bit
    // record count of 0.
    QByteArray variations;
    Put16(variations, 14);
    Put16(variations, 0);
    Put16(variations, 10);
    Put16(variations, 0);
    Put16(variations, 0);

    const QByteArray cmap = BuildCharacterMap(map, variations);
    EXPECT_EQ(ReadCharacterMap(cmap), map);
    // The variation subtable must come back byte for byte as given.
    EXPECT_EQ(VariationSubtable(cmap), variations);
    CodeMap basic;
    for (const auto& [c, g] : map)
        if (c <= 0xFFFF)
            basic[c] = g;
    // The (3,1) and (0,3) subtables use 16-bit codes, so read alone they must hold exactly the
    // basic-plane entries. The (3,10) subtable must hold the whole map.
    for (auto [platform, encoding] : {std::pair{3u, 1u}, std::pair{0u, 3u}})
        EXPECT_EQ(ReadCharacterMap(OnlySubtable(cmap, platform, encoding)), basic) << platform;
    EXPECT_EQ(ReadCharacterMap(OnlySubtable(cmap, 3, 10)), map);
}

// A name table of (platform, encoding, language, id, text) records, texts in UTF-16BE for
// platform 3 and in single bytes for platform 1.
QByteArray NameTable(const std::vector<std::tuple<int, int, int, int, std::string>>& records) {
    // The header holds format 0, the record count, and the string storage offset 6 + 12 * count.
    // Each record takes 12 bytes. Platform 3 text is widened to UTF-16BE by a zero high byte,
    // which holds only for single-byte characters.
    QByteArray head, text;
    Put16(head, 0);
    Put16(head, static_cast<std::uint32_t>(records.size()));
    Put16(head, static_cast<std::uint32_t>(6 + 12 * records.size()));
    for (const auto& [platform, encoding, language, id, s] : records) {
        QByteArray bytes;
        for (unsigned char ch : s) {
            if (platform == 3)
                bytes.append('\0');
            bytes.append(static_cast<char>(ch));
        }
        for (int v : {platform, encoding, language, id})
            Put16(head, v);
        Put16(head, static_cast<std::uint32_t>(bytes.size()));
        Put16(head, static_cast<std::uint32_t>(text.size()));
        text += bytes;
    }
    return head + text;
}

// The inverse of NameTable: for platform 3 it keeps the low byte of each 16-bit unit (start at 1,
// step 2), otherwise every byte. Texts are grouped by name id in record order.
std::map<int, std::vector<std::string>> NamesById(const QByteArray& name) {
    std::map<int, std::vector<std::string>> out;
    const std::uint32_t strings = U16(name, 4);
    for (std::uint32_t i = 0; i < U16(name, 2); ++i) {
        const qsizetype rec = 6 + 12 * i;
        const QByteArray bytes = name.mid(strings + U16(name, rec + 10), U16(name, rec + 8));
        std::string s;
        for (qsizetype k = U16(name, rec) == 3 ? 1 : 0; k < bytes.size(); k += U16(name, rec) == 3 ? 2 : 1)
            s += bytes[k];
        out[static_cast<int>(U16(name, rec + 6))].push_back(s);
    }
    return out;
}

TEST(FaceCopy, RenamedFaceKeepsItsOtherNames) {
    const QByteArray name = NameTable({{1, 0, 0, 1, "Old Sans"},
                                       {3, 1, 0x409, 0, "Copyright"},
                                       {3, 1, 0x409, 1, "Old Sans"},
                                       {3, 1, 0x409, 2, "Bold"},
                                       {3, 1, 0x409, 4, "Old Sans Bold"},
                                       {3, 1, 0x409, 6, "OldSans-Bold"},
                                       {3, 1, 0x409, 13, "Licence"},
                                       {3, 1, 0x409, 16, "Old Sans"},
                                       {3, 1, 0x404, 1, "Old"}});
    // The three id-1 records (one per platform and language) must collapse into one. Id 4 is built
    // as family, space, subfamily. Ids 0 and 13 are untouched, and id 16 is removed.
    const auto names = NamesById(RenameFace(name, "New Print", "Bold", "NewPrint-Bold"));
    using V = std::vector<std::string>;
    EXPECT_EQ(names.at(1), V{"New Print"});
    EXPECT_EQ(names.at(2), V{"Bold"});
    EXPECT_EQ(names.at(4), V{"New Print Bold"});
    EXPECT_EQ(names.at(6), V{"NewPrint-Bold"});
    EXPECT_EQ(names.at(0), V{"Copyright"});
    EXPECT_EQ(names.at(13), V{"Licence"});
    EXPECT_EQ(names.count(16), 0u);
}

TEST(FaceCopy, AssembledFaceHasItsTablesAndChecksums) {
    // A zeroed 54-byte head table whose only content is the magic number at byte 12.
    QByteArray head(54, '\0');
    head[12] = '\x5F', head[13] = '\x0F', head[14] = '\x3C', head[15] = '\xF5'; // magic number
    const FaceTables tables{{"head", head}, {"cmap", BuildCharacterMap({{0x41, 1}})}, {"name", "xyz"}};
    const QByteArray face = AssembleFace(tables);
    std::uint32_t sum = 0;
    for (qsizetype i = 0; i < face.size(); i += 4)
        sum += U32(face, i);
    EXPECT_EQ(face.size() % 4, 0);
    EXPECT_EQ(sum, 0xB1B0AFBAu); // the whole file sums to the magic checksum
    // The table count sits at byte 4 of the file header.
    ASSERT_EQ(U16(face, 4), 3u);
    std::string previous;
    for (int i = 0; i < 3; ++i) {
        // The table directory starts at byte 12 with 16-byte records: tag, checksum, offset and
        // length.
        const qsizetype rec = 12 + 16 * i;
        const std::string tag = face.mid(rec, 4).toStdString();
        const std::uint32_t at = U32(face, rec + 8), length = U32(face, rec + 12);
        // Tags must be in ascending order and every table must start on a 4-byte boundary.
        EXPECT_LT(previous, tag);
        EXPECT_EQ(at % 4, 0u);
        // head is skipped because assembly writes the checksum adjustment into it, so its bytes
        // differ from the input.
        if (tag != "head") {
            EXPECT_EQ(face.mid(at, length), tables.at(tag)) << tag;
        }
        previous = tag;
    }
}

TEST(FaceCopy, WithoutACharacterMapThereIsNoCopy) {
    // Without a "cmap" table there is nothing to reduce, so no copy comes back.
    EXPECT_FALSE(SingleCodeFaceCopy({{"head", QByteArray(54, '\0')}, {"name", "x"}}, "F", "Regular", "F"));
}

// The installed CJK face, copied for paper: same glyphs, no radical look-alikes.
TEST(PaperFonts, CopyOfTheCjkFaceMapsIdeographsButNotTheirRadicals) {
    QFont screenFont;
    screenFont.setFamilies({kScreenCjkFamily});
    // QRawFont reports the family it actually resolved to, which shows whether the screen face is
    // installed.
    const QRawFont screen = QRawFont::fromFont(screenFont);
    if (screen.familyName() != kScreenCjkFamily)
        GTEST_SKIP() << kScreenCjkFamily << " is not installed";
    for (bool bold : {false, true}) {
        const QString family = PaperCjkFamily(bold);
        ASSERT_FALSE(family.isEmpty());
        QFont paperFont;
        paperFont.setFamilies({family});
        paperFont.setBold(bold);
        screenFont.setBold(bold);
        const QRawFont paper = QRawFont::fromFont(paperFont), original = QRawFont::fromFont(screenFont);
        EXPECT_EQ(paper.familyName(), family);
        // The copy's weight must follow the bold flag: DemiBold or heavier only when bold.
        EXPECT_EQ(paper.weight() >= QFont::DemiBold, bold);
        const QString text = "心長行經絡能量分析圖";
        // The ideographs must keep the original face's glyph indexes.
        EXPECT_EQ(paper.glyphIndexesForString(text), original.glyphIndexesForString(text));
        // Radical code points must be unmapped in the copy. The next check shows that the original
        // face does map U+2F3C, so its absence in the copy is a real change.
        for (char32_t radical : {0x2F3Cu, 0x2ED1u, 0x2FA7u, 0x2F8Fu})
            EXPECT_FALSE(paper.supportsCharacter(radical)) << std::hex << static_cast<unsigned>(radical);
        EXPECT_TRUE(original.supportsCharacter(0x2F3Cu));
    }
    // the copy stands in front of the screen's face on paper only
    const QStringList screenFamilies{"DejaVu Sans", kScreenCjkFamily};
    // Screen families never include the paper copy. The paper list puts the copy before the screen
    // CJK face.
    EXPECT_EQ(FontFamiliesFor("Tahoma"), screenFamilies);
    EXPECT_EQ(PaperFontFamiliesFor("Tahoma", false),
              (QStringList{"DejaVu Sans", PaperCjkFamily(false), kScreenCjkFamily}));
}

} // namespace
} // namespace oruk
