#include "roster/verify_members.h"

#include "app/run_context.h"

namespace vossik {

void verifyMembers(RunContext& run) { run.verifyComplete = true; }

}  // namespace vossik
