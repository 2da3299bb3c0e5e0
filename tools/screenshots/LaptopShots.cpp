// The laptop pass (--laptop): the windows an operator works in most, on the screen the tool runs
// on. tools/screenshots.sh gives it a 1366 x 768 laptop and a 1920 x 1080 screen at 150 %; each
// window opens at the size it takes there, so clipped or crowded controls show in the pictures.
#include "Shots.h"

namespace oruk::shots {

void MeasurementShots(ShotContext& ctx);
void AnalysisShots(ShotContext& ctx);
void RecordShots(ShotContext& ctx);
void CompareShots(ShotContext& ctx);

void LaptopShots(ShotContext& ctx) {
    MeasurementShots(ctx);
    AnalysisShots(ctx);
    RecordShots(ctx);
    CompareShots(ctx);
}

} // namespace oruk::shots
