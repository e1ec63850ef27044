// The "/5" ratio check: security levels raised and lowered by upload/download and message/call ratios.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/notice_files.h"
#include "board/roster_file.h"

namespace vossik {

struct RunContext;
struct RatioSettings;
class HostUserRecord;

// A user's level after the ratio rules: each rule that fires adds or takes
// off adjustAmount, then the level is held within lowestSecurity and
// highestSecurity.
struct RatioAdjustment {
  int16_t level = 0;
  std::string rules;  // the rules that fired, in order: "M1, F2"
};

// Applies the rules of the settings' mode to the user's counters:
//   M1 messages > 0 and calls / raiseCallsPerMessage < messages: raise
//   M2 messages > 0 and calls / lowerCallsPerMessage > messages: lower
//   M3 no messages and calls >= lowerCallsPerMessage: lower
//   F1, F2 (and K1, K2 on kilobytes) with uploads > 0: downloads /
//   raiseFileRatio < uploads raises, downloads / lowerFileRatio > uploads
//   lowers.
// Division truncates toward zero. The sum is taken in full before the
// clamp, so nothing wraps. Throws RunError 200 for a divisor of 0 it would
// use, which readRatioSettings already refuses.
RatioAdjustment adjustSecurityLevel(const RatioSettings& settings, const HostUserRecord& user);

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
// active since Ratios.dat was taken), writes the new levels, records a
// raised (First) or lowered (Second) notice in the user's slot, removes the
// changed users from the roster, writes the notice files and, with VERIFY,
// takes the snapshot anew. Each change is logged as it is made, each notice
// once its files are written. Throws RunError on a failed file operation.
RatioCheckResult checkRatios(RunContext& run);

}  // namespace vossik
