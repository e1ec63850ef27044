// The "/6" command: every user of one security level moved to another.
#pragma once

namespace vossik {

struct RunContext;

void changeSecurityLevels(RunContext& run);

}  // namespace vossik
