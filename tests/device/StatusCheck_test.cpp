/*
 * Runs RunStatusCheck over DeviceLink and SimulatedDevice on a simulated clock and checks the
 * final StatusCheckView and each view pushed to an observer. An online device gets three output
 * groups in the 0, 500 and 1000 ms slots and a closing command after 1500 ms. Progress counts 15
 * ms steps, step lamps light one by one, and the values show after 400 ms. With no device, or with
 * a blank hardware version, nothing is sent and the check ends with a red or yellow lamp,
 * placeholder texts and the exit button visible.
 */
#include "device/SimulatedDevice.h"
#include "device/StatusCheck.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace oruk {
namespace {

// Keeps each view update in order, so tests can follow lamps and progress over time.
struct ViewLog : StatusCheckObserver {
    std::vector<StatusCheckView> views;
    void Update(const StatusCheckView& v) override { views.push_back(v); }
};

TEST(StatusCheck, OnlineDeviceGetsEachOutputGroupOnceInOrder) {
    SimClock clock;
    SimulatedDevice sim(clock);
    DeviceLink link(sim, clock);
    link.DeviceChanged(true);
    sim.ClearLog();
    ViewLog log;
    const auto out = RunStatusCheck(link, clock, &log);

    EXPECT_TRUE(out.Online);
    EXPECT_TRUE(out.ErrorText.empty());
    // The first three commands form the first group, "A0000" and "B00FF" the second, "A00FF" the
    // third, and "X0000" closes the check.
    EXPECT_EQ(sim.Commands(),
              (std::vector<std::string>{"C007F", "F00FF", "A00FF", "A0000", "B00FF", "A00FF", "X0000"}));
    // The groups fall in their time slots: first at once, second from 500 ms, third from 1000 ms.
    const auto sent = sim.Log();
    EXPECT_LT(sent[2].Ms, 500);
    EXPECT_GE(sent[3].Ms, 500);
    EXPECT_LT(sent[4].Ms, 1000);
    EXPECT_GE(sent[5].Ms, 1000);
    EXPECT_GT(sent[6].Ms, 1500);

    EXPECT_EQ(out.View.Lamp, StatusLampColour::Green);
    EXPECT_EQ(out.View.Model, "Kv-50");
    EXPECT_EQ(out.View.Serial, "0A1B2C3D4E5F");
    EXPECT_EQ(out.View.HardwareVersion, kPlainHardwareVersion);
    EXPECT_EQ(out.View.StatusText, "Done.");
    EXPECT_EQ(out.View.Progress, 100);
    EXPECT_EQ(out.View.StepLampsOn, 7);
    EXPECT_FALSE(out.View.ExitButtonVisible);

    // The values appear only after 400 ms, the lamps light one by one.
    ASSERT_FALSE(log.views.empty());
    EXPECT_FALSE(log.views.front().ValuesShown);
    EXPECT_EQ(log.views.front().StepLampsOn, 1);
    int lamps = 0;
    for (const auto& v : log.views) {
        EXPECT_GE(v.StepLampsOn, lamps);
        lamps = v.StepLampsOn;
        if (v.ValuesShown) {
            // Progress counts 15 ms steps, so Progress * 15 > 400 means the values appear only
            // once 400 ms have passed.
            EXPECT_GT(v.Progress * 15, 400);
        }
    }
}

TEST(StatusCheck, NoDeviceSendsNothingAndOffersTheExit) {
    SimClock clock;
    SimulatedDevice sim(clock);
    sim.Unplug();
    DeviceLink link(sim, clock);
    link.DeviceChanged(true);
    const auto out = RunStatusCheck(link, clock);
    EXPECT_FALSE(out.Online);
    EXPECT_FALSE(out.DeviceHeld);
    EXPECT_EQ(sim.WriteCount(), 0);
    // Even without a device the check runs its full 1500 ms before ending.
    EXPECT_GE(clock.NowMs(), 1500);
    EXPECT_EQ(out.View.Lamp, StatusLampColour::Red);
    EXPECT_EQ(out.View.Model, "None!");
    EXPECT_EQ(out.View.Serial, "None!");
    EXPECT_EQ(out.View.HardwareVersion, "None!");
    EXPECT_EQ(out.View.StatusText, "O.R.U.K.並未啟動！請檢查電源是否開啟，USB連線是否正常。");
    EXPECT_TRUE(out.View.ExitButtonVisible);
}

TEST(StatusCheck, EmptyHardwareVersionIsAUsbFault) {
    SimClock clock;
    SimulatedDeviceConfig config;
    // A blank hardware version leaves the model known but is treated as a USB fault: the link goes
    // offline and nothing is sent.
    config.HardwareVersion = " ";
    SimulatedDevice sim(clock, config);
    DeviceLink link(sim, clock);
    link.DeviceChanged(true);
    sim.ClearLog();
    const auto out = RunStatusCheck(link, clock);
    EXPECT_FALSE(out.Online);
    EXPECT_FALSE(link.Online());
    EXPECT_EQ(sim.WriteCount(), 0);
    EXPECT_EQ(out.View.Lamp, StatusLampColour::Yellow);
    EXPECT_EQ(out.View.Model, "Kv-50");
    EXPECT_EQ(out.View.HardwareVersion, "USB Status Error!");
    EXPECT_EQ(out.View.StatusText, "USB介面異常！請檢查O.R.U.K.的USB連線");
    EXPECT_TRUE(out.View.ExitButtonVisible);
}

} // namespace
} // namespace oruk

namespace oruk {
namespace {

TEST(StatusCheck, LampValueAndOutputMomentsByFifteenMillisecondSteps) {
    SimClock clock;
    SimulatedDeviceConfig config;
    // A 1 ms latency keeps each write inside the 15 ms step in which it was sent.
    config.LatencyMs = 1;
    SimulatedDevice sim(clock, config);
    DeviceLink link(sim, clock);
    link.DeviceChanged(true);
    sim.ClearLog();
    ViewLog log;
    const std::int64_t t0 = clock.NowMs();
    RunStatusCheck(link, clock, &log);

    // p = elapsed ms div 15; lamp k + 1 lights when 15 p passes 200 k, the values after 400.
    struct {
        int p;
        int lamps;
        bool values;
    } moments[] = {{13, 1, false}, {14, 2, false}, {26, 2, false}, {27, 3, true}, {40, 3, true},
                   {41, 4, true},  {53, 4, true},  {54, 5, true},  {66, 5, true}, {67, 6, true},
                   {80, 6, true},  {81, 7, true},  {99, 7, true}};
    for (const auto& m : moments) {
        const auto v = std::find_if(log.views.begin(), log.views.end(),
                                    [&](const StatusCheckView& view) { return view.Progress == m.p; });
        ASSERT_NE(v, log.views.end()) << m.p;
        EXPECT_EQ(v->StepLampsOn, m.lamps) << m.p;
        EXPECT_EQ(v->ValuesShown, m.values) << m.p;
        EXPECT_EQ(v->StatusText, "Environment Setup. Please Wait....") << m.p;
    }
    // Each output group goes out in the first 15 ms step of its slot: 0, at or after 500, at or
    // after 1000; the closing command once more than 1500 ms have passed.
    const auto sent = sim.Log();
    ASSERT_EQ(sent.size(), 7u);
    auto step = [&](std::size_t i) { return (sent[i].Ms - t0) / 15 * 15; };
    EXPECT_EQ(step(0), 0);
    // The first 15 ms step at or after 500 is 34 * 15 = 510; at or after 1000 it is 67 * 15 =
    // 1005.
    EXPECT_EQ(step(3), 510);
    EXPECT_EQ(step(5), 1005);
    EXPECT_GT(sent[6].Ms - t0, 1500);
    EXPECT_LE(sent[6].Ms - t0, 1515);
}

} // namespace
} // namespace oruk
