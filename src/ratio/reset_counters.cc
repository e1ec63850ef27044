#include "ratio/reset_counters.h"

#include "app/run_context.h"

namespace vossik {

void resetAllCounters(RunContext&) {}

}  // namespace vossik
