/*
 * Writes timing milestones to standard error when ORUK_MILESTONES is set; the environment is read
 * once and cached, so setting or clearing the variable later in the run has no effect.
 */
#include "app/gui/Milestones.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace oruk::gui {

bool MilestonesOn() {
    static const bool on = std::getenv("ORUK_MILESTONES") != nullptr;
    return on;
}

void Milestone(const char* name) {
    if (!MilestonesOn())
        return;
    // steady_clock is CLOCK_MONOTONIC on Linux: one clock for every process of the machine.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    // Both times are in nanoseconds: the CPU time is folded from seconds and nanoseconds into one
    // 64-bit count.
    std::fprintf(stderr, "oruk-milestone %s %lld %lld\n", name, static_cast<long long>(ns),
                 static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
    std::fflush(stderr);
}

} // namespace oruk::gui
