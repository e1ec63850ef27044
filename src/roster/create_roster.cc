#include "roster/create_roster.h"

#include "app/run_context.h"

namespace vossik {

void createRoster(RunContext&) {}

}  // namespace vossik
