// The daily event's working copy of the roster (MemberTable): the few fields
// of each member the countdown walks while it rewrites members.dat. The
// event makes it, passes it on and drops it; no other command has one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vossik {

class RosterFile;

struct MemberEntry {
  int16_t userNumber = -1;
  std::string name;
  int16_t daysLeft = -1;
  int16_t dropToSecurity = -1;
};

// One entry per roster record, in roster order, sized to the roster.
struct MemberTable {
  std::vector<MemberEntry> entries;
};

// Copies userNumber, name, daysLeft and dropToSecurity of every record of
// the open roster, from record 0 to the end, marked records included.
void loadRoster(RosterFile& roster, MemberTable& table);

}  // namespace vossik
