#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace oruk::cli {

// Ctrl-C and SIGTERM during a device run: instead of killing the process with the device busy
// (its lamps on, the run half done), they ask the run to stop, so it ends as a stop does and
// sends "X0000". While this object lives the signals only note themselves (a watcher thread
// passes them on), and the thread that drives the device blocks them, so no device read is
// broken off half way.
class InterruptStop {
public:
    explicit InterruptStop(std::function<void()> stop);
    ~InterruptStop();
    InterruptStop(const InterruptStop&) = delete;
    InterruptStop& operator=(const InterruptStop&) = delete;

    int Signal() const { return signal_; } // the signal taken, 0 when none came

private:
    std::function<void()> stop_;
    std::atomic<int> signal_{0};
    std::atomic<bool> done_{false};
    std::thread waiter_;
};

} // namespace oruk::cli
