// The "/5" ratio check: security levels raised and lowered by upload/download and message/call ratios.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/notice_files.h"
#include "board/roster_file.h"
#include "ratio/ratio_rules.h"

namespace vossik {

struct RunContext;

// What the ratio check did.
struct RatioCheckResult {
  int64_t checked = 0;  // users examined
  int64_t raised = 0;
  int64_t lowered = 0;
  std::vector<RemovedMember> removed;
  std::vector<WrittenNotice> notices;
};

// Examines every host user not listed in exclude.txt whose level lies in
// lowestSecurity <= level < highestSecurity (and, with VERIFY, who was
// active since Ratios.dat was taken; see ratio_rules.h), writes the new levels, records a
// raised (First) or lowered (Second) notice in the user's slot, removes the
// changed users from the roster, writes the notice files and, with VERIFY,
// takes the snapshot anew. Each change is logged as it is made, each notice
// once its files are written. Throws RunError on a failed file operation.
RatioCheckResult checkRatios(RunContext& run);

}  // namespace vossik
