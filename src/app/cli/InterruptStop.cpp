#include "app/cli/InterruptStop.h"

#include <chrono>
#include <csignal>
#include <pthread.h>

namespace oruk::cli {

namespace {

volatile std::sig_atomic_t g_taken = 0;

void TakeStopSignal(int signal) {
    if (g_taken == 0)
        g_taken = signal;
}

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

struct sigaction g_previous[2];

} // namespace

InterruptStop::InterruptStop(std::function<void()> stop) : stop_(std::move(stop)) {
    g_taken = 0;
    struct sigaction take {};
    take.sa_handler = TakeStopSignal;
    sigemptyset(&take.sa_mask);
    take.sa_flags = SA_RESTART;
    sigaction(SIGINT, &take, &g_previous[0]);
    sigaction(SIGTERM, &take, &g_previous[1]);
    // The device thread never takes the signal: a read waiting for the device is not broken off.
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    waiter_ = std::thread([this, set] {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        while (!done_) {
            if (g_taken != 0 && signal_ == 0) {
                signal_ = g_taken;
                stop_();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

InterruptStop::~InterruptStop() {
    done_ = true;
    waiter_.join();
    if (g_taken != 0 && signal_ == 0)
        signal_ = g_taken; // came after the last look, while the run was ending anyway
    sigaction(SIGINT, &g_previous[0], nullptr);
    sigaction(SIGTERM, &g_previous[1], nullptr);
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace oruk::cli
