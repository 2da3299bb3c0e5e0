/*
 * Turns an ImportPreview into the texts the import page shows: the refusal that lists conflicting
 * numbers, the added and skipped lines after an append, and the rows of the preview table. Each
 * text covers only the data sets the preview marks as coming over. Records bring the subject and
 * measurement counts; programs bring the program-row count.
 */
#include "records/TransferPreview.h"

#include "core/OleDate.h"

namespace oruk {

namespace {

// A long list of conflicts is cut in the message; the count says how many there are.
constexpr std::size_t kConflictsNamed = 20;

// Each name is wrapped in corner brackets and the names are joined with the enumeration comma. For
// example, a and b give 「a」、「b」, and an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : "、") + ("「" + n + "」");
    return out;
}

// field points to one TransferCounts member, so the same routine writes both the added line and
// the present line. The parts follow head, separated by full-width commas and closed with a full
// stop.
std::string CountsLine(const char* head, const ImportPreview& p, int TransferCounts::*field) {
    std::string parts;
    auto add = [&](const std::string& part) { parts += (parts.empty() ? "" : "，") + part; };
    if (p.records) {
        add("受測者 " + std::to_string(p.subjects.*field) + " 人");
        add("檢測資料 " + std::to_string(p.measurements.*field) + " 筆");
    }
    if (p.programs)
        add("專家療程 " + std::to_string(p.programRows.*field) + " 組");
    return head + parts + "。";
}

} // namespace

std::string PersonText(const std::string& name, double birthday) {
    // A blank name is replaced by a placeholder so the message still names someone.
    std::string text = name.empty() ? std::string("（未填姓名）") : name;
    // 4000 days or less is no birthday, as everywhere else.
    if (birthday > 4000)
        text += "（生日 " + FormatIsoDate(birthday) + "）";
    return text;
}

std::string ConflictText(const std::vector<NumberConflict>& conflicts) {
    std::string text = "匯入檔案中有 " + std::to_string(conflicts.size()) +
                       " 個編號已經屬於不同的資料，為了不讓資料歸到別人名下，未匯入任何資料：";
    // Only the first kConflictsNamed numbers are spelled out, each on its own line.
    for (std::size_t i = 0; i < conflicts.size() && i < kConflictsNamed; ++i) {
        const NumberConflict& c = conflicts[i];
        text += "\n" + std::string(c.program ? "療程群組編號 [" : "受測者編號 [") + c.number + "]：";
        // The main-database side is left out when empty, as for a number that clashes only inside
        // the file itself.
        if (!c.here.empty())
            text += "系統中為" + Joined(c.here) + "，";
        text += "匯入檔案中為" + Joined(c.incoming);
    }
    // With 25 conflicts, 20 are listed and this line counts the remaining 5.
    if (conflicts.size() > kConflictsNamed)
        text += "\n…（其餘 " + std::to_string(conflicts.size() - kConflictsNamed) + " 個編號未列出）";
    text += "\n請將其中一方改用其他編號（修改受測者編號時，其檢測資料會一併移動）。";
    return text;
}

std::string AppendedCountsText(const ImportPreview& done) {
    return CountsLine("新增：", done, &TransferCounts::added) + "\n" +
           CountsLine("已存在而略過：", done, &TransferCounts::present);
}

std::vector<PreviewRow> PreviewRows(const ImportPreview& p) {
    // Every column holds the count as a plain decimal text, so 0 shows as "0".
    auto row = [](const char* caption, const TransferCounts& c) {
        return PreviewRow{caption, std::to_string(c.inFile), std::to_string(c.added),
                          std::to_string(c.present), std::to_string(c.conflicting)};
    };
    std::vector<PreviewRow> rows;
    if (p.records) {
        rows.push_back(row("受測者", p.subjects));
        rows.push_back(row("檢測資料", p.measurements));
    }
    if (p.programs)
        rows.push_back(row("專家療程", p.programRows));
    return rows;
}

} // namespace oruk
