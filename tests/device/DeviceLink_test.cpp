/*
 * Drives DeviceLink against SimulatedDevice on a simulated clock to fix the command exchange and
 * the readings built on it. SendCommand writes a command in a framed report, then waits up to 100
 * ms for the reply. Not-taken replies, missing replies and failed writes retry up to three writes
 * in all, an error reply ends the exchange at once, and unplugging ends it without retrying.
 * DeviceChanged turns plug events into tray notices through the observer and reads the serial and,
 * for one hardware version, the reference registers. Probe, usage-counter, gain and sound calls
 * are checked for their commands, parsing and defaults.
 */
#include "device/DeviceLink.h"
#include "device/SimulatedDevice.h"

#include <gtest/gtest.h>
#include <optional>

namespace oruk {
namespace {

// Keeps every tray notice and fault balloon in arrival order and counts hide calls, so tests can
// assert how often each was raised.
struct RecordingLinkObserver : DeviceLinkObserver {
    std::vector<TrayNotice> tray;
    std::vector<Balloon> faults;
    int hidden = 0;
    void TrayChanged(const TrayNotice& n) override { tray.push_back(n); }
    void ProbeFaultBalloon(const Balloon& b) override { faults.push_back(b); }
    void HideBalloon() override { ++hidden; }
};

class LinkTest : public ::testing::Test {
protected:
    // The device's change handler is wired to the link before the first attach. The attach's
    // commands and tray notices are then cleared and t0 taken, so each test sees only its own
    // traffic and time.
    explicit LinkTest(SimulatedDeviceConfig config = {}) : sim(clock, config), link(sim, clock) {
        link.SetObserver(&observer);
        // Without this forwarding, Unplug and PlugIn on the simulator would never reach the link
        // and no tray notice would appear.
        sim.SetChangeHandler([this] { link.DeviceChanged(); });
        link.DeviceChanged(true);
        sim.ClearLog();
        observer.tray.clear();
        t0 = clock.NowMs();
    }
    std::int64_t Elapsed() { return clock.NowMs() - t0; }
    std::int64_t t0 = 0;
    SimClock clock;
    SimulatedDevice sim;
    DeviceLink link;
    RecordingLinkObserver observer;
};

TEST_F(LinkTest, RepeatedNotTakenRepliesGiveThreeWritesAndAnEmptyReply) {
    // Each not-taken reply ends its wait at once, so the link writes again until its third write,
    // then fails and clears the reply text; three exchanges of 2 ms latency give 6 ms.
    sim.QueueReply("Z0000", 3);
    EXPECT_FALSE(link.SendCommand("C0000"));
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"C0000", "C0000", "C0000"}));
    EXPECT_EQ(link.ReplyText(), "");
    EXPECT_FALSE(link.ReplyReady());
    // Each reply ends its wait at once: only the exchange latency passed.
    EXPECT_EQ(Elapsed(), 3 * 2);
}

TEST_F(LinkTest, NotTakenThenAnsweredStopsAtTheAnswer) {
    // The simulator's normal answer echoes the command, so the third write, after two not-taken
    // replies, is the one answered.
    sim.QueueReply("Z0000", 2);
    EXPECT_TRUE(link.SendCommand("C0000"));
    EXPECT_EQ(sim.WriteCount(), 3);
    EXPECT_EQ(link.ReplyText(), "C0000");
}

TEST_F(LinkTest, ErrorReplyEndsTheExchangeAfterOneWrite) {
    sim.QueueReply("Z0001");
    EXPECT_TRUE(link.SendCommand("D0000"));
    EXPECT_EQ(sim.WriteCount(), 1);
    EXPECT_EQ(link.ReplyText(), "Z0001");
}

TEST_F(LinkTest, NoReplyWaitsOneHundredMillisecondsPerAttempt) {
    sim.QueueNoReply(3);
    EXPECT_FALSE(link.SendCommand("F007F"));
    const auto log = sim.Log();
    ASSERT_EQ(log.size(), 3u);
    // Attempts are 102 ms apart (2 ms latency plus the 100 ms wait), so writes land at 0, 102 and
    // 204 and the exchange ends at 306.
    EXPECT_EQ(log[0].Ms - t0, 0);
    EXPECT_EQ(log[1].Ms - t0, 102); // write + latency + 100 ms
    EXPECT_EQ(log[2].Ms - t0, 204);
    EXPECT_EQ(Elapsed(), 306);
    EXPECT_EQ(link.ReplyText(), "");
}

TEST_F(LinkTest, WriteFailureFlushesWaitsAndWritesAgain) {
    // Failed writes reach no log entry; each is followed by a flush and a 100 ms wait, so the
    // third, successful write is logged at 200 ms.
    sim.QueueWriteFailure(2);
    EXPECT_TRUE(link.SendCommand("I0000"));
    EXPECT_EQ(sim.WriteCount(), 3);
    ASSERT_EQ(sim.Log().size(), 1u);
    EXPECT_EQ(sim.Log()[0].Ms - t0, 200);
    EXPECT_EQ(link.ReplyText(), "I0000");
}

TEST_F(LinkTest, ThreeWriteFailuresGiveUp) {
    sim.QueueWriteFailure(3);
    EXPECT_FALSE(link.SendCommand("I0000"));
    EXPECT_EQ(sim.WriteCount(), 3);
    EXPECT_TRUE(sim.Log().empty());
}

TEST_F(LinkTest, UnplugDuringTheWaitEndsTheExchangeAtOnce) {
    // One write of 2 ms, then the unplug leaves the link offline and not holding the device, with
    // one tray notice carrying icon 16, the same icon the off-line notice uses below.
    sim.UnplugDuringNextWait();
    EXPECT_FALSE(link.SendCommand("D0000"));
    EXPECT_EQ(sim.WriteCount(), 1);
    EXPECT_EQ(Elapsed(), 2); // no 100 ms wait, no second attempt
    EXPECT_FALSE(link.Online());
    EXPECT_FALSE(link.Held());
    ASSERT_EQ(observer.tray.size(), 1u);
    EXPECT_EQ(observer.tray[0].IconIndex, 16);
}

TEST_F(LinkTest, UnplugWhileAReplyIsMissingEndsTheExchange) {
    // Pulled out 50 ms into the wait for a reply that never comes: no further attempt.
    sim.QueueNoReply(3);
    // Schedules the unplug 50 ms into the first 100 ms wait, before any retry would be due.
    clock.At(t0 + 50, [this] { sim.Unplug(); });
    EXPECT_FALSE(link.SendCommand("D0000"));
    EXPECT_EQ(sim.WriteCount(), 1);
    EXPECT_FALSE(link.Held());
    EXPECT_FALSE(link.Online());
}

TEST_F(LinkTest, WithoutADeviceNothingIsSentAndTheLastReplyStays) {
    // This first exchange succeeds so a reply text exists; after the unplug nothing is written and
    // that text and its ready flag are kept.
    ASSERT_TRUE(link.SendCommand("K0001"));
    sim.Unplug();
    sim.ClearLog();
    EXPECT_FALSE(link.SendCommand("K0002"));
    EXPECT_EQ(sim.WriteCount(), 0);
    EXPECT_EQ(link.ReplyText(), "K0001");
    EXPECT_TRUE(link.ReplyReady());
}

TEST_F(LinkTest, ReportFraming) {
    // 9-byte report: id 0, the five characters, blanks.
    link.SendCommand("D0000");
    // The simulator's report length is 9: report id 0, the five command characters, then blanks. A
    // shorter length cuts the command ("R0D00" with 4 gives 0, 'R', '0', 'D'), and 6 fits it
    // exactly.
    EXPECT_EQ(sim.LastReport(), (std::vector<std::uint8_t>{0, 'D', '0', '0', '0', '0', ' ', ' ', ' '}));
    EXPECT_EQ(BuildOutputReport("R0D00", 4), (std::vector<std::uint8_t>{0, 'R', '0', 'D'}));
    EXPECT_EQ(BuildOutputReport("X0000", 6), (std::vector<std::uint8_t>{0, 'X', '0', '0', '0', '0'}));
}

TEST(ReplyText, ControlsAndBlanksAreTrimmedAtBothEnds) {
    // Leading blank and tab, trailing NULs and CR are cut, while the inner space stays; a size of
    // 0 reads nothing.
    const std::uint8_t data[] = {' ', '\t', 'D', '0', ' ', 'F', 'F', 0, 0, '\r'};
    EXPECT_EQ(ReplyTextFromReport(data, sizeof data), "D0 FF");
    EXPECT_EQ(ReplyTextFromReport(data, 0), "");
}

TEST(HexText, FormattingAndParsing) {
    struct {
        long long value;
        const char* text;
    } formats[] = {{0, "00"}, {10, "0A"}, {255, "FF"}, {256, "10"}, {0xABC, "AB"}, {-1, "FF"}};
    for (const auto& f : formats)
        EXPECT_EQ(FormatHex2(f.value), f.text) << f.value;

    struct {
        const char* text;
        long long value;
    } parses[] = {{"0F3C", 0xF3C}, {"0f", 15}, {"", 4060}, {"0G", 4060}, {"-1", 4060}, {" 1", 4060}};
    for (const auto& p : parses)
        EXPECT_EQ(ParseHexOr(p.text, 4060), p.value) << p.text;
}

TEST_F(LinkTest, AttachAndRemovalDriveTheTrayAndTheOnlineState) {
    // An unplug gives icon 16 with an error balloon and a plug-in gives icon 15 with an
    // information balloon. A DeviceChanged that alters nothing adds no notice.
    sim.Unplug();
    ASSERT_EQ(observer.tray.size(), 1u);
    EXPECT_EQ(observer.tray[0].IconIndex, 16);
    EXPECT_EQ(observer.tray[0].Hint, "Sorvan\r\nO.R.U.K. is off-line !!");
    ASSERT_TRUE(observer.tray[0].ShowBalloon);
    EXPECT_EQ(observer.tray[0].ShowBalloon->Text, "ORUK 已中斷連線！");
    EXPECT_EQ(observer.tray[0].ShowBalloon->Icon, BalloonIcon::Error);
    EXPECT_FALSE(link.Online());

    sim.PlugIn();
    ASSERT_EQ(observer.tray.size(), 2u);
    EXPECT_EQ(observer.tray[1].IconIndex, 15);
    EXPECT_EQ(observer.tray[1].Hint, "Sorvan\r\nO.R.U.K. is on-line.");
    ASSERT_TRUE(observer.tray[1].ShowBalloon);
    EXPECT_EQ(observer.tray[1].ShowBalloon->Title, "ORUK Information");
    EXPECT_EQ(observer.tray[1].ShowBalloon->Text, "ORUK 已連線");
    EXPECT_TRUE(link.Online());

    // Another HID device coming or going changes nothing.
    link.DeviceChanged();
    EXPECT_EQ(observer.tray.size(), 2u);
}

TEST(LinkAttach, FirstActivationShowsNoBalloon) {
    SimClock clock;
    SimulatedDevice sim(clock);
    DeviceLink link(sim, clock);
    RecordingLinkObserver observer;
    link.SetObserver(&observer);
    // Passing true marks the first activation: a tray notice still comes, but without a balloon.
    link.DeviceChanged(true);
    ASSERT_EQ(observer.tray.size(), 1u);
    EXPECT_FALSE(observer.tray[0].ShowBalloon);
    EXPECT_TRUE(link.Online());
}

TEST(LinkAttach, NoDeviceLeavesTheLinkOffline) {
    SimClock clock;
    SimulatedDevice sim(clock);
    sim.Unplug();
    DeviceLink link(sim, clock);
    link.DeviceChanged(true);
    EXPECT_FALSE(link.Held());
    EXPECT_FALSE(link.Online());
}

TEST(LinkAttach, StoredCalibrationDeviceReadsItsReferenceCounts) {
    SimClock clock;
    SimulatedDeviceConfig config;
    // The blanks after the version must not stop the match: the stored version reads back without
    // them and the reference registers are read.
    config.HardwareVersion = std::string(kStoredCalibrationVersion) + "   ";
    config.StoresCalibration = true;
    config.SdvL = 0x0F3C;
    config.SdvH = 0x0FA0;
    SimulatedDevice sim(clock, config);
    DeviceLink link(sim, clock);
    link.DeviceChanged(true);
    const LinkState s = link.State();
    EXPECT_TRUE(s.DeviceStoresCalibration);
    EXPECT_EQ(s.DeviceHardwareVersion, kStoredCalibrationVersion);
    EXPECT_EQ(s.DeviceSerialNo, "0A1B2C3D4E5F");
    EXPECT_EQ(s.DeviceSdvL, 0x0F3C);
    EXPECT_EQ(s.DeviceSdvH, 0x0FA0);
    // Registers 00 to 05 give the serial, two hex characters each, so six replies make the
    // 12-character serial; the reference registers follow.
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"R0000", "R0100", "R0200", "R0300", "R0400", "R0500",
                                                        "R0B00", "R0C00", "R0900", "R0A00"}));
}

TEST_F(LinkTest, OtherDevicesUseTheDefaultReferenceWithoutReadingRegisters) {
    // Replugging a device of plain version reads only the six serial registers, and both
    // references take the default 4060.
    sim.Unplug();
    sim.PlugIn();
    const LinkState s = link.State();
    EXPECT_FALSE(s.DeviceStoresCalibration);
    EXPECT_EQ(s.DeviceSdvL, 4060);
    EXPECT_EQ(s.DeviceSdvH, 4060);
    EXPECT_EQ(sim.Commands().size(), 6u); // serial registers only
}

TEST_F(LinkTest, UnansweredReferenceRegistersShortenTheTextOrFallBack) {
    // A missing fragment shortens the text; no text at all gives the default.
    sim.SetHardwareVersion(kStoredCalibrationVersion);
    sim.Unplug();
    sim.SetRegister(0x0B, 0x0F);
    sim.SetRegister(0x0C, 0x3C);
    // Six "R0000" replies make every serial fragment "00", giving the serial of twelve zeros.
    sim.QueueReply("R0000", 6); // serial
    sim.QueueNoReply(3);        // R0B00 unanswered three times
    sim.PlugIn();
    // After the serial and the lost R0B00, R0C00 answers "3C": DeviceSdvL = 0x3C.
    EXPECT_EQ(link.State().DeviceSdvL, 0x3C);
    EXPECT_EQ(link.State().DeviceSerialNo, "000000000000");
}

TEST_F(LinkTest, UsageCounterReadsAndSteps) {
    sim.SetRegister(6, 0x00);
    sim.SetRegister(7, 0x01);
    sim.SetRegister(8, 0x02);
    // Registers 6, 7 and 8 form the counter high byte first: 0x00, 0x01, 0x02 give 0x000102 = 258.
    EXPECT_EQ(link.ReadUsageCounter(false), 258);
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"R0600", "R0700", "R0800"}));
    sim.ClearLog();
    // Stepping reads the three registers, then writes 259 = 0x000103 back as "W0600", "W0701",
    // "W0803".
    EXPECT_EQ(link.ReadUsageCounter(true), 259);
    EXPECT_EQ(sim.Commands(),
              (std::vector<std::string>{"R0600", "R0700", "R0800", "W0600", "W0701", "W0803"}));
    EXPECT_EQ(link.State().DeviceUsageCount, 259);
    EXPECT_EQ(link.ReadUsageCounter(false), 259); // the device kept it
}

TEST_F(LinkTest, UsageCounterStaysAtItsLargestValue) {
    for (int reg = 6; reg <= 8; ++reg)
        sim.SetRegister(reg, 0xFF);
    // At 0xFFFFFF the step does not wrap to zero: the same FF bytes are written back.
    EXPECT_EQ(link.ReadUsageCounter(true), 0xFFFFFF);
    const auto commands = sim.Commands();
    EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()),
              (std::vector<std::string>{"W06FF", "W07FF", "W08FF"}));
}

TEST_F(LinkTest, UsageCounterWithoutRepliesIsZero) {
    // Nine lost replies cover three registers at three attempts each, so every fragment is missing
    // and the count is 0.
    sim.QueueNoReply(9);
    EXPECT_EQ(link.ReadUsageCounter(false), 0);
}

TEST_F(LinkTest, ProbeSamplesAndTheFaultBalloon) {
    // The sample is the hex after the first two reply characters: "D0FFF" gives 4095. An error
    // reply "Z0001" gives 1 and raises the fault balloon only once while the fault lasts. A good
    // reply hides it again, and a lost or non-hex reply gives 0.
    sim.QueueReply("D0FFF");
    EXPECT_EQ(link.ReadProbeSample(), 4095);
    sim.QueueReply("Z0001", 2);
    EXPECT_EQ(link.ReadProbeSample(), 1);
    EXPECT_EQ(link.ReadProbeSample(), 1);
    ASSERT_EQ(observer.faults.size(), 1u); // shown once while the fault lasts
    EXPECT_EQ(observer.faults[0].Text, "O.R.U.K. 檢測棒異常！請檢查..");
    EXPECT_EQ(observer.faults[0].Title, "ORUK Information");
    EXPECT_TRUE(link.State().ProbeAlarmShown);
    sim.QueueReply("D0123");
    EXPECT_EQ(link.ReadProbeSample(), 0x123);
    EXPECT_EQ(observer.hidden, 1);
    EXPECT_FALSE(link.State().ProbeAlarmShown);
    sim.QueueNoReply(3);
    EXPECT_EQ(link.ReadProbeSample(), 0);
    sim.QueueReply("D0XYZ");
    EXPECT_EQ(link.ReadProbeSample(), 0);
}

TEST_F(LinkTest, WithoutADeviceReadsGiveTheirDefaultsNotTheLastReply) {
    // After the unplug the kept reply text "D0FFF" must not be parsed again; each read returns its
    // own default.
    sim.QueueReply("D0FFF");
    ASSERT_EQ(link.ReadProbeSample(), 4095);
    sim.Unplug();
    EXPECT_EQ(link.ReadProbeSample(), 0);
    EXPECT_EQ(link.ReadGainRegisters(), GainRegisters{});
    EXPECT_EQ(link.ReadUsageCounter(false), 0);
}

TEST_F(LinkTest, GainRegistersReadWithDefaultsAndWriteAsTwoHexDigits) {
    sim.SetRegister(0x0D, 0x1E);
    sim.SetRegister(0x0E, 0x05);
    EXPECT_EQ(link.ReadGainRegisters(), (GainRegisters{0x1E, 0x05, 30, 29}));
    sim.QueueReply("R0D00");
    sim.QueueReply("R0E");   // no characters 4-5: default
    sim.QueueReply("R0FZZ"); // not hex: default
    sim.QueueNoReply(3);
    // Register 0D answers "00", so CrgH is 0. The short, non-hex and lost replies leave CrgL, MrgH
    // and MrgL at 29, 30 and 29.
    EXPECT_EQ(link.ReadGainRegisters(), (GainRegisters{0, 29, 30, 29}));

    sim.ClearLog();
    // Each value goes out through the two-hex-digit format, so 30 becomes "1E" and 0xABC becomes
    // "AB".
    link.WriteGainRegisters(GainRegisters{30, 5, 255, 0xABC});
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"W0D1E", "W0E05", "W0FFF", "W10AB"}));
    EXPECT_EQ(sim.Register(0x0E), 5);
}

TEST_F(LinkTest, SoundsSendTheirCommandsInOrder) {
    struct {
        int n;
        std::vector<std::string> commands;
    } cases[] = {{1, {"S8863"}},
                 {2, {"S885E", "S8862"}},
                 {3, {"S5662", "S8960"}},
                 {6, {"S6864", "S4F62"}},
                 {13, {"SC040"}},
                 {0, {}},
                 {14, {}}};
    for (const auto& c : cases) {
        sim.ClearLog();
        link.PlayDeviceSound(c.n);
        EXPECT_EQ(sim.Commands(), c.commands) << c.n;
    }
}

} // namespace
} // namespace oruk

namespace oruk {
namespace {

// A device whose reply comes a set time after each write, as a real one's does on its reader
// thread.
class LateDevice final : public DeviceTransport {
public:
    // Answers every write with "D0123" after a fixed delay on the simulated clock, so only the
    // timing varies between cases.
    LateDevice(SimClock& clock, int delayMs) : clock_(clock), delayMs_(delayMs) {}
    void SetInputHandler(InputHandler handler) override { input_ = std::move(handler); }
    void SetChangeHandler(ChangeHandler) override {}
    bool Open(std::uint16_t, std::uint16_t) override { return open_ = true; }
    bool IsOpen() const override { return open_; }
    bool IsPluggedIn() override { return true; }
    void Close() override { open_ = false; }
    int OutputReportLength() override { return 9; }
    bool Write(const std::vector<std::uint8_t>&) override {
        ++writes;
        clock_.At(clock_.NowMs() + delayMs_, [this] {
            const std::string reply = "D0123";
            if (input_)
                input_(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size());
        });
        return true;
    }
    void Flush() override {}
    std::string StringDescriptor(int) override { return "ORUK6-20040312-A01"; }
    int writes = 0;

private:
    SimClock& clock_;
    int delayMs_;
    InputHandler input_;
    bool open_ = false;
};

// At 99 or 100 ms the reply is inside the first 100 ms wait. At 400 ms no reply comes within any
// of the three waits, so the exchange fails after 300 ms with an empty reply.
TEST(LinkTiming, AReplyCountsWhenItComesWithin100MsOfTheWrite) {
    struct {
        int delayMs;
        int writes;
        std::int64_t took; // the simulated wait runs to its deadline, then looks for the reply
        bool answered;
        // 101: the first write's reply ends the second wait; then the answer to the second write
        // is let pass before the exchange ends.
    } cases[] = {{99, 1, 100, true}, {100, 1, 100, true}, {101, 2, 300, true}, {400, 3, 300, false}};
    for (const auto& c : cases) {
        SimClock clock;
        LateDevice device(clock, c.delayMs);
        DeviceLink link(device, clock);
        link.DeviceChanged(true);
        clock.Advance(1000); // the replies to the attach's register reads are in
        // Only the writes of the exchange under test are counted.
        device.writes = 0;
        const std::int64_t t0 = clock.NowMs();
        const bool answered = link.SendCommand("D0000");
        EXPECT_EQ(device.writes, c.writes) << c.delayMs;
        EXPECT_EQ(clock.NowMs() - t0, c.took) << c.delayMs;
        EXPECT_EQ(answered, c.answered) << c.delayMs;
        EXPECT_EQ(link.ReplyText(), c.answered ? "D0123" : "") << c.delayMs;
    }
}

} // namespace
} // namespace oruk
