/*
 * Checks the splitting and case folding of DOS names and the resolver that finds the real spelling
 * of a file on a case-sensitive disk. The resolver keeps a directory listing between calls, so its
 * tests steer the directory's modification time to decide whether that listing counts as current.
 * Changes announced through beginChange and a note are followed as well.
 */
#include "platform/dos_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::TempDir;

TEST(DosPath, SplitsAtBothSeparatorsAndDropsEmptyComponents) {
  struct Case {
    const char* name;
    bool absolute;
    std::vector<std::string> components;
  };
  // A drive such as "c:" stays an ordinary component and does not make the name absolute; a
  // leading separator does.
  const Case cases[] = {
      {"members.dat", false, {"members.dat"}},
      {"c:\\bbs\\\\mwork\\users.dat", false, {"c:", "bbs", "mwork", "users.dat"}},
      {"\\srv/bbs\\display\\", true, {"srv", "bbs", "display"}},
      {"/", true, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    DosPathParts parts = splitDosPath(c.name);
    EXPECT_EQ(parts.absolute, c.absolute) << c.name;
    EXPECT_EQ(parts.components, c.components) << c.name;
  }
}

TEST(DosPath, CaseFoldingTouchesAsciiLettersOnly) {
  EXPECT_TRUE(equalsIgnoringAsciiCase("Users.Dat", "USERS.dat"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("users.dat", "users.da"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("\x81", "\x9A"));  // u and U with diaeresis stay apart
  // These two differ by 0x20, just as a letter's two cases do, so ignoring that bit alone would
  // wrongly match them.
  EXPECT_FALSE(equalsIgnoringAsciiCase("@", "`"));
  EXPECT_EQ(foldAsciiCase("ab{z}\x81~"), "AB{Z}\x81~");
}

TEST(DosPath, ParentDirectory) {
  EXPECT_EQ(parentDirectory("/srv/bbs/users.dat"), "/srv/bbs");
  // The root keeps its slash instead of becoming an empty string.
  EXPECT_EQ(parentDirectory("/users.dat"), "/");
  EXPECT_EQ(parentDirectory("users.dat"), ".");
}

// A failed assertion here leaves this helper but not the calling test.
void setModified(const std::string& path, const timespec& when) {
  timespec times[2] = {when, when};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(DosPathResolver, SeesChangesMadeByOthers) {
  TempDir dir;
  DosPathResolver resolver(dir.path());
  // With no match in any case, the name comes back as given, ready for creating the file.
  EXPECT_EQ(resolver.resolve("x.dat"), dir.file("x.dat"));  // lists the directory
  dir.write("X.DAT", "");
  // Whatever the clock's grain, the directory's time has moved.
  setModified(dir.path(), timespec{1000000, 0});
  EXPECT_EQ(resolver.resolve("x.dat"), dir.file("X.DAT"));
  std::filesystem::rename(dir.file("X.DAT"), dir.file("x.DAt"));
  // One second later than the time set before, so the rename counts as a new change.
  setModified(dir.path(), timespec{1000001, 0});
  EXPECT_EQ(resolver.resolve("x.dat"), dir.file("x.DAt"));
}

TEST(DosPathResolver, ListingIsReadOnceWhileTheDirectoryIsUnchanged) {
  TempDir dir;
  dir.write("A.TXT", "");
  DosPathResolver resolver(dir.path());
  EXPECT_EQ(resolver.resolve("a.txt"), dir.file("A.TXT"));
  struct stat before;
  ASSERT_EQ(stat(dir.path().c_str(), &before), 0);
  dir.write("B.TXT", "");
  // Puts back the time that adding B.TXT moved, which hides the new entry.
  setModified(dir.path(), before.st_mtim);
  struct stat after;
  ASSERT_EQ(stat(dir.path().c_str(), &after), 0);
  // Where the size grows with an entry, the addition leaves a trace that cannot be wiped, so the
  // test proves nothing.
  if (after.st_size != before.st_size) GTEST_SKIP() << "directory size shows every new entry here";
  // The listing made above is used again: an entry added behind the
  // resolver's back, leaving no trace on the directory, stays unseen.
  EXPECT_EQ(resolver.resolve("b.txt"), dir.file("b.txt"));
  EXPECT_EQ(resolver.resolve("B.TXT"), dir.file("B.TXT"));  // exact matches need no listing
}

TEST(DosPathResolver, NotesKeepTheListingCurrent) {
  TempDir dir;
  dir.write("Keep.txt", "");
  dir.write("KEEP.TXT", "");
  DosPathResolver resolver(dir.path());
  // Both spellings match; the answer is KEEP.TXT, first in byte order although it was made second.
  EXPECT_EQ(resolver.resolve("keep.txt"), dir.file("KEEP.TXT"));

  std::string made = dir.file("New.Dat");
  // The call order matters: announce the change, alter the disk, then note the result.
  resolver.beginChange(made);
  dir.write("New.Dat", "");
  resolver.noteAdded(made);
  EXPECT_EQ(resolver.resolve("NEW.DAT"), made);

  // The first of two spellings goes: the other one is found.
  resolver.beginChange(dir.file("KEEP.TXT"));
  std::filesystem::remove(dir.file("KEEP.TXT"));
  resolver.noteRemoved(dir.file("KEEP.TXT"));
  EXPECT_EQ(resolver.resolve("keep.txt"), dir.file("Keep.txt"));
}

}  // namespace
}  // namespace vossik
