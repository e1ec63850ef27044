// The calls on names that the undo records use: identities, directories,
// second names (hard links) and removals, on the real files and in a dry
// run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dry_run_files.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::TempDir;

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// At most 4096 bytes are read, so contents compared through this helper must be no longer. `got`
// trims the buffer to what was there.
std::string read(Files& files, std::string_view name) {
  std::unique_ptr<File> file;
  if (int error = files.open(name, OpenMode::Read, file)) return "<error " + std::to_string(error) + ">";
  std::vector<uint8_t> bytes(4096);
  size_t got = 0;
  EXPECT_EQ(file->readAt(0, bytes, got), 0);
  file->close();
  return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(got));
}

// The close is checked because a Replace takes the name only then. An Update leaves the bytes
// outside the written range alone: "R" at 0 turns "roster" into "Roster".
void write(Files& files, std::string_view name, OpenMode mode, uint64_t offset, std::string_view text) {
  std::unique_ptr<File> file;
  ASSERT_EQ(files.open(name, mode, file), 0) << name;
  ASSERT_EQ(file->writeAt(offset, bytesOf(text)), 0);
  ASSERT_EQ(file->close(), 0);
}

// Sorting lets the expected lists be written in one fixed order, whatever order listDirectory()
// gives.
std::vector<std::string> listed(Files& files, std::string_view name) {
  std::vector<std::string> entries;
  EXPECT_EQ(files.listDirectory(name, entries), 0);
  std::sort(entries.begin(), entries.end());
  return entries;
}

class FileNamesTest : public ::testing::Test {
 protected:
  // Declared before `files`, the directory outlives the Files rooted in it.
  TempDir dir;
  std::unique_ptr<Files> files = makePosixFiles(dir.path());
};

TEST_F(FileNamesTest, ASecondNameIsTheSameFile) {
  dir.write("members.dat", "roster");
  ASSERT_EQ(files->makeDirectory("undo"), 0);
  ASSERT_EQ(files->link("MEMBERS.DAT", "undo\\1.members.dat"), 0);
  // Written through one name and read through the other straight from disk, which a copy made by
  // link() would not pass.
  write(*files, "members.dat", OpenMode::Update, 0, "R");
  EXPECT_EQ(dir.read("undo/1.members.dat"), "Roster");
  FileIdentity one, other;
  ASSERT_EQ(files->identify("members.dat", one), 0);
  ASSERT_EQ(files->identify("undo\\1.members.dat", other), 0);
  EXPECT_EQ(one, other);

  // Replaced whole, the name is another file; the second name keeps the old.
  write(*files, "members.dat", OpenMode::Replace, 0, "new");
  // `other` is reused for the new members.dat, while `one` still holds the identity of the file
  // first linked.
  ASSERT_EQ(files->identify("members.dat", other), 0);
  EXPECT_NE(one, other);
  EXPECT_EQ(dir.read("undo/1.members.dat"), "Roster");

  // An existing target is never replaced. The next two tell a missing source from a missing
  // directory for the target.
  EXPECT_EQ(files->link("members.dat", "undo\\1.members.dat"), kAccessDenied);
  EXPECT_EQ(files->link("nothing", "undo\\2"), kFileNotFound);
  EXPECT_EQ(files->link("members.dat", "nowhere\\2"), kPathNotFound);
  EXPECT_EQ(files->identify("nothing", one), kFileNotFound);
}

TEST_F(FileNamesTest, RemoveTakesOneNameAndNeverADirectory) {
  dir.write("a", "x");
  ASSERT_EQ(files->link("a", "b"), 0);
  // Only the name "a" goes; the file lives on under "b" with its bytes.
  ASSERT_EQ(files->remove("A"), 0);
  EXPECT_FALSE(dir.exists("a"));
  EXPECT_EQ(dir.read("b"), "x");
  EXPECT_EQ(files->remove("a"), kFileNotFound);
  EXPECT_EQ(files->remove("gone\\a"), kPathNotFound);
  dir.makeDirectory("sub");
  EXPECT_EQ(files->remove("sub"), kAccessDenied);
  EXPECT_TRUE(dir.exists("sub"));
}

TEST_F(FileNamesTest, MakeDirectoryTakesOneThatIsThereButNoLinkOrFile) {
  ASSERT_EQ(files->makeDirectory("undo"), 0);
  // The second call, in another case, finds the directory already made and succeeds; the next
  // check looks for it under its first spelling.
  ASSERT_EQ(files->makeDirectory("UNDO"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("undo")));
  dir.write("undo/000001.rec", "r");
  dir.write("undo/000001.users.bak", "u");
  // Entries come back as bare names, without the directory in front.
  EXPECT_EQ(listed(*files, "Undo"), (std::vector<std::string>{"000001.rec", "000001.users.bak"}));
  EXPECT_EQ(files->makeDirectory("gone\\undo"), kPathNotFound);

  dir.write("file", "x");
  EXPECT_EQ(files->makeDirectory("file"), kAccessDenied);
  dir.makeDirectory("elsewhere");
  std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("link"));
  // Refused although the link leads to a real directory and this process made it: the name itself
  // must be a directory.
  EXPECT_EQ(files->makeDirectory("link"), kAccessDenied);
  std::vector<std::string> entries;
  // A missing directory is kPathNotFound here, not kFileNotFound, though it is the last component.
  EXPECT_EQ(files->listDirectory("missing", entries), kPathNotFound);
}

// The parent is given a user and a group that differ from each other and from root's, so a
// directory left with root's ids, or with the two swapped, would fail.
TEST_F(FileNamesTest, RunAsRootADirectoryMadeBelongsToItsParentsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "owners can be given away only by root";
  dir.makeDirectory("board");
  ASSERT_EQ(chown(dir.file("board").c_str(), 4242, 4343), 0);
  ASSERT_EQ(files->makeDirectory("board\\undo"), 0);
  struct stat info;
  ASSERT_EQ(stat(dir.file("board/undo").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4242u);
  EXPECT_EQ(info.st_gid, 4343u);
}

// In a dry run a second name shares the file in memory, a removal hides the
// real one, listings show both, and the disk never changes.
TEST_F(FileNamesTest, ADryRunModelsNamesInMemory) {
  dir.write("members.dat", "roster");
  dir.write("undo/000001.rec", "r");
  std::unique_ptr<Files> dry = makeDryRunFiles(*files);
  FileIdentity real, seen;
  // Taken from the real files as the yardstick for what the dry run reports below.
  ASSERT_EQ(files->identify("members.dat", real), 0);

  // The directory is already on disk, and the dry run accepts it as the real call does.
  ASSERT_EQ(dry->makeDirectory("undo"), 0);
  // The link exists only in memory, yet the update through members.dat must show through it: both
  // names lead to one changed "Roster".
  ASSERT_EQ(dry->link("members.dat", "undo\\000002.members.dat"), 0);
  write(*dry, "members.dat", OpenMode::Update, 0, "R");
  EXPECT_EQ(read(*dry, "undo\\000002.members.dat"), "Roster");
  ASSERT_EQ(dry->identify("members.dat", seen), 0);
  EXPECT_EQ(seen, real);  // changed in place: still the real file
  ASSERT_EQ(dry->remove("undo\\000001.rec"), 0);
  // The listing merges both sides: 000001.rec is on disk but removed in the run,
  // 000002.members.dat only in the run.
  EXPECT_EQ(listed(*dry, "undo"), (std::vector<std::string>{"000002.members.dat"}));
  EXPECT_EQ(dry->link("members.dat", "undo\\000002.members.dat"), kAccessDenied);
  // A second removal fails as it would on disk, so the hidden name counts as gone.
  EXPECT_EQ(dry->remove("undo\\000001.rec"), kFileNotFound);

  // Replacing gives members.dat a new file with another identity, and the second name keeps the
  // old one with its in-memory change.
  write(*dry, "members.dat", OpenMode::Replace, 0, "new");
  ASSERT_EQ(dry->identify("members.dat", seen), 0);
  EXPECT_NE(seen, real);
  EXPECT_EQ(read(*dry, "undo\\000002.members.dat"), "Roster");

  // Read from the disk itself: the update, the replacement, the removal and the link have all
  // stayed in memory.
  EXPECT_EQ(dir.read("members.dat"), "roster");
  EXPECT_TRUE(dir.exists("undo/000001.rec"));
  EXPECT_FALSE(dir.exists("undo/000002.members.dat"));
}

}  // namespace
}  // namespace vossik
