#pragma once

#include <QByteArray>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace oruk {

// Rewriting an OpenType face (the tables of one face, by tag) into a copy whose character map
// reaches every glyph from one code point only.
//
// Why: a PDF writer names each glyph it embeds by the lowest code point that reaches it in the
// face's character map. The CJK faces map the radical look-alikes (U+2E80-U+2FDF) and other
// compatibility characters to the glyphs of common ideographs, so "心" comes out of the PDF as
// "⼼". With the copy in front of the original face, a text character the copy keeps comes out as
// itself; one it leaves out is drawn from the original face, where it is the lowest code point of
// its glyph in nearly every case.

using FaceTables = std::map<std::string, QByteArray>; // tag ("cmap", "CFF ", ...) -> table bytes
using CodeMap = std::map<char32_t, std::uint16_t>;    // code point -> glyph

// The Unicode mapping of a "cmap" table (its format 12 subtable, else its format 4 subtable);
// empty when there is none.
CodeMap ReadCharacterMap(const QByteArray& cmap);

// Of the code points that reach one glyph, keeps the highest of those in the best class: CJK text
// characters (ideographs, CJK punctuation, kana, Hangul, full-width forms) before other characters,
// and those before radicals and compatibility ideographs.
CodeMap OneCodePointPerGlyph(const CodeMap& map);

// A "cmap" table for the mapping: format 4 for the basic plane (left out if it would not fit) and
// format 12 for all planes, plus the given variation-sequence subtable (format 14) when not empty.
QByteArray BuildCharacterMap(const CodeMap& map, const QByteArray& variationSubtable = {});
// The format 14 subtable of a "cmap" table, or empty.
QByteArray VariationSubtable(const QByteArray& cmap);

// The "name" table with the face's family, full and PostScript names replaced; every other record
// (copyright, licence, style) kept.
QByteArray RenameFace(const QByteArray& name, const std::string& family, const std::string& style,
                      const std::string& postscriptName);

// The face file from its tables, with fresh table checksums and head.checkSumAdjustment.
QByteArray AssembleFace(const FaceTables& tables);

// The whole copy: character map reduced and face renamed. nullopt when the tables lack a
// character map, a head or a name table.
std::optional<QByteArray> SingleCodeFaceCopy(FaceTables tables, const std::string& family,
                                             const std::string& style, const std::string& postscriptName);

} // namespace oruk
