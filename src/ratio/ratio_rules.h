// What the ratio check decides for each host user: whether it examines him
// (exclude.txt as readRatioExclusions reads it, the level range, with
// VERIFY his activity since Ratios.dat) and the level the ratio rules give
// him. Shared by "/5", which acts on it,
// and by the ratio report, which shows it.
#pragma once

#include <cstdint>
#include <string>

#include "board/exclusion_list.h"

namespace vossik {

class ActivityTable;
class HostUserRecord;
struct RatioSettings;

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

// Active since the snapshot, as far as the tests the mode applies can see:
// calls and files downloaded both changed (file-count test), messages
// changed (message test), kilobytes downloaded changed (kilobyte test).
// Uploads alone never count; a user not in the snapshot is not active.
bool activeSince(const RatioSettings& settings, const ActivityTable& snapshot, const HostUserRecord& user);

// Everything the check decides by, read before its sweep.
struct RatioRules {
  const RatioSettings& settings;
  const ExclusionTable& excluded;
  // With VERIFY, the snapshot the activity is measured against; null
  // without.
  const ActivityTable* snapshot = nullptr;
};

// Examined: not excluded, lowestSecurity <= level < highestSecurity, and,
// with VERIFY, active since the snapshot.
bool examinedByRatioCheck(const RatioRules& rules, const HostUserRecord& user);

}  // namespace vossik
