/*
 * Parses the words of one command into options and positional words, checking the UTF-8 and
 * output-file rules as it goes. Options are looked up in the command's OptionSpec list. Each kind
 * decides whether it takes a value, whether the value may be inline after '=' or must be the next
 * word, and whether it may repeat. Values land in a multimap that Has, Value and Values read
 * afterwards. OptionListing and ParseSizeOption are helpers for --help and --size.
 */
#include "app/cli/CliArgs.h"

#include "core/FileOps.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <string_view>

namespace oruk::cli {

// Decodes each multi-byte sequence and checks it. For example, C3 A9 has lead C3 (110xxxxx), so
// extra is 1 and cp starts at 0x03; the continuation A9 gives (0x03 << 6) | 0x29 = 0xE9, which is
// at least min 0x80 and so valid. C0 80 decodes to 0 < 0x80 and is refused as overlong.
bool IsValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        int extra = 0;
        char32_t cp = 0, min = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // The lead byte plus extra continuation bytes must all lie before end; a sequence cut off
        // at the end of the text is invalid.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Refuses overlong forms (below min), values past U+10FFFF and UTF-16 surrogates.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

namespace {

void RefuseInvalidText(const std::string& where, const std::string& text) {
    if (!IsValidUtf8(text))
        throw CliError(where + " is not valid UTF-8 text; nothing was changed");
}

// A path that does not exist yet or is a regular file passes; any other kind is refused before the
// command writes anything.
void RefuseNonRegularOutput(const std::string& option, const std::string& file) {
    const PathKind kind = KindOfPath(file);
    if (kind != PathKind::Missing && kind != PathKind::Regular)
        throw CliError("--" + option + ": " + file + " is " + PathKindName(kind) +
                       ", not a regular file; only a regular file is written or replaced");
}

} // namespace

// A word not starting with "--", and the bare word "--", become positional words, so "-x" is
// positional too. A --help that the command does not define, given without '=', throws
// HelpRequested before any other check of that word.
CliArgs::CliArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            // QString::fromUtf8 replaces invalid byte sequences, so the error message itself is
            // valid text.
            RefuseInvalidText("the argument \"" + QString::fromUtf8(arg).toStdString() + "\"", arg);
            positional_.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> inlineValue;
        // Split at the first '=': "--set=A=1" gives the name "set" and the value "A=1".
        if (const auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const auto option =
            std::find_if(options.begin(), options.end(), [&](const OptionSpec& s) { return s.name == name; });
        if (option == options.end() && name == "help" && !inlineValue)
            throw HelpRequested(options);
        // The name is checked for UTF-8 before being looked up, so an undecodable unknown option
        // gets the UTF-8 message rather than the unknown one.
        RefuseInvalidText("option --" + QString::fromUtf8(name).toStdString(), name);
        if (option == options.end())
            throw CliError("unknown option --" + name);
        switch (option->kind) {
        case OptionKind::Flag:
            if (inlineValue)
                throw CliError("option --" + name + " takes no value");
            if (Has(name))
                throw CliError("option --" + name + " given twice");
            // A flag is stored with an empty value; only its presence matters to Has.
            values_.emplace(name, "");
            break;
        case OptionKind::OptionalValue:
            if (Has(name))
                throw CliError("option --" + name + " given twice");
            // An optional value never takes the next word: "--simulate stored" leaves "stored"
            // positional, and only "--simulate=stored" sets it. The bare form stores "".
            values_.emplace(name, inlineValue.value_or(""));
            break;
        case OptionKind::Value:
        case OptionKind::Repeated:
        case OptionKind::OutputFile:
            if (option->kind != OptionKind::Repeated && Has(name))
                throw CliError("option --" + name + " given twice");
            if (!inlineValue) {
                if (i + 1 >= args.size())
                    throw CliError("option --" + name + " needs a value");
                // The next word is taken whatever it looks like, so "--pdf --json" names the file
                // "--json".
                inlineValue = args[++i];
            }
            RefuseInvalidText("the value of --" + name, *inlineValue);
            if (option->kind == OptionKind::OutputFile)
                RefuseNonRegularOutput(name, *inlineValue);
            values_.emplace(name, *inlineValue);
            break;
        }
        // Only OptionalValue reaches this check with an inline value, because the other kinds
        // either refused one or checked it above.
        if (inlineValue && option->kind != OptionKind::Value && option->kind != OptionKind::Repeated &&
            option->kind != OptionKind::OutputFile)
            RefuseInvalidText("the value of --" + name, *inlineValue);
    }
}

std::string OptionListing(const std::vector<OptionSpec>& options) {
    std::string out;
    for (const OptionSpec& o : options) {
        out += "  --" + o.name;
        switch (o.kind) {
        case OptionKind::Flag:
            break;
        case OptionKind::Value:
        case OptionKind::OutputFile:
            out += " VALUE";
            break;
        case OptionKind::OptionalValue:
            out += "[=VALUE]";
            break;
        case OptionKind::Repeated:
            out += " VALUE (repeatable)";
            break;
        }
        out += "\n";
    }
    return out;
}

// For an option given more than once, find returns one of its entries; Values returns them all.
std::optional<std::string> CliArgs::Value(const std::string& name) const {
    const auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

// Entries with the same key keep their insertion order in the multimap, so repeated values come
// back in command-line order.
std::vector<std::string> CliArgs::Values(const std::string& name) const {
    std::vector<std::string> out;
    const auto range = values_.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

// "800x600" gives {800, 600}. "800x" fails on an empty number, "800x600px" fails because
// from_chars stops before the end, and "50x600" fails the 100-to-10000 range.
std::pair<int, int> ParseSizeOption(const std::optional<std::string>& text, int defaultWidth,
                                    int defaultHeight) {
    if (!text)
        return {defaultWidth, defaultHeight};
    const std::string& s = *text;
    const std::size_t x = s.find_first_of("xX");
    int w = 0, h = 0;
    auto num = [](std::string_view f, int& v) {
        auto r = std::from_chars(f.data(), f.data() + f.size(), v);
        return !f.empty() && r.ec == std::errc() && r.ptr == f.data() + f.size();
    };
    if (x == std::string::npos || !num(std::string_view(s).substr(0, x), w) ||
        !num(std::string_view(s).substr(x + 1), h) || w < 100 || h < 100 || w > 10000 || h > 10000)
        throw CliError("--size must be WIDTHxHEIGHT in pixels, each 100 to 10000, not '" + s + "'");
    return {w, h};
}

} // namespace oruk::cli
