/*
 * Renders an analysis result for the command line, either as one JSON object or as a fixed-width
 * text report. WriteAnalysisJson turns each result field into JSON text, lists the fields in a
 * fixed order and appends extras.JsonMembers after them. WriteAnalysisText prints the subject, the
 * five index rows, the balance grid, the measured values and, when any is nonzero, the Std values.
 * It then prints the measurement date and time and finally extras.TextSections. The helpers pad
 * text by terminal columns so Chinese labels line up, and format dates through a Traditional
 * Chinese locale for Taiwan.
 */
#include "app/cli/AnalysisOutput.h"

#include "analysis/IndexTexts.h"
#include "app/cli/ListingText.h"
#include "core/NumberText.h"
#include "core/OleDate.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <ostream>

namespace oruk::cli {

namespace {

// Terminal columns of a UTF-8 text: the Chinese characters take two.
std::size_t DisplayWidth(std::string_view text) {
    // The lead byte gives the UTF-8 sequence length: under 0x80 one byte, under 0xE0 two, under
    // 0xF0 three, otherwise four. Sequences of three or more bytes count as two columns, so "左 側",
    // at 3+1+3 bytes, is 5 columns wide.
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        width += length >= 3 ? 2 : 1;
        i += length;
    }
    return width;
}

std::string PadRight(std::string_view text, std::size_t width) {
    // Pads with trailing spaces up to width columns. Text already as wide or wider is returned
    // whole, never cut.
    std::string out(text);
    const std::size_t w = DisplayWidth(text);
    if (w < width)
        out.append(width - w, ' ');
    return out;
}

std::string PadLeft(std::string_view text, std::size_t width) {
    // Pads with leading spaces instead, to right-align. For example, "8.5" in 8 columns gets five
    // spaces before it.
    const std::size_t w = DisplayWidth(text);
    std::string out(w < width ? width - w : 0, ' ');
    out += text;
    return out;
}

std::string ShortDate(double days) {
    // days is an OLE date. Only its calendar day is used, written in the locale's short form.
    const CivilDateTime t = FromOleDate(days);
    const QLocale taiwan(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
    return taiwan.toString(QDate(t.year, t.month, t.day), QLocale::ShortFormat).toStdString();
}

std::string TimeOfDay(double days) {
    // Seconds are truncated to a whole number, so 14:05:09.8 prints as 14:05:09.
    const CivilDateTime t = FromOleDate(days);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, static_cast<int>(t.second));
    return buffer;
}

std::string GradeText(int grade) {
    // Appended, not "+" + ...: that form trips a false GCC 12 -Wrestrict warning.
    return grade > 0    ? std::string("+").append(std::to_string(grade))
           : grade == 0 ? " 0"
                        : std::to_string(grade);
}

// A balance cell: "%3.1f", with a full score bracketed.
std::string BalanceCell(double value) {
    // The formatted text is compared rather than the value, so anything that rounds to 10.0, such
    // as 9.96, is bracketed as "[10.0]".
    const std::string text = FormatNumber("%3.1f", value);
    return text == "10.0" ? "[10.0]" : text;
}

template <class Table> std::string NumberArray(const Table& table) {
    // Each element is converted to double and written with JsonNumber, over the whole table as it
    // is iterated.
    std::vector<std::string> items;
    for (const auto& v : table)
        items.push_back(JsonNumber(static_cast<double>(v)));
    return JsonArray(items);
}

template <class Table> std::string IntArray(const Table& table) {
    std::vector<std::string> items;
    for (int v : table)
        items.push_back(std::to_string(v));
    return JsonArray(items);
}

} // namespace

void WriteAnalysisJson(std::ostream& out, const AnalysisResult& r, const AnalysisExtras& extras) {
    std::vector<std::string> elementMean, elementGrade, indexText;
    // Only rows 1 to 7 of ElementMean and ElementGrade are written, each row as a nested array.
    for (int row = 1; row <= 7; ++row) {
        elementMean.push_back(NumberArray(r.ElementMean[row]));
        elementGrade.push_back(IntArray(r.ElementGrade[row]));
    }
    // Index texts must be quoted with JsonString. The other members are already JSON text, so they
    // are inserted as they stand.
    for (const std::string& text : r.IndexText)
        indexText.push_back(JsonString(text));

    const std::vector<std::pair<std::string, std::string>> members{
        {"BodyEnergy", JsonNumber(r.BodyEnergy)},
        {"QualityAverage", JsonNumber(r.QualityAverage)},
        {"LowEnergy", r.LowEnergy ? "true" : "false"},
        {"Compensated", NumberArray(r.Compensated)},
        {"GroupMean", NumberArray(r.GroupMean)},
        {"YinMean", JsonNumber(r.YinMean)},
        {"YangMean", JsonNumber(r.YangMean)},
        {"UpperMean", JsonNumber(r.UpperMean)},
        {"LowerMean", JsonNumber(r.LowerMean)},
        {"LeftMean", JsonNumber(r.LeftMean)},
        {"RightMean", JsonNumber(r.RightMean)},
        {"GroupMin", JsonNumber(r.GroupMin)},
        {"GroupMax", JsonNumber(r.GroupMax)},
        {"BandUnit", JsonNumber(r.BandUnit)},
        {"UpBand1", JsonNumber(r.UpBand1)},
        {"UpBand2", JsonNumber(r.UpBand2)},
        {"DownBand1", JsonNumber(r.DownBand1)},
        {"DownBand2", JsonNumber(r.DownBand2)},
        {"DiffBand1", JsonNumber(r.DiffBand1)},
        {"DiffBand2", JsonNumber(r.DiffBand2)},
        {"ElementPairMean", NumberArray(r.ElementPairMean)},
        {"ElementMean", JsonArray(elementMean)},
        {"ElementGrade", JsonArray(elementGrade)},
        {"Deviation", NumberArray(r.Deviation)},
        {"PointGrade", IntArray(r.PointGrade)},
        {"MeridianGrade", IntArray(r.MeridianGrade)},
        {"SideGrade", IntArray(r.SideGrade)},
        {"PairMeanGrade", IntArray(r.PairMeanGrade)},
        {"PairDiffGrade", IntArray(r.PairDiffGrade)},
        {"IndexGrade", IntArray(r.IndexGrade)},
        {"IndexText", JsonArray(indexText)},
        {"ExpectedEnergy", JsonNumber(r.ExpectedEnergy)},
        {"OverallBalance", JsonNumber(r.OverallBalance)},
        {"PointBalance", NumberArray(r.PointBalance)},
        {"MeridianBalance", JsonNumber(r.MeridianBalance)},
    };
    out << "{\n";
    bool first = true;
    // The two lists are walked as one, so ",\n" goes before every member except the first,
    // whichever list the member came from.
    for (const auto* list : {&members, &extras.JsonMembers})
        for (const auto& [key, value] : *list) {
            out << (first ? "" : ",\n") << "  " << JsonString(key) << ": " << value;
            first = false;
        }
    out << "\n}\n";
}

void WriteAnalysisText(std::ostream& out, const AnalysisResult& r, const MeasurementRecord& record,
                       const AnalysisSubject& subject, const DisplayTables& tables, double today,
                       const AnalysisExtras& extras) {
    // A Birth of 0 or less means no birthday, and the date, age and measuring age then print
    // empty.
    const bool hasBirth = subject.Birth > 0;
    out << "體能狀況\n";
    out << "編號: " << ListingField(subject.CustNo) << "\n";
    out << "姓名: " << ListingField(subject.Name) << "\n";
    out << "生日: " << (hasBirth ? ShortDate(subject.Birth) : "") << "\n";
    // Age in years divides the days by 365; for example, 3650.0 days gives 10.0.
    out << "年齡: " << (hasBirth ? FormatNumber("%3.1f", (today - subject.Birth) / 365) : "") << "\n";
    out << "電話: " << ListingField(subject.Tel) << "\n";
    out << "性別: " << (subject.Male ? "男  性" : "女  性") << "\n";
    out << "測量方式: " << (record.HighVoltage ? "高電位(擴大)  以高電位能量評分" : "標準電位(正常)")
        << "\n\n";

    // The five index rows: label, means and ratio, normal range, grade, text.
    struct Row {
        std::string means;
        std::string ratio;
    };
    // A zero GroupMax is replaced by 1, so the autonomic row then prints 1.0 as its high value and
    // uses it in the ratio.
    const double autonomicMax = r.GroupMax == 0 ? 1.0 : r.GroupMax;
    auto meansText = [](const char* a, double x, const char* b, double y) {
        return std::string(a) + FormatNumber("%6.1f", x) + " / " + b + FormatNumber("%6.1f", y) + " =";
    };
    // Index k uses rows[k - 1]. The first row has no ratio, so its means text stands alone in the
    // 30-column cell. For example, UpperMean 42.0 and LowerMean 40.0 give "上  42.0 / 下  40.0 =
    // 1.05".
    const Row rows[kIndexCount] = {
        {"經絡平均能量=" + FormatNumber("%5.1f", r.BodyEnergy), ""},
        {meansText("上", r.UpperMean, "下", r.LowerMean), FormatNumber("%5.2f", r.UpperMean / r.LowerMean)},
        {meansText("左", r.LeftMean, "右", r.RightMean), FormatNumber("%5.2f", r.LeftMean / r.RightMean)},
        {meansText("陰", r.YinMean, "陽", r.YangMean), FormatNumber("%5.2f", r.YinMean / r.YangMean)},
        {meansText("高", autonomicMax, "低", r.GroupMin), FormatNumber("%5.2f", autonomicMax / r.GroupMin)},
    };
    for (int k = 1; k <= kIndexCount; ++k) {
        const Row& row = rows[k - 1];
        // The label is padded to 16 columns, the means to 30 and the normal range for the
        // subject's sex to 12. The grade and index text, both taken at index k, follow.
        out << PadRight(IndexLabel(k), 16)
            << PadRight(row.ratio.empty() ? row.means : row.means + " " + row.ratio, 30)
            << PadRight(IndexRangeText(k, subject.Male), 12) << GradeText(r.IndexGrade[k]) << "  "
            << r.IndexText[k] << "\n";
    }
    if (r.LowEnergy)
        out << "平均能量過低\n";
    out << "\n";

    out << "整體平衡指標: " << FormatNumber("%3.1f", r.OverallBalance) << "\n";
    out << "經絡平衡指標: " << FormatNumber("%3.1f", r.MeridianBalance) << "\n\n";

    // Balance grid: meridians in display order, then the average row.
    constexpr std::size_t kNameWidth = 8, kCellWidth = 8;
    // The header row is an empty name column followed by three column titles, each right-aligned
    // in 8 columns.
    out << PadRight("", kNameWidth) << PadLeft("左 側", kCellWidth) << PadLeft("右 側", kCellWidth)
        << PadLeft("合 併", kCellWidth) << "\n";
    double leftSum = 0, rightSum = 0;
    // Meridians come in the display order given by tables.MeridianOrder. Each row shows the left
    // point, the right point and their mean, and the left and right sums feed the average row.
    for (int k = 1; k <= kMeridianCount; ++k) {
        const int m = tables.MeridianOrder[k];
        const double left = r.PointBalance[LeftPointOf(m)], right = r.PointBalance[RightPointOf(m)];
        leftSum += left;
        rightSum += right;
        out << PadRight(MeridianTable()[m].Name, kNameWidth) << PadLeft(BalanceCell(left), kCellWidth)
            << PadLeft(BalanceCell(right), kCellWidth) << PadLeft(BalanceCell((left + right) / 2), kCellWidth)
            << "\n";
    }
    // The left and right averages are computed from the rows printed above, while the combined
    // column shows r.MeridianBalance.
    out << PadRight("平均", kNameWidth) << PadLeft(BalanceCell(leftSum / kMeridianCount), kCellWidth)
        << PadLeft(BalanceCell(rightSum / kMeridianCount), kCellWidth)
        << PadLeft(BalanceCell(r.MeridianBalance), kCellWidth) << "\n\n";

    // Value grid: one column per meridian in display order, left and right rows.
    out << "經絡能量測定值\n" << PadRight("", kNameWidth);
    for (int k = 1; k <= kMeridianCount; ++k)
        out << PadLeft(MeridianTable()[tables.MeridianOrder[k]].Name, 7);
    out << "\n";
    // Each side row reads its meridian's left or right point value, in the same column order as
    // the names above it.
    for (const Side side : {Side::Left, Side::Right}) {
        out << PadRight(SideText(side), kNameWidth);
        for (int k = 1; k <= kMeridianCount; ++k) {
            const int m = tables.MeridianOrder[k];
            out << PadLeft(
                FormatNumber("%3.1f", record.Values[side == Side::Left ? LeftPointOf(m) : RightPointOf(m)]),
                7);
        }
        out << "\n";
    }
    out << "Avg: " << FormatNumber("%3.1f", r.BodyEnergy) << "\n";
    // The Std grid prints only if some Std value is nonzero. Within it, any value not above 0,
    // including negatives, shows as "0.0".
    if (std::any_of(record.Std.begin(), record.Std.end(), [](double s) { return s != 0; })) {
        out << "測量檢定值\n" << PadRight("", kNameWidth);
        for (int k = 1; k <= kMeridianCount; ++k)
            out << PadLeft(MeridianTable()[tables.MeridianOrder[k]].Name, 7);
        out << "\n";
        for (const Side side : {Side::Left, Side::Right}) {
            out << PadRight(SideText(side), kNameWidth);
            for (int k = 1; k <= kMeridianCount; ++k) {
                const int m = tables.MeridianOrder[k];
                const double score = record.Std[side == Side::Left ? LeftPointOf(m) : RightPointOf(m)];
                out << PadLeft(score > 0 ? FormatNumber("%3.1f", score) : "0.0", 7);
            }
            out << "\n";
        }
        out << "Avg: " << FormatNumber("%3.1f", r.QualityAverage) << "\n";
    }
    // A MeDate of 0 leaves the date and time empty. The measuring age is the days from Birth to
    // MeDate divided by 365.
    out << "測量日期: " << (record.MeDate != 0 ? ShortDate(record.MeDate) : "") << "\n";
    out << "測量時間: " << (record.MeDate != 0 ? TimeOfDay(record.MeDate) : "") << "\n";
    out << "測量年齡: " << (hasBirth ? FormatNumber("%3.1f", (record.MeDate - subject.Birth) / 365) : "")
        << "\n";

    // Each extra section follows a blank line, in the order given.
    for (const std::string& section : extras.TextSections)
        out << "\n" << section << "\n";
}

} // namespace oruk::cli
