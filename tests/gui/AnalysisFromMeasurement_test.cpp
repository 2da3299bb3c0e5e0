/*
 * Runs a measurement on a simulated workstation, opens the analysis twice from the measurement
 * window, and checks the device's usage counter after each analysis. The measurement window is
 * opened last; its modal handler does the work and closes it. The counter must rise by one on the
 * first analysis only, each analysis must use the shared state's current values, and the state's
 * measured-point count must end at zero.
 */
#include "GuiFixture.h"
#include "analysis/gui/Meany.h"
#include "app/gui/MeForm.h"
#include "measurement/gui/Medec.h"

#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::OnNextModal;
using oruk::test::WaitFor;

namespace {

class AnalysisFromMeasurementTest : public oruk::test::WorkDirTest {
protected:
    long long UsageCount(Workstation& ws) {
        ws.Device().WaitIdle();
        SimulatedDevice& sim = *ws.Simulation();
        // Registers 6, 7 and 8 are the counter's high, middle and low bytes. For example, 0x00,
        // 0x01 and 0xFF read back as 0x0001FF.
        return (static_cast<long long>(sim.Register(6)) << 16) | (sim.Register(7) << 8) | sim.Register(8);
    }
};

// "能量分析" of the measurement window opens the analysis window on what was just measured; a fresh
// 24-point run steps the device's usage counter once when the analysis closes, re-opening it does not.
TEST_F(AnalysisFromMeasurementTest, AFreshRunCountsOnceOnTheDevice) {
    InstallBase();
    WorkstationOptions o;
    o.workDir = dir;
    o.device = DeviceKind::Simulated;
    o.simulation.UsageCount = 0x0001FF;
    o.simulation.LatencyMs = 1;
    o.simulatedClock = true;
    auto ws = std::make_unique<Workstation>(o);
    ASSERT_TRUE(RunFirstActivation(*ws));
    ASSERT_EQ(UsageCount(*ws), 0x0001FF);

    std::vector<long long> countsAfterAnalysis;
    std::vector<double> analysedEnergy;
    bool measured = false;
    // This is armed before OpenSubWindow below, because that call only returns once this handler's
    // reject closes the measurement window.
    auto seen = OnNextModal<TMedec>(
        [&](TMedec* m) {
            m->MeasureButton->click();
            measured = WaitFor([m] { return !m->Running() && m->AnalysisButton->isEnabled(); }, 30000);
            for (int round = 0; measured && round < 2; ++round) {
                // Each round arms a handler for the analysis window before clicking, and the usage
                // count is read after the window has exited.
                OnNextModal<TMeany>([&](TMeany* a) {
                    analysedEnergy.push_back(a->Result().BodyEnergy);
                    EXPECT_EQ(a->Analysed().Values, ws->State().current.Values);
                    a->ExitButton->click();
                });
                m->AnalysisButton->click();
                countsAfterAnalysis.push_back(UsageCount(*ws));
            }
            m->reject();
        },
        30000);
    ws->MainWindow().OpenSubWindow(SubWindow::Measurement);
    EXPECT_TRUE(*seen);
    ASSERT_TRUE(measured);
    ASSERT_EQ(analysedEnergy.size(), 2u);
    EXPECT_GT(analysedEnergy[0], 0);
    ASSERT_EQ(countsAfterAnalysis.size(), 2u);
    // 0x0001FF plus one carries into the middle byte and gives 0x000200. The second round must
    // leave that value as it is.
    EXPECT_EQ(countsAfterAnalysis[0], 0x000200);
    EXPECT_EQ(countsAfterAnalysis[1], 0x000200);
    EXPECT_EQ(ws->State().MeasuredPointCount, 0);
}

} // namespace
