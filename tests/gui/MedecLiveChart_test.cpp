#include "MeasurementFixture.h"
#include "widgets/ChartView.h"

#include <QImage>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::WaitFor;

namespace {

class MedecLiveChartTest : public oruk::test::MeasureWindowTest {};

// The chart keeps its picture during a run and adds each frame's new lines to it: mid-run, what it
// shows is what drawing the whole trace anew shows, pixel for pixel.
TEST_F(MedecLiveChartTest, TheTraceDrawnFrameByFrameIsTheWholeTrace) {
    Open({}, 4000);
    int compared = 0;
    EveryDeviceStep(50, 200000, [&] {
        if (window_->CurrentPosition() < 2 || window_->Trace().size() < 60)
            return false;
        // The device waits here: let the window show its last frame, then compare.
        WaitFor([] { return false; }, 60);
        const QImage kept = window_->LiveChart->grab().toImage();
        window_->LiveChart->Redraw();
        const QImage whole = window_->LiveChart->grab().toImage();
        EXPECT_EQ(kept, whole);
        return ++compared == 3;
    });
    ASSERT_TRUE(Measure());
    EXPECT_EQ(compared, 3);
}

} // namespace
