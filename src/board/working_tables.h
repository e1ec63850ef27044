// The daily event's working copy of the roster (MemberTable): the few fields
// of each member the countdown walks while it rewrites members.dat, and the
// records themselves, kept as the day changes them, so that members.dat is
// read once for the day. The event makes it, passes it on and drops it; no
// other command has one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/member_record.h"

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
  // As loaded: what the day's tests go by.
  std::vector<MemberEntry> entries;
  // The records as members.dat holds them now: as loaded, then as the day
  // writes them (marks, countdown), then the pack's survivors.
  std::vector<MemberRecord> records;
};

// Copies userNumber, name, daysLeft and dropToSecurity of every record of
// the open roster, from record 0 to the end, marked records included, and
// keeps the records.
void loadRoster(RosterFile& roster, MemberTable& table);

}  // namespace vossik
