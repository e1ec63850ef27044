// The "/6" command: every user of one security level moved to another.
#pragma once

#include <cstdint>
#include <vector>

namespace vossik {

struct RunContext;

// One confirmed change: every user of oldLevel given newLevel.
struct LevelChange {
  int oldLevel;
  int newLevel;
  int64_t usersChanged;
};

// Asks whether to change levels, then which level to which, and makes each
// change confirmed with Y, as often as the sysop asks. Returns the changes
// made, in order.
std::vector<LevelChange> changeSecurityLevels(RunContext& run);

}  // namespace vossik
