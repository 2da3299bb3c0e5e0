#include "core/Milestones.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace oruk {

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
    std::fprintf(stderr, "oruk-milestone %s %lld\n", name, static_cast<long long>(ns));
    std::fflush(stderr);
}

} // namespace oruk
