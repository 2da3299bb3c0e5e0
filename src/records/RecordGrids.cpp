/*
 * Turns subjects and stored measurements into per-cell text, colour, weight and alignment for the
 * record grids, without touching any widget. SubjectListCell and MeasurementGridCell each build
 * the display columns of one record through SubjectDisplayColumns or MeasurementDisplayColumns,
 * then pick the field their column shows. The header functions return static arrays whose lengths
 * are fixed by the column-count constants. BrowserCommandsFor enables the browser's buttons from
 * the active grid and the row counts. The two BrowserValues functions fill the values grid through
 * the position mapping of the display tables.
 */
#include "records/RecordGrids.h"

#include <cmath>
#include <cstdio>

namespace oruk {

const std::array<const char*, kSubjectListColumns>& SubjectListHeaders() {
    static const std::array<const char*, kSubjectListColumns> headers{
        "Index",        "編號", "姓名", "性別",   "生日",     "年齡",
        "最近測量時間", "電話", "地址", "e-mail", "行動電話", "傳真"};
    return headers;
}

GridCellLook SubjectListCell(const Subject& s, int row, int column, double now) {
    // row + 1 gives the 1-based number shown in column 0. The display columns are built on every
    // call, even for columns that show a raw field.
    const SubjectDisplay d = SubjectDisplayColumns(s, row + 1, now);
    GridCellLook c;
    // Only sex, birthday, age and latest measurement (columns 3 to 6) are centred. Every other
    // column is left-aligned.
    c.centred = column >= 3 && column <= 6;
    switch (column) {
    case 0:
        c.text = d.RENO;
        break;
    case 1:
        c.text = s.CustNo;
        break;
    case 2:
        c.text = s.Name;
        break;
    case 3:
        c.text = d.Sex_S;
        // Sex_S is "男" or "女" from the Male flag, so any text other than "女" takes the male
        // colour.
        c.colour = c.text == "女" ? kFemaleColour : kMaleColour;
        break;
    case 4:
        c.text = d.DBIRTH_C;
        break;
    case 5:
        c.text = d.MEAGE;
        break;
    case 6:
        c.text = d.PREMEA_C;
        break;
    case 7:
        c.text = s.Tel;
        break;
    case 8:
        c.text = s.Addr;
        break;
    case 9:
        c.text = s.Email;
        break;
    case 10:
        c.text = s.Tel2;
        break;
    case 11:
        c.text = s.Tel3;
        break;
    // A column outside 0 to 11 gives an empty cell with the default look.
    default:
        break;
    }
    return c;
}

const std::array<const char*, kMeasurementGridColumns>& MeasurementGridHeaders() {
    static const std::array<const char*, kMeasurementGridColumns> headers{
        "Index",   "測量日期", "時間",    "平均體能", " 測量年齡", "測量方式", "左-肺經", "心包",
        "心經",    "小腸",     "三焦",    "大腸",     "右-肺經",   "心包",     "心經",    "小腸",
        "三焦",    "大腸",     "左-脾經", "肝經",     "腎經",      "膀胱",     "膽經",    "胃經",
        "右-脾經", "肝經",     "腎經",    "膀胱",     "膽經",      "胃經"};
    return headers;
}

GridCellLook MeasurementHeaderLook(int column) {
    GridCellLook c;
    // column must lie in 0 to 29, since it indexes the fixed header array directly.
    c.text = MeasurementGridHeaders()[static_cast<std::size_t>(column)];
    c.centred = column >= 1;
    if ((column >= 6 && column <= 11) || (column >= 18 && column <= 23)) {
        c.colour = kNavy;
        c.bold = true;
    }
    return c;
}

std::string PointValueText(double value) {
    // The magnitude is rounded to tenths once, and both the sign test and the digits come from
    // that count. For example, -0.04 gives 0 tenths and returns empty rather than "-0", and 12.96
    // gives 130 tenths, shown as "13".
    const long long tenths = std::llround(std::fabs(value) * 10.0);
    if (tenths == 0)
        return {};
    std::string text = value < 0 ? "-" : "";
    // Below one whole unit the integer part is dropped, so 5 tenths gives ".5".
    if (tenths >= 10)
        text += std::to_string(tenths / 10);
    // 123 tenths gives "12.3", and 120 tenths gives "12" with no decimal.
    if (tenths % 10 != 0) {
        text += '.';
        text += std::to_string(tenths % 10);
    }
    return text;
}

GridCellLook MeasurementGridCell(const StoredMeasurement& m, int row, int column, double subjectBirth) {
    const MeasurementDisplay d = MeasurementDisplayColumns(m, row + 1, subjectBirth);
    GridCellLook c;
    // Every column except the row number is centred.
    c.centred = column >= 1;
    switch (column) {
    case 0:
        c.text = d.STNO;
        break;
    case 1:
        c.text = d.MEDATE_C;
        break;
    case 2:
        c.text = d.MEDATE_T;
        break;
    case 3:
        c.text = d.Dta_Avg;
        c.colour = kBlue;
        c.bold = true;
        break;
    case 4:
        c.text = d.Mea_Age;
        break;
    case 5:
        c.text = d.MEVOTA_C;
        // Any voltage text other than "HI" (that is, "NRM") is green.
        c.colour = c.text == "HI" ? kListTextRed : kListTextGreen;
        c.bold = true;
        break;
    default:
        // Columns 6 to 29 map to Values[1] to Values[24] (index = column − 5), so column 6 shows
        // Values[1].
        if (column >= 6 && column < kMeasurementGridColumns)
            c.text = PointValueText(m.Values[column - 5]);
        break;
    }
    return c;
}

BrowserCommands BrowserCommandsFor(BrowserGrid active, int subjects, int measurements) {
    BrowserCommands c;
    if (active == BrowserGrid::Subjects) {
        c.AddSubject = true;
        // In the subject grid, adding is always possible, while change and delete need a subject.
        // In the measurement grid, adding needs a subject and the per-measurement commands need a
        // measurement. AddSubject stays false there.
        c.ChangeSubject = c.DeleteSubject = subjects > 0;
    } else {
        c.Load = c.ChangeData = c.DeleteData = measurements > 0;
        c.AddData = subjects > 0;
    }
    return c;
}

GridHeaders BrowserValuesHeaders(const DisplayTables& tables) {
    // Starts from the shared headers of the tables and replaces only the two side captions.
    GridHeaders h = HeadersFor(tables);
    h.left = "左側";
    h.right = "右側";
    return h;
}

GridContent BrowserValuesContent(const PointValues& values, const DisplayTables& tables) {
    GridContent c;
    // Rows and columns are 1-based. Each cell's position is mapped to a point index through the
    // tables, so the layout follows DisplayTables.
    for (int row = 1; row <= kGridRows; ++row)
        for (int column = 1; column <= kGridColumns; ++column) {
            const double v = values[tables.PointIndexByPos[PositionOfCell({column, row})]];
            // Only an exact 0 leaves the cell empty. "%3.1f" pads to three characters and keeps
            // one decimal: 2.5 gives "2.5" and 12.34 gives "12.3".
            if (v != 0) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%3.1f", v);
                c.cells[row][column].text = buf;
            }
        }
    return c;
}

} // namespace oruk
