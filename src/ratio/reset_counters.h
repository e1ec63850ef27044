// The "/7" command: every user's activity counters set to 0.
#pragma once

namespace vossik {

struct RunContext;

void resetAllCounters(RunContext& run);

}  // namespace vossik
