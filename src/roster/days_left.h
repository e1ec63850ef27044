// The daily countdown of the members' days: warnings, expiry, and the
// removal of expired members from the roster.
#pragma once

namespace vossik {

struct RunContext;

// Walks the run's MemberTable (loaded from members.dat): records a first or
// second warning for members whose days left equal a warning value and, for
// members at 0 days, an expiry that drops their host level and marks their
// roster record; then counts every positive days-left count in members.dat
// down by one, and packs the marked members out (members.bak keeps the
// roster as it was). Throws RunError on a failed file operation; what was
// written before stays written.
void updateDaysLeft(RunContext& run);

}  // namespace vossik
