// A reply that comes after its command was written again: the answer to the repeated write must
// not be taken for the reply to the next command (and every reply after it be one behind).
#include "device/DeviceLink.h"
#include "device/SimulatedDevice.h"

#include <deque>
#include <gtest/gtest.h>

namespace oruk {
namespace {

// The simulated device behind a USB pipe that keeps the replies in order and hands each over
// `delays` ms after the device answered (1 ms for the replies after the listed ones).
class SlowPipe final : public DeviceTransport {
public:
    SlowPipe(SimClock& clock, SimulatedDevice& device, std::deque<int> delays)
        : clock_(clock), device_(device), delays_(std::move(delays)) {
        device_.SetInputHandler([this](const std::uint8_t* data, std::size_t size) {
            const int delay = delays_.empty() ? 1 : delays_.front();
            if (!delays_.empty())
                delays_.pop_front();
            pending_.push_back({clock_.NowMs() + delay, std::vector<std::uint8_t>(data, data + size)});
        });
    }
    void SetInputHandler(InputHandler handler) override { input_ = std::move(handler); }
    void SetChangeHandler(ChangeHandler handler) override { device_.SetChangeHandler(std::move(handler)); }
    bool Open(std::uint16_t v, std::uint16_t p) override { return device_.Open(v, p); }
    bool IsOpen() const override { return device_.IsOpen(); }
    bool IsPluggedIn() override { return device_.IsPluggedIn(); }
    void Close() override { device_.Close(); }
    int OutputReportLength() override { return device_.OutputReportLength(); }
    bool Write(const std::vector<std::uint8_t>& report) override {
        const bool ok = device_.Write(report);
        Deliver();
        return ok;
    }
    void Flush() override {}
    std::string StringDescriptor(int index) override { return device_.StringDescriptor(index); }

private:
    struct Reply {
        std::int64_t due;
        std::vector<std::uint8_t> data;
    };
    // Hands over the replies that are due, in order; a later one waits behind an earlier one.
    void Deliver() {
        while (!pending_.empty() && pending_.front().due <= clock_.NowMs()) {
            const Reply r = pending_.front();
            pending_.pop_front();
            input_(r.data.data(), r.data.size());
        }
        if (!pending_.empty())
            clock_.At(pending_.front().due, [this] { Deliver(); });
    }

    SimClock& clock_;
    SimulatedDevice& device_;
    std::deque<int> delays_;
    std::deque<Reply> pending_;
    InputHandler input_;
};

TEST(LateReply, TheRepeatedWritesAnswerIsNotTheNextCommandsReply) {
    SimClock clock;
    SimulatedDevice device(clock);
    // The first reply comes after the 100 ms wait, so the command is written again; the answer to
    // that second write is still under way when the exchange ends with the first one.
    SlowPipe pipe(clock, device, {150, 101});
    DeviceLink link(pipe, clock);
    pipe.SetChangeHandler([&] { link.DeviceChanged(); });
    link.DeviceChanged(true);

    const LinkState state = link.State();
    EXPECT_EQ(state.DeviceSerialNo, "0A1B2C3D4E5F");
    const auto sent = device.Commands();
    ASSERT_GE(sent.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 7),
              (std::vector<std::string>{"R0000", "R0000", "R0100", "R0200", "R0300", "R0400", "R0500"}));
    // The link is in step afterwards.
    ASSERT_TRUE(link.SendCommand("R0600"));
    EXPECT_EQ(link.ReplyText(), "R0600");
}

} // namespace
} // namespace oruk
