/*
 * Checks the files a power cut can leave against the records that existed before or after the run.
 * A BoardCuts is made before the run and told when it is done; both times it cuts the board's
 * files into records and adds them to its sets. expectWhole looks up the records of a crash state
 * in those sets, so old and new records may stand side by side, but a torn one fails.
 */
#include "support/board_cuts.h"

#include <gtest/gtest.h>

#include <span>

#include "board/host_user_record.h"

namespace vossik::testing {

namespace {

constexpr const char* kUsersPath = "bbs/mwork/users.dat";

// The records of `bytes`, `size` bytes each; a partial last one is left out.
void addRecords(std::set<std::string>& records, const std::string& bytes, size_t size) {
  for (size_t at = 0; at + size <= bytes.size(); at += size) records.insert(bytes.substr(at, size));
}

// Whether `file` is made of whole records of `size` bytes, each one of
// `allowed`.
bool holdsOnly(const std::string& file, size_t size, const std::set<std::string>& allowed) {
  // An empty file passes, as it holds no record to look up.
  if (file.size() % size != 0) return false;
  for (size_t at = 0; at < file.size(); at += size)
    if (allowed.count(file.substr(at, size)) == 0) return false;
  return true;
}

// The span points into `file`, which must outlive it, and the caller keeps `index` within the
// whole records.
std::span<const uint8_t> bytesAt(const std::string& file, size_t index, size_t size) {
  return std::span(reinterpret_cast<const uint8_t*>(file.data()) + index * size, size);
}

}  // namespace

BoardCuts::BoardCuts(const TempBoard& board) : usersBefore_(board.dir.read(kUsersPath)) {
  // Adds the records as they are before the run. The later call only adds to the sets, so old and
  // new ones are both allowed.
  runDone(board);
}

void BoardCuts::runDone(const TempBoard& board) {
  for (const char* name : {"members.dat", "members.bak"})
    if (board.dir.exists(name)) addRecords(rosterRecords_, board.dir.read(name), kMemberRecordSize);
  addRecords(userRecords_, board.dir.read(kUsersPath), kHostUserRecordSize);
}

bool BoardCuts::expectWhole(const CrashStateFiles& crash, const CrashStateFiles::State& state, bool exchange,
                            const std::string& cut) const {
  const std::optional<std::string> roster = crash.contentIn(state, "members.dat");
  const std::optional<std::string> swapped = crash.contentIn(state, "m.dat");
  EXPECT_TRUE(roster || (!exchange && swapped)) << cut;
  for (const std::optional<std::string>& file :
       {roster ? roster : swapped, crash.contentIn(state, "members.bak")})
    EXPECT_TRUE(!file || holdsOnly(*file, kMemberRecordSize, rosterRecords_)) << cut;
  const std::optional<std::string> users = crash.contentIn(state, kUsersPath);
  // The size is compared as well, because holdsOnly alone would pass a file that had lost whole
  // records.
  EXPECT_TRUE(users && users->size() == usersBefore_.size() &&
              holdsOnly(*users, kHostUserRecordSize, userRecords_))
      << cut;
  const std::optional<std::string> copy = crash.contentIn(state, "users.bak");
  EXPECT_TRUE(!copy || copy == usersBefore_) << cut;
  return roster && users && users->size() == usersBefore_.size();
}

MemberRecord memberRecordAt(const std::string& roster, size_t index) {
  return MemberRecord(bytesAt(roster, index, kMemberRecordSize));
}

bool holdsMember(const std::string& roster, const std::string& name) {
  // Marked records are passed over and the search goes on, so a later unmarked one of the same
  // name still counts.
  for (size_t i = 0; i < roster.size() / kMemberRecordSize; ++i) {
    const MemberRecord member = memberRecordAt(roster, i);
    if (member.name() == name && member.deleteMark() == 0) return true;
  }
  return false;
}

int hostLevelAt(const std::string& users, size_t index) {
  return HostUserRecord(bytesAt(users, index, kHostUserRecordSize)).securityLevel();
}

}  // namespace vossik::testing
