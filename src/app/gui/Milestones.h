#pragma once

namespace oruk::gui {

// Moments of the start-up and of opening windows, for the benchmarks that time fresh processes:
// with ORUK_MILESTONES in the environment each is one line "oruk-milestone NAME NANOSECONDS CPU" on
// standard error: the time on the system's monotonic clock, so that the launching process can set
// it against its own, and the processor time the process has used so far, which a busy machine
// disturbs less. Without the variable a milestone costs one test of a flag.
void Milestone(const char* name);
// Whether milestones are reported in this process.
bool MilestonesOn();

} // namespace oruk::gui
