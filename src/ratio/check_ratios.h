// The "/5" ratio check: security levels raised and lowered by upload/download and message/call ratios.
#pragma once

namespace vossik {

struct RunContext;

void checkRatios(RunContext& run);

}  // namespace vossik
