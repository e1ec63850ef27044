/*
 * Turns paths into directory descriptors by opening each component with O_NOFOLLOW and resolving
 * links itself. open() keeps its results by path and compares device and inode before using one
 * again. walk() and followDirectoryLink() call each other for links to directories, while
 * openLinked() calls itself when the last name is a link again. One `links` count is passed
 * through them all, so the limit covers the whole resolution, not each link.
 */
#include "platform/directory_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor.h"
#include "platform/run_error.h"

namespace vossik {

namespace {

// As the system allows: a longer chain of links is a loop.
constexpr int kMostLinks = 40;

int openAt(int directory, const char* name, int flags) {
  int fd;
  do {
    fd = ::openat(directory, name, flags | O_CLOEXEC);
  } while (fd < 0 && retryAfterInterrupt(errno));
  return fd;
}

// `path` split at its last slash: the directory part ("" for none, "/" for
// the root) and the last name.
void splitLast(std::string_view path, std::string& directory, std::string& name) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    directory.clear();
    name = std::string(path);
    return;
  }
  directory = std::string(path.substr(0, slash == 0 ? 1 : slash));
  name = std::string(path.substr(slash + 1));
  // "a/b" gives "a" and "b", "/x" gives "/" and "x"; "a/" names the directory itself, so it gives
  // "a" and ".".
  if (name.empty()) name = ".";
}

}  // namespace

DirectoryHandles::DirectoryHandles() : self_(geteuid()) {}

DirectoryHandles::~DirectoryHandles() {
  for (const auto& [path, directory] : opened_) ::close(directory.fd);
  for (int fd : retired_) ::close(fd);
}

int DirectoryHandles::open(const std::string& path, const struct stat& seen) {
  auto known = opened_.find(path);
  if (known != opened_.end()) {
    const Opened& directory = known->second;
    auto same = [&](const struct stat& info) {
      return S_ISDIR(info.st_mode) && info.st_dev == directory.device && info.st_ino == directory.inode;
    };
    // "." is the current directory whatever happens to its name.
    struct stat now;
    // stat follows links where lstat does not, so a path that is a link to the kept directory
    // fails on `seen` but still matches here.
    if (path == "." || same(seen) || (stat(path.c_str(), &now) == 0 && same(now))) return directory.fd;
    retired_.push_back(directory.fd);
    opened_.erase(known);
  }
  int links = 0;
  Descriptor fd(walk(AT_FDCWD, path, links));
  struct stat info;
  if (fd.get() < 0 || fstat(fd.get(), &info) != 0) return -1;
  // The map holds the number from here on, so release() below keeps the local Descriptor from
  // closing it.
  opened_.emplace(path, Opened{fd.get(), info.st_dev, info.st_ino});
  return fd.release();
}

int DirectoryHandles::walk(int start, std::string_view path, int& links) {
  Descriptor current;
  int at = start;
  if (path.starts_with('/')) {
    current.reset(openAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY));
    if (current.get() < 0) return -1;
    at = current.get();
  }
  bool moved = false;
  // For "/a//b" this opens a, then b; empty pieces are skipped. After the last piece `begin` is
  // one past the size, which ends the loop.
  for (size_t begin = 0; begin <= path.size();) {
    size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    const std::string component(path.substr(begin, end - begin));
    begin = end + 1;
    if (component.empty()) continue;
    int next = openAt(at, component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW);
    // With O_DIRECTORY a link can fail as ENOTDIR, just as a plain file does; trustedTarget()
    // tells the two apart.
    if (next < 0 && (errno == ENOTDIR || errno == ELOOP)) next = followDirectoryLink(at, component, links);
    if (next < 0) return -1;
    // The parent is closed only now, because `next` and any link were resolved relative to it.
    current.reset(next);
    at = next;
    moved = true;
  }
  // An empty path means the starting directory; for "/" the root is already held.
  if (!moved && current.get() < 0) return openAt(at, ".", O_PATH | O_DIRECTORY);
  return current.release();
}

bool DirectoryHandles::trustedTarget(int directory, const std::string& name, int& links,
                                     std::string& target) {
  // This opens the link itself, so the owner check and readlinkat below see the same link even if
  // the name is replaced meanwhile.
  Descriptor link(openAt(directory, name.c_str(), O_PATH | O_NOFOLLOW));
  struct stat info;
  if (link.get() < 0 || fstat(link.get(), &info) != 0) return false;
  if (!S_ISLNK(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  // Nobody but its maker can change where a link points, and the maker of a
  // link owns it: root's links and the run's own user's are the sysop's
  // choice; anyone else's could take the run anywhere.
  if (info.st_uid != 0 && info.st_uid != self_) {
    errno = EPERM;
    return false;
  }
  if (++links > kMostLinks) {
    errno = ELOOP;
    return false;
  }
  char buffer[4096];
  ssize_t length = readlinkat(link.get(), "", buffer, sizeof buffer);
  if (length < 0) return false;
  // readlinkat cuts a long target without an error, so a full buffer counts as too long.
  if (static_cast<size_t>(length) >= sizeof buffer) {
    errno = ENAMETOOLONG;
    return false;
  }
  target.assign(buffer, static_cast<size_t>(length));
  return true;
}

int DirectoryHandles::followDirectoryLink(int directory, const std::string& name, int& links) {
  std::string target;
  if (!trustedTarget(directory, name, links, target)) return -1;
  // A relative target counts from the directory holding the link, not from where the path began.
  return walk(directory, target, links);
}

int DirectoryHandles::openThroughLink(int directory, const std::string& name, int flags) {
  int links = 0;
  return openLinked(directory, name, flags, links);
}

int DirectoryHandles::openLinked(int directory, const std::string& name, int flags, int& links) {
  std::string target;
  if (!trustedTarget(directory, name, links, target)) {
    // Replaced by a plain entry since the open that met a link: open that.
    if (errno == ENOTDIR) return openAt(directory, name.c_str(), flags | O_NOFOLLOW);
    return -1;
  }
  std::string targetDirectory, targetName;
  splitLast(target, targetDirectory, targetName);
  Descriptor holder;
  int at = directory;
  if (!targetDirectory.empty()) {
    holder.reset(walk(directory, targetDirectory, links));
    if (holder.get() < 0) return -1;
    at = holder.get();
  }
  int fd = openAt(at, targetName.c_str(), flags | O_NOFOLLOW);
  // ELOOP here means the target is a link too; its own target counts from `at`, which `holder`
  // keeps open during the call.
  if (fd < 0 && errno == ELOOP) return openLinked(at, targetName, flags, links);
  return fd;
}

}  // namespace vossik
