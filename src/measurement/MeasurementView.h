#pragma once

#include "charts/Canvas.h"
#include "core/MeasurementRecord.h"
#include "core/MeridianModel.h"
#include "core/Settings.h"
#include "measurement/MeasuringRun.h"

#include <string>
#include <vector>

namespace oruk {

// What the measurement window decides besides drawing: its enabled buttons, the sensitivity
// controls, the point texts, the ages and the live chart.

inline constexpr const char* kClearWindowQuestion =
    "確定要清除視窗中的經絡能量數據嗎?\n (本功能只會清除視窗表格中的資料，不會影響已經儲存的病歷資料)";

// The windows the measurement window opens that other subsystems provide; without one its
// button stays disabled.
struct MeasureChildren {
    bool analysis = false, read = false, compare = false, save = false, manual = false;
};

struct MeasureButtons {
    bool measure = true, stop = false, analysis = false, save = false, read = true, clear = false,
         manual = true, compare = false, exit = true;
    bool voltage = true; // the voltage menu button
    bool toggle = true;  // the grid's values/quality toggle
    friend bool operator==(const MeasureButtons&, const MeasureButtons&) = default;
};
// Idle (on show and after a run): analysis and compare need all 24 values, save and clear any data.
MeasureButtons IdleMeasureButtons(const PointValues& values, bool hasData, const MeasureChildren& children);
// During a run only stop works.
MeasureButtons RunningMeasureButtons();

// Data to save or clear: any value that is not 0.
bool HasAnyValue(const PointValues& values);

// Sensitivity: track bar and up/down 1..50 stand for 0.1..5.0.
inline constexpr int kSensitivityMin = 1, kSensitivityMax = 50;
double SensitivityOfPosition(int position);
int PositionOfSensitivity(double sensitivity);
std::string SensitivityText(double sensitivity); // "%1.1f"

// Age in years, "%3.1f" of the days between birthday and then / 365; empty without a birthday.
std::string AgeYearsText(double birth, double then);

// The texts of a display position: "測量位置:", "經絡名稱:", "測定點名稱:", the two picture labels
// and the picture file.
struct PointTexts {
    std::string position, meridian, point, pictureSource, pictureEnglish, pictureFile;
    // The title over the picture: the meridian's Chinese name over its English one.
    std::string pictureTitle;
    friend bool operator==(const PointTexts&, const PointTexts&) = default;
};
PointTexts PointTextsOf(int position, const DisplayTables& tables, int pictureStyle);

// Menu captions, by value.
inline constexpr const char* kSoundCaptions[3] = {"  靜音", "標準音", "  單音"};       // by sound mode
inline constexpr const char* kVoltageCaptions[2] = {"標準電位", " 高電位"};            // standard, high
inline constexpr const char* kPictureCaptions[4] = {"", " 照 片", " 圖 像", " 合 成"}; // by style 1..3
inline constexpr const char* kSexCaptions[2] = {"女  性", "男  性"};                   // female, male

// The live chart: its background, the running axis and the trace's pixels.
struct LiveAxisLabel {
    int x = 0; // the label's centre
    std::string text;
    friend bool operator==(const LiveAxisLabel&, const LiveAxisLabel&) = default;
};
struct LiveAxis {
    int lengthMs = 2500;
    std::string lengthText; // "%5.1f" of the length in seconds, right-aligned under the plot's end
    std::vector<LiveAxisLabel> labels;
};
LiveAxis LiveAxisFor(const Settings& settings, int chartWidth);
// Background of the chart box (width x height pixels); the axis only during a run.
void DrawLiveChartBackground(Canvas& canvas, const LiveAxis* runningAxis);
// A trace point in the pixels of a chart box.
Point TracePixel(const TracePoint& p, int chartWidth, int chartHeight);
inline constexpr Rgb kLiveGridGreen{26, 204, 0};
inline constexpr Rgb kLiveOlive{128, 128, 0};
inline constexpr Rgb kLiveFrame{194, 206, 255};

} // namespace oruk
