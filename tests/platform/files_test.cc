#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::TempDir;

std::vector<std::string> entriesOf(const TempDir& dir, const std::string& relative = "") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file(relative)))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readAll(File& file) {
  uint64_t size = 0;
  EXPECT_EQ(file.size(size), 0);
  std::vector<uint8_t> bytes(size + 10);
  size_t got = 0;
  EXPECT_EQ(file.readAt(0, bytes, got), 0);
  EXPECT_EQ(got, size);
  return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(got));
}

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class FilesTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<Files> files = makePosixFiles(dir.path());

  std::string contentOf(std::string_view name) {
    std::unique_ptr<File> file;
    EXPECT_EQ(files->open(name, OpenMode::Read, file), 0) << name;
    if (!file) return "<not open>";
    std::string text = readAll(*file);
    EXPECT_EQ(file->close(), 0);
    return text;
  }
};

TEST_F(FilesTest, ComponentsMatchIgnoringCaseWithBackslashes) {
  dir.write("BBS/MWORK/USERS.DAT", "host users");
  EXPECT_EQ(contentOf("bbs\\mwork\\users.dat"), "host users");
  EXPECT_EQ(contentOf("\\" + dir.path() + "\\Bbs/mWork\\Users.Dat"), "host users");
  EXPECT_EQ(files->hostPath("bbs\\mwork\\users.dat"), dir.file("BBS/MWORK/USERS.DAT"));
  EXPECT_FALSE(files->fileMissing("bbs\\MWORK\\users.DAT"));
}

TEST_F(FilesTest, ExactMatchFirstElseFirstBytewise) {
  dir.write("a.dat", "small");
  dir.write("A.DAT", "capitals");
  dir.write("A.dat", "mixed");
  EXPECT_EQ(contentOf("a.dat"), "small");
  EXPECT_EQ(contentOf("A.dat"), "mixed");
  // No exact match: of A.DAT, A.dat and a.dat, A.DAT sorts first.
  EXPECT_EQ(contentOf("a.DAT"), "capitals");
}

TEST_F(FilesTest, NewFileTakesTheGivenSpellingAndExistingOneIsReused) {
  dir.write("DISPLAY/42.ANS", "old ");
  std::unique_ptr<File> file;
  ASSERT_EQ(files->open("display\\42.ans", OpenMode::Append, file), 0);
  ASSERT_EQ(file->writeAt(0, bytesOf("more")), 0);
  ASSERT_EQ(file->close(), 0);
  ASSERT_EQ(files->open("display\\42.bbs", OpenMode::Create, file), 0);
  ASSERT_EQ(file->close(), 0);
  ASSERT_EQ(files->open("Ratios.dat", OpenMode::Create, file), 0);
  ASSERT_EQ(file->close(), 0);
  EXPECT_EQ(dir.read("DISPLAY/42.ANS"), "old more");
  EXPECT_EQ(entriesOf(dir, "DISPLAY"), (std::vector<std::string>{"42.ANS", "42.bbs"}));
  EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{"DISPLAY", "Ratios.dat"}));

  // Create on an existing file of another case truncates that file.
  ASSERT_EQ(files->open("display\\42.Ans", OpenMode::Create, file), 0);
  ASSERT_EQ(file->close(), 0);
  EXPECT_EQ(dir.read("DISPLAY/42.ANS"), "");
  // The file made above is found again under any spelling.
  EXPECT_EQ(files->hostPath("DISPLAY\\42.BBS"), dir.file("DISPLAY/42.bbs"));
  EXPECT_EQ(files->hostPath("ratios.DAT"), dir.file("Ratios.dat"));
}

TEST_F(FilesTest, MissingFilesAndDirectories) {
  dir.write("present.txt", "x");
  dir.makeDirectory("Sub");
  struct Case {
    const char* name;
    int openError;  // 0: opens for reading
    bool missing;
  };
  const Case cases[] = {
      {"present.txt", 0, false},
      {"absent.txt", kFileNotFound, true},
      {"nodir\\users.dat", kPathNotFound, true},
      {"nodir\\deeper\\users.dat", kPathNotFound, true},
      {"present.txt\\users.dat", kPathNotFound, true},  // a file on the way
      {"sub", kAccessDenied, false},                    // a directory is present
      {"SUB\\", kAccessDenied, false},
      {"sub\\absent.txt", kFileNotFound, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<File> file;
    EXPECT_EQ(files->open(c.name, OpenMode::Read, file), c.openError) << c.name;
    EXPECT_EQ(file != nullptr, c.openError == 0) << c.name;
    EXPECT_EQ(files->fileMissing(c.name), c.missing) << c.name;
  }
}

TEST_F(FilesTest, OpenModes) {
  dir.makeDirectory("sub");
  std::unique_ptr<File> file;
  for (OpenMode mode : {OpenMode::Read, OpenMode::Update, OpenMode::Create, OpenMode::Append}) {
    EXPECT_EQ(files->open("sub", mode, file), kAccessDenied) << static_cast<int>(mode);
    EXPECT_EQ(files->open("nodir\\f", mode, file), kPathNotFound) << static_cast<int>(mode);
  }
  EXPECT_EQ(files->open("absent", OpenMode::Update, file), kFileNotFound);
  EXPECT_EQ(files->open("absent", OpenMode::Append, file), kFileNotFound);
  EXPECT_FALSE(dir.exists("absent"));

  dir.write("f", "0123456789");
  ASSERT_EQ(files->open("F", OpenMode::Update, file), 0);  // never truncated
  EXPECT_EQ(file->writeAt(2, bytesOf("ab")), 0);
  EXPECT_EQ(file->writeAt(12, bytesOf("z")), 0);  // past the end: a hole of zeros
  EXPECT_EQ(readAll(*file), std::string("01ab456789\0\0z", 13));
  EXPECT_EQ(file->close(), 0);

  ASSERT_EQ(files->open("f", OpenMode::Append, file), 0);  // the offset plays no part
  EXPECT_EQ(file->writeAt(0, bytesOf("+1")), 0);
  EXPECT_EQ(file->writeAt(0, bytesOf("+2")), 0);
  size_t got = 0;
  std::vector<uint8_t> buffer(4);
  EXPECT_EQ(file->readAt(0, buffer, got), kAccessDenied);
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(dir.read("f"), std::string("01ab456789\0\0z+1+2", 17));

  ASSERT_EQ(files->open("f", OpenMode::Read, file), 0);
  EXPECT_EQ(file->writeAt(0, bytesOf("x")), kAccessDenied);
  EXPECT_EQ(file->readAt(15, buffer, got), 0);  // short only at the end
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(file->readAt(100, buffer, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(file->close(), 0);
  // Once closed, every call reports the file not open.
  uint64_t size = 0;
  EXPECT_EQ(file->readAt(0, buffer, got), kFileNotOpen);
  EXPECT_EQ(file->size(size), kFileNotOpen);
  EXPECT_EQ(file->close(), kFileNotOpen);

  ASSERT_EQ(files->open("f", OpenMode::Create, file), 0);  // truncated
  EXPECT_EQ(file->size(size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(file->sync(), 0);
  EXPECT_EQ(file->close(), 0);
}

TEST_F(FilesTest, TruncateCutsAFileOpenToWrite) {
  dir.write("f", "0123456789");
  std::unique_ptr<File> file;
  for (OpenMode mode : {OpenMode::Update, OpenMode::Append}) {
    ASSERT_EQ(files->open("F", mode, file), 0);
    EXPECT_EQ(file->truncate(mode == OpenMode::Update ? 6 : 4), 0) << static_cast<int>(mode);
    EXPECT_EQ(file->writeAt(4, bytesOf("ab")), 0);  // appended at the new end
    EXPECT_EQ(file->close(), 0);
  }
  EXPECT_EQ(dir.read("f"), "0123ab");
  ASSERT_EQ(files->open("f", OpenMode::Read, file), 0);
  EXPECT_EQ(file->truncate(0), kAccessDenied);
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(file->truncate(0), kFileNotOpen);
  EXPECT_EQ(dir.read("f"), "0123ab");
}

TEST_F(FilesTest, RenameRefusesAnExistingTarget) {
  dir.write("members.dat", "roster");
  dir.write("MEMBERS.BAK", "backup");
  EXPECT_EQ(files->rename("members.dat", "members.bak"), kAccessDenied);
  EXPECT_EQ(dir.read("members.dat"), "roster");
  EXPECT_EQ(dir.read("MEMBERS.BAK"), "backup");

  EXPECT_EQ(files->rename("members.dat", "m.dat"), 0);
  EXPECT_EQ(files->rename("members.bak", "members.dat"), 0);
  EXPECT_EQ(files->rename("M.DAT", "members.bak"), 0);
  EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{"members.bak", "members.dat"}));
  EXPECT_EQ(contentOf("MEMBERS.DAT"), "backup");
  EXPECT_EQ(contentOf("Members.Bak"), "roster");
  EXPECT_TRUE(files->fileMissing("m.dat"));

  EXPECT_EQ(files->rename("absent", "x"), kFileNotFound);
  EXPECT_EQ(files->rename("nodir\\absent", "x"), kPathNotFound);
  EXPECT_EQ(files->rename("members.dat", "nodir\\x"), kPathNotFound);
  EXPECT_EQ(files->syncDirectory("members.dat"), 0);
  EXPECT_EQ(files->syncDirectory("nodir\\x"), kPathNotFound);
  EXPECT_EQ(files->syncFileSystem("members.dat"), 0);
  EXPECT_EQ(files->syncFileSystem("nodir\\x"), kPathNotFound);
}

TEST_F(FilesTest, ExchangeSwapsTwoNames) {
  dir.write("MEMBERS.DAT", "old");
  dir.write("m.dat", "new");
  int result = files->exchange("members.dat", "M.DAT");
  if (result == kExchangeUnsupported) GTEST_SKIP() << "the file system cannot exchange names";
  ASSERT_EQ(result, 0);
  EXPECT_EQ(dir.read("MEMBERS.DAT"), "new");
  EXPECT_EQ(dir.read("m.dat"), "old");
  EXPECT_EQ(files->exchange("members.dat", "absent"), kFileNotFound);
}

TEST_F(FilesTest, LockIsExclusiveBetweenOpens) {
  dir.write("users.dat", "x");
  std::unique_ptr<File> first, second;
  ASSERT_EQ(files->open("users.dat", OpenMode::Update, first), 0);
  ASSERT_EQ(files->open("USERS.DAT", OpenMode::Update, second), 0);
  bool acquired = false;
  EXPECT_EQ(first->tryLock(acquired), 0);
  EXPECT_TRUE(acquired);
  EXPECT_EQ(second->tryLock(acquired), 0);
  EXPECT_FALSE(acquired);
  EXPECT_EQ(first->close(), 0);
  EXPECT_EQ(second->tryLock(acquired), 0);
  EXPECT_TRUE(acquired);
}

TEST_F(FilesTest, RootedFilesAndAbsoluteNames) {
  dir.write("Board/x.txt", "x");
  auto rooted = makePosixFiles(dir.path() + "/Board/");
  EXPECT_EQ(rooted->hostPath("X.TXT"), dir.path() + "/Board/x.txt");
  EXPECT_EQ(rooted->hostPath(""), dir.path() + "/Board");
  EXPECT_EQ(rooted->hostPath("\\tmp"), "/tmp");
  EXPECT_EQ(rooted->hostPath(dir.path() + "\\board\\X.txt"), dir.path() + "/Board/x.txt");
}

// Limits the size of every file this process writes, as a full disk would:
// a write that crosses the limit takes the bytes below it and the next one
// fails (EFBIG, error 101). SIGXFSZ is ignored meanwhile, so that the write
// reports the failure rather than the signal ending the test.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int);
};

// A write that fails part-way leaves the file as it was before that write,
// whichever way the file was opened: what it added is cut off and what it
// overwrote put back.
TEST_F(FilesTest, AWriteThatFailsPartWayLeavesTheFileAsItWas) {
  struct Case {
    const char* label;
    OpenMode mode;
    uint64_t offset;
    std::string bytes;
  };
  const std::string before = "0123456789";
  const std::vector<Case> cases = {
      {"extending", OpenMode::Update, 10, std::string(30, 'x')},
      {"overwriting and extending", OpenMode::Update, 6, std::string(30, 'x')},
      {"past the end, leaving a hole", OpenMode::Update, 14, std::string(30, 'x')},
      {"appending", OpenMode::Append, 0, std::string(30, 'x')},
  };
  for (const Case& c : cases) {
    dir.write("f", before);
    std::unique_ptr<File> file;
    ASSERT_EQ(files->open("f", c.mode, file), 0) << c.label;
    {
      FileSizeLimit limit(20);
      EXPECT_EQ(file->writeAt(c.offset, bytesOf(c.bytes)), kDiskWriteError) << c.label;
    }
    EXPECT_EQ(file->close(), 0) << c.label;
    EXPECT_EQ(dir.read("f"), before) << c.label;
  }

  // A write that fits is untouched by the limit.
  dir.write("f", before);
  std::unique_ptr<File> file;
  ASSERT_EQ(files->open("f", OpenMode::Update, file), 0);
  {
    FileSizeLimit limit(20);
    EXPECT_EQ(file->writeAt(8, bytesOf("abcdefghijkl")), 0);
  }
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(dir.read("f"), "01234567abcdefghijkl");
}

// A write over bytes the caller read there writes in place like writeAt;
// it needs nothing from the file first. Where it cannot be an overwrite (an
// append, bytes of another size) it is a plain write.
TEST_F(FilesTest, OverwriteWritesOverWhatTheCallerRead) {
  struct Case {
    const char* label;
    OpenMode mode;
    uint64_t offset;
    std::string bytes, previous;
    int result;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"in place", OpenMode::Update, 2, "ab", "23", 0, "01ab456789"},
      {"of another size: a plain write", OpenMode::Update, 9, "abc", "9", 0, "012345678abc"},
      {"appending", OpenMode::Append, 0, "ab", "01", 0, "0123456789ab"},
      {"open to read", OpenMode::Read, 2, "ab", "23", kAccessDenied, "0123456789"},
  };
  for (const Case& c : cases) {
    dir.write("f", "0123456789");
    std::unique_ptr<File> file;
    ASSERT_EQ(files->open("f", c.mode, file), 0) << c.label;
    EXPECT_EQ(file->overwriteAt(c.offset, bytesOf(c.bytes), bytesOf(c.previous)), c.result) << c.label;
    EXPECT_EQ(file->close(), 0) << c.label;
    EXPECT_EQ(file->overwriteAt(0, bytesOf("x"), bytesOf("0")), kFileNotOpen) << c.label;
    EXPECT_EQ(dir.read("f"), c.after) << c.label;
  }
}

// A replacement is written aside and takes the old file's name, under the
// old file's spelling and with its permissions, only when closed; dropped
// unclosed it leaves nothing behind.
TEST_F(FilesTest, AReplacementTakesTheOldFilesPlaceOnlyWhenClosed) {
  dir.write("RATIOS.DAT", "old snapshot");
  chmod(dir.file("RATIOS.DAT").c_str(), 0640);
  dir.write("RATIOS.DAT.tmp", "left by a run that was killed");
  std::unique_ptr<File> file;
  ASSERT_EQ(files->open("Ratios.dat", OpenMode::Replace, file), 0);
  EXPECT_EQ(file->writeAt(0, bytesOf("new")), 0);
  EXPECT_EQ(file->writeAt(3, bytesOf(" one")), 0);
  EXPECT_EQ(readAll(*file), "new one");
  EXPECT_EQ(dir.read("RATIOS.DAT"), "old snapshot");
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(dir.read("RATIOS.DAT"), "new one");
  EXPECT_EQ(entriesOf(dir), std::vector<std::string>{"RATIOS.DAT"});
  struct stat info;
  ASSERT_EQ(stat(dir.file("RATIOS.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(contentOf("ratios.DAT"), "new one");

  // Dropped unclosed: the old file stays, the temporary goes.
  ASSERT_EQ(files->open("ratios.dat", OpenMode::Replace, file), 0);
  EXPECT_EQ(file->writeAt(0, bytesOf("half")), 0);
  file.reset();
  EXPECT_EQ(dir.read("RATIOS.DAT"), "new one");
  EXPECT_EQ(entriesOf(dir), std::vector<std::string>{"RATIOS.DAT"});

  // A new file appears only when closed, under the name as given.
  ASSERT_EQ(files->open("users.bak", OpenMode::Replace, file), 0);
  EXPECT_TRUE(files->fileMissing("users.bak"));
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(dir.read("users.bak"), "");

  // A link is replaced as a name: the file it names stays as it was.
  dir.write("elsewhere/members.bak", "old copy");
  std::filesystem::create_symlink(dir.file("elsewhere/members.bak"), dir.file("members.bak"));
  ASSERT_EQ(files->open("members.bak", OpenMode::Replace, file), 0);
  EXPECT_EQ(file->writeAt(0, bytesOf("new copy")), 0);
  EXPECT_EQ(file->close(), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("members.bak")));
  EXPECT_EQ(dir.read("members.bak"), "new copy");
  EXPECT_EQ(dir.read("elsewhere/members.bak"), "old copy");
  EXPECT_EQ(entriesOf(dir, "elsewhere"), std::vector<std::string>{"members.bak"});

  // What cannot be replaced.
  dir.makeDirectory("sub");
  EXPECT_EQ(files->open("sub", OpenMode::Replace, file), kAccessDenied);
  EXPECT_EQ(files->open("nodir\\x", OpenMode::Replace, file), kPathNotFound);
  EXPECT_EQ(file, nullptr);
}

// Run as root, what the program creates or replaces gets the owner of the
// file it replaces, else of its directory; a file truncated in place keeps
// its own.
TEST_F(FilesTest, RunAsRootFilesKeepTheBoardsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "owners can be given away only by root";
  const uid_t board = 4242, other = 5151;
  const gid_t boardGroup = 4343, otherGroup = 5252;
  dir.makeDirectory("board");
  ASSERT_EQ(chown(dir.file("board").c_str(), board, boardGroup), 0);
  dir.write("board/replaced", "x");
  dir.write("board/truncated", "x");
  ASSERT_EQ(chown(dir.file("board/replaced").c_str(), other, otherGroup), 0);
  ASSERT_EQ(chown(dir.file("board/truncated").c_str(), other, otherGroup), 0);
  struct Case {
    const char* name;
    OpenMode mode;
    uid_t owner;
    gid_t group;
  };
  const Case cases[] = {
      {"board\\new", OpenMode::Create, board, boardGroup},
      {"board\\truncated", OpenMode::Create, other, otherGroup},
      {"board\\new replacement", OpenMode::Replace, board, boardGroup},
      {"board\\replaced", OpenMode::Replace, other, otherGroup},
  };
  for (const Case& c : cases) {
    std::unique_ptr<File> file;
    ASSERT_EQ(files->open(c.name, c.mode, file), 0) << c.name;
    ASSERT_EQ(file->writeAt(0, bytesOf("data")), 0) << c.name;
    ASSERT_EQ(file->close(), 0) << c.name;
    struct stat info;
    ASSERT_EQ(stat(files->hostPath(c.name).c_str(), &info), 0) << c.name;
    EXPECT_EQ(info.st_uid, c.owner) << c.name;
    EXPECT_EQ(info.st_gid, c.group) << c.name;
  }
}

// What a user who can write a directory may plant under a name the run uses.
enum class Planted { Link, OthersLink, DanglingLink, Fifo, Device, LinkToFifo };

const char* plantedName(Planted planted) {
  switch (planted) {
    case Planted::Link:
      return "a link of root's or the run's user";
    case Planted::OthersLink:
      return "another user's link";
    case Planted::DanglingLink:
      return "a dangling link";
    case Planted::Fifo:
      return "a FIFO";
    case Planted::Device:
      return "a device";
    case Planted::LinkToFifo:
      return "a link to a FIFO";
  }
  return "";
}

constexpr uid_t kOtherUser = 4242;

// Plants `planted` at `name` in `dir`; false when this process cannot make
// it (another user's link and a device need root).
bool plant(const TempDir& dir, Planted planted, const std::string& name) {
  const std::string at = dir.file(name);
  switch (planted) {
    case Planted::Link:
      return symlink(dir.file("outside/target").c_str(), at.c_str()) == 0;
    case Planted::OthersLink:
      return symlink(dir.file("outside/target").c_str(), at.c_str()) == 0 &&
             lchown(at.c_str(), kOtherUser, kOtherUser) == 0;
    case Planted::DanglingLink:
      return symlink(dir.file("outside/made").c_str(), at.c_str()) == 0;
    case Planted::Fifo:
      return mkfifo(at.c_str(), 0666) == 0;
    case Planted::Device:
      // The null device's numbers: opening it harms nothing.
      return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case Planted::LinkToFifo:
      return mkfifo(dir.file("outside/fifo").c_str(), 0666) == 0 &&
             symlink(dir.file("outside/fifo").c_str(), at.c_str()) == 0;
  }
  return false;
}

// Only a regular file is opened, and a name opened to be written is never
// followed through a link: whatever a user plants under a name (a link to a
// file of root's, a dangling link that would make a file elsewhere, a FIFO
// that would block the open, a device) is access denied, or, for a
// replacement, replaced as a name. A link is read through only when root or
// the run's own user made it. The file outside keeps its bytes and mode,
// and nothing appears where a dangling link points.
TEST_F(FilesTest, WhatStandsUnderANameIsOpenedOnlyWhenItIsAFile) {
  const OpenMode modes[] = {OpenMode::Read, OpenMode::Update, OpenMode::Create, OpenMode::Append,
                            OpenMode::Replace};
  struct Case {
    Planted planted;
    int errors[5];  // by mode, in the order above
  };
  const int d = kAccessDenied;
  const Case cases[] = {
      {Planted::Link, {0, d, d, d, 0}},
      {Planted::OthersLink, {d, d, d, d, 0}},
      {Planted::DanglingLink, {kFileNotFound, d, d, d, 0}},
      {Planted::Fifo, {d, d, d, d, 0}},
      {Planted::Device, {d, d, d, d, 0}},
      {Planted::LinkToFifo, {d, d, d, d, 0}},
  };
  for (const Case& c : cases) {
    for (size_t m = 0; m < std::size(modes); ++m) {
      SCOPED_TRACE(std::string(plantedName(c.planted)) + ", mode " + std::to_string(m));
      std::filesystem::remove_all(dir.file("outside"));
      std::filesystem::remove(dir.file("vossik.log"));
      dir.write("outside/target", "root's secret");
      ASSERT_EQ(chmod(dir.file("outside/target").c_str(), 0600), 0);
      if (!plant(dir, c.planted, "vossik.log")) {
        std::filesystem::remove(dir.file("vossik.log"));
        continue;  // needs root
      }
      std::unique_ptr<File> file;
      ASSERT_EQ(files->open("VOSSIK.LOG", modes[m], file), c.errors[m]);
      if (file) {
        if (modes[m] == OpenMode::Read) {
          EXPECT_EQ(readAll(*file), "root's secret");
        } else {
          EXPECT_EQ(file->writeAt(0, bytesOf("board")), 0);
        }
        EXPECT_EQ(file->close(), 0);
      }
      EXPECT_EQ(dir.read("outside/target"), "root's secret");
      struct stat info;
      ASSERT_EQ(stat(dir.file("outside/target").c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0600u);
      EXPECT_FALSE(dir.exists("outside/made"));
      if (modes[m] == OpenMode::Replace) {
        EXPECT_EQ(dir.read("vossik.log"), "board");
      }
    }
  }
}

// A directory on the way may be a link when root or the run's own user made
// it; a link another user made, a loop of links, a NUL in the name are not
// followed anywhere.
TEST_F(FilesTest, ALinkOnTheWayIsFollowedOnlyWhenRootOrTheRunsUserMadeIt) {
  dir.makeDirectory("board");
  dir.makeDirectory("elsewhere");
  std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("board/display"));
  std::unique_ptr<File> file;
  ASSERT_EQ(files->open("BOARD\\DISPLAY\\1.ANS", OpenMode::Create, file), 0);
  EXPECT_EQ(file->close(), 0);
  EXPECT_TRUE(dir.exists("elsewhere/1.ANS"));

  std::filesystem::create_directory_symlink("loop", dir.file("loop"));
  EXPECT_EQ(files->open("loop\\1.ANS", OpenMode::Create, file), kPathNotFound);
  EXPECT_EQ(files->open(std::string_view("elsewhere\0x", 11), OpenMode::Create, file), kPathNotFound);
  EXPECT_EQ(files->open(std::string_view("1.ANS\0", 6), OpenMode::Read, file), kPathNotFound);
  EXPECT_TRUE(files->fileMissing(std::string_view("elsewhere\\1.ANS\0", 16)));
  EXPECT_EQ(entriesOf(dir, "elsewhere"), std::vector<std::string>{"1.ANS"});

  if (geteuid() != 0) GTEST_SKIP() << "a link of another user's needs root";
  std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("board/mwork"));
  ASSERT_EQ(lchown(dir.file("board/mwork").c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_EQ(files->open("board\\mwork\\1.ANS", OpenMode::Read, file), kAccessDenied);
  EXPECT_EQ(files->open("board\\mwork\\2.ANS", OpenMode::Create, file), kAccessDenied);
  EXPECT_EQ(files->open("board\\mwork\\users.dat", OpenMode::Replace, file), kAccessDenied);
  EXPECT_EQ(entriesOf(dir, "elsewhere"), std::vector<std::string>{"1.ANS"});
}

// Files are opened in a directory opened once, yet a directory replaced
// meanwhile is the new one.
TEST_F(FilesTest, ADirectoryReplacedDuringTheRunIsTheNewOne) {
  std::unique_ptr<File> file;
  for (const char* content : {"first", "second"}) {
    std::filesystem::remove_all(dir.file("display"));
    dir.makeDirectory("display");
    ASSERT_EQ(files->open("display\\1.ANS", OpenMode::Create, file), 0);
    EXPECT_EQ(file->writeAt(0, bytesOf(content)), 0);
    EXPECT_EQ(file->close(), 0);
    EXPECT_EQ(dir.read("display/1.ANS"), content);
  }
  std::filesystem::rename(dir.file("display"), dir.file("old"));
  dir.makeDirectory("display");
  EXPECT_EQ(files->open("display\\1.ANS", OpenMode::Update, file), kFileNotFound);
}

// A new version of one file written under another name (the survivors of a
// pack, under members.bak until the names are exchanged) takes the owner
// and mode of the file it is a version of, not those of the file its name
// replaces; without such a file, those of a new file.
TEST_F(FilesTest, AReplacementForAnotherFileTakesThatFilesOwnerAndMode) {
  const bool root = geteuid() == 0;
  dir.write("members.dat", "roster");
  dir.write("members.bak", "old backup");
  ASSERT_EQ(chmod(dir.file("members.dat").c_str(), 0640), 0);
  ASSERT_EQ(chmod(dir.file("members.bak").c_str(), 0600), 0);
  if (root) {
    ASSERT_EQ(chown(dir.file("members.dat").c_str(), kOtherUser, kOtherUser), 0);
  }
  struct stat directory;
  ASSERT_EQ(stat(dir.path().c_str(), &directory), 0);
  struct Case {
    const char* model;
    mode_t mode;
    uid_t owner;
  };
  const mode_t fresh = 0644 & ~[] {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
  }();
  const Case cases[] = {
      {"MEMBERS.DAT", 0640, root ? kOtherUser : geteuid()},
      {"absent.dat", fresh, directory.st_uid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    std::unique_ptr<File> file;
    ASSERT_EQ(files->openReplacement("members.bak", c.model, file), 0);
    EXPECT_EQ(file->writeAt(0, bytesOf("survivors")), 0);
    EXPECT_EQ(file->close(), 0);
    struct stat info;
    ASSERT_EQ(stat(dir.file("members.bak").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(info.st_uid, c.owner);
    EXPECT_EQ(dir.read("members.bak"), "survivors");
  }
}

// What a name is, told without opening it, as the dry run asks.
TEST_F(FilesTest, ExamineTellsWhatANameIs) {
  dir.write("file", "x");
  dir.makeDirectory("sub");
  dir.write("present.txt", "x");
  std::filesystem::create_symlink(dir.file("file"), dir.file("link"));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0666), 0);
  struct Case {
    const char* name;
    NameKind kind;
    bool writable;
    int directoryError;
  };
  const Case cases[] = {
      {"FILE", NameKind::File, true, 0},
      {"absent", NameKind::Missing, false, 0},
      {"sub", NameKind::Directory, false, 0},
      {"link", NameKind::Link, false, 0},
      {"fifo", NameKind::Other, false, 0},
      {"nodir\\x", NameKind::Missing, false, kPathNotFound},
      {"present.txt\\x", NameKind::Missing, false, kPathNotFound},
  };
  for (const Case& c : cases) {
    NameStatus status;
    ASSERT_EQ(files->examine(c.name, status), 0) << c.name;
    EXPECT_EQ(status.kind, c.kind) << c.name;
    EXPECT_EQ(status.writable, c.writable) << c.name;
    EXPECT_EQ(status.directoryError, c.directoryError) << c.name;
    EXPECT_EQ(missingError(status), c.directoryError == kPathNotFound ? kPathNotFound : kFileNotFound);
  }
  NameStatus status;
  EXPECT_EQ(files->examine(std::string_view("file\0", 5), status), kPathNotFound);
}

}  // namespace
}  // namespace vossik
