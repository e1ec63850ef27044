#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_path.h"
#include "platform/run_error.h"

namespace vossik {

namespace {

// A name that is not there: file not found when its directory exists,
// path not found when a directory on the way is missing or is a file.
int missingError(const std::string& path) {
  struct stat info;
  if (stat(parentDirectory(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kFileNotFound;
  return kPathNotFound;
}

int errorFor(int err, const std::string& path, bool writing) {
  if (err == ENOENT) return missingError(path);
  return dosErrorFromErrno(err, writing);
}

bool entryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

class PosixFile : public File {
 public:
  PosixFile(int fd, OpenMode mode) : fd_(fd), mode_(mode) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int readAt(uint64_t offset, std::span<uint8_t> buffer, size_t& got) override {
    got = 0;
    if (fd_ < 0) return kFileNotOpen;
    if (mode_ == OpenMode::Append) return kAccessDenied;
    while (got < buffer.size()) {
      ssize_t n = pread(fd_, buffer.data() + got, buffer.size() - got, static_cast<off_t>(offset + got));
      if (n < 0) {
        if (errno == EINTR) continue;
        return dosErrorFromErrno(errno, false);
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    return 0;
  }

  int writeAt(uint64_t offset, std::span<const uint8_t> bytes) override {
    if (fd_ < 0) return kFileNotOpen;
    if (mode_ == OpenMode::Read) return kAccessDenied;
    size_t done = 0;
    while (done < bytes.size()) {
      // pwrite on a file opened to append ignores the offset on Linux but
      // says nothing of it; write says what it does.
      ssize_t n = mode_ == OpenMode::Append ? ::write(fd_, bytes.data() + done, bytes.size() - done)
                                            : pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                                     static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return dosErrorFromErrno(errno, true);
      }
      // A write that takes nothing will never finish: the disk is full.
      if (n == 0) return kDiskWriteError;
      done += static_cast<size_t>(n);
    }
    return 0;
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
    return 0;
  }

  int sync() override {
    if (fd_ < 0) return kFileNotOpen;
    while (fsync(fd_) != 0) {
      if (errno == EINTR) continue;
      // A device or pipe has no stable storage to flush to.
      if (errno == EINVAL || errno == EROFS) return 0;
      return dosErrorFromErrno(errno, true);
    }
    return 0;
  }

  int tryLock(bool& acquired) override {
    acquired = false;
    if (fd_ < 0) return kFileNotOpen;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return 0;
      return dosErrorFromErrno(errno, false);
    }
    acquired = true;
    return 0;
  }

  int close() override {
    if (fd_ < 0) return kFileNotOpen;
    int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close is interrupted, so it
    // is never retried.
    if (::close(fd) != 0 && errno != EINTR) return dosErrorFromErrno(errno, true);
    return 0;
  }

 private:
  int fd_;
  OpenMode mode_;
};

class PosixFiles : public Files {
 public:
  explicit PosixFiles(std::string root) : resolver_(std::move(root)) {}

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
    }
    bool creating = mode == OpenMode::Create;
    if (creating) resolver_.beginChange(path);
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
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

  int syncDirectory(std::string_view name) override {
    std::string directory = parentDirectory(resolver_.resolve(name));
    int fd;
    do {
      fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ENOENT ? kPathNotFound : dosErrorFromErrno(errno, false);
    int error = 0;
    while (fsync(fd) != 0) {
      if (errno == EINTR) continue;
      if (errno != EINVAL && errno != EROFS) error = dosErrorFromErrno(errno, true);
      break;
    }
    ::close(fd);
    return error;
  }

  std::string hostPath(std::string_view name) override { return resolver_.resolve(name); }

 private:
  // A rename that failed: a missing name is file or path not found, by
  // whether its directory exists; an existing target is access denied, as
  // on DOS.
  static int renameError(int err, const std::string& source, const std::string& target) {
    if (err == ENOENT) return missingError(entryExists(source) ? target : source);
    if (err == EEXIST || err == ENOTEMPTY || err == EXDEV) return kAccessDenied;
    return dosErrorFromErrno(err, true);
  }

  DosPathResolver resolver_;
};

}  // namespace

std::unique_ptr<Files> makePosixFiles(std::string root) {
  return std::make_unique<PosixFiles>(std::move(root));
}

}  // namespace vossik
