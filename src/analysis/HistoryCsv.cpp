/*
 * Writes a history as UTF-8 CSV text with CRLF line ends. The header row comes first, then one row
 * per visit: date, key, potential, completeness, the 24 point values, each series value with its
 * grade (the balance score has no grade), and the meridian balance. An incomplete visit leaves all
 * the analysis columns empty.
 */
#include "analysis/HistoryCsv.h"

#include "analysis/HistoryTable.h"
#include "core/NumberText.h"
#include "core/OleDate.h"

namespace oruk {

// Text starting with =, +, -, @, tab or CR gets a leading apostrophe so a spreadsheet shows it as
// text. A field with a comma, quote, CR or LF is then quoted with its quotes doubled, so a"b,c
// becomes "a""b,c".
std::string CsvTextField(const std::string& text) {
    std::string t = text;
    if (!t.empty() && std::string("=+-@\t\r").find(t.front()) != std::string::npos)
        t.insert(t.begin(), '\'');
    if (t.find_first_of(",\"\r\n") == std::string::npos)
        return t;
    std::string quoted = "\"";
    for (char c : t) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

namespace {

// Numbers in full: a spreadsheet reads them back to the same value the analysis computed.
std::string Num(double v) {
    return FormatNumber("%.10g", v);
}

// Joins the fields as they are; callers pass only the escaped date, numbers and fixed texts.
void AddRow(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        out += fields[i];
    }
    out += "\r\n";
}

} // namespace

std::string HistoryCsv(const History& history) {
    // Starts with the UTF-8 byte order mark so that spreadsheets read the Chinese headers in the
    // right encoding.
    std::string out = "\xEF\xBB\xBF";
    std::vector<std::string> header{"日期", "MKEY", "電位", "完整"};
    for (int i = 1; i <= kPointCount; ++i)
        header.push_back("ME" + std::to_string(i));
    for (HistorySeries s : kAllHistorySeries) {
        header.push_back(SeriesName(s));
        // Matches the row loop below, which also leaves out a grade column for the balance score.
        if (s != HistorySeries::Balance)
            header.push_back(SeriesName(s) + "等級");
    }
    header.push_back("經絡平衡");
    AddRow(out, header);
    for (const HistoryVisit& v : history.visits) {
        std::vector<std::string> row{CsvTextField(FormatIsoDateTime(v.date)), std::to_string(v.mkey),
                                     v.highVoltage ? "HI" : "NRM", v.complete ? "是" : "否"};
        for (int i = 1; i <= kPointCount; ++i)
            row.push_back(Num(v.values[i]));
        for (HistorySeries s : kAllHistorySeries) {
            const int k = SeriesSlot(s);
            row.push_back(v.complete ? Num(v.value[k]) : "");
            if (s != HistorySeries::Balance)
                row.push_back(v.complete ? std::to_string(v.grade[k]) : "");
        }
        row.push_back(v.complete ? Num(v.meridianBalance) : "");
        AddRow(out, row);
    }
    return out;
}

} // namespace oruk
