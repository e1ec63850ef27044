/*
 * Packs and replaces members.dat in a temporary board directory, then compares the new roster and
 * the backup byte for byte with the records expected. The new roster is first written as
 * members.bak and then trades names with members.dat, by one exchange or by three renames where
 * exchange isn't supported. Failures are injected at the single steps to check that a complete
 * members.dat remains. The last test opens RosterFile directly, to cover its modes and its record
 * buffer.
 */
#include "board/roster_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::FakePlatform;
using testing::FileCall;
using testing::TempBoard;

// Joins the records into the image expected on disk, with nothing between them.
std::vector<uint8_t> bytesOf(const std::vector<MemberRecord>& records) {
  std::vector<uint8_t> bytes;
  for (const MemberRecord& r : records) bytes.insert(bytes.end(), r.bytes().begin(), r.bytes().end());
  return bytes;
}

// Sets the mark on a copy; a purge removes such records, a name-only pack keeps them.
MemberRecord marked(MemberRecord record) {
  record.setDeleteMark(1);
  return record;
}

// Every byte of a record distinct, reserved bytes included, so that a copy
// that is not byte for byte shows.
MemberRecord full(int userNumber, const std::string& name, int days) {
  MemberRecord record = TempBoard::member(userNumber, name, days);
  std::vector<uint8_t> bytes(record.bytes().begin(), record.bytes().end());
  // The user number goes into the value, so the same offset differs between records: byte 129 is
  // 129 for user 0 and 142 for user 1. Mixed-up records are noticed, not just damaged ones.
  for (size_t i = 129; i < kMemberRecordSize; ++i) bytes[i] = static_cast<uint8_t>(userNumber * 13 + i);
  // The name field starts at offset 6 with a length byte, and the text follows up to offset 36.
  // For "Ann" the filling begins at 6 + 1 + 3 = 10, so unused bytes behind the name must survive a
  // copy too.
  for (size_t i = 6 + 1 + name.size(); i < 37; ++i) bytes[i] = static_cast<uint8_t>(i);  // after the name
  return MemberRecord(bytes);
}

class PackRosterTest : public ::testing::Test {
 protected:
  std::unique_ptr<RosterFile> pack(const std::string& name, PackMode mode) {
    // Drops the list of removed records and passes on the open roster, which is null if there was
    // nothing to pack.
    return packRoster(fake.files, name, mode).roster;
  }
  std::vector<uint8_t> bytes(const std::string& name) { return board.dir.readBytes(name); }

  TempBoard board;
  // Takes board.root(), so board has to be declared first.
  FakePlatform fake{board.root()};
};

TEST_F(PackRosterTest, PurgeKeepsSurvivorsInOrderByteForByteAndTheOldRosterAsBackup) {
  // Index 2 goes because its name equals the key "0", indexes 1 and 4 because of their mark. That
  // leaves 0, 3 and 5.
  const std::vector<MemberRecord> roster = {full(0, "Ann", 5), marked(full(1, "Bob", 0)), full(2, "0", 9),
                                            full(3, "Cy", 3),  marked(full(4, "Di", 0)),  full(5, "Ed", 1)};
  board.writeRoster(roster);
  // An older backup must not block the pack; afterwards it is gone and the old roster stands in
  // its place.
  board.dir.write("members.bak", "an older backup");
  std::unique_ptr<RosterFile> file = pack("0", PackMode::Purge);

  EXPECT_EQ(bytes("members.dat"), bytesOf({roster[0], roster[3], roster[5]}));
  EXPECT_EQ(bytes("members.bak"), bytesOf(roster));
  EXPECT_FALSE(board.dir.exists("m.dat"));
  // Handed back open for update on the new roster, at record 0.
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->count(), 3);
  // read() returns a reference to the file object's record buffer, and write() stores that buffer.
  // The change therefore reaches the file without being passed along.
  file->read(1).setDaysLeft(77);
  file->write(1);
  file->close();
  EXPECT_EQ(board.readRoster()[1].daysLeft(), 77);
}

TEST_F(PackRosterTest, ReportsTheRecordsItRemovedWithTheirOldIndexesAndWhy) {
  const std::vector<MemberRecord> roster = {full(0, "Ann", 5), marked(full(1, "Bob", 0)),
                                            marked(full(2, "ann", 9)), full(3, "Cy", 3)};
  board.writeRoster(roster);
  PackResult result = packRoster(fake.files, "ANN", PackMode::Purge);
  result.roster->close();
  const std::vector<RemovedMember>& removed = result.removed;
  // Stops the test if the count is wrong, because the entries are read by index below.
  ASSERT_EQ(removed.size(), 3u);
  EXPECT_EQ(removed[0].index, 0);
  EXPECT_EQ(removed[0].cause, PackCause::Name);
  EXPECT_EQ(removed[1].index, 1);
  EXPECT_EQ(removed[1].cause, PackCause::Mark);
  EXPECT_EQ(removed[2].index, 2);
  // The name is checked ahead of the mark, so a record to which both apply is reported with the
  // cause Name.
  EXPECT_EQ(removed[2].cause, PackCause::Name);  // marked, but of the name
  EXPECT_EQ(removed[2].record.name(), "ann");
  EXPECT_EQ(board.readRoster().size(), 1u);
}

TEST_F(PackRosterTest, NamesAreComparedInCapitalsOfAsciiLettersOnly) {
  struct Case {
    const char* label;
    std::string key;
    std::vector<std::string> names;
    std::vector<std::string> survivors;
  };
  // With the key "J\x81rg", the names "j\x81rg" and "J\x81RG" match since just their ASCII letters
  // differ in case; "J\x9Arg" survives. Blanks before or after a name make it a different one.
  const std::vector<Case> cases = {
      {"small letters and capitals", "john smith", {"John Smith", "JOHN SMITH", "Jon Smith"}, {"Jon Smith"}},
      // 0x81 is u-umlaut, 0x9A its capital: different names to the roster.
      {"letters above 127", "J\x81rg", {"J\x9Arg", "j\x81rg", "J\x81RG"}, {"J\x9Arg"}},
      {"blanks count", "Ann", {"Ann ", " Ann", "ann"}, {"Ann ", " Ann"}},
      {"the name 0", "0", {"0", "00", "O"}, {"00", "O"}},
  };
  for (const Case& c : cases) {
    // Each case gets its own directory, so no backup or roster carries over.
    TempBoard b;
    FakePlatform f(b.root());
    std::vector<MemberRecord> roster;
    for (size_t i = 0; i < c.names.size(); ++i) roster.push_back(TempBoard::member(int(i), c.names[i], 4));
    b.writeRoster(roster);
    packRoster(f.files, c.key, PackMode::NameOnly).roster->close();
    std::vector<std::string> left;
    for (const MemberRecord& m : b.readRoster()) left.push_back(m.name());
    EXPECT_EQ(left, c.survivors) << c.label;
  }
}

TEST_F(PackRosterTest, NameOnlyCopiesMarkedRecordsWithTheirMark) {
  const std::vector<MemberRecord> roster = {marked(full(0, "Ann", 0)), full(1, "Bob", 3),
                                            marked(full(2, "Cy", 0))};
  board.writeRoster(roster);
  pack("bob", PackMode::NameOnly)->close();
  EXPECT_EQ(bytes("members.dat"), bytesOf({roster[0], roster[2]}));
  // Cy was index 2 and moves up to 1 once Bob is gone; the mark moves along.
  EXPECT_EQ(board.readRoster()[1].deleteMark(), 1);
}

TEST_F(PackRosterTest, APackThatKeepsNobodyLeavesAnEmptyRoster) {
  const std::vector<MemberRecord> roster = {marked(full(0, "Ann", 0)), full(1, "ANN", 3)};
  board.writeRoster(roster);
  // One record goes by its name and mark, the other by its name. The outcome is an existing file
  // of length 0, not a missing one, and the backup still has both records.
  std::unique_ptr<RosterFile> file = pack("Ann", PackMode::Purge);
  EXPECT_EQ(file->count(), 0);
  file->close();
  EXPECT_TRUE(bytes("members.dat").empty());
  EXPECT_EQ(bytes("members.bak"), bytesOf(roster));
}

TEST_F(PackRosterTest, WithoutARosterNothingHappens) {
  // A null roster alone doesn't say why. Here the file is missing; with an empty file it is null
  // as well, but rosterWasEmpty is set.
  EXPECT_EQ(pack("0", PackMode::Purge), nullptr);
  EXPECT_FALSE(board.dir.exists("members.dat"));
  EXPECT_FALSE(board.dir.exists("members.bak"));
  EXPECT_TRUE(fake.sink.beforeClears.empty());
  EXPECT_EQ(testing::rowTrimmed(fake.screen(), 10), "");
}

TEST_F(PackRosterTest, AnEmptyRosterIsToldAndLeftAsItIs) {
  board.dir.write("members.dat", "");
  for (PackMode mode : {PackMode::Purge, PackMode::NameOnly}) {
    PackResult packed = packRoster(fake.files, "0", mode);
    EXPECT_TRUE(packed.rosterWasEmpty);
    EXPECT_EQ(packed.roster, nullptr);
    EXPECT_TRUE(packed.removed.empty());
  }
  EXPECT_EQ(bytes("members.dat"), std::vector<uint8_t>());
  EXPECT_FALSE(board.dir.exists("members.bak"));
  // One close for each of the two modes: the file is opened to find out its length and must be
  // closed again although no roster is returned.
  EXPECT_EQ(fake.files.callCount(FileCall::Close, "members.dat"), 2);
  EXPECT_TRUE(fake.sink.beforeClears.empty());
}

// A failure at any step ends the run, and members.dat is then the old roster
// or the new one, complete, never missing.
TEST_F(PackRosterTest, AFailureAtAnyStepLeavesACompleteRoster) {
  const std::vector<MemberRecord> roster = {full(0, "Ann", 5), marked(full(1, "Bob", 0)), full(2, "Cy", 3)};
  const std::vector<uint8_t> before = bytesOf(roster);
  const std::vector<uint8_t> after = bytesOf({roster[0], roster[2]});
  struct Case {
    const char* label;
    // Makes the exchange report that it isn't supported, which leads to the three renames.
    bool exchangeUnsupported;
    FileCall call;
    const char* file;
    // Matching calls let through before the failure; 1 hits the write of the second surviving
    // record.
    int skip;
    std::string place;
    bool swapped;  // members.dat holds the new roster afterwards
  };
  // Up to the exchange just members.bak has been touched, so the old roster remains. Once the
  // names are exchanged, a failed directory flush leaves the new one. In the fallback, a failure
  // of the second rename comes when members.dat is already called m.dat, so the first rename has
  // to be undone for the old roster to be back. When the third fails, the new roster is in place
  // already.
  const std::vector<Case> cases = {
      {"first write of the backup", false, FileCall::Write, "members.bak", 0, "write record 0 of members.bak",
       false},
      {"second write of the backup", false, FileCall::Write, "members.bak", 1,
       "write record 1 of members.bak", false},
      {"flush of the backup", false, FileCall::Sync, "members.bak", 0, "flush members.bak", false},
      {"exchange", false, FileCall::Exchange, "members", 0, "exchange members.dat and members.bak", false},
      {"directory flush", false, FileCall::SyncDirectory, "members", 0, "flush the directory of members.dat",
       true},
      {"first rename", true, FileCall::Rename, "members.dat", 0, "rename members.dat to m.dat", false},
      {"second rename", true, FileCall::Rename, "members.bak", 0, "rename members.bak to members.dat", false},
      {"third rename", true, FileCall::Rename, "m.dat", 0, "rename m.dat to members.bak", true},
  };
  for (const Case& c : cases) {
    TempBoard b;
    FakePlatform f(b.root());
    b.writeRoster(roster);
    // Set in addition to the failure under test, so both apply in the same run.
    if (c.exchangeUnsupported) f.files.failOn(FileCall::Exchange, "members", kExchangeUnsupported);
    f.files.failOn(c.call, c.file, kDiskWriteError, c.skip);
    try {
      packRoster(f.files, "0", PackMode::Purge);
      ADD_FAILURE() << c.label << ": no run-time error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), kDiskWriteError) << c.label;
      EXPECT_EQ(e.place(), c.place) << c.label;
    }
    // Checked before the content, as a missing roster is the worst outcome and reading it would
    // tell nothing.
    ASSERT_TRUE(b.dir.exists("members.dat")) << c.label;
    EXPECT_EQ(b.dir.readBytes("members.dat"), c.swapped ? after : before) << c.label;
  }
}

TEST_F(PackRosterTest, WhereNamesCannotBeExchangedThreeRenamesDoTheSwap) {
  const std::vector<MemberRecord> roster = {full(0, "Ann", 5), marked(full(1, "Bob", 0))};
  board.writeRoster(roster);
  fake.files.failOn(FileCall::Exchange, "members", kExchangeUnsupported);
  pack("0", PackMode::Purge)->close();
  // The empty name counts the renames of any file: members.dat to m.dat, members.bak to
  // members.dat, m.dat to members.bak.
  EXPECT_EQ(fake.files.callCount(FileCall::Rename, ""), 3);
  EXPECT_EQ(bytes("members.dat"), bytesOf({roster[0]}));
  EXPECT_EQ(bytes("members.bak"), bytesOf(roster));
  EXPECT_FALSE(board.dir.exists("m.dat"));
}

TEST_F(PackRosterTest, AnExistingSwapNameStopsTheFallbackWithTheOldRosterInPlace) {
  const std::vector<MemberRecord> roster = {full(0, "Ann", 5), marked(full(1, "Bob", 0))};
  board.writeRoster(roster);
  // The fallback needs this name for itself and must not overwrite what is there, so its first
  // rename fails with kAccessDenied.
  board.dir.write("m.dat", "left over");
  fake.files.failOn(FileCall::Exchange, "members", kExchangeUnsupported);
  try {
    pack("0", PackMode::Purge);
    FAIL() << "no run-time error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kAccessDenied);
    EXPECT_EQ(e.place(), "rename members.dat to m.dat");
  }
  EXPECT_EQ(bytes("members.dat"), bytesOf(roster));
  // The new roster had already been written as members.bak when the swap was refused, so the
  // backup holds the survivors and not the old records.
  EXPECT_EQ(bytes("members.bak"), bytesOf({roster[0]}));
  EXPECT_EQ(board.dir.read("m.dat"), "left over");
}

// The roster keeps its own owner and mode through a pack and a
// replacement, whatever the backup it trades names with had: a root-owned
// members.bak of mode 0600 must not make members.dat root's.
TEST_F(PackRosterTest, TheRosterKeepsItsOwnerAndModeNotTheBackups) {
  // Changing a file's owner takes root. Run as an ordinary user, the test keeps the caller's own
  // id and checks in effect the mode alone.
  const bool root = geteuid() == 0;
  const uid_t boardUser = root ? 4242 : geteuid();
  const std::vector<MemberRecord> roster = {full(0, "Ann", 5), marked(full(1, "Bob", 0)), full(2, "Cy", 3)};
  auto ownerAndMode = [&](const char* name) {
    struct stat info;
    EXPECT_EQ(stat(board.dir.file(name).c_str(), &info), 0) << name;
    // The mask drops the file type bits and keeps the permission bits, so the result can be
    // compared with 0664.
    return std::make_pair(info.st_uid, info.st_mode & 07777);
  };
  for (bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replaceRoster" : "packRoster");
    board.writeRoster(roster);
    // The file must exist with its own mode and owner before the swap, as these are what could
    // wrongly pass to members.dat.
    board.dir.write("members.bak", "root's old backup");
    ASSERT_EQ(chmod(board.dir.file("members.dat").c_str(), 0664), 0);
    ASSERT_EQ(chmod(board.dir.file("members.bak").c_str(), 0600), 0);
    if (root) {
      ASSERT_EQ(chown(board.dir.file("members.dat").c_str(), boardUser, boardUser), 0);
      ASSERT_EQ(chown(board.dir.file("members.bak").c_str(), 0, 0), 0);
    }
    if (replacing) {
      // Replacing takes the same route as packing: the old roster is found in members.bak
      // afterwards.
      replaceRoster(fake.files, std::vector<MemberRecord>{roster[2]});
    } else {
      pack("0", PackMode::Purge)->close();
    }
    EXPECT_EQ(ownerAndMode("members.dat"), std::make_pair(boardUser, 0664u));
    EXPECT_EQ(bytes("members.bak"), bytesOf(roster));
  }
}

TEST(RosterFile, UpdateNeedsTheFileAndCreateEmptiesIt) {
  TempBoard board;
  FakePlatform fake(board.root());
  try {
    RosterFile missing(fake.files, OpenMode::Update);
    FAIL() << "opened a missing roster";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
    EXPECT_EQ(e.place(), "open members.dat");
  }
  EXPECT_FALSE(board.dir.exists("members.dat"));

  board.writeRoster({TempBoard::member(0, "Ann", 1), TempBoard::member(1, "Bob", 2)});
  // Create drops the two records just written, so the count starts at 0. Update on a missing file,
  // above, fails and makes none.
  RosterFile roster(fake.files, OpenMode::Create);
  EXPECT_EQ(roster.count(), 0);
  // current() is the buffer that write(0) stores, so it has to be filled first.
  roster.current() = TempBoard::member(7, "Cy", 3);
  roster.write(0);
  // Writing record 0 moves the position behind it, which is the end in a file of one record.
  EXPECT_TRUE(roster.atEnd());
  EXPECT_EQ(roster.read(0).name(), "Cy");
  roster.close();
  EXPECT_EQ(bytesOf(board.readRoster()), bytesOf({TempBoard::member(7, "Cy", 3)}));
}

}  // namespace
}  // namespace vossik
