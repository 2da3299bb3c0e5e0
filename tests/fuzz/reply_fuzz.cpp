// Device replies as the USB device may send them: every input report, string descriptor and
// missing reply comes from the fuzz input. The command set never crashes and its values stay in
// the ranges their registers can hold.
#include "device/Clock.h"
#include "device/DeviceLink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Every answer the link gets comes from the fuzz input: report length, write outcome, reply bytes
// and string descriptors. Runs thus cover failed writes, lost replies, short or long reports and
// arbitrary descriptors.
class FuzzTransport final : public oruk::DeviceTransport {
public:
    explicit FuzzTransport(FuzzedDataProvider& in) : in_(in) {}
    void SetInputHandler(InputHandler handler) override { input_ = std::move(handler); }
    void SetChangeHandler(ChangeHandler) override {}
    bool Open(std::uint16_t, std::uint16_t) override { return open_ = true; }
    bool IsOpen() const override { return open_; }
    bool IsPluggedIn() override { return true; }
    void Close() override { open_ = false; }
    // Lengths of 0 or shorter than a command must still be framed without a crash.
    int OutputReportLength() override { return in_.ConsumeIntegralInRange<int>(0, 70); }
    bool Write(const std::vector<std::uint8_t>&) override {
        // 0 fails the write, 1 accepts it without a reply, and 2 or 3 deliver 0 to 70 reply bytes
        // at once, during the write.
        switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return false; // write failed
        case 1:
            return true; // no reply
        default: {
            const auto bytes = in_.ConsumeBytes<std::uint8_t>(in_.ConsumeIntegralInRange<std::size_t>(0, 70));
            if (input_)
                input_(bytes.data(), bytes.size());
            return true;
        }
        }
    }
    void Flush() override {}
    std::string StringDescriptor(int) override { return in_.ConsumeRandomLengthString(40); }

private:
    FuzzedDataProvider& in_;
    InputHandler input_;
    bool open_ = false;
};

// Aborting marks the input as failing for the fuzzer.
void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    oruk::SimClock clock;
    FuzzTransport transport(in);
    oruk::DeviceLink link(transport, clock);
    link.DeviceChanged(true);
    const oruk::LinkState state = link.State();
    // Whatever the replies, the serial never exceeds 12 characters and both references fit in 16
    // bits.
    Check(state.DeviceSerialNo.size() <= 12);
    Check(state.DeviceSdvL >= 0 && state.DeviceSdvL <= 0xFFFF);
    Check(state.DeviceSdvH >= 0 && state.DeviceSdvH <= 0xFFFF);
    for (int i = 0; i < 4; ++i) {
        const int sample = link.ReadProbeSample();
        // A sample must stay within 12 bits, 0 to 0xFFF.
        Check(sample >= 0 && sample <= 0xFFF);
    }
    const long long count = link.ReadUsageCounter(in.ConsumeBool());
    Check(count >= 0 && count <= oruk::kUsageCounterMax);
    const oruk::GainRegisters g = link.ReadGainRegisters();
    for (const int v : {g.CrgH, g.CrgL, g.MrgH, g.MrgL})
        Check(v >= 0 && v <= 0xFF);
    // Writing back what was read, and a sound number of any int including negatives, must not
    // crash.
    link.WriteGainRegisters(g);
    link.PlayDeviceSound(in.ConsumeIntegral<int>());
    return 0;
}
