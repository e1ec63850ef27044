#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/descriptor_write.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"

namespace vossik {

int missingError(const std::string& path) {
  struct stat info;
  if (stat(parentDirectory(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kFileNotFound;
  return kPathNotFound;
}

namespace {

int errorFor(int err, const std::string& path, bool writing) {
  if (err == ENOENT) return missingError(path);
  return dosErrorFromErrno(err, writing);
}

bool entryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// A rename that failed: a missing name is file or path not found, by
// whether its directory exists; an existing target is access denied, as on
// DOS.
int renameError(int err, const std::string& source, const std::string& target) {
  if (err == ENOENT) return missingError(entryExists(source) ? target : source);
  if (err == EEXIST || err == ENOTEMPTY || err == EXDEV) return kAccessDenied;
  return dosErrorFromErrno(err, true);
}

// A replacement's two names: where it is written, and the file it replaces.
struct Replacement {
  DosPathResolver& resolver;
  std::string temporary;
  std::string target;
};

// The name a replacement is written under, beside the file it replaces.
constexpr const char* kReplacementSuffix = ".tmp";

int syncDescriptor(int fd) {
  while (fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // A device or pipe has no stable storage to flush to.
    if (errno == EINVAL || errno == EROFS) return 0;
    return dosErrorFromErrno(errno, true);
  }
  return 0;
}

// Opens the directory holding `path` for reading, or returns -1 with errno
// set.
int openDirectoryOf(const std::string& path) {
  std::string directory = parentDirectory(path);
  int fd;
  do {
    fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int directoryOpenError() {
  return errno == ENOENT ? kPathNotFound : dosErrorFromErrno(errno, false);
}

int syncDirectoryOf(const std::string& path) {
  int fd = openDirectoryOf(path);
  if (fd < 0) return directoryOpenError();
  int error = syncDescriptor(fd);
  ::close(fd);
  return error;
}

// Reads exactly buffer.size() bytes at `offset`, or fails with errno set;
// fewer only at the end of the file.
bool readFully(int fd, uint64_t offset, std::span<uint8_t> buffer, size_t& got) {
  got = 0;
  while (got < buffer.size()) {
    ssize_t n = pread(fd, buffer.data() + got, buffer.size() - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

class PosixFile : public File {
 public:
  PosixFile(int fd, OpenMode mode, std::unique_ptr<Replacement> replacement = nullptr)
      : fd_(fd), mode_(mode), replacement_(std::move(replacement)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
    // Never closed: the replacement is abandoned and the old file stays.
    if (replacement_) removeTemporary();
  }

  int readAt(uint64_t offset, std::span<uint8_t> buffer, size_t& got) override {
    got = 0;
    if (fd_ < 0) return kFileNotOpen;
    if (mode_ == OpenMode::Append) return kAccessDenied;
    if (!readFully(fd_, offset, buffer, got)) return dosErrorFromErrno(errno, false);
    return 0;
  }

  int writeAt(uint64_t offset, std::span<const uint8_t> bytes) override {
    if (fd_ < 0) return kFileNotOpen;
    if (mode_ == OpenMode::Read) return kAccessDenied;
    if (mode_ == OpenMode::Append) return append(bytes);
    // What the file is before the write, so that a write that fails
    // part-way can be undone: its size, and the bytes the write covers.
    struct stat info;
    if (fstat(fd_, &info) != 0) return dosErrorFromErrno(errno, true);
    const uint64_t oldSize = static_cast<uint64_t>(info.st_size);
    std::vector<uint8_t> covered(offset < oldSize ? std::min<uint64_t>(bytes.size(), oldSize - offset) : 0);
    size_t got = 0;
    if (!readFully(fd_, offset, covered, got)) return dosErrorFromErrno(errno, true);
    covered.resize(got);

    dirty_ = true;
    size_t done = 0;
    const int failure = writeToDescriptor(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset), done);
    if (failure == 0) return 0;
    if (done > 0) undoWrite(offset, done, covered, oldSize);
    return dosErrorFromErrno(failure, true);
  }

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
    if (done > 0 && fstat(fd_, &info) == 0 && static_cast<uint64_t>(info.st_size) >= done) {
      while (ftruncate(fd_, info.st_size - static_cast<off_t>(done)) != 0 && errno == EINTR) {
      }
    }
    return dosErrorFromErrno(failure, true);
  }

  int overwriteAt(uint64_t offset, std::span<const uint8_t> bytes,
                  std::span<const uint8_t> previous) override {
    if (mode_ == OpenMode::Append || previous.size() != bytes.size()) return writeAt(offset, bytes);
    if (fd_ < 0) return kFileNotOpen;
    if (mode_ == OpenMode::Read) return kAccessDenied;
    dirty_ = true;
    size_t done = 0;
    const int failure = writeToDescriptor(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset), done);
    if (failure == 0) return 0;
    // The write lay inside the file, which it therefore never lengthened.
    if (done > 0) undoWrite(offset, done, previous, offset + previous.size());
    return dosErrorFromErrno(failure, true);
  }

  int size(uint64_t& bytes) override {
    bytes = 0;
    if (fd_ < 0) return kFileNotOpen;
    struct stat info;
    if (fstat(fd_, &info) != 0) return dosErrorFromErrno(errno, false);
    bytes = static_cast<uint64_t>(info.st_size);
    return 0;
  }

  int truncate(uint64_t bytes) override {
    if (fd_ < 0) return kFileNotOpen;
    if (mode_ == OpenMode::Read) return kAccessDenied;
    while (ftruncate(fd_, static_cast<off_t>(bytes)) != 0) {
      if (errno == EINTR) continue;
      return dosErrorFromErrno(errno, true);
    }
    dirty_ = true;
    return 0;
  }

  int sync() override {
    if (fd_ < 0) return kFileNotOpen;
    if (int error = syncDescriptor(fd_)) return error;
    dirty_ = false;
    return 0;
  }

  int tryLock(bool& acquired) override {
    acquired = false;
    if (fd_ < 0) return kFileNotOpen;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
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
    int error = replacement_ && dirty_ ? syncDescriptor(fd_) : 0;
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
  // Cuts the file back to `oldSize` and puts back the `covered` bytes from
  // `start`, after a write that took `done` bytes and then failed. Should
  // this fail too, there is nothing better to do: the write's error is what
  // the run reports.
  void undoWrite(uint64_t start, size_t done, std::span<const uint8_t> covered, uint64_t oldSize) {
    size_t restore = std::min(done, covered.size());
    for (size_t put = 0; put < restore;) {
      ssize_t n = pwrite(fd_, covered.data() + put, restore - put, static_cast<off_t>(start + put));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      put += static_cast<size_t>(n);
    }
    if (start + done > oldSize) {
      while (ftruncate(fd_, static_cast<off_t>(oldSize)) != 0 && errno == EINTR) {
      }
    }
  }

  // Renames the flushed replacement over its target and flushes the
  // directory; the replacement is done with either way.
  int putInPlace() {
    Replacement& r = *replacement_;
    r.resolver.beginChange(r.target);
    int result;
    do {
      result = ::rename(r.temporary.c_str(), r.target.c_str());
    } while (result != 0 && errno == EINTR);
    if (result != 0) return renameError(errno, r.temporary, r.target);
    r.resolver.noteRemoved(r.temporary);
    r.resolver.noteAdded(r.target);
    std::string target = std::move(r.target);
    replacement_.reset();
    return syncDirectoryOf(target);
  }

  void removeTemporary() {
    Replacement& r = *replacement_;
    r.resolver.beginChange(r.temporary);
    if (::unlink(r.temporary.c_str()) == 0) r.resolver.noteRemoved(r.temporary);
    replacement_.reset();
  }

  int fd_;
  OpenMode mode_;
  std::unique_ptr<Replacement> replacement_;  // set for OpenMode::Replace
  bool dirty_ = false;                        // written since the last flush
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

class PosixFiles : public Files {
 public:
  explicit PosixFiles(std::string root) : resolver_(std::move(root)), runningAsRoot_(geteuid() == 0) {}
  ~PosixFiles() override {
    for (const auto& [device, fd] : fileSystems_) ::close(fd);
  }
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

  bool fileMissing(std::string_view name) override {
    std::string path = resolver_.resolve(name);
    struct stat info;
    if (stat(path.c_str(), &info) == 0) return false;
    int error = errorFor(errno, path, false);
    return error == kFileNotFound || error == kPathNotFound || error == kAccessDenied;
  }

  int open(std::string_view name, OpenMode mode, std::unique_ptr<File>& file) override {
    file.reset();
    std::string path = resolver_.resolve(name);
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::Read:
        flags |= O_RDONLY;
        break;
      case OpenMode::Update:
        flags |= O_RDWR;
        break;
      case OpenMode::Create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
      case OpenMode::Append:
        flags |= O_WRONLY | O_APPEND;
        break;
      case OpenMode::Replace:
        return openReplacement(path, file);
    }
    bool creating = mode == OpenMode::Create;
    if (creating) resolver_.beginChange(path);
    // Run as root, a file that is new gets its directory's owner; one that
    // exists keeps its own, as it is truncated in place.
    const bool owning = creating && runningAsRoot_;
    int fd = owning ? openRetrying(path, flags | O_EXCL) : -1;
    if (owning && fd >= 0) {
      giveDirectoryOwner(fd, path);
    } else if (!owning || errno == EEXIST) {
      fd = openRetrying(path, flags);
    }
    if (fd < 0) return errorFor(errno, path, mode != OpenMode::Read);
    if (creating) resolver_.noteAdded(path);
    // A directory opens for reading on Linux; on DOS it is access denied.
    struct stat info;
    if (fstat(fd, &info) != 0) {
      int error = dosErrorFromErrno(errno, false);
      ::close(fd);
      return error;
    }
    if (S_ISDIR(info.st_mode)) {
      ::close(fd);
      return kAccessDenied;
    }
    if (mode != OpenMode::Read) noteFileSystem(info.st_dev, path);
    file = std::make_unique<PosixFile>(fd, mode);
    return 0;
  }

  int rename(std::string_view from, std::string_view to) override {
    std::string source = resolver_.resolve(from);
    std::string target = resolver_.resolve(to);
    resolver_.beginChange(source);
    resolver_.beginChange(target);
    int result = renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
      // The file system cannot refuse an existing target by itself: look
      // first. Another process could slip in between; nothing else renames
      // the program's files.
      if (entryExists(target)) return kAccessDenied;
      result = ::rename(source.c_str(), target.c_str());
    }
    if (result != 0) return renameError(errno, source, target);
    resolver_.noteRemoved(source);
    resolver_.noteAdded(target);
    return 0;
  }

  int exchange(std::string_view first, std::string_view second) override {
    std::string one = resolver_.resolve(first);
    std::string other = resolver_.resolve(second);
    resolver_.beginChange(one);
    resolver_.beginChange(other);
    if (renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) != 0) {
      if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return kExchangeUnsupported;
      return renameError(errno, one, other);
    }
    // Both names still exist; only the directories' times changed.
    resolver_.noteAdded(one);
    resolver_.noteAdded(other);
    return 0;
  }

  int syncDirectory(std::string_view name) override { return syncDirectoryOf(resolver_.resolve(name)); }

  int syncFileSystem(std::string_view name) override {
    const std::string path = resolver_.resolve(name);
    struct stat directory;
    if (stat(parentDirectory(path).c_str(), &directory) != 0) return directoryOpenError();
    auto known = fileSystems_.find(directory.st_dev);
    int fd = known != fileSystems_.end() ? known->second : openDirectoryOf(path);
    if (fd < 0) return directoryOpenError();
    // syncfs reports the write-back failures of the file system since its
    // descriptor was opened: the one kept from before the run's first write
    // there hears of every file the run wrote, also of one the system wrote
    // back, and failed to, before the flush.
    int error = 0;
    while (syncfs(fd) != 0) {
      if (errno == EINTR) continue;
      error = dosErrorFromErrno(errno, true);
      break;
    }
    if (known == fileSystems_.end()) ::close(fd);
    return error;
  }

  std::string hostPath(std::string_view name) override { return resolver_.resolve(name); }

  int identify(std::string_view name, FileIdentity& identity) override {
    identity = FileIdentity{};
    const std::string path = resolver_.resolve(name);
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return errorFor(errno, path, false);
    identity = FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return 0;
  }

  int makeDirectory(std::string_view name) override {
    const std::string path = resolver_.resolve(name);
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : kAccessDenied;
    resolver_.beginChange(path);
    if (mkdir(path.c_str(), 0755) != 0) {
      if (errno == EEXIST && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
      return errorFor(errno, path, true);
    }
    resolver_.noteAdded(path);
    if (runningAsRoot_) {
      // Like a file, a directory made by a root run belongs to the owner of
      // the directory it is made in.
      int fd;
      do {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      if (fd >= 0) {
        giveDirectoryOwner(fd, path);
        ::close(fd);
      }
    }
    return 0;
  }

  int listDirectory(std::string_view name, std::vector<std::string>& entries) override {
    entries.clear();
    const std::string path = resolver_.resolve(name);
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr) return errno == ENOENT ? kPathNotFound : dosErrorFromErrno(errno, false);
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
    const std::string source = resolver_.resolve(existing);
    const std::string target = resolver_.resolve(name);
    resolver_.beginChange(target);
    if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), 0) != 0) {
      // FAT has no second names; EPERM is also what a system that guards
      // links to other users' files answers.
      if (errno == EXDEV || errno == EPERM || errno == EMLINK || errno == EOPNOTSUPP || errno == ENOSYS)
        return kLinkUnsupported;
      if (errno == EEXIST) return kAccessDenied;
      return errorFor(errno, entryExists(source) ? target : source, true);
    }
    resolver_.noteAdded(target);
    return 0;
  }

  int remove(std::string_view name) override {
    const std::string path = resolver_.resolve(name);
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kAccessDenied;
    resolver_.beginChange(path);
    if (unlink(path.c_str()) != 0) return errorFor(errno, path, true);
    resolver_.noteRemoved(path);
    return 0;
  }

 private:
  static int openRetrying(const std::string& path, int flags) {
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
  }

  static void giveDirectoryOwner(int fd, const std::string& path) {
    struct stat directory;
    if (stat(parentDirectory(path).c_str(), &directory) == 0) takeOwner(fd, directory, true);
  }

  // Keeps a descriptor of the file system `device` the first time a file
  // there is opened to be written, for syncFileSystem. Where the directory
  // cannot be opened, syncFileSystem opens it when it is called.
  void noteFileSystem(dev_t device, const std::string& path) {
    if (fileSystems_.count(device) != 0) return;
    int fd = openDirectoryOf(path);
    if (fd >= 0) fileSystems_.emplace(device, fd);
  }

  // Where the system refuses (a file system without permissions), the file
  // keeps those it was made with.
  static void keepPermissions(int fd, const struct stat& model) {
    if (fchmod(fd, model.st_mode & 07777) != 0) return;
  }

  // A new version of `path` under a temporary name in its directory. A link
  // is followed, so that the file it names is replaced rather than the link.
  int openReplacement(const std::string& path, std::unique_ptr<File>& file) {
    std::string target = path;
    struct stat link;
    if (lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      if (char* real = realpath(target.c_str(), nullptr)) {
        target = real;
        free(real);
      }
    }
    struct stat old;
    bool replacing = stat(target.c_str(), &old) == 0;
    if (!replacing && errno != ENOENT) return errorFor(errno, target, true);
    if (replacing && S_ISDIR(old.st_mode)) return kAccessDenied;

    auto replacement =
        std::make_unique<Replacement>(Replacement{resolver_, target + kReplacementSuffix, target});
    const std::string& temporary = replacement->temporary;
    resolver_.beginChange(temporary);
    // A replacement left by a run that was killed is not worth keeping.
    if (::unlink(temporary.c_str()) == 0) resolver_.noteRemoved(temporary);
    int fd = openRetrying(temporary, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC);
    if (fd < 0) return errorFor(errno, target, true);
    resolver_.noteAdded(temporary);
    if (replacing) {
      // The new version keeps the old one's owner and permissions, as a
      // file rewritten in place would.
      takeOwner(fd, old, runningAsRoot_);
      keepPermissions(fd, old);
    } else if (runningAsRoot_) {
      giveDirectoryOwner(fd, target);
    }
    file = std::make_unique<PosixFile>(fd, OpenMode::Replace, std::move(replacement));
    return 0;
  }

  DosPathResolver resolver_;
  bool runningAsRoot_;
  std::map<dev_t, int> fileSystems_;  // a directory descriptor per file system written
};

}  // namespace

std::unique_ptr<Files> makePosixFiles(std::string root) {
  return std::make_unique<PosixFiles>(std::move(root));
}

}  // namespace vossik
