/*
 * Checks that a dry run answers as a real run would while the disk keeps its bytes and
 * modification times. The fixture lays out a small tree in a temporary directory, records it as
 * text in `before`, and stacks a dry-run Files on a POSIX one rooted there. The tests change
 * things through `files`, read the results back through it, and end by comparing a fresh snapshot
 * with `before`. The last test also puts a fault-injecting layer between the two, and retakes
 * `before` after adding links of its own.
 */
#include "platform/dry_run_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::FailingFiles;
using testing::FileCall;
using testing::TempDir;

// The span borrows the text's bytes, so the text must outlive the call that uses it.
std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class DryRunFilesTest : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so both Files already exist when the tree
  // is written. The snapshot comes last, or it would miss these entries. MEMBERS.DAT is in
  // capitals on disk while the tests ask for members.dat, so name matching is exercised as well.
  DryRunFilesTest() {
    dir.write("MEMBERS.DAT", "roster");
    dir.write("bbs/mwork/users.dat", "0123456789");
    dir.makeDirectory("bbs/display");
    before = snapshot();
  }

  // Every entry below the directory, with its bytes and modification time.
  std::string snapshot() const {
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      // Links are handled first because the calls below follow them: last_write_time() would throw
      // on a dangling one.
      if (entry.is_symlink()) {
        text += entry.path().string() + " -> " + std::filesystem::read_symlink(entry.path()).string() + "\n";
        continue;
      }
      // The time is kept in raw clock ticks, so a file rewritten with the same bytes still shows
      // up. Directories are stamped too, which betrays an entry made and removed again.
      text +=
          entry.path().string() + " " + std::to_string(entry.last_write_time().time_since_epoch().count());
      if (entry.is_regular_file())
        text += " " + dir.read(entry.path().lexically_relative(dir.path()).string());
      text += "\n";
    }
    return text;
  }
  // A failed open comes back as text holding the error number, so a comparison with the expected
  // contents fails and shows the reason.
  std::string read(std::string_view name) {
    std::unique_ptr<File> file;
    if (int error = files->open(name, OpenMode::Read, file)) return "<error " + std::to_string(error) + ">";
    uint64_t size = 0;
    EXPECT_EQ(file->size(size), 0);
    std::string text(size, '\0');
    size_t got = 0;
    EXPECT_EQ(file->readAt(0, std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()), got), 0);
    EXPECT_EQ(file->close(), 0);
    return text.substr(0, got);
  }
  // ASSERT needs a void function, and it leaves only this helper: the calling test goes on after a
  // failure here.
  void write(std::string_view name, OpenMode mode, uint64_t offset, std::string_view text) {
    std::unique_ptr<File> file;
    ASSERT_EQ(files->open(name, mode, file), 0) << name;
    ASSERT_EQ(file->writeAt(offset, bytesOf(text)), 0);
    ASSERT_EQ(file->sync(), 0);
    ASSERT_EQ(file->close(), 0);
  }

  // Order matters: `real` is rooted in `dir` and `files` is built on `real`, so they are
  // constructed downwards and destroyed upwards.
  TempDir dir;
  std::unique_ptr<Files> real = makePosixFiles(dir.path());
  std::unique_ptr<Files> files = makeDryRunFiles(*real);
  std::string before;
};

TEST_F(DryRunFilesTest, ReadsSeeTheRunsOwnWritesAndTheDiskStaysAsItWas) {
  // Offset 2 puts "ab" over "23" of "0123456789", giving "01ab456789". The append below passes
  // offset 0 yet lands at the end: "roster" becomes "roster+1".
  write("bbs\\mwork\\users.dat", OpenMode::Update, 2, "ab");
  write("members.dat", OpenMode::Append, 0, "+1");
  write("bbs\\display\\42.ANS", OpenMode::Create, 0, "notice");
  write("bbs\\display\\42.ANS", OpenMode::Append, 0, " again");
  write("users.bak", OpenMode::Create, 0, "copy");
  EXPECT_EQ(read("BBS/MWORK/USERS.DAT"), "01ab456789");
  EXPECT_EQ(read("members.dat"), "roster+1");
  EXPECT_EQ(read("bbs\\display\\42.ans"), "notice again");
  EXPECT_FALSE(files->fileMissing("users.bak"));
  EXPECT_TRUE(real->fileMissing("users.bak"));

  // The cut applies to the run's own version: "roster+1" shortened to 3 bytes is "ros", and Create
  // then empties it before "new" is written.
  std::unique_ptr<File> cut;
  ASSERT_EQ(files->open("members.dat", OpenMode::Update, cut), 0);
  ASSERT_EQ(cut->truncate(3), 0);
  cut->close();
  EXPECT_EQ(read("members.dat"), "ros");
  write("members.dat", OpenMode::Create, 0, "new");
  EXPECT_EQ(read("members.dat"), "new");
  // A flush of the whole file system has nothing of the run's to flush.
  EXPECT_EQ(files->syncFileSystem("bbs\\display\\42.ANS"), 0);

  EXPECT_EQ(snapshot(), before);
}

// members.bak exists only in the dry run while members.dat comes from the disk, so the exchange
// has to work between a file of each kind.
TEST_F(DryRunFilesTest, RenamesAndExchangesMoveNamesNotOpenFiles) {
  write("members.bak", OpenMode::Create, 0, "survivors");
  std::unique_ptr<File> open;
  ASSERT_EQ(files->open("members.dat", OpenMode::Read, open), 0);
  ASSERT_EQ(files->exchange("members.dat", "members.bak"), 0);
  EXPECT_EQ(read("members.dat"), "survivors");
  EXPECT_EQ(read("members.bak"), "roster");
  // The file opened before the exchange is still the old roster.
  std::string text(6, '\0');
  size_t got = 0;
  ASSERT_EQ(open->readAt(0, std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()), got), 0);
  EXPECT_EQ(text, "roster");
  open->close();

  // After the exchange members.bak holds the roster, so that is what moves to m.dat. The next
  // rename finds m.dat taken and is refused.
  EXPECT_EQ(files->rename("members.bak", "m.dat"), 0);
  EXPECT_TRUE(files->fileMissing("members.bak"));
  EXPECT_EQ(read("m.dat"), "roster");
  EXPECT_EQ(files->rename("members.dat", "m.dat"), kAccessDenied);  // DOS never replaces
  EXPECT_EQ(snapshot(), before);
}

TEST_F(DryRunFilesTest, AReplacementTakesTheNameOnlyWhenClosed) {
  std::unique_ptr<File> replacement;
  ASSERT_EQ(files->open("Members.Dat", OpenMode::Replace, replacement), 0);
  ASSERT_EQ(replacement->writeAt(0, bytesOf("new roster")), 0);
  EXPECT_EQ(read("members.dat"), "roster");
  ASSERT_EQ(replacement->close(), 0);
  EXPECT_EQ(read("members.dat"), "new roster");
  {
    // Leaving the block destroys the File without close(), which must discard "lost" and keep "new
    // roster".
    std::unique_ptr<File> dropped;
    ASSERT_EQ(files->open("members.dat", OpenMode::Replace, dropped), 0);
    ASSERT_EQ(dropped->writeAt(0, bytesOf("lost")), 0);
  }
  EXPECT_EQ(read("members.dat"), "new roster");
  std::unique_ptr<File> file;
  EXPECT_EQ(files->open("bbs\\display", OpenMode::Replace, file), kAccessDenied);
  EXPECT_EQ(files->open("nowhere\\Ratios.dat", OpenMode::Replace, file), kPathNotFound);
  EXPECT_EQ(snapshot(), before);
}

// A missing last component gives kFileNotFound, a missing directory before it kPathNotFound, even
// for Create.
TEST_F(DryRunFilesTest, FailuresAreTheOnesTheRealRunWouldMeet) {
  std::unique_ptr<File> file;
  EXPECT_EQ(files->open("absent.dat", OpenMode::Update, file), kFileNotFound);
  EXPECT_EQ(files->open("nowhere\\42.ANS", OpenMode::Create, file), kPathNotFound);
  EXPECT_EQ(files->open("bbs\\display", OpenMode::Update, file), kAccessDenied);  // a directory
  EXPECT_EQ(files->rename("absent.dat", "x.dat"), kFileNotFound);
  EXPECT_EQ(files->open("bbs\\mwork\\users.dat", OpenMode::Read, file), 0);
  EXPECT_EQ(file->writeAt(0, bytesOf("x")), kAccessDenied);
  file->close();
  EXPECT_EQ(snapshot(), before);
}

// What the dry run decides without opening a file it learns from the real
// files' examine(), so that a fault injected there reaches it, and a name
// the real run would refuse (a link left dangling) is refused here too.
TEST_F(DryRunFilesTest, ItsQuestionsGoThroughTheFiles) {
  // This test's dry run has its own real files beneath it, apart from the fixture's, so injected
  // faults reach `dry` but not `files`.
  FailingFiles failing(makePosixFiles(dir.path()));
  std::unique_ptr<Files> dry = makeDryRunFiles(failing);
  std::unique_ptr<File> file;
  failing.failOn(FileCall::Examine, "42.ANS", kDiskReadError);
  EXPECT_EQ(dry->open("bbs\\display\\42.ANS", OpenMode::Create, file), kDiskReadError);
  EXPECT_EQ(dry->open("bbs\\display\\43.ANS", OpenMode::Create, file), 0);
  // The fault is set for "members" and still hits members.dat, so part of a name is enough.
  failing.failOn(FileCall::Examine, "members", kAccessDenied);
  EXPECT_EQ(dry->open("members.dat", OpenMode::Update, file), kAccessDenied);
  EXPECT_GT(failing.callCount(FileCall::Examine, ""), 0);

  std::filesystem::create_symlink(dir.file("elsewhere"), dir.file("bbs/display/44.ANS"));
  std::filesystem::create_symlink(dir.file("bbs/mwork/users.dat"), dir.file("users.lnk"));
  // The links above change the tree, so the snapshot is retaken to keep the final comparison about
  // the dry run alone.
  before = snapshot();
  EXPECT_EQ(files->open("bbs\\display\\44.ANS", OpenMode::Create, file), kAccessDenied);
  EXPECT_EQ(real->open("bbs\\display\\44.ANS", OpenMode::Create, file), kAccessDenied);
  // A link to a regular file is refused for writing but may be read through.
  EXPECT_EQ(files->open("users.lnk", OpenMode::Update, file), kAccessDenied);
  EXPECT_EQ(files->open("users.lnk", OpenMode::Read, file), 0);
  file->close();
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace vossik
