// oruk-link-watch: the device link on the real transport, left running while the device is pulled
// out and plugged in again (tests/vm/guest-checks.sh). Prints one line per tray change and, after
// each device change, whether the link is on line with the serial number it read:
//   tray 16 ORUK 已中斷連線！
//   link online 0A1B2C3D4E5F
// Ends with 0 once the link went off line and came back on line, with 1 after SECONDS seconds.
#include "device/Clock.h"
#include "device/DeviceLink.h"
#include "device/HidapiTransport.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>

namespace {

using namespace oruk;

std::mutex printing;

void Print(const std::string& line) {
    std::lock_guard lock(printing);
    std::cout << line << std::endl;
}

struct TrayPrinter : DeviceLinkObserver {
    void TrayChanged(const TrayNotice& notice) override {
        Print("tray " + std::to_string(notice.IconIndex) + " " +
              (notice.ShowBalloon ? notice.ShowBalloon->Text : std::string("-")));
    }
};

void PrintLink(const DeviceLink& link) {
    const LinkState s = link.State();
    Print(std::string("link ") + (s.DeviceOnline ? "online " : "offline ") +
          (s.DeviceSerialNo.empty() ? "-" : s.DeviceSerialNo));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: oruk-link-watch SECONDS\n";
        return 2;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[1]));
    SteadyClock clock;
    HidapiTransport transport;
    DeviceLink link(transport, clock);
    TrayPrinter printer;
    link.SetObserver(&printer);
    std::mutex mutex;
    std::condition_variable changed;
    bool wentOffline = false, back = false;
    transport.SetChangeHandler([&] {
        link.DeviceChanged();
        PrintLink(link);
        std::lock_guard lock(mutex);
        wentOffline = wentOffline || !link.Online();
        back = wentOffline && link.Online();
        changed.notify_all();
    });
    link.DeviceChanged(true);
    PrintLink(link);
    std::unique_lock lock(mutex);
    const bool done = changed.wait_until(lock, deadline, [&] { return back; });
    lock.unlock();
    transport.SetChangeHandler(nullptr);
    link.SetObserver(nullptr);
    return done ? 0 : 1;
}
