/*
 * Holds the writer, loader and name search of Ratios.dat to one byte layout. snapshotBytes builds
 * each expected 54-byte record by hand, so writeActivitySnapshot and loadActivityTable are both
 * measured against it and a mistake shared by the two would still show. Tests work on real files
 * in a TempBoard of their own, reached through makePosixFiles. Failure cases go through
 * expectRunError, which compares both the error code and the text saying which step on which file
 * failed.
 */
#include "board/activity_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/host_user_record.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::TempBoard;
using testing::UserSpec;

// Fails when the action returns normally as well as when it throws the wrong error. ADD_FAILURE
// does not end the test, so later checks on the files still run. The place must match as a whole,
// not as a part of a longer text.
void expectRunError(const std::function<void()>& action, int code, const std::string& place) {
  try {
    action();
    ADD_FAILURE() << "no error, expected " << place;
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), code);
    EXPECT_EQ(e.place(), place);
  }
}

// Byte 0 holds the name's length, its text starts at byte 1, calls take bytes 32 and 33, and the
// counters follow from byte 34, low byte first. Five counters of four bytes end exactly at byte
// 53. Nothing here checks sizes: a name over 31 characters would run into calls, and a sixth
// counter would write past the vector.
std::vector<uint8_t> snapshotBytes(const std::string& name, int16_t calls, std::vector<int32_t> counters) {
  std::vector<uint8_t> bytes(54, 0);
  bytes[0] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), bytes.begin() + 1);
  bytes[32] = static_cast<uint8_t>(calls & 0xFF);
  bytes[33] = static_cast<uint8_t>((calls >> 8) & 0xFF);
  // The cast to unsigned comes before the shift, so negative counters split into their two's
  // complement bytes: -9 becomes F7 FF FF FF, and 70000 becomes 70 11 01 00.
  for (size_t i = 0; i < counters.size(); ++i)
    for (int b = 0; b < 4; ++b)
      bytes[34 + 4 * i + b] = static_cast<uint8_t>((static_cast<uint32_t>(counters[i]) >> (8 * b)) & 0xFF);
  return bytes;
}

std::vector<uint8_t> join(const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> all;
  for (const auto& r : records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

TEST(WriteActivitySnapshot, OneRecordPerHostUserDownloadsBeforeUploads) {
  TempBoard board;
  // The longest name the layout takes: it fills bytes 1 to 31 and ends right before calls.
  const std::string longName(31, 'L');
  board.writeUsers(std::vector<UserSpec>{{.name = "Ann Lee",
                                          .level = 5,
                                          .calls = -2,
                                          .filesUploaded = 3,
                                          .filesDownloaded = 40,
                                          .kbUploaded = 70000,
                                          .kbDownloaded = -9,
                                          .messages = 6},
                                         {.name = longName, .level = 100},
                                         {.name = "", .level = 0, .calls = 1}});
  // 270 old bytes against the 162 of three new records: any tail left behind would break the
  // comparison below.
  board.dir.write("Ratios.dat", std::string(54 * 5, 'x'));  // a longer earlier snapshot
  auto files = makePosixFiles(board.root());
  writeActivitySnapshot(*files, "bbs");
  EXPECT_EQ(board.dir.readBytes("Ratios.dat"),
            join({snapshotBytes("Ann Lee", -2, {40, 3, -9, 70000, 6}),
                  snapshotBytes(longName, 0, {0, 0, 0, 0, 0}), snapshotBytes("", 1, {0, 0, 0, 0, 0})}));
}

TEST(WriteActivitySnapshot, ReadsTheBoardDirectoryGivenAndReusesAFileInCapitals) {
  TempBoard board;
  board.dir.makeDirectory("other/mwork");
  HostUserRecord bo = TempBoard::user({.name = "Bo"});
  board.dir.writeBytes("other/mwork/users.dat", std::vector<uint8_t>(bo.bytes().begin(), bo.bytes().end()));
  board.dir.write("RATIOS.DAT", "old");
  auto files = makePosixFiles(board.root());
  writeActivitySnapshot(*files, "other");
  // Where file names are case-sensitive these would be two files, so a second one in the other
  // spelling must not appear beside the old one.
  EXPECT_FALSE(board.dir.exists("Ratios.dat"));
  EXPECT_EQ(board.dir.readBytes("RATIOS.DAT"), snapshotBytes("Bo", 0, {0, 0, 0, 0, 0}));
}

TEST(WriteActivitySnapshot, FailuresNameTheFile) {
  {
    TempBoard board;
    auto files = makePosixFiles(board.root());
    expectRunError([&] { writeActivitySnapshot(*files, "bbs"); }, kFileNotFound, "open bbs/mwork/users.dat");
    EXPECT_FALSE(board.dir.exists("Ratios.dat"));
  }
  {
    // The snapshot is put in place only once complete: the previous one
    // stays, or none is made.
    for (bool earlier : {false, true}) {
      TempBoard board;
      // An empty user file opens without error, so the failure comes from reading its first
      // record: a user file needs at least one.
      board.dir.write("bbs/mwork/users.dat", "");
      if (earlier) board.dir.write("RATIOS.DAT", "the previous check's");
      auto files = makePosixFiles(board.root());
      expectRunError([&] { writeActivitySnapshot(*files, "bbs"); }, kDiskReadError,
                     "read record 0 of bbs/mwork/users.dat");
      EXPECT_EQ(board.dir.exists("RATIOS.DAT"), earlier);
      if (earlier) {
        EXPECT_EQ(board.dir.read("RATIOS.DAT"), "the previous check's");
      }
      EXPECT_FALSE(board.dir.exists("Ratios.dat"));
      EXPECT_FALSE(board.dir.exists("RATIOS.DAT.tmp"));
      EXPECT_FALSE(board.dir.exists("Ratios.dat.tmp"));
    }
  }
}

TEST(LoadActivityTable, ReadsEveryRecordAsWritten) {
  TempBoard board;
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < 1000; ++i)
    records.push_back(snapshotBytes("User " + std::to_string(i), 1, {i, 2, 3, 4, 5}));
  records[7][40] = 'z';  // a position after a name carries no meaning but is read as it stands
  board.dir.writeBytes("Ratios.dat", join(records));
  auto files = makePosixFiles(board.root());
  ActivityTable table = loadActivityTable(*files);
  ASSERT_EQ(table.size(), 1000u);
  // Entry numbers start at 1 while the vector starts at 0, so entry 1000 is the record made with i
  // = 999.
  for (size_t number = 1; number <= 1000; ++number) {
    const std::vector<uint8_t>& expected = records[number - 1];
    EXPECT_EQ(std::vector<uint8_t>(table.entry(number).bytes().begin(), table.entry(number).bytes().end()),
              expected);
  }
  EXPECT_EQ(table.entry(1000).userName(), "User 999");
  EXPECT_EQ(table.entry(1000).filesDownloaded(), 999);
  EXPECT_EQ(findSnapshot(table, "user 999"), 1000u);
  EXPECT_EQ(findSnapshot(table, "User 1000"), std::nullopt);
}

TEST(LoadActivityTable, EmptyPartialAndMissingFilesFail) {
  struct Case {
    const char* label;
    bool present;
    size_t bytes;
    int code;
    const char* place;
  };
  // Record numbers in these messages count from 0, unlike the table's entry numbers. In the
  // "partial last" case 109 bytes are two whole records and one byte more, so records 0 and 1 are
  // read and record 2 fails; a cut tail is an error and is not dropped.
  for (const Case& c :
       std::vector<Case>{{"empty", true, 0, kDiskReadError, "read record 0 of Ratios.dat"},
                         {"partial first", true, 30, kDiskReadError, "read record 0 of Ratios.dat"},
                         {"partial last", true, 54 * 2 + 1, kDiskReadError, "read record 2 of Ratios.dat"},
                         {"missing", false, 0, kFileNotFound, "open Ratios.dat"}}) {
    SCOPED_TRACE(c.label);
    TempBoard board;
    if (c.present) board.dir.write("Ratios.dat", std::string(c.bytes, '\0'));
    auto files = makePosixFiles(board.root());
    expectRunError([&] { loadActivityTable(*files); }, c.code, c.place);
  }
}

// Of two names that differ in letter case alone, the lower number wins. The fifth entry is the end
// marker: a name of length 1 whose character is zero, which differs from the empty third name of
// length 0. Cy stands behind it as the sixth entry and is therefore not found. A trailing space
// counts as part of the name.
TEST(FindSnapshot, FirstEntryInAnyLetterCaseAndNothingPastTheEndMarker) {
  ActivityTable table;
  for (const std::string& name :
       std::vector<std::string>{"Ann Lee", "ANN LEE", "", "bob", std::string(1, '\0'), "Cy"})
    table.add(ActivitySnapshot(snapshotBytes(name, 0, {0, 0, 0, 0, 0})));
  EXPECT_EQ(findSnapshot(table, "ann lee"), 1u);
  EXPECT_EQ(findSnapshot(table, "ANN LEE"), 1u);
  EXPECT_EQ(findSnapshot(table, ""), 3u);  // the empty name is an ordinary name
  EXPECT_EQ(findSnapshot(table, "BOB"), 4u);
  EXPECT_EQ(findSnapshot(table, "Cy"), std::nullopt);
  EXPECT_EQ(findSnapshot(table, "Ann Lee "), std::nullopt);
}

}  // namespace
}  // namespace vossik
