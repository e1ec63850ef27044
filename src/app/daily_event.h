// The daily membership event: the run with no parameter.
#pragma once

namespace vossik {

struct RunContext;

// Counts the members' days down, warns, expires and removes members, writes
// their notice files and enrols users who newly qualify.
void runDailyEvent(RunContext& run);

}  // namespace vossik
