/*
 * Checks files of fixed-size records, addressed by an index that starts at 0. Each test puts raw
 * bytes in a temporary directory, works on them through RecordFile, and compares the bytes left on
 * disk. RecordFile reaches the disk through FailingFiles, which counts calls and can make a chosen
 * one fail. Reads and writes move the position to the record after the one used, and the two end
 * tests are judged from there. Errors are checked by both code and place, because the place
 * carries the operation, the record number and the displayed name.
 */
#include "platform/record_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::FailingFiles;
using testing::FileCall;
using testing::TempDir;

// Byte i is first + 7i, cut to eight bits: pattern(10, 200) runs 200, 207 and so on to 249, then
// wraps to 0 and 7. A value comes back only after 256 bytes, so a record read from the wrong
// offset shows up in these short files.
std::vector<uint8_t> pattern(size_t size, uint8_t first) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(first + i * 7);
  return bytes;
}

// Runs `action`, expecting RunError `code` at `place`.
template <typename Action>
void expectRunError(Action action, int code, const std::string& place) {
  try {
    action();
    ADD_FAILURE() << "no run-time error; expected " << code << " at " << place;
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), code) << error.what();
    EXPECT_EQ(error.place(), place);
  }
}

class RecordFileTest : public ::testing::Test {
 protected:
  // Must stay above files, whose initialiser uses dir.path(); members are built in the order they
  // are declared.
  TempDir dir;
  FailingFiles files{makePosixFiles(dir.path())};
};

TEST_F(RecordFileTest, ReadsAndWritesWholeRecordsByIndex) {
  std::vector<uint8_t> bytes = pattern(3 * 10, 1);
  // Stored in upper case and opened in lower case, so the lookup must ignore case.
  dir.writeBytes("USERS.DAT", bytes);
  RecordFile file(files, "users.dat", "users.dat", 10, OpenMode::Update);
  EXPECT_EQ(file.count(), 3);
  EXPECT_EQ(file.position(), 0);
  // Record 1 of ten bytes covers bytes 10 to 19, and reading it leaves the position at 2.
  EXPECT_EQ(file.read(1), std::vector<uint8_t>(bytes.begin() + 10, bytes.begin() + 20));
  EXPECT_EQ(file.position(), 2);
  EXPECT_FALSE(file.atEndOfRecords());

  std::vector<uint8_t> changed = pattern(10, 200);
  file.write(0, changed);
  EXPECT_EQ(file.position(), 1);
  file.write(3, changed);  // at the count: appends
  EXPECT_EQ(file.count(), 4);
  EXPECT_EQ(file.sizeInBytes(), 40u);
  EXPECT_EQ(file.read(3), changed);
  EXPECT_TRUE(file.atEndOfRecords());
  EXPECT_TRUE(file.atEndOfBytes());
  file.close();

  // Record 0 was replaced, records 1 and 2 were left alone and record 3 was added, 40 bytes in
  // all.
  std::vector<uint8_t> expected = changed;
  expected.insert(expected.end(), bytes.begin() + 10, bytes.end());
  expected.insert(expected.end(), changed.begin(), changed.end());
  EXPECT_EQ(dir.readBytes("USERS.DAT"), expected);
  // No sync was asked for, so this one comes from close after the writes.
  EXPECT_EQ(files.callCount(FileCall::Sync, "users.dat"), 1);

  // Flushed after its last write, the file is not flushed again when closed.
  RecordFile again(files, "users.dat", "users.dat", 10, OpenMode::Update);
  again.write(1, changed);
  again.sync();
  again.close();
  // The count runs on from the first file: one from its close and one from the explicit sync here.
  EXPECT_EQ(files.callCount(FileCall::Sync, "users.dat"), 2);
}

TEST_F(RecordFileTest, ReadingPastTheEndIsError100) {
  // 25 bytes at ten a record make a count of 2 with 5 bytes over. The end in records and the end
  // in bytes therefore differ at position 2.
  dir.writeBytes("users.dat", pattern(25, 0));  // two records and half of one
  RecordFile file(files, "users.dat", "users.dat", 10, OpenMode::Update);
  EXPECT_EQ(file.count(), 2);
  file.read(1);
  EXPECT_TRUE(file.atEndOfRecords());
  EXPECT_FALSE(file.atEndOfBytes());  // the partial record is still ahead
  expectRunError([&] { file.read(2); }, kDiskReadError, "read record 2 of users.dat");
  expectRunError([&] { file.read(7); }, kDiskReadError, "read record 7 of users.dat");
  expectRunError([&] { file.read(-1); }, kDiskReadError, "read record -1 of users.dat");
  // With a count of 2, index 2 would append but index 4 would leave a gap. It is refused with the
  // read error's code, though the place says write.
  expectRunError([&] { file.write(4, pattern(10, 0)); }, kDiskReadError, "write record 4 of users.dat");
  // Writing at the count replaces the partial record with a whole one.
  file.write(2, pattern(10, 50));
  EXPECT_EQ(file.count(), 3);
  EXPECT_EQ(file.sizeInBytes(), 30u);
  file.close();
  std::vector<uint8_t> expected = pattern(25, 0);
  // The five stray bytes go and ten new ones take their place: 20 + 10 = 30.
  expected.resize(20);
  std::vector<uint8_t> last = pattern(10, 50);
  expected.insert(expected.end(), last.begin(), last.end());
  EXPECT_EQ(dir.readBytes("users.dat"), expected);
}

TEST_F(RecordFileTest, EverySizeOfFileSweepsOrEndsWithError100) {
  // The sweep every whole-file pass uses: read, then stop when at the end
  // in bytes; it always reads the first record.
  const size_t kSize = 8;
  // Lengths 0 to 25 cover an empty file, one to three whole records, and each possible remainder.
  // For length 20, records 0 and 1 are read, four bytes are still ahead, and reading record 2
  // fails with 16 bytes seen.
  for (size_t length = 0; length <= 3 * kSize + 1; ++length) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> bytes = pattern(length, 3);
    dir.writeBytes("users.dat", bytes);
    RecordFile file(files, "users.dat", "users.dat", kSize, OpenMode::Update);
    std::vector<uint8_t> seen;
    int64_t index = 0;
    // An empty file is not whole here, because the sweep reads record 0 before it tests for the
    // end.
    bool whole = length % kSize == 0 && length > 0;
    try {
      do {
        std::vector<uint8_t> record = file.read(index);
        // Writing the same bytes back must not disturb the position that atEndOfBytes looks at
        // next.
        file.write(index, record);
        seen.insert(seen.end(), record.begin(), record.end());
        ++index;
      } while (!file.atEndOfBytes());
      EXPECT_TRUE(whole);
    } catch (const RunError& error) {
      EXPECT_FALSE(whole);
      EXPECT_EQ(error.code(), kDiskReadError);
      EXPECT_EQ(error.place(), "read record " + std::to_string(length / kSize) + " of users.dat");
    }
    EXPECT_EQ(seen.size(), length / kSize * kSize);
    file.close();
    EXPECT_EQ(dir.readBytes("users.dat"), bytes);  // nothing lost, nothing added
  }
}

TEST_F(RecordFileTest, CreateTruncatesAndReadModeOpensExistingOnly) {
  dir.writeBytes("members.dat", pattern(30, 0));
  {
    RecordFile file(files, "members.dat", "members.dat", 10, OpenMode::Create);
    EXPECT_EQ(file.count(), 0);
    // All 30 old bytes are gone as soon as the file is open, before the first write.
    EXPECT_TRUE(file.atEndOfBytes());
    file.write(0, pattern(10, 9));
    file.close();
  }
  EXPECT_EQ(dir.readBytes("members.dat"), pattern(10, 9));
  // The second argument is the name to open and the third is the name shown in errors, as the
  // places below tell.
  RecordFile reader(files, "MEMBERS.DAT", "members.dat", 10, OpenMode::Read);
  EXPECT_EQ(reader.read(0), pattern(10, 9));
  expectRunError([&] { reader.write(0, pattern(10, 0)); }, kAccessDenied, "write record 0 of members.dat");
  reader.close();
  // Once closed, the object refuses further use, a second close included.
  expectRunError([&] { reader.read(0); }, kFileNotOpen, "read record 0 of members.dat");
  expectRunError([&] { reader.close(); }, kFileNotOpen, "close members.dat");
}

TEST_F(RecordFileTest, FailuresNameTheOperation) {
  dir.writeBytes("users.dat", pattern(40, 0));
  // An error of 0 means that nothing is injected and the name itself is missing. Otherwise the
  // call fails with that error after skip successful calls: the read case with skip 1 gets through
  // record 0 and fails on record 1.
  struct Case {
    const char* label;
    const char* name;
    FileCall call;
    int error;
    int skip;
    const char* place;
  };
  // The sync case expects a close place because close is what flushes the written records.
  const Case cases[] = {
      {"missing file", "absent.dat", FileCall::Open, 0, 0, "open absent.dat"},
      {"missing directory", "nodir\\users.dat", FileCall::Open, 0, 0, "open nodir\\users.dat"},
      {"denied open", "users.dat", FileCall::Open, kAccessDenied, 0, "open users.dat"},
      {"size", "users.dat", FileCall::Size, kDiskReadError, 0, "size of users.dat"},
      {"read", "users.dat", FileCall::Read, kDiskReadError, 1, "read record 1 of users.dat"},
      {"write", "users.dat", FileCall::Write, kDiskWriteError, 2, "write record 2 of users.dat"},
      {"sync", "users.dat", FileCall::Sync, kDiskWriteError, 0, "close users.dat"},
      {"close", "users.dat", FileCall::Close, kDiskWriteError, 0, "close users.dat"},
  };
  // Codes for the cases with error 0, in their order in the table; a new case of that kind needs
  // its code added at the matching place.
  const int expectedCodes[] = {kFileNotFound, kPathNotFound};
  int missingCase = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh wrapper for each case keeps one case's injected failure and call counts out of the
    // next.
    FailingFiles failing(makePosixFiles(dir.path()));
    int expected = c.error;
    if (c.error == 0) {
      expected = expectedCodes[missingCase++];
    } else {
      failing.failOn(c.call, "users", c.error, c.skip);
    }
    expectRunError(
        [&] {
          RecordFile file(failing, c.name, c.name, 10, OpenMode::Update);
          // Each record is written back as it was read, so the file on disk stays the same
          // wherever the loop is cut short.
          for (int64_t i = 0; i < 4; ++i) file.write(i, file.read(i));
          file.close();
        },
        expected, c.place);
  }
  // No failure left a partial record behind.
  EXPECT_EQ(dir.readBytes("users.dat"), pattern(40, 0));
}

TEST_F(RecordFileTest, DestructorClosesQuietly) {
  dir.writeBytes("users.dat", pattern(10, 0));
  // An exception that leaves a destructor ends the program, so the close error has to be swallowed
  // there. The written record must still be on disk, and close must be tried just once.
  files.failOn(FileCall::Close, "users", kDiskWriteError);
  {
    RecordFile file(files, "users.dat", "users.dat", 10, OpenMode::Update);
    file.write(0, pattern(10, 1));
  }
  EXPECT_EQ(files.callCount(FileCall::Close, "users.dat"), 1);
  EXPECT_EQ(dir.readBytes("users.dat"), pattern(10, 1));
}

}  // namespace
}  // namespace vossik
