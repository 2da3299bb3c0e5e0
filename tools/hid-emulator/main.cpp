// oruk-hid-emulator: the simulated Kv-50 served through a USB gadget's HID function, so that a host
// talks to it through its own USB and HID stack. Each output report the host writes arrives on the
// function node (e.g. /dev/hidg0) without the report id; the simulated device's reply goes back as
// an input report. Needs a kernel with configfs USB gadgets (libcomposite, usb_f_hid) and a device
// controller, e.g. dummy_hcd's dummy_udc.0.
#include "Gadget.h"
#include "ProbeOperator.h"
#include "core/Settings.h"
#include "device/Clock.h"
#include "device/SimulatedDevice.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace oruk;

volatile std::sig_atomic_t stopSignal = 0;

constexpr const char* kUsage =
    "usage: oruk-hid-emulator [--stores-calibration] [--silent COMMAND]... [--log FILE]\n"
    "                         [--udc NAME] [--configfs DIR] [--gadget NAME]\n"
    "       oruk-hid-emulator --print-subject\n"
    "Serves the simulated Kv-50 (registers, probe, sounds, calibration storage, a balanced virtual\n"
    "subject and an operator who follows the device's lamps) through a configfs USB gadget bound to\n"
    "the device controller NAME (dummy_udc.0). --silent leaves a command unanswered; --log writes\n"
    "every command received, and what the operator did, with the milliseconds since the start.\n"
    "--print-subject prints the subject's 24 currents (uA by point index) and exits.\n";

struct Options {
    bool storesCalibration = false;
    std::set<std::string> silent;
    std::string log;
    std::string udc = "dummy_udc.0";
    std::string configfs = "/sys/kernel/config";
    std::string gadget = "kv50";
    bool printSubject = false;
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--stores-calibration")
            o.storesCalibration = true;
        else if (arg == "--silent")
            o.silent.insert(value());
        else if (arg == "--log")
            o.log = value();
        else if (arg == "--udc")
            o.udc = value();
        else if (arg == "--configfs")
            o.configfs = value();
        else if (arg == "--gadget")
            o.gadget = value();
        else if (arg == "--print-subject")
            o.printSubject = true;
        else
            throw std::invalid_argument("unknown option " + arg);
    }
    return o;
}

// The device as the other tests simulate it; with default settings a measurement reads the
// subject's currents back.
SimulatedDeviceConfig DeviceConfig(bool storesCalibration) {
    SimulatedDeviceConfig config;
    config.StoresCalibration = storesCalibration;
    config.LatencyMs = 1;
    const Settings defaults;
    if (storesCalibration) {
        config.GripCountL = config.SdvL - 20; // a little off: the gain trim has something to do
    } else {
        config.GripCountL = defaults.ProbeSdvL;
        config.GripCountH = defaults.ProbeSdvH;
    }
    return config;
}

VirtualSubject Subject() {
    VirtualSubject subject;
    subject.Currents = BalancedSubjectCurrents();
    subject.PauseMs = 50;
    subject.HoldMs = 60000; // the operator lifts the probe when the device shows the result
    return subject;
}

std::string CommandText(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.pop_back();
    return text;
}

// Waits up to timeoutMs for the node to become ready for `events`; false on timeout or a stop.
bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, timeoutMs);
    return n > 0 && (p.revents & events) && !stopSignal;
}

int Serve(const Options& o) {
    SteadyClock clock;
    SimulatedDevice device(clock, DeviceConfig(o.storesCalibration));
    device.SetSubject(Subject());
    ProbeOperator person(device, Settings{}.Tables());
    std::vector<std::uint8_t> reply;
    device.SetInputHandler(
        [&reply](const std::uint8_t* data, std::size_t size) { reply.assign(data, data + size); });
    device.Open(kDeviceVendorId, kDeviceProductId);

    std::ofstream log;
    if (!o.log.empty()) {
        log.open(o.log, std::ios::trunc);
        if (!log)
            throw std::runtime_error("cannot write " + o.log);
    }
    const std::int64_t start = clock.NowMs();
    auto note = [&](const std::string& text) {
        if (log)
            log << clock.NowMs() - start << ' ' << text << std::endl;
    };

    const int reportLength = device.OutputReportLength() - 1;
    GadgetIdentity identity{kDeviceVendorId, kDeviceProductId,           "Sorvan",
                            "Kv-50",         device.StringDescriptor(3), reportLength};
    Gadget gadget(o.configfs, o.gadget);
    gadget.Create(identity, o.udc);

    // The node goes away while the gadget is unbound (the device pulled out) and comes back with it.
    int fd = -1;
    std::vector<std::uint8_t> buffer(256);
    while (!stopSignal) {
        if (fd < 0) {
            const auto node = gadget.FunctionNode();
            fd = node.empty() ? -1 : ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            note("# node " + node.string());
        }
        if (!WaitFor(fd, POLLIN, 200))
            continue;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            note(std::string("# node closed: ") + std::strerror(errno));
            ::close(fd);
            fd = -1;
            continue;
        }
        const std::string command = CommandText(buffer.data(), static_cast<std::size_t>(n));
        note(command);
        if (const std::string act = person.Receive(command); !act.empty())
            note("# " + act);
        // The simulated device takes reports with their id byte (0) in front.
        std::vector<std::uint8_t> report(static_cast<std::size_t>(n) + 1, 0);
        std::copy_n(buffer.begin(), n, report.begin() + 1);
        reply.clear();
        device.Write(report);
        if (reply.empty() || o.silent.count(command))
            continue;
        reply.resize(static_cast<std::size_t>(reportLength), 0);
        if (!WaitFor(fd, POLLOUT, 500) || ::write(fd, reply.data(), reply.size()) < 0)
            note("# reply to " + command + " not sent");
    }
    if (fd >= 0)
        ::close(fd);
    gadget.Unbind();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const Options o = ParseOptions(argc, argv);
        if (o.printSubject) {
            const PointValues currents = BalancedSubjectCurrents();
            for (int p = 1; p <= kPointCount; ++p)
                std::cout << currents[p] << (p < kPointCount ? ' ' : '\n');
            return 0;
        }
        struct sigaction action {};
        action.sa_handler = [](int) { stopSignal = 1; };
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
        return Serve(o);
    } catch (const std::invalid_argument& e) {
        std::cerr << "oruk-hid-emulator: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "oruk-hid-emulator: " << e.what() << "\n";
        return 1;
    }
}
