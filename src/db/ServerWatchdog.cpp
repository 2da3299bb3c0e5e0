#include "db/ServerWatchdog.h"

#include <cstdlib>
#include <string>
#include <sys/socket.h>

namespace oruk {

namespace {
constexpr int kDefaultStatementSeconds = 13;
constexpr int kSilenceMarginSeconds = 2; // the server's own cancel comes first when it still runs
} // namespace

std::chrono::seconds ServerStatementTimeout() {
    static const std::chrono::seconds timeout = [] {
        const char* text = std::getenv("ORUK_SERVER_TIMEOUT");
        if (text && *text) {
            char* end = nullptr;
            const long seconds = std::strtol(text, &end, 10);
            if (*end == '\0' && seconds > 0 && seconds <= 3600)
                return std::chrono::seconds(seconds);
        }
        return std::chrono::seconds(kDefaultStatementSeconds);
    }();
    return timeout;
}

std::chrono::seconds ServerSilenceLimit() {
    return ServerStatementTimeout() + std::chrono::seconds(kSilenceMarginSeconds);
}

ServerWatchdog::ServerWatchdog() : thread_([this] { Watch(); }) {}

ServerWatchdog::~ServerWatchdog() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ServerWatchdog::Arm(int socket, std::chrono::milliseconds limit) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        socket_ = socket;
        deadline_ = std::chrono::steady_clock::now() + limit;
        armed_ = socket >= 0;
        fired_ = false;
        // A watcher already due to wake before this deadline looks again then: calls that follow
        // each other closely cost no thread switch.
        wake = armed_ && deadline_ < wakeAt_;
    }
    if (wake)
        wake_.notify_all();
}

bool ServerWatchdog::Disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
    const bool fired = fired_;
    fired_ = false;
    return fired;
}

void ServerWatchdog::Watch() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (armed_ && std::chrono::steady_clock::now() >= deadline_) {
            // Under the lock: Disarm() cannot return in between, so only a call still waiting
            // is cut off.
            ::shutdown(socket_, SHUT_RDWR);
            fired_ = true;
            armed_ = false;
        } else if (armed_) {
            wakeAt_ = deadline_;
            wake_.wait_until(lock, wakeAt_);
        } else {
            wakeAt_ = std::chrono::steady_clock::time_point::max();
            wake_.wait(lock);
        }
    }
}

} // namespace oruk
