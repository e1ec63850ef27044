#include "ratio/check_ratios.h"

#include "app/run_context.h"

namespace vossik {

void checkRatios(RunContext&) {}

}  // namespace vossik
