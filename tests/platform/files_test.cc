#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

  // A link is followed: the file it names is replaced, the link stays.
  dir.write("elsewhere/members.bak", "old copy");
  std::filesystem::create_symlink(dir.file("elsewhere/members.bak"), dir.file("members.bak"));
  ASSERT_EQ(files->open("members.bak", OpenMode::Replace, file), 0);
  EXPECT_EQ(file->writeAt(0, bytesOf("new copy")), 0);
  EXPECT_EQ(file->close(), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("members.bak")));
  EXPECT_EQ(dir.read("elsewhere/members.bak"), "new copy");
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

}  // namespace
}  // namespace vossik
