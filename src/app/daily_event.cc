#include "app/daily_event.h"

#include "app/run_context.h"

namespace vossik {

void runDailyEvent(RunContext&) {}

}  // namespace vossik
