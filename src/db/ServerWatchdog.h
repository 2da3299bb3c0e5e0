#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace oruk {

// How long one statement may take on the database server (the server cancels it then), and how
// long the workstation waits for a server that does not answer at all before it cuts the
// connection off itself. ORUK_SERVER_TIMEOUT (whole seconds) sets the first, e.g. for tests.
std::chrono::seconds ServerStatementTimeout();
std::chrono::seconds ServerSilenceLimit();

// Cuts off one call into the server that outlives its limit by shutting the connection's socket
// down: a server whose process stopped never answers, and libpq would wait for it forever.
// The socket is only shut down, never closed, so the descriptor cannot be reused meanwhile.
class ServerWatchdog {
public:
    ServerWatchdog();
    ~ServerWatchdog();
    ServerWatchdog(const ServerWatchdog&) = delete;
    ServerWatchdog& operator=(const ServerWatchdog&) = delete;

    void Arm(int socket, std::chrono::milliseconds limit);
    // Ends the watch; true when the limit passed and the connection was cut off.
    bool Disarm();

private:
    void Watch();
    std::mutex mutex_;
    std::condition_variable wake_;
    int socket_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    // When the watching thread looks next (max: only when woken).
    std::chrono::steady_clock::time_point wakeAt_ = std::chrono::steady_clock::time_point::max();
    bool armed_ = false;
    bool fired_ = false;
    bool stop_ = false;
    std::thread thread_; // last: starts once the state above exists
};

} // namespace oruk
