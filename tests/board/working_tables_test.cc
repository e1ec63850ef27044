/*
 * Loads a roster of 902 records into a table that already holds more entries, and checks that the
 * table ends up with exactly the roster's records, in order.
 */
#include "board/working_tables.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/roster_file.h"
#include "platform/files.h"
#include "support/temp_board.h"
#include "util/text.h"

namespace vossik {
namespace {

using testing::TempBoard;

TEST(LoadRoster, EveryRecordMarkedOrNotAndMoreThanNineHundred) {
  TempBoard board;
  std::vector<MemberRecord> members;
  // Days left are i - 1, so record 901 must come back with 900, and its drop level is 901 % 7 = 5.
  for (int i = 0; i < 902; ++i)
    members.push_back(TempBoard::member(i, "M" + std::to_string(i), i - 1, 20, i % 7));
  members[3].setDeleteMark(1);
  members[5].setName("");
  board.writeRoster(members);
  std::unique_ptr<Files> files = makePosixFiles(board.root());
  RosterFile roster(*files, OpenMode::Update);
  MemberTable table;
  table.entries.resize(2000);  // what an earlier load left
  loadRoster(roster, table);

  ASSERT_EQ(table.entries.size(), 902u);
  const MemberEntry& last = table.entries[901];
  EXPECT_EQ(last.userNumber, 901);
  EXPECT_EQ(last.name, "M901");
  EXPECT_EQ(last.daysLeft, 900);
  EXPECT_EQ(last.dropToSecurity, 901 % 7);
  EXPECT_EQ(table.entries[3].name, "M3");
  EXPECT_EQ(table.entries[5].name, "");
  // A nameless record must not pass for the end of the table.
  EXPECT_FALSE(isEndMarker(table.entries[5].name));
  EXPECT_TRUE(roster.atEnd());
}

}  // namespace
}  // namespace vossik
