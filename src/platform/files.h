// Thin file-system calls for the program's files, giving DOS error numbers
// instead of throwing, so that callers name the failed operation and so that
// tests can fail any call on any file. Names are DOS-style: backslashes and
// slashes both separate directories, and every component is matched without
// regard to letter case (see dos_path.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vossik {

// Error number for "the file system cannot exchange two names atomically".
inline constexpr int kExchangeUnsupported = -1;
// Error number for "the file system cannot lock files at all" (as opposed to
// a lock that another process holds).
inline constexpr int kLockUnsupported = -2;
// Error number for "the file system cannot give a file a second name" (a
// hard link), or not between those two directories.
inline constexpr int kLinkUnsupported = -3;

// What tells one file from another on the machine: its file system and its
// number there. A file rewritten in place keeps it; one put in place whole
// under the name (a copy, a rename) does not.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Only regular files are opened: a directory, a FIFO or a device of the name
// is access denied. A name opened to be written is never followed through a
// symbolic link (access denied); one opened to be read is, when root or the
// run's own user made the link (see DirectoryHandles).
enum class OpenMode {
  Read,    // an existing file, for reading only
  Update,  // an existing file, for reading and writing, never truncated
  Create,  // created, or truncated to 0 bytes, for reading and writing
  Append,  // an existing file; every write goes to its end
  // A new version of the file, for reading and writing, written under a
  // temporary name beside it. close() flushes it and renames it into place
  // whole (over the old file, or as a new one), then flushes the directory;
  // a replacement dropped before close(), or whose close() fails, is
  // removed and the old file stays as it was. It keeps the old file's
  // owner and permissions. Whatever else stands under the name (a link, a
  // FIFO) is replaced as a name, and what it pointed to is left alone; only
  // a directory cannot be replaced.
  Replace,
};

// What a replacement's name ends with: it is written under the name of the
// file it replaces with this added, beside it. A run cut short (a kill, a
// power cut) can leave it; the next replacement of the file removes it.
inline constexpr const char* kReplacementSuffix = ".tmp";

// What a name is, found without opening it.
enum class NameKind {
  Missing,    // nothing of that name
  File,       // a regular file
  Directory,  // a directory
  Link,       // a symbolic link, never written through
  Other,      // a FIFO, a device or a socket, never opened
};

struct NameStatus {
  NameKind kind = NameKind::Missing;
  // A File that the run may open to write.
  bool writable = false;
  // Whether the run may add names to the name's directory and remove them:
  // 0; path not found when the directory is missing or not one; access
  // denied when the run may not write it, or may not reach it (a link it
  // does not follow).
  int directoryError = 0;
};

// An open file. Every call returns 0 or a DOS error number.
class File {
 public:
  virtual ~File() = default;
  // Reads up to buffer.size() bytes at `offset`; `got` is how many came,
  // fewer only at the end of the file.
  virtual int readAt(uint64_t offset, std::span<uint8_t> buffer, size_t& got) = 0;
  // Writes all of `bytes` at `offset` (Append: at the end), or fails and
  // leaves the file as it was before: a write that fails part-way (a full
  // disk) is cut back to the old size and the bytes it overwrote are put
  // back.
  virtual int writeAt(uint64_t offset, std::span<const uint8_t> bytes) = 0;
  // writeAt for a caller that knows what it writes over: `previous`, of the
  // same size as `bytes`, is what it read at `offset`, inside the file. A
  // write that fails part-way puts `previous` back, so nothing needs to be
  // read first. Files that gain nothing by it write as writeAt does.
  virtual int overwriteAt(uint64_t offset, std::span<const uint8_t> bytes,
                          std::span<const uint8_t> previous) {
    (void)previous;
    return writeAt(offset, bytes);
  }
  virtual int size(uint64_t& bytes) = 0;
  // Cuts the file to its first `bytes` bytes (not for a file opened to read).
  virtual int truncate(uint64_t bytes) = 0;
  // Flushes the file to stable storage.
  virtual int sync() = 0;
  // Tries once to take an exclusive advisory lock on the whole file;
  // kLockUnsupported where the file system has no locks.
  virtual int tryLock(bool& acquired) = 0;
  // Closes the file (a replacement: puts it in place).
  virtual int close() = 0;
};

// The files of one directory, for a caller that opens many of them in turn
// (the notice files of a day), from Files::openDirectory.
class Directory {
 public:
  virtual ~Directory() = default;
  // Opens the file `name` of the directory for reading and writing, found as
  // Files finds a name (an exact match, else one ignoring case): an existing
  // file as it is (OpenMode::Update), or emptied when `empty`
  // (OpenMode::Create); a missing one is created under `name`. `created`
  // tells which, and `stored` is the name the file stands under. Returns 0
  // or the DOS error of the open, as Files::open.
  virtual int openOrCreate(std::string_view name, bool empty, std::unique_ptr<File>& file, bool& created,
                           std::string& stored) = 0;
  // Opens the file `name` of the directory to read (OpenMode::Read), found
  // as openOrCreate finds it, when it stands there; `file` stays empty when
  // it does not. `stored` is the name it stands under.
  virtual int openIfThere(std::string_view name, std::unique_ptr<File>& file, std::string& stored) = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  // The directory `name` (it need not exist: a file opened in a missing one
  // fails as Files::open fails). Here each file is looked up and opened by
  // its whole name, as fileMissing, open and hostPath do; the real file
  // system does it with far fewer calls.
  virtual std::unique_ptr<Directory> openDirectory(std::string_view name);
  // True when the file is not found, a directory on the way is missing, or
  // access is denied. A directory of that name counts as present.
  virtual bool fileMissing(std::string_view name) = 0;
  // What `name` is and what the run may do with it, for a caller that
  // answers without opening files (the dry run). Returns 0, or a DOS error
  // when the name cannot be looked up.
  virtual int examine(std::string_view name, NameStatus& status) = 0;
  virtual int open(std::string_view name, OpenMode mode, std::unique_ptr<File>& file) = 0;
  // OpenMode::Replace for a new version of `model` that is written under
  // `name` and takes the place of `model` later, by an exchange of names:
  // it gets the owner and permissions of `model` (as a new file when
  // `model` is missing or not a regular file) rather than those of the
  // file it replaces under `name`.
  virtual int openReplacement(std::string_view name, std::string_view model, std::unique_ptr<File>& file) = 0;
  // Renames `from` to `to`; fails with access denied when `to` exists, as
  // DOS does, rather than replacing it.
  virtual int rename(std::string_view from, std::string_view to) = 0;
  // Exchanges the two names atomically; kExchangeUnsupported where the file
  // system cannot.
  virtual int exchange(std::string_view first, std::string_view second) = 0;
  // Flushes the directory holding `name` to stable storage, so that a
  // rename or a new file survives a power cut.
  virtual int syncDirectory(std::string_view name) = 0;
  // Flushes everything written to the file system holding the directory of
  // `name` (the data of every file, new names included) in one step: far
  // cheaper than a flush per file for a batch of many small files.
  virtual int syncFileSystem(std::string_view name) = 0;
  // The host path `name` resolves to, for messages and for tests.
  virtual std::string hostPath(std::string_view name) = 0;

  // The identity of the file `name`.
  virtual int identify(std::string_view name, FileIdentity& identity) = 0;
  // Makes the directory `name`; succeeds when it is already there. A name
  // that is a symbolic link or a file is access denied.
  virtual int makeDirectory(std::string_view name) = 0;
  // The names in the directory `name` (not "." and ".."), in no order.
  virtual int listDirectory(std::string_view name, std::vector<std::string>& entries) = 0;
  // Gives the file `existing` the second name `name` (a hard link), which
  // must not exist (access denied otherwise): both names are then the same
  // file. kLinkUnsupported where the file system cannot.
  virtual int link(std::string_view existing, std::string_view name) = 0;
  // Removes the name `name` of a file (not of a directory).
  virtual int remove(std::string_view name) = 0;
};

// The error of a name that is not there, from what examine() found: file
// not found when its directory exists, path not found when a directory on
// the way is missing or is a file.
int missingError(const NameStatus& status);

// The real file system. Relative names are taken from `root` (the current
// directory for the program, a temporary directory in tests).
// openDirectory resolves and opens the directory once and lists its names
// once for the run, on the first file opened there; each file is then found
// in that listing, with the run's own files added, and opened relative to
// the directory, with no other look at the disk than the open's own: a file
// another process deletes meanwhile is made afresh (openOrCreate) or not
// there (openIfThere), one it makes is opened as it stands. Run as root,
// a file it creates or replaces gets the owner and group of the file it
// replaces, else those of its directory, so that a sysop's run as root
// leaves nothing the board's own user cannot change. Each directory
// searched for a name in another letter case is listed once and the listing
// reused while the directory's time and size stay the same; on a file system
// with a coarse clock, an entry another process adds in the same clock tick
// as the listing may go unseen under a spelling of another case. Each
// directory a file is opened in is opened once, on the first file there, and
// kept for the run (DirectoryHandles): a directory moved or replaced during
// the run is not seen. A name holding a NUL is path not found.
std::unique_ptr<Files> makePosixFiles(std::string root);

}  // namespace vossik
