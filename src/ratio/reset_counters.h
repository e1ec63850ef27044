// The "/7" command: every user's activity counters set to 0.
#pragma once

#include <cstdint>
#include <optional>

namespace vossik {

struct RunContext;

// Asks whether to reset every user's activity counters; on Y resets them.
// Returns how many users' counters changed, or nothing when not confirmed.
std::optional<int64_t> resetAllCounters(RunContext& run);

}  // namespace vossik
