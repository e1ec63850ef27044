// The directories the program's files lie in, each opened once, one
// component at a time, so that the files are opened relative to a directory
// that nobody can swap for a link meanwhile. A symbolic link on the way is
// followed only when root or the process's own user made it: a link another
// user made, in a directory he can write, must not take a run as root where
// that user could not go himself.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vossik {

class DirectoryHandles {
 public:
  DirectoryHandles();
  ~DirectoryHandles();  // closes every directory opened
  DirectoryHandles(const DirectoryHandles&) = delete;
  DirectoryHandles& operator=(const DirectoryHandles&) = delete;

  // A descriptor (O_PATH) of the host directory `path`, opened on the first
  // call and kept, or -1 with errno set: ENOENT or ENOTDIR when a directory
  // on the way is missing or is not one, EACCES when one cannot be
  // searched, EPERM for a link that is not followed, ELOOP for too many
  // links. The directory kept is used again while `path` still leads to it:
  // `seen`, what lstat said of `path` just before (zeroed when unknown),
  // tells so without a look at the disk, and "." always does; else `path`
  // is looked at, and one that leads elsewhere now (the directory was
  // replaced) is opened anew.
  int open(const std::string& path, const struct stat& seen);

  // Opens with `flags` what the link `name` in the directory `directory`
  // names, when the link may be followed, as the system would have opened
  // it without O_NOFOLLOW; the last name of the chain is opened with
  // O_NOFOLLOW added. Returns the descriptor, or -1 with errno set as
  // open() sets it.
  int openThroughLink(int directory, const std::string& name, int flags);

 private:
  // Opens `path` (a directory, absolute or from `start`) component by
  // component; `links` counts the links followed so far. Returns a new
  // descriptor or -1.
  int walk(int start, std::string_view path, int& links);
  // The directory that the link `name` in `directory` names, or -1.
  int followDirectoryLink(int directory, const std::string& name, int& links);
  int openLinked(int directory, const std::string& name, int flags, int& links);
  // The target of the link `name` in `directory`, when the link may be
  // followed; false with errno set otherwise (EPERM: not followed).
  bool trustedTarget(int directory, const std::string& name, int& links, std::string& target);

  struct Opened {
    int fd;
    dev_t device;
    ino_t inode;
  };

  uid_t self_;
  std::unordered_map<std::string, Opened> opened_;
  // Directories replaced since they were opened, kept open to the end: a
  // file being replaced may still be renamed into one.
  std::vector<int> retired_;
};

}  // namespace vossik
