#include "ratio/change_security.h"

#include "app/run_context.h"

namespace vossik {

void changeSecurityLevels(RunContext&) {}

}  // namespace vossik
