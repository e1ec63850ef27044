#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/descriptor.h"
#include "platform/descriptor_write.h"
#include "platform/directory_handles.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"

namespace vossik {

int missingError(const NameStatus& status) {
  return status.directoryError == kPathNotFound ? kPathNotFound : kFileNotFound;
}

namespace {

// A directory whose files are looked up and opened by their whole names.
class NamedDirectory : public Directory {
 public:
  NamedDirectory(Files& files, std::string_view name) : files_(files), name_(name) {}

  int openOrCreate(std::string_view name, bool empty, std::unique_ptr<File>& file, bool& created,
                   std::string& stored) override {
    const std::string path = name_ + "\\" + std::string(name);
    created = files_.fileMissing(path);
    if (int error = files_.open(path, created || empty ? OpenMode::Create : OpenMode::Update, file))
      return error;
    stored = storedName(path);
    return 0;
  }

  int openIfThere(std::string_view name, std::unique_ptr<File>& file, std::string& stored) override {
    file.reset();
    const std::string path = name_ + "\\" + std::string(name);
    if (files_.fileMissing(path)) return 0;
    if (int error = files_.open(path, OpenMode::Read, file)) return error;
    stored = storedName(path);
    return 0;
  }

 private:
  // The name the file `path` stands under in its directory.
  std::string storedName(const std::string& path) {
    const std::string host = files_.hostPath(path);
    const size_t slash = host.rfind('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
  }

  Files& files_;
  std::string name_;
};

}  // namespace

std::unique_ptr<Directory> Files::openDirectory(std::string_view name) {
  return std::make_unique<NamedDirectory>(*this, name);
}

namespace {

// The error of a host path that is not there: file not found when its
// directory exists, path not found when a directory on the way is missing or
// is a file.
int missingPathError(const std::string& path) {
  struct stat info;
  if (stat(parentDirectory(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kFileNotFound;
  return kPathNotFound;
}

int errorFor(int err, const std::string& path, bool writing) {
  if (err == ENOENT) return missingPathError(path);
  return dosErrorFromErrno(err, writing);
}

// A directory that could not be opened (DirectoryHandles::open).
int directoryError(int err) {
  if (err == ENOENT || err == ENOTDIR) return kPathNotFound;
  return dosErrorFromErrno(err, false);
}

// The name of `path` in its directory.
std::string entryName(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? "." : name;
}

// A C string cuts a name at a NUL, which would make it another name.
bool holdsNul(std::string_view name) {
  return name.find('\0') != std::string_view::npos;
}

// A rename that failed: a missing name is file or path not found, by
// whether its directory exists; an existing target is access denied, as on
// DOS.
int renameError(int err, const std::string& source, const std::string& target) {
  if (err == ENOENT) {
    struct stat info;
    return missingPathError(lstat(source.c_str(), &info) == 0 ? target : source);
  }
  if (err == EEXIST || err == ENOTEMPTY || err == EXDEV) return kAccessDenied;
  return dosErrorFromErrno(err, true);
}

// A replacement's two names in their directory: where it is written, and
// the name it takes; with their host paths, for the resolver.
struct Replacement {
  DosPathResolver& resolver;
  int directory;  // kept open by the files' DirectoryHandles
  std::string temporaryName;
  std::string targetName;
  std::string temporary;
  std::string target;
};

int syncDescriptor(int fd) {
  while (fsync(fd) != 0) {
    if (retryAfterInterrupt(errno)) continue;
    // A device or pipe has no stable storage to flush to.
    if (errno == EINVAL || errno == EROFS) return 0;
    return dosErrorFromErrno(errno, true);
  }
  return 0;
}

int openAt(int directory, const std::string& name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(directory, name.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && retryAfterInterrupt(errno));
  return fd;
}

// Opens the directory of descriptor `directory` (an O_PATH one) for
// reading, so that it can be flushed; -1 with errno set.
int openToFlush(int directory) {
  return openAt(directory, ".", O_RDONLY | O_DIRECTORY);
}

int syncDirectoryDescriptor(int directory) {
  int fd = openToFlush(directory);
  if (fd < 0) return directoryError(errno);
  int error = syncDescriptor(fd);
  ::close(fd);
  return error;
}

// Reads exactly buffer.size() bytes at `offset`, or fails with errno set;
// fewer only at the end of the file. A read that comes short where the file
// ended, as far as the caller knows (`knownEnd`), is taken for the end
// without a further read to confirm it; a file that grew since is read on.
bool readFully(int fd, uint64_t offset, std::span<uint8_t> buffer, size_t& got,
               uint64_t knownEnd = UINT64_MAX) {
  got = 0;
  while (got < buffer.size()) {
    ssize_t n = pread(fd, buffer.data() + got, buffer.size() - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (retryAfterInterrupt(errno)) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (offset + got == knownEnd) break;
  }
  return true;
}

// Cuts the file, surviving interruptions; false with errno set.
bool truncateDescriptor(int fd, off_t bytes) {
  while (ftruncate(fd, bytes) != 0) {
    if (!retryAfterInterrupt(errno)) return false;
  }
  return true;
}

// How much a sweep reads at a time, and how much of a replacement is
// gathered before it is written: a block per call rather than a call per
// record.
constexpr size_t kBlock = 64 * 1024;

// An open file. It knows its size from the open and from its own writes
// (not a file open to append, which others may lengthen too), so that a
// write needs no look at the file first: a write over bytes it does not
// hold reads them back, one that lies beyond the end reads nothing.
//
// Reads that follow one another are served from a block read ahead: a read
// that starts where the last one ended and asks for less than a block reads
// from there as many pieces of its size as fit in a block (whole records,
// for a sweep). The block follows the run's own writes; a
// change another process makes meanwhile is seen once the block is passed.
//
// A replacement gathers the writes at its end and writes them a block at a
// time, and before anything else is done with it. A gathered write that
// fails fails the call that made it, and every later call: the replacement
// is then dropped, never put in place.
class PosixFile : public File {
 public:
  PosixFile(int fd, OpenMode mode, uint64_t size, std::unique_ptr<Replacement> replacement = nullptr)
      : fd_(fd), mode_(mode), size_(size), replacement_(std::move(replacement)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
    // Never closed: the replacement is abandoned and the old file stays.
    if (replacement_) removeTemporary();
  }

  int readAt(uint64_t offset, std::span<uint8_t> buffer, size_t& got) override {
    got = 0;
    if (fd_ < 0) return kFileNotOpen;
    if (mode_ == OpenMode::Append) return kAccessDenied;
    if (int error = writeGathered()) return error;
    if (!readThrough(offset, buffer, got)) return dosErrorFromErrno(errno, false);
    return 0;
  }

  int writeAt(uint64_t offset, std::span<const uint8_t> bytes) override {
    if (fd_ < 0) return kFileNotOpen;
    if (mode_ == OpenMode::Read) return kAccessDenied;
    if (mode_ == OpenMode::Append) return append(bytes);
    if (failed_ != 0) return failed_;
    if (replacement_ && offset == size_) return gather(bytes);
    if (int error = writeGathered()) return error;
    // What the write covers, so that a write that fails part-way can be
    // undone: the bytes it writes over, none when it lies beyond the end.
    const uint64_t oldSize = size_;
    std::vector<uint8_t> covered(offset < oldSize ? std::min<uint64_t>(bytes.size(), oldSize - offset) : 0);
    size_t got = 0;
    if (!covered.empty() && !readThrough(offset, covered, got)) return dosErrorFromErrno(errno, true);
    covered.resize(got);
    return writeOver(offset, bytes, covered, oldSize);
  }

  int overwriteAt(uint64_t offset, std::span<const uint8_t> bytes,
                  std::span<const uint8_t> previous) override {
    if (mode_ == OpenMode::Append || previous.size() != bytes.size() || offset + bytes.size() > size_)
      return writeAt(offset, bytes);
    if (fd_ < 0) return kFileNotOpen;
    if (mode_ == OpenMode::Read) return kAccessDenied;
    if (failed_ != 0) return failed_;
    if (int error = writeGathered()) return error;
    return writeOver(offset, bytes, previous, size_);
  }

  int size(uint64_t& bytes) override {
    bytes = 0;
    if (fd_ < 0) return kFileNotOpen;
    if (mode_ != OpenMode::Append) {
      bytes = size_;
      return 0;
    }
    struct stat info;
    if (fstat(fd_, &info) != 0) return dosErrorFromErrno(errno, false);
    bytes = static_cast<uint64_t>(info.st_size);
    return 0;
  }

  int truncate(uint64_t bytes) override {
    if (fd_ < 0) return kFileNotOpen;
    if (mode_ == OpenMode::Read) return kAccessDenied;
    if (int error = writeGathered()) return error;
    if (!truncateDescriptor(fd_, static_cast<off_t>(bytes))) return dosErrorFromErrno(errno, true);
    dirty_ = true;
    size_ = bytes;
    if (windowStart_ + window_.size() > bytes)
      window_.resize(bytes > windowStart_ ? bytes - windowStart_ : 0);
    return 0;
  }

  int sync() override {
    if (fd_ < 0) return kFileNotOpen;
    if (int error = writeGathered()) return error;
    if (int error = syncDescriptor(fd_)) return error;
    dirty_ = false;
    return 0;
  }

  int tryLock(bool& acquired) override {
    acquired = false;
    if (fd_ < 0) return kFileNotOpen;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (retryAfterInterrupt(errno)) continue;
      if (errno == EWOULDBLOCK) return 0;
      // NFS without a lock manager, and some network and FUSE file systems.
      if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return kLockUnsupported;
      return dosErrorFromErrno(errno, false);
    }
    acquired = true;
    return 0;
  }

  int close() override {
    if (fd_ < 0) return kFileNotOpen;
    // A replacement reaches stable storage before it takes the old file's
    // name, so that a power cut leaves one version or the other, whole.
    int error = writeGathered();
    if (error == 0 && replacement_ && dirty_) error = syncDescriptor(fd_);
    int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close is interrupted, so it
    // is never retried.
    if (::close(fd) != 0 && errno != EINTR && error == 0) error = dosErrorFromErrno(errno, true);
    if (!replacement_) return error;
    if (error == 0) error = putInPlace();
    if (replacement_) removeTemporary();
    return error;
  }

 private:
  // A write at the end of a file opened to append. It covers nothing, so
  // only what it added is to be cut off should it fail part-way, and the
  // size is taken only then. A write that succeeds is spared a look at the
  // file: where the system keeps file times finely, a look at them makes
  // the next write store new ones, an update of the file's inode for every
  // line of the log.
  int append(std::span<const uint8_t> bytes) {
    dirty_ = true;
    size_t done = 0;
    // pwrite on a file opened to append ignores the offset on Linux but
    // says nothing of it; write says what it does.
    const int failure = writeToDescriptor(fd_, bytes.data(), bytes.size(), -1, done);
    if (failure == 0) return 0;
    struct stat info;
    if (done > 0 && fstat(fd_, &info) == 0 && static_cast<uint64_t>(info.st_size) >= done)
      truncateDescriptor(fd_, info.st_size - static_cast<off_t>(done));
    return dosErrorFromErrno(failure, true);
  }

  // Writes `bytes` at `offset`, where the file held `covered` (the bytes it
  // writes over, as far as the file went) and `oldSize` bytes in all; a
  // write that fails part-way is undone.
  int writeOver(uint64_t offset, std::span<const uint8_t> bytes, std::span<const uint8_t> covered,
                uint64_t oldSize) {
    dirty_ = true;
    size_t done = 0;
    const int failure = writeToDescriptor(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset), done);
    if (failure != 0) {
      if (done > 0) undoWrite(offset, done, covered, oldSize);
      return dosErrorFromErrno(failure, true);
    }
    size_ = std::max<uint64_t>(size_, offset + bytes.size());
    keepInWindow(offset, bytes);
    return 0;
  }

  // A write at the end of a replacement, gathered; the gathered bytes are
  // written once they fill a block.
  int gather(std::span<const uint8_t> bytes) {
    if (gathered_.capacity() == 0) gathered_.reserve(kBlock);
    gathered_.insert(gathered_.end(), bytes.begin(), bytes.end());
    size_ += bytes.size();
    return gathered_.size() >= kBlock ? writeGathered() : 0;
  }

  // Writes what was gathered, in one call; should it fail, the file is cut
  // back to what was written before, and the replacement has failed.
  int writeGathered() {
    if (failed_ != 0) return failed_;
    if (gathered_.empty()) return 0;
    const uint64_t start = size_ - gathered_.size();
    dirty_ = true;
    size_t done = 0;
    const int failure =
        writeToDescriptor(fd_, gathered_.data(), gathered_.size(), static_cast<off_t>(start), done);
    gathered_.clear();
    if (failure == 0) return 0;
    if (done > 0) undoWrite(start, done, {}, start);
    size_ = start;
    failed_ = dosErrorFromErrno(failure, true);
    return failed_;
  }

  // Reads `buffer.size()` bytes at `offset` (fewer only at the end of the
  // file), from the block read ahead where it holds them; false with errno
  // set.
  bool readThrough(uint64_t offset, std::span<uint8_t> buffer, size_t& got) {
    got = 0;
    if (buffer.empty()) return true;
    const uint64_t windowEnd = windowStart_ + window_.size();
    if (offset >= windowStart_ && offset + buffer.size() <= windowEnd) {
      std::copy_n(window_.begin() + static_cast<ptrdiff_t>(offset - windowStart_), buffer.size(),
                  buffer.begin());
      got = buffer.size();
      nextRead_ = offset + got;
      return true;
    }
    if (offset != nextRead_ || buffer.size() >= kBlock) {
      // Not a read that follows the last one, or a block's worth itself.
      if (!readFully(fd_, offset, buffer, got, size_)) return false;
      nextRead_ = offset + got;
      return true;
    }
    // As many pieces of this read's size as fill a block: whole records,
    // when a sweep reads records.
    window_.resize(kBlock / buffer.size() * buffer.size());
    size_t filled = 0;
    const bool read = readFully(fd_, offset, window_, filled, size_);
    window_.resize(read ? filled : 0);
    windowStart_ = offset;
    if (!read) return false;
    got = std::min(buffer.size(), filled);
    std::copy_n(window_.begin(), got, buffer.begin());
    nextRead_ = offset + got;
    return true;
  }

  // The block read ahead holds what the run wrote over it.
  void keepInWindow(uint64_t offset, std::span<const uint8_t> bytes) {
    const uint64_t windowEnd = windowStart_ + window_.size();
    const uint64_t from = std::max(offset, windowStart_);
    const uint64_t to = std::min(offset + bytes.size(), windowEnd);
    if (from >= to) return;
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(from - offset), to - from,
                window_.begin() + static_cast<ptrdiff_t>(from - windowStart_));
  }

  // Cuts the file back to `oldSize` and puts back the `covered` bytes from
  // `start`, after a write that took `done` bytes and then failed. Should
  // this fail too, there is nothing better to do: the write's error is what
  // the run reports.
  void undoWrite(uint64_t start, size_t done, std::span<const uint8_t> covered, uint64_t oldSize) {
    size_t restore = std::min(done, covered.size());
    for (size_t put = 0; put < restore;) {
      ssize_t n = pwrite(fd_, covered.data() + put, restore - put, static_cast<off_t>(start + put));
      if (n < 0 && retryAfterInterrupt(errno)) continue;
      if (n <= 0) break;
      put += static_cast<size_t>(n);
    }
    if (start + done > oldSize) truncateDescriptor(fd_, static_cast<off_t>(oldSize));
  }

  // Renames the flushed replacement over its target and flushes the
  // directory; the replacement is done with either way.
  int putInPlace() {
    Replacement& r = *replacement_;
    r.resolver.beginChange(r.target);
    // The new version takes the name itself: whatever stood there, a link
    // included, is replaced, never what it pointed to.
    int result;
    do {
      result = ::renameat(r.directory, r.temporaryName.c_str(), r.directory, r.targetName.c_str());
    } while (result != 0 && retryAfterInterrupt(errno));
    if (result != 0) return renameError(errno, r.temporary, r.target);
    r.resolver.noteRemoved(r.temporary);
    r.resolver.noteAdded(r.target);
    const int directory = r.directory;
    replacement_.reset();
    return syncDirectoryDescriptor(directory);
  }

  void removeTemporary() {
    Replacement& r = *replacement_;
    r.resolver.beginChange(r.temporary);
    if (::unlinkat(r.directory, r.temporaryName.c_str(), 0) == 0) r.resolver.noteRemoved(r.temporary);
    replacement_.reset();
  }

  int fd_;
  OpenMode mode_;
  uint64_t size_;                             // not kept for OpenMode::Append
  std::unique_ptr<Replacement> replacement_;  // set for OpenMode::Replace
  bool dirty_ = false;                        // written since the last flush
  // The block read ahead: the file's bytes from windowStart_ on, as far as
  // the file went when it was read.
  std::vector<uint8_t> window_;
  uint64_t windowStart_ = 0;
  uint64_t nextRead_ = 0;  // where a read that follows the last one starts
  // A replacement's writes at its end, not yet made; they end at size_.
  std::vector<uint8_t> gathered_;
  int failed_ = 0;  // the error of a gathered write that failed
};

// Gives a file the program made the owner and group of `model` (the file it
// replaces, or its directory). Only root can give a file away; any other
// user can only keep the group, and only one of his own. A file system
// without owners (FAT) refuses; the file then keeps what the system gave
// it, as it would for any user, and the run goes on.
void takeOwner(int fd, const struct stat& model, bool runningAsRoot) {
  uid_t owner = runningAsRoot ? model.st_uid : static_cast<uid_t>(-1);
  if (fchown(fd, owner, model.st_gid) != 0) return;
}

// Where the system refuses (a file system without permissions), the file
// keeps those it was made with.
void keepPermissions(int fd, const struct stat& model) {
  if (fchmod(fd, model.st_mode & 07777) != 0) return;
}

// A failed open of the file's own name. With O_NOFOLLOW, ELOOP says the name
// is a link; ENXIO and ENODEV come from a FIFO nobody reads, a socket or a
// device without a driver: none of them is a file the run may use.
int openError(int err, const std::string& path, bool writing) {
  if (err == ELOOP || err == ENXIO || err == ENODEV) return kAccessDenied;
  return errorFor(err, path, writing);
}

// The status flags an open file keeps once it is known to be a regular file:
// O_NONBLOCK only kept a FIFO from blocking the open.
int settledFlags(OpenMode mode) {
  return mode == OpenMode::Append ? O_APPEND : 0;
}

// A name found in its directory: the directory's descriptor and the name
// inside it.
struct Place {
  int directory = -1;
  std::string name;
};

class PosixFiles : public Files {
 public:
  explicit PosixFiles(std::string root)
      : resolver_(std::move(root)), user_(geteuid()), group_(getegid()), runningAsRoot_(user_ == 0) {}
  ~PosixFiles() override {
    for (const auto& [device, fd] : fileSystems_) ::close(fd);
  }
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

  bool fileMissing(std::string_view name) override {
    if (holdsNul(name)) return true;
    std::string path = resolver_.resolve(name);
    struct stat info;
    if (stat(path.c_str(), &info) == 0) return false;
    int error = errorFor(errno, path, false);
    return error == kFileNotFound || error == kPathNotFound || error == kAccessDenied;
  }

  int examine(std::string_view name, NameStatus& status) override {
    status = NameStatus{};
    if (holdsNul(name)) return kPathNotFound;
    struct stat seen;
    const std::string path = resolver_.resolve(name, seen);
    Place place;
    place.directory = directories_.open(parentDirectory(path), seen);
    if (place.directory < 0) {
      // A link the run does not follow bars the way; anything else on the
      // way makes the directory missing.
      status.directoryError = errno == EPERM ? kAccessDenied : kPathNotFound;
      return 0;
    }
    place.name = entryName(path);
    if (faccessat(place.directory, ".", W_OK, AT_EACCESS) != 0) status.directoryError = kAccessDenied;
    struct stat info;
    if (fstatat(place.directory, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return 0;
      return errorFor(errno, path, false);
    }
    if (S_ISREG(info.st_mode)) {
      status.kind = NameKind::File;
      status.writable = faccessat(place.directory, place.name.c_str(), W_OK, AT_EACCESS) == 0;
    } else if (S_ISDIR(info.st_mode)) {
      status.kind = NameKind::Directory;
    } else if (S_ISLNK(info.st_mode)) {
      status.kind = NameKind::Link;
    } else {
      status.kind = NameKind::Other;
    }
    return 0;
  }

  int open(std::string_view name, OpenMode mode, std::unique_ptr<File>& file) override {
    file.reset();
    if (holdsNul(name)) return kPathNotFound;
    struct stat seen;
    std::string path = resolver_.resolve(name, seen);
    if (mode == OpenMode::Replace) return openReplacement(path, path, seen, file);
    Place place;
    if (int error = locate(path, place, seen)) return error;
    return openIn(place, path, mode, file);
  }

  int openReplacement(std::string_view name, std::string_view model, std::unique_ptr<File>& file) override {
    file.reset();
    if (holdsNul(name) || holdsNul(model)) return kPathNotFound;
    struct stat seen;
    const std::string path = resolver_.resolve(name, seen);
    return openReplacement(path, resolver_.resolve(model), seen, file);
  }

  int rename(std::string_view from, std::string_view to) override {
    if (holdsNul(from) || holdsNul(to)) return kPathNotFound;
    std::string source = resolver_.resolve(from);
    std::string target = resolver_.resolve(to);
    Place one, other;
    if (int error = locate(source, one)) return error;
    if (int error = locate(target, other)) return error;
    resolver_.beginChange(source);
    resolver_.beginChange(target);
    int result =
        renameat2(one.directory, one.name.c_str(), other.directory, other.name.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
      // The file system cannot refuse an existing target by itself: look
      // first. Another process could slip in between; nothing else renames
      // the program's files.
      struct stat info;
      if (fstatat(other.directory, other.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return kAccessDenied;
      result = ::renameat(one.directory, one.name.c_str(), other.directory, other.name.c_str());
    }
    if (result != 0) return renameError(errno, source, target);
    resolver_.noteRemoved(source);
    resolver_.noteAdded(target);
    return 0;
  }

  int exchange(std::string_view first, std::string_view second) override {
    if (holdsNul(first) || holdsNul(second)) return kPathNotFound;
    std::string one = resolver_.resolve(first);
    std::string other = resolver_.resolve(second);
    Place a, b;
    if (int error = locate(one, a)) return error;
    if (int error = locate(other, b)) return error;
    resolver_.beginChange(one);
    resolver_.beginChange(other);
    if (renameat2(a.directory, a.name.c_str(), b.directory, b.name.c_str(), RENAME_EXCHANGE) != 0) {
      if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return kExchangeUnsupported;
      return renameError(errno, one, other);
    }
    // Both names still exist; only the directories' times changed.
    resolver_.noteAdded(one);
    resolver_.noteAdded(other);
    return 0;
  }

  int syncDirectory(std::string_view name) override {
    if (holdsNul(name)) return kPathNotFound;
    Place place;
    if (int error = locate(resolver_.resolve(name), place)) return error;
    return syncDirectoryDescriptor(place.directory);
  }

  int syncFileSystem(std::string_view name) override {
    if (holdsNul(name)) return kPathNotFound;
    Place place;
    if (int error = locate(resolver_.resolve(name), place)) return error;
    const struct stat* directory = directoryStatus(place.directory);
    if (directory == nullptr) return directoryError(errno);
    auto known = fileSystems_.find(directory->st_dev);
    int fd = known != fileSystems_.end() ? known->second : openToFlush(place.directory);
    if (fd < 0) return directoryError(errno);
    // syncfs reports the write-back failures of the file system since its
    // descriptor was opened: the one kept from before the run's first write
    // there hears of every file the run wrote, also of one the system wrote
    // back, and failed to, before the flush.
    int error = 0;
    while (syncfs(fd) != 0) {
      if (retryAfterInterrupt(errno)) continue;
      error = dosErrorFromErrno(errno, true);
      break;
    }
    if (known == fileSystems_.end()) ::close(fd);
    return error;
  }

  std::string hostPath(std::string_view name) override { return resolver_.resolve(name); }

  std::unique_ptr<Directory> openDirectory(std::string_view name) override {
    if (holdsNul(name)) return std::make_unique<ListedDirectory>(*this, "", nullptr, kPathNotFound);
    const std::string path = resolver_.resolve(name);
    const int fd = directories_.open(path, {});
    if (fd < 0) return std::make_unique<ListedDirectory>(*this, path, nullptr, directoryError(errno));
    // Its files are found in its own listing from now on, one for the run
    // (made anew should the directory have been replaced).
    resolver_.forget(path);
    std::unique_ptr<Listing>& listing = listings_[path];
    if (!listing || listing->fd != fd) {
      listing = std::make_unique<Listing>();
      listing->fd = fd;
    }
    return std::make_unique<ListedDirectory>(*this, path, listing.get(), 0);
  }

  int identify(std::string_view name, FileIdentity& identity) override {
    identity = FileIdentity{};
    if (holdsNul(name)) return kPathNotFound;
    const std::string path = resolver_.resolve(name);
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return errorFor(errno, path, false);
    identity = FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return 0;
  }

  int makeDirectory(std::string_view name) override {
    if (holdsNul(name)) return kPathNotFound;
    const std::string path = resolver_.resolve(name);
    Place place;
    if (int error = locate(path, place)) return error;
    struct stat info;
    if (fstatat(place.directory, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
      return S_ISDIR(info.st_mode) ? 0 : kAccessDenied;
    resolver_.beginChange(path);
    if (mkdirat(place.directory, place.name.c_str(), 0755) != 0) {
      if (errno == EEXIST && fstatat(place.directory, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(info.st_mode))
        return 0;
      return errorFor(errno, path, true);
    }
    resolver_.noteAdded(path);
    if (runningAsRoot_) {
      // Like a file, a directory made by a root run belongs to the owner of
      // the directory it is made in.
      const int fd = openAt(place.directory, place.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
      if (fd >= 0) {
        giveDirectoryOwner(fd, place.directory);
        ::close(fd);
      }
    }
    return 0;
  }

  int listDirectory(std::string_view name, std::vector<std::string>& entries) override {
    entries.clear();
    if (holdsNul(name)) return kPathNotFound;
    Place place;
    if (int error = locate(resolver_.resolve(name), place)) return error;
    const int fd = openAt(place.directory, place.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return directoryError(errno);
    DIR* directory = fdopendir(fd);
    if (directory == nullptr) {
      const int error = directoryError(errno);
      ::close(fd);
      return error;
    }
    errno = 0;
    while (const dirent* entry = readdir(directory)) {
      const std::string entryName = entry->d_name;
      if (entryName != "." && entryName != "..") entries.push_back(entryName);
    }
    const int error = errno;
    closedir(directory);
    return error == 0 ? 0 : dosErrorFromErrno(error, false);
  }

  int link(std::string_view existing, std::string_view name) override {
    if (holdsNul(existing) || holdsNul(name)) return kPathNotFound;
    const std::string source = resolver_.resolve(existing);
    const std::string target = resolver_.resolve(name);
    Place from, to;
    if (int error = locate(source, from)) return error;
    if (int error = locate(target, to)) return error;
    resolver_.beginChange(target);
    // The name itself, never what a link of that name points to.
    if (linkat(from.directory, from.name.c_str(), to.directory, to.name.c_str(), 0) != 0) {
      // FAT has no second names; EPERM is also what a system that guards
      // links to other users' files answers.
      if (errno == EXDEV || errno == EPERM || errno == EMLINK || errno == EOPNOTSUPP || errno == ENOSYS)
        return kLinkUnsupported;
      if (errno == EEXIST) return kAccessDenied;
      struct stat info;
      return errorFor(
          errno,
          fstatat(from.directory, from.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? target : source,
          true);
    }
    resolver_.noteAdded(target);
    return 0;
  }

  int remove(std::string_view name) override {
    if (holdsNul(name)) return kPathNotFound;
    const std::string path = resolver_.resolve(name);
    Place place;
    if (int error = locate(path, place)) return error;
    struct stat info;
    if (fstatat(place.directory, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(info.st_mode))
      return kAccessDenied;
    resolver_.beginChange(path);
    if (unlinkat(place.directory, place.name.c_str(), 0) != 0) return errorFor(errno, path, true);
    resolver_.noteRemoved(path);
    return 0;
  }

 private:
  // Finds the directory of the host path `path`, opened once for the run,
  // and the name in it; 0 or the DOS error of a directory on the way that is
  // missing (path not found) or barred (access denied), with errno kept.
  int locate(const std::string& path, Place& place, const struct stat& seen = {}) {
    place.directory = directories_.open(parentDirectory(path), seen);
    if (place.directory < 0) return directoryError(errno);
    place.name = entryName(path);
    return 0;
  }

  // A directory opened once, whose names are listed once, on the first file
  // opened there: files are found in the listing and opened relative to the
  // directory.
  // Whether an open file keeps O_NONBLOCK, which only kept a FIFO from
  // blocking the open: cleared for a file the run keeps open for a while;
  // left on one of the many files of a directory that the run opens for one
  // read or one write, on which, being a regular file, it changes nothing,
  // and which is spared the call.
  enum class Blocking { Settled, LeftNonBlocking };

  // The names of a directory opened for many files, listed once for the
  // run, on the first file opened there, with the names the run makes added.
  struct Listing {
    int fd = -1;            // the directory, kept by the files' DirectoryHandles
    bool listed = false;    // list() was called
    bool readable = false;  // and could read the names
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> firstByFold;

    // Reads the names once. A directory that cannot be read (one the run
    // may search but not list) is searched by exact name only.
    void list() {
      listed = true;
      const int opened = openToFlush(fd);
      DIR* directory = opened < 0 ? nullptr : fdopendir(opened);
      if (directory == nullptr) {
        if (opened >= 0) ::close(opened);
        return;
      }
      readable = true;
      while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") add(name);
      }
      closedir(directory);
    }

    // The name `name` stands under: itself, else the first entry bytewise
    // equal to it ignoring case; null when none is listed.
    const std::string* find(const std::string& name) {
      if (!listed) list();
      if (!readable) return &name;
      if (const auto exact = names.find(name); exact != names.end()) return &*exact;
      const auto folded = firstByFold.find(foldAsciiCase(name));
      return folded == firstByFold.end() ? nullptr : &folded->second;
    }

    void add(const std::string& name) {
      if (!readable) return;
      names.insert(name);
      auto [slot, inserted] = firstByFold.emplace(foldAsciiCase(name), name);
      if (!inserted && name < slot->second) slot->second = name;
    }

    void forget(const std::string& name) {
      if (!readable) return;
      names.erase(name);
      const std::string folded = foldAsciiCase(name);
      firstByFold.erase(folded);
      // Another name of the same letters may come first now.
      for (const std::string& other : names)
        if (foldAsciiCase(other) == folded) add(other);
    }
  };

  // A directory opened for many files: they are found in its listing and
  // opened relative to it.
  class ListedDirectory : public Directory {
   public:
    // `listing` is null when the directory could not be opened, and `error`
    // then the DOS error of every open.
    ListedDirectory(PosixFiles& files, std::string path, Listing* listing, int error)
        : files_(files), path_(std::move(path)), listing_(listing), error_(error) {}

    int openOrCreate(std::string_view name, bool empty, std::unique_ptr<File>& file, bool& created,
                     std::string& stored) override {
      file.reset();
      created = false;
      if (error_ != 0) return error_;
      if (holdsNul(name)) return kPathNotFound;
      const OpenMode mode = empty ? OpenMode::Create : OpenMode::Update;
      Place place{listing_->fd, std::string(name)};
      if (const std::string* found = listing_->find(place.name)) {
        place.name = *found;
        const int error =
            files_.openExisting(place, hostPath(place.name), mode, file, Blocking::LeftNonBlocking);
        // Deleted since it was listed: it is made afresh, below.
        if (error != kFileNotFound) {
          stored = place.name;
          return error;
        }
        listing_->forget(place.name);
        place.name = std::string(name);
      }
      bool existed = false;
      int error = files_.makeNew(place, hostPath(place.name), file, existed);
      // Made by someone else since it was listed: opened as it stands.
      if (existed)
        error = files_.openExisting(place, hostPath(place.name), mode, file, Blocking::LeftNonBlocking);
      if (error != 0) return error;
      created = !existed;
      listing_->add(place.name);
      stored = place.name;
      return 0;
    }

    int openIfThere(std::string_view name, std::unique_ptr<File>& file, std::string& stored) override {
      file.reset();
      if (error_ != 0) return error_;
      if (holdsNul(name)) return kPathNotFound;
      const std::string* found = listing_->find(std::string(name));
      if (found == nullptr) return 0;
      const Place place{listing_->fd, *found};
      const int error =
          files_.openExisting(place, hostPath(place.name), OpenMode::Read, file, Blocking::LeftNonBlocking);
      // Deleted since it was listed: not there.
      if (error == kFileNotFound) {
        listing_->forget(place.name);
        return 0;
      }
      stored = place.name;
      return error;
    }

   private:
    std::string hostPath(const std::string& name) const {
      return path_ == "/" ? "/" + name : path_ + "/" + name;
    }

    PosixFiles& files_;
    std::string path_;
    Listing* listing_;
    int error_;
  };

  // Opens the name `place` found, whose host path is `path`, in `mode` (not
  // Replace).
  int openIn(const Place& place, const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
    // A new file is made only where no entry of the name stands, and
    // anything that does (a file, or a link left dangling) is opened as
    // below: a link then is access denied, never followed to make a file
    // elsewhere.
    if (mode == OpenMode::Create) {
      bool existed = false;
      const int error = makeNew(place, path, file, existed);
      if (!existed) return error;
    }
    return openExisting(place, path, mode, file);
  }

  // Creates the file `place` names (host path `path`), where no entry of
  // the name stands; `existed` says that one did, and nothing was done.
  int makeNew(const Place& place, const std::string& path, std::unique_ptr<File>& file, bool& existed) {
    existed = false;
    resolver_.beginChange(path);
    const int fd = openAt(place.directory, place.name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    if (fd < 0) {
      existed = errno == EEXIST;
      return existed ? 0 : errorFor(errno, path, true);
    }
    resolver_.noteAdded(path);
    // Run as root, a file that is new gets its directory's owner.
    if (runningAsRoot_) giveDirectoryOwner(fd, place.directory);
    noteFileSystem(place.directory);
    file = std::make_unique<PosixFile>(fd, OpenMode::Create, 0);
    return 0;
  }

  // Opens the entry `place` names (host path `path`) in `mode` (not
  // Replace), when it is a regular file; Create empties it.
  int openExisting(const Place& place, const std::string& path, OpenMode mode, std::unique_ptr<File>& file,
                   Blocking blocking = Blocking::Settled) {
    int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    switch (mode) {
      case OpenMode::Read:
        flags |= O_RDONLY;
        break;
      case OpenMode::Update:
      case OpenMode::Create:
        flags |= O_RDWR;
        break;
      case OpenMode::Append:
        flags |= O_WRONLY | O_APPEND;
        break;
      case OpenMode::Replace:
        break;
    }
    const bool writing = mode != OpenMode::Read;
    Descriptor fd(openAt(place.directory, place.name, flags));
    if (fd.get() < 0 && errno == ELOOP && !writing)
      fd.reset(directories_.openThroughLink(place.directory, place.name, flags));
    if (fd.get() < 0) return openError(errno, path, writing);
    // A directory opens for reading on Linux; on DOS it is access denied,
    // and so is anything else that is not a file.
    struct stat info;
    if (fstat(fd.get(), &info) != 0) return dosErrorFromErrno(errno, false);
    if (!S_ISREG(info.st_mode)) return kAccessDenied;
    if (blocking == Blocking::Settled && fcntl(fd.get(), F_SETFL, settledFlags(mode)) != 0)
      return dosErrorFromErrno(errno, writing);
    uint64_t size = static_cast<uint64_t>(info.st_size);
    // One that exists keeps its owner, as it is emptied in place.
    if (mode == OpenMode::Create) {
      if (!truncateDescriptor(fd.get(), 0)) return dosErrorFromErrno(errno, true);
      size = 0;
    }
    if (writing) noteFileSystem(place.directory);
    file = std::make_unique<PosixFile>(fd.release(), mode, size);
    return 0;
  }

  // What fstat said of the directory `directory` (a descriptor kept for the
  // run, so never one of another directory), looked at once; false when it
  // cannot be looked at.
  const struct stat* directoryStatus(int directory) {
    auto known = directoryStatus_.find(directory);
    if (known == directoryStatus_.end()) {
      struct stat info;
      if (fstat(directory, &info) != 0) return nullptr;
      known = directoryStatus_.emplace(directory, info).first;
    }
    return &known->second;
  }

  // Run as root, a file made in `directory` gets the directory's owner and
  // group, where it does not have them already.
  void giveDirectoryOwner(int fd, int directory) {
    const struct stat* owner = directoryStatus(directory);
    if (owner == nullptr) return;
    // A new file belongs to the run's user, and to its group unless the
    // directory hands on its own.
    const bool group = (owner->st_mode & S_ISGID) != 0 || owner->st_gid == group_;
    if (owner->st_uid == user_ && group) return;
    takeOwner(fd, *owner, true);
  }

  // Keeps a descriptor of the file system of `directory` the first time a
  // file there is opened to be written, for syncFileSystem. Where the
  // directory cannot be opened, syncFileSystem opens it when it is called.
  void noteFileSystem(int directory) {
    const struct stat* info = directoryStatus(directory);
    if (info == nullptr || fileSystems_.count(info->st_dev) != 0) return;
    int fd = openToFlush(directory);
    if (fd >= 0) fileSystems_.emplace(info->st_dev, fd);
  }

  // A new version of `path` under a temporary name in its directory, with
  // the owner and permissions of `model`.
  int openReplacement(const std::string& path, const std::string& model, const struct stat& seen,
                      std::unique_ptr<File>& file) {
    Place place;
    if (int error = locate(path, place, seen)) return error;
    struct stat old;
    bool found = fstatat(place.directory, place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found && errno != ENOENT) return errorFor(errno, path, true);
    if (found && S_ISDIR(old.st_mode)) return kAccessDenied;
    if (model != path) {
      Place modelPlace;
      found = locate(model, modelPlace) == 0 &&
              fstatat(modelPlace.directory, modelPlace.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    }
    // Only a regular file hands on its owner and permissions: a link stands
    // for nothing of the new file's.
    const bool modelled = found && S_ISREG(old.st_mode);

    auto replacement =
        std::make_unique<Replacement>(Replacement{resolver_, place.directory, place.name + kReplacementSuffix,
                                                  place.name, path + kReplacementSuffix, path});
    const std::string& temporary = replacement->temporary;
    resolver_.beginChange(temporary);
    // A replacement left by a run that was killed is not worth keeping; nor
    // is anything else of that name, a link included, which the new file
    // never goes through.
    if (::unlinkat(place.directory, replacement->temporaryName.c_str(), 0) == 0)
      resolver_.noteRemoved(temporary);
    int fd =
        openAt(place.directory, replacement->temporaryName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    if (fd < 0) return errorFor(errno, path, true);
    resolver_.noteAdded(temporary);
    if (modelled) {
      // The new version keeps the old one's owner and permissions, as a
      // file rewritten in place would.
      takeOwner(fd, old, runningAsRoot_);
      keepPermissions(fd, old);
    } else if (runningAsRoot_) {
      giveDirectoryOwner(fd, place.directory);
    }
    file = std::make_unique<PosixFile>(fd, OpenMode::Replace, 0, std::move(replacement));
    return 0;
  }

  DosPathResolver resolver_;
  DirectoryHandles directories_;
  uid_t user_;  // the run's, for the files it makes
  gid_t group_;
  bool runningAsRoot_;
  std::map<dev_t, int> fileSystems_;                      // a directory descriptor per file system written
  std::unordered_map<int, struct stat> directoryStatus_;  // by directory descriptor
  std::unordered_map<std::string, std::unique_ptr<Listing>> listings_;  // by host path, for openDirectory
};

}  // namespace

std::unique_ptr<Files> makePosixFiles(std::string root) {
  return std::make_unique<PosixFiles>(std::move(root));
}

}  // namespace vossik
