/*
 * Fills the table's two lists in one pass over the roster, so `entries[i]` and `records[i]`
 * describe the same record i.
 */
#include "board/working_tables.h"

#include "board/roster_file.h"

namespace vossik {

void loadRoster(RosterFile& roster, MemberTable& table) {
  // Emptied first, so loading again leaves no old rows.
  table.entries.clear();
  table.records.clear();
  table.entries.reserve(static_cast<size_t>(roster.count()));
  table.records.reserve(static_cast<size_t>(roster.count()));
  for (int64_t index = 0; !roster.atEnd(); ++index) {
    const MemberRecord& record = roster.read(index);
    table.entries.push_back(
        MemberEntry{record.userNumber(), record.name(), record.daysLeft(), record.dropToSecurity()});
    table.records.push_back(record);
  }
}

}  // namespace vossik
