/*
 * Reads the Unicode mapping out of a face's cmap table, keeps one code point per glyph, writes a
 * fresh cmap with format 4 and format 12 subtables (plus any format 14 subtable carried over),
 * rewrites the name table with new family names, and packs the tables back into a face file.
 * SingleCodeFaceCopy runs these steps in that order on its own copy of the tables, reading the old
 * cmap bytes before that entry is replaced. Every read goes through U16 and U32, which answer 0
 * past the end. Every write appends big-endian words, so each writer emits its header, records and
 * data strictly in byte order.
 */
#include "charts/painter/FaceCopy.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

namespace oruk {

namespace {

// Big-endian reads that answer 0 past the end, so that a damaged table stops a loop instead of
// reading beyond it.
std::uint32_t U16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size())
        return 0;
    auto p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    // Bytes are read unsigned, so values of 0x80 and above do not sign-extend; bytes 01 02 give
    // 0x0102.
    return static_cast<std::uint32_t>(p[0] << 8 | p[1]);
}

std::uint32_t U32(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 4 > b.size())
        return 0;
    auto p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Appends the low 16 bits of v, high byte first; Put32 is two such calls, so 0x00010000 becomes 00
// 01 00 00.
void Put16(QByteArray& b, std::uint32_t v) {
    b.append(static_cast<char>((v >> 8) & 0xFF));
    b.append(static_cast<char>(v & 0xFF));
}

void Put32(QByteArray& b, std::uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

// Overwrites four existing bytes in place and, unlike the readers, checks no bounds, so callers
// test the size first (the head table is checked for at least 12 bytes).
void Set32(QByteArray& b, qsizetype at, std::uint32_t v) {
    b[at] = static_cast<char>(v >> 24);
    b[at + 1] = static_cast<char>((v >> 16) & 0xFF);
    b[at + 2] = static_cast<char>((v >> 8) & 0xFF);
    b[at + 3] = static_cast<char>(v & 0xFF);
}

struct Subtable {
    std::uint32_t platform, encoding, offset, format;
};

// A cmap holds a record count at byte 2, then 8-byte records from byte 4 (platform, encoding,
// 32-bit offset); each subtable's format is read from its first word. A count larger than the
// table stops at the last whole record, and an offset past the end gives format 0, which no caller
// asks for.
std::vector<Subtable> Subtables(const QByteArray& cmap) {
    std::vector<Subtable> out;
    const std::uint32_t count = U16(cmap, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const qsizetype rec = 4 + 8 * static_cast<qsizetype>(i);
        if (rec + 8 > cmap.size())
            break;
        const std::uint32_t offset = U32(cmap, rec + 4);
        out.push_back({U16(cmap, rec), U16(cmap, rec + 2), offset, U16(cmap, offset)});
    }
    return out;
}

// Platform 0 in any encoding, or Windows (platform 3) with encoding 1 (basic plane) or 10 (all
// planes).
bool IsUnicode(const Subtable& s) {
    return s.platform == 0 || (s.platform == 3 && (s.encoding == 1 || s.encoding == 10));
}

// Format 12 keeps its group count at byte 12 and 12-byte groups (first code, last code, first
// glyph) from byte 16. Each code maps to the first glyph plus its distance from the first code, so
// group 0x41..0x43 from glyph 10 gives 0x42 -> 11. Glyph 0 is left out, and so are glyphs above
// 0xFFFF, which a 16-bit CodeMap cannot hold.
void ReadFormat12(const QByteArray& cmap, qsizetype at, CodeMap& map) {
    const std::uint32_t groups = U32(cmap, at + 12);
    for (std::uint32_t i = 0; i < groups; ++i) {
        const qsizetype g = at + 16 + 12 * static_cast<qsizetype>(i);
        if (g + 12 > cmap.size())
            break;
        const std::uint32_t first = U32(cmap, g), last = U32(cmap, g + 4), glyph = U32(cmap, g + 8);
        // Groups that run backwards or past the last Unicode code point are skipped whole.
        if (last < first || last > 0x10FFFF)
            continue;
        for (std::uint32_t c = first; c <= last; ++c) {
            const std::uint32_t gid = glyph + (c - first);
            if (gid != 0 && gid <= 0xFFFF)
                map[c] = static_cast<std::uint16_t>(gid);
        }
    }
}

// Format 4 puts parallel arrays of segCount words after a 14-byte header: end codes, one padding
// word, start codes, deltas, range offsets. The header stores segCount doubled, hence the halving.
void ReadFormat4(const QByteArray& cmap, qsizetype at, CodeMap& map) {
    const qsizetype segs = U16(cmap, at + 6) / 2;
    const qsizetype ends = at + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs,
                    offsets = deltas + 2 * segs;
    for (qsizetype i = 0; i < segs; ++i) {
        const std::uint32_t first = U16(cmap, starts + 2 * i), last = U16(cmap, ends + 2 * i);
        const std::uint32_t delta = U16(cmap, deltas + 2 * i), rangeOffset = U16(cmap, offsets + 2 * i);
        // Code 0xFFFF is never mapped: it belongs to the closing segment every format 4 table ends
        // with.
        for (std::uint32_t c = first; c <= last && c != 0xFFFF; ++c) {
            std::uint32_t gid;
            // A zero range offset means glyph = code + delta modulo 65536; code 0x41 with delta
            // 0xFFE3 (that is -29) gives glyph 36.
            if (rangeOffset == 0) {
                gid = (c + delta) & 0xFFFF;
            } else {
                // Otherwise the range offset counts bytes from this range-offset word to the
                // segment's glyph list, indexed by the code's distance from the segment start. A
                // listed 0 stays 0; any other glyph still gets the delta.
                const qsizetype slot = offsets + 2 * i + rangeOffset + 2 * static_cast<qsizetype>(c - first);
                gid = U16(cmap, slot);
                if (gid != 0)
                    gid = (gid + delta) & 0xFFFF;
            }
            if (gid != 0)
                map[c] = static_cast<std::uint16_t>(gid);
        }
    }
}

// 0: CJK text characters, 1: other characters, 2: radicals and compatibility ideographs.
int CodeClass(char32_t c) {
    // Class 2 is tested first because its range from 0x2F800 lies inside the 0x20000-0x3FFFF span
    // of class 0.
    if ((c >= 0x2E80 && c <= 0x2FDF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F))
        return 2;
    if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xFE30 && c <= 0xFE4F) ||
        (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF))
        return 0;
    return 1;
}

// Builds a format 4 subtable from the basic-plane part of the map (codes below 0xFFFF). It returns
// an empty array when the length or the doubled segment count would not fit their 16-bit fields.
QByteArray Format4(const CodeMap& map) {
    struct Segment {
        std::uint32_t first, last;
        bool array; // glyphs listed one by one; else glyph = code + delta
        std::uint32_t delta;
    };
    // Runs of consecutive codes, cut into stretches of constant delta; long stretches become
    // delta segments, the short ones between them one listed segment.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> codes;
    for (const auto& [c, g] : map)
        if (c < 0xFFFF)
            codes.emplace_back(c, g);
    std::vector<Segment> segments;
    std::vector<std::uint16_t> listed;
    constexpr std::size_t kMinDeltaRun = 5;
    // The delta is stored modulo 65536 so that a reader's (code + delta) & 0xFFFF gives the glyph
    // back; code 0x4E00 with glyph 0x0100 gives delta 0xB300.
    auto deltaOf = [&](std::size_t i) { return (codes[i].second - codes[i].first) & 0xFFFF; };
    for (std::size_t i = 0; i < codes.size();) {
        std::size_t runEnd = i + 1;
        while (runEnd < codes.size() && codes[runEnd].first == codes[runEnd - 1].first + 1)
            ++runEnd;
        std::size_t listedFrom = i;
        bool pendingList = false;
        auto flushList = [&](std::size_t upTo) {
            if (!pendingList)
                return;
            segments.push_back({codes[listedFrom].first, codes[upTo - 1].first, true, 0});
            pendingList = false;
        };
        // Example: codes 0x41..0x47 with glyphs 3,4,5,6,7,20,30 form one run. 0x41..0x45 share a
        // delta and reach kMinDeltaRun, so they become a delta segment. 0x46 and 0x47 each have
        // their own delta; they start and then extend a pending list, flushed as one listed
        // segment 0x46..0x47.
        for (std::size_t j = i; j < runEnd;) {
            std::size_t k = j + 1;
            while (k < runEnd && deltaOf(k) == deltaOf(j))
                ++k;
            // Shorter stretches join the pending list, which grows across them until a long
            // stretch or the end of the run flushes it.
            if (k - j >= kMinDeltaRun) {
                flushList(j);
                segments.push_back({codes[j].first, codes[k - 1].first, false, deltaOf(j)});
            } else if (!pendingList) {
                pendingList = true;
                listedFrom = j;
            }
            j = k;
        }
        flushList(runEnd);
        i = runEnd;
    }
    // The closing segment maps 0xFFFF with delta 1 to glyph 0; format 4 requires its last segment
    // to end at 0xFFFF.
    segments.push_back({0xFFFF, 0xFFFF, false, 1});
    const std::size_t n = segments.size();
    std::size_t listedCount = 0;
    for (const Segment& s : segments)
        if (s.array)
            listedCount += s.last - s.first + 1;
    // Made of 16 header bytes (seven words plus the padding word between the end and start
    // arrays), four words per segment and one word per listed glyph.
    const std::size_t length = 16 + 8 * n + 2 * listedCount;
    if (length > 0xFFFF || 2 * n > 0xFFFF)
        return {};
    // searchRange is twice the largest power of two not above the segment count; 5 segments give
    // 2n = 10, searchRange 8, entrySelector 2 and rangeShift 2.
    std::uint32_t searchRange = 2, entrySelector = 0;
    while (searchRange * 2 <= 2 * n) {
        searchRange *= 2;
        ++entrySelector;
    }
    QByteArray t;
    Put16(t, 4);
    Put16(t, static_cast<std::uint32_t>(length));
    Put16(t, 0);
    Put16(t, static_cast<std::uint32_t>(2 * n));
    Put16(t, searchRange);
    Put16(t, entrySelector);
    Put16(t, static_cast<std::uint32_t>(2 * n) - searchRange);
    for (const Segment& s : segments)
        Put16(t, s.last);
    Put16(t, 0);
    for (const Segment& s : segments)
        Put16(t, s.first);
    for (const Segment& s : segments)
        Put16(t, s.delta);
    std::size_t listedAt = 0;
    // Example with n = 3, where segment 0 lists 4 codes and segment 1 lists 2: segment 0's word is
    // 2*3 + 0 = 6, just past the three offset words; segment 1's is 2*2 + 2*4 = 12, past two
    // offset words and segment 0's four glyphs.
    for (std::size_t i = 0; i < n; ++i) {
        const Segment& s = segments[i];
        if (!s.array) {
            Put16(t, 0);
            continue;
        }
        // From this offset word to the segment's first listed glyph.
        Put16(t, static_cast<std::uint32_t>(2 * (n - i) + 2 * listedAt));
        listedAt += s.last - s.first + 1;
    }
    // Listed glyphs are written in segment order, matching the listedAt running sum above. map.at
    // cannot throw here, since every listed code came from the map.
    for (const Segment& s : segments)
        if (s.array)
            for (std::uint32_t c = s.first; c <= s.last; ++c)
                Put16(t, map.at(c));
    return t;
}

// Merges codes, in ascending order, into groups where code and glyph both rise by one; 0x41->5,
// 0x42->6, 0x44->8 give groups (0x41,0x42,5) and (0x44,0x44,8). The header is format 12, a
// reserved word, the 32-bit length, language 0 and the group count.
QByteArray Format12(const CodeMap& map) {
    std::vector<std::array<std::uint32_t, 3>> groups;
    for (const auto& [c, g] : map) {
        if (!groups.empty() && groups.back()[1] + 1 == c && groups.back()[2] + (c - groups.back()[0]) == g)
            groups.back()[1] = c;
        else
            groups.push_back({static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(c), g});
    }
    QByteArray t;
    Put16(t, 12);
    Put16(t, 0);
    Put32(t, static_cast<std::uint32_t>(16 + 12 * groups.size()));
    Put32(t, 0);
    Put32(t, static_cast<std::uint32_t>(groups.size()));
    for (const auto& g : groups) {
        Put32(t, g[0]);
        Put32(t, g[1]);
        Put32(t, g[2]);
    }
    return t;
}

// Sums the data as big-endian 32-bit words with wraparound, padding a short tail with zero bytes;
// bytes 00 00 00 01 02 give 1 + 0x02000000.
std::uint32_t Checksum(const QByteArray& b) {
    std::uint32_t sum = 0;
    for (qsizetype i = 0; i < b.size(); i += 4) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k)
            word = word << 8 | (i + k < b.size() ? static_cast<unsigned char>(b[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// Each byte becomes one 16-bit unit with a zero high byte, so "Ab" gives 00 41 00 62.
QByteArray Utf16Be(const std::string& ascii) {
    QByteArray out;
    for (unsigned char ch : ascii)
        Put16(out, ch);
    return out;
}

} // namespace

// A format 12 subtable wins over format 4 wherever the records list them. Only the first Unicode
// subtable of the chosen format is read.
CodeMap ReadCharacterMap(const QByteArray& cmap) {
    CodeMap map;
    const std::vector<Subtable> subs = Subtables(cmap);
    for (const Subtable& s : subs)
        if (IsUnicode(s) && s.format == 12) {
            ReadFormat12(cmap, s.offset, map);
            return map;
        }
    for (const Subtable& s : subs)
        if (IsUnicode(s) && s.format == 4) {
            ReadFormat4(cmap, s.offset, map);
            return map;
        }
    return map;
}

// Per glyph, a code of a lower class replaces the kept one: glyph 500 reached from U+2F00 (class
// 2) and U+4E00 (class 0) keeps U+4E00. The glyph-keyed result is turned back into a code-keyed
// map at the end.
CodeMap OneCodePointPerGlyph(const CodeMap& map) {
    std::map<std::uint16_t, char32_t> kept; // glyph -> its code point
    for (const auto& [c, g] : map) {
        auto [it, fresh] = kept.emplace(g, c);
        // Codes arrive in ascending order: a later code of the same class is the higher one.
        if (!fresh && CodeClass(c) <= CodeClass(it->second))
            it->second = c;
    }
    CodeMap out;
    for (const auto& [g, c] : kept)
        out[c] = g;
    return out;
}

// Takes the first format 14 subtable, on any platform, whose 32-bit length (at byte 2) fits inside
// the table; one that overruns is passed over.
QByteArray VariationSubtable(const QByteArray& cmap) {
    for (const Subtable& s : Subtables(cmap))
        if (s.format == 14) {
            const std::uint32_t length = U32(cmap, s.offset + 2);
            if (s.offset + static_cast<qsizetype>(length) <= cmap.size())
                return cmap.mid(s.offset, length);
        }
    return {};
}

// Records are listed sorted by platform and then encoding, as cmap records must be, and the
// Unicode (0) and Windows (3) platforms share the same format 4 and format 12 bytes. Without a
// format 4 subtable, the (0,3) and (3,1) records are left out. With all five records, the first
// subtable starts at 4 + 8*5 = 44.
QByteArray BuildCharacterMap(const CodeMap& map, const QByteArray& variationSubtable) {
    const QByteArray f4 = Format4(map), f12 = Format12(map);
    struct Record {
        std::uint32_t platform, encoding;
        const QByteArray* table;
    };
    std::vector<Record> records;
    if (!f4.isEmpty())
        records.push_back({0, 3, &f4});
    records.push_back({0, 4, &f12});
    if (!variationSubtable.isEmpty())
        records.push_back({0, 5, &variationSubtable});
    if (!f4.isEmpty())
        records.push_back({3, 1, &f4});
    records.push_back({3, 10, &f12});
    // Subtables follow the records, each once, in the order first named.
    std::vector<const QByteArray*> order;
    for (const Record& r : records)
        if (std::find(order.begin(), order.end(), r.table) == order.end())
            order.push_back(r.table);
    std::map<const QByteArray*, std::uint32_t> offsetOf;
    std::uint32_t at = static_cast<std::uint32_t>(4 + 8 * records.size());
    for (const QByteArray* t : order) {
        offsetOf[t] = at;
        at += static_cast<std::uint32_t>(t->size());
    }
    QByteArray out;
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(records.size()));
    for (const Record& r : records) {
        Put16(out, r.platform);
        Put16(out, r.encoding);
        Put32(out, offsetOf[r.table]);
    }
    for (const QByteArray* t : order)
        out.append(*t);
    return out;
}

// Rebuilds the name table as format 0. It keeps every record except family-naming IDs,
// language-tag records (language 0x8000 and up, which format 0 has no list for) and records whose
// text runs past the table. It then adds Windows English (3, 1, 0x409) records for IDs 1, 3, 4 and
// 6, and for ID 2 when none was kept.
QByteArray RenameFace(const QByteArray& name, const std::string& family, const std::string& style,
                      const std::string& postscriptName) {
    struct Record {
        std::uint32_t platform, encoding, language, id;
        QByteArray text;
    };
    // Family-naming records: family, unique id, full name, PostScript name, typographic and WWS
    // family and style, compatible full name, variations prefix.
    auto naming = [](std::uint32_t id) {
        return id == 1 || id == 3 || id == 4 || id == 6 || id == 16 || id == 17 || id == 18 || id == 21 ||
               id == 22 || id == 25;
    };
    std::vector<Record> records;
    bool haveStyle = false;
    const std::uint32_t count = U16(name, 2), strings = U16(name, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const qsizetype rec = 6 + 12 * static_cast<qsizetype>(i);
        if (rec + 12 > name.size())
            break;
        Record r{U16(name, rec), U16(name, rec + 2), U16(name, rec + 4), U16(name, rec + 6), {}};
        const std::uint32_t length = U16(name, rec + 8), offset = U16(name, rec + 10);
        if (naming(r.id) || r.language >= 0x8000 || strings + offset + length > name.size())
            continue;
        r.text = name.mid(strings + offset, length);
        haveStyle |= r.id == 2 && r.platform == 3 && r.encoding == 1 && r.language == 0x409;
        records.push_back(std::move(r));
    }
    // The full name drops a Regular style: family "F" with style "Bold" gives "F Bold", and with
    // "Regular" just "F".
    const std::string full = style == "Regular" ? family : family + " " + style;
    records.push_back({3, 1, 0x409, 1, Utf16Be(family)});
    if (!haveStyle)
        records.push_back({3, 1, 0x409, 2, Utf16Be(style)});
    records.push_back({3, 1, 0x409, 3, Utf16Be(postscriptName)});
    records.push_back({3, 1, 0x409, 4, Utf16Be(full)});
    records.push_back({3, 1, 0x409, 6, Utf16Be(postscriptName)});
    // Records must be sorted by platform, encoding, language and name ID; the strings are then
    // stored in that same order, each record's offset being the length of text written before it.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return std::tie(a.platform, a.encoding, a.language, a.id) <
               std::tie(b.platform, b.encoding, b.language, b.id);
    });
    QByteArray out, text;
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(records.size()));
    // Strings start after the 6-byte header and 12 bytes per record, so 20 records put them at
    // 246.
    Put16(out, static_cast<std::uint32_t>(6 + 12 * records.size()));
    for (const Record& r : records) {
        Put16(out, r.platform);
        Put16(out, r.encoding);
        Put16(out, r.language);
        Put16(out, r.id);
        Put16(out, static_cast<std::uint32_t>(r.text.size()));
        Put16(out, static_cast<std::uint32_t>(text.size()));
        text.append(r.text);
    }
    out.append(text);
    return out;
}

// Writes a 12-byte header and one 16-byte directory entry per table, in the tag order the map
// keeps, then each table padded to 4 bytes. With 10 tables: searchRange 128 (16 times the largest
// power of two not above 10), entrySelector 3, rangeShift 32, first table at 12 + 160 = 172.
QByteArray AssembleFace(const FaceTables& tables) {
    const bool outlinesInCff = tables.count("CFF ") || tables.count("CFF2");
    const std::uint32_t n = static_cast<std::uint32_t>(tables.size());
    std::uint32_t searchRange = 16, entrySelector = 0;
    while (searchRange * 2 <= n * 16) {
        searchRange *= 2;
        ++entrySelector;
    }
    QByteArray out;
    Put32(out, outlinesInCff ? 0x4F54544Fu /* OTTO */ : 0x00010000u);
    Put16(out, n);
    Put16(out, searchRange);
    Put16(out, entrySelector);
    Put16(out, n * 16 - searchRange);
    std::uint32_t at = 12 + 16 * n;
    qsizetype headAt = -1;
    for (const auto& [tag, data] : tables) {
        QByteArray body = data;
        if (tag == "head" && body.size() >= 12)
            Set32(body, 8, 0); // checkSumAdjustment is computed over the whole file below
        // Tags shorter than four characters are padded with spaces; longer ones are cut.
        out.append(QByteArray::fromStdString((tag + "    ").substr(0, 4)));
        Put32(out, Checksum(body));
        Put32(out, at);
        // The directory records the unpadded length while offsets advance by the padded one, so a
        // 13-byte table moves the next offset by 16.
        Put32(out, static_cast<std::uint32_t>(data.size()));
        at += static_cast<std::uint32_t>((data.size() + 3) & ~qsizetype(3));
    }
    for (const auto& [tag, data] : tables) {
        if (tag == "head")
            headAt = out.size();
        out.append(data);
        while (out.size() % 4)
            out.append('\0');
    }
    // The adjustment word is zeroed before the whole file is summed, then set so that the file's
    // checksum comes to 0xB1B0AFBA.
    if (headAt >= 0 && tables.at("head").size() >= 12) {
        Set32(out, headAt + 8, 0);
        Set32(out, headAt + 8, 0xB1B0AFBAu - Checksum(out));
    }
    return out;
}

// Any missing table gives nullopt, and so does a cmap without a readable Unicode mapping.
std::optional<QByteArray> SingleCodeFaceCopy(FaceTables tables, const std::string& family,
                                             const std::string& style, const std::string& postscriptName) {
    if (!tables.count("cmap") || !tables.count("head") || !tables.count("name"))
        return std::nullopt;
    const QByteArray cmap = tables.at("cmap");
    const CodeMap map = ReadCharacterMap(cmap);
    if (map.empty())
        return std::nullopt;
    tables["cmap"] = BuildCharacterMap(OneCodePointPerGlyph(map), VariationSubtable(cmap));
    tables["name"] = RenameFace(tables.at("name"), family, style, postscriptName);
    tables.erase("DSIG"); // a signature over the original tables no longer holds
    return AssembleFace(tables);
}

} // namespace oruk
