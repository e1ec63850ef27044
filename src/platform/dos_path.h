// DOS file names on a Linux file system: backslashes separate directories,
// and each component matches an existing entry without regard to letter case
// (an exact match first, else the first entry equal ignoring ASCII case). A
// component with no match keeps its spelling, so a new file is created under
// the name the program gives it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vossik {

// The components of `name`, split at '\\' and '/'; a leading separator
// makes `absolute` true. Empty components (doubled separators) are dropped.
struct DosPathParts {
  bool absolute = false;
  std::vector<std::string> components;
};
DosPathParts splitDosPath(std::string_view name);

// ASCII case-insensitive equality (letters a-z and A-Z only).
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// `name` with the letters a-z turned into A-Z: the key under which two names
// are the same DOS name.
std::string foldAsciiCase(std::string_view name);

// The host directory holding `path` ("." for a bare name, "/" for "/x").
std::string parentDirectory(const std::string& path);

// Turns DOS names into host paths below a root directory. A component that
// has no exact match is looked up in a listing of its directory, made once
// and reused, so that resolving every file of a directory of tens of
// thousands of files stays linear. A listing is dropped when the directory's
// modification time shows a change the resolver was not told about; the
// caller tells it about the entries it creates and renames (beginChange
// before the change, noteAdded or noteRemoved after it).
class DosPathResolver {
 public:
  // Relative names are taken from `root`; an empty root is the current
  // directory.
  explicit DosPathResolver(std::string root);

  // The host path of `name`: each component as found on disk, or as written
  // when nothing matches.
  std::string resolve(std::string_view name);
  // resolve(), also telling what lstat said of the directory holding the
  // name when it looked at it on the way (a directory named below the root
  // under the spelling it has on disk); else `directory` is zeroed.
  std::string resolve(std::string_view name, struct stat& directory);

  // Before the program adds or removes an entry in the directory holding
  // `path`: forgets that directory's listing if it is already out of date.
  void beginChange(const std::string& path);
  // After the entry `path` was created (or renamed to).
  void noteAdded(const std::string& path);
  // After the entry `path` was removed (or renamed away).
  void noteRemoved(const std::string& path);

 private:
  struct DirectoryId {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;  // on some file systems it shows a change the time cannot
    timespec modified{};
    bool operator==(const DirectoryId& other) const;
  };
  struct Listing {
    DirectoryId id;
    // Folded name to the entry that sorts first bytewise among those of
    // that folded name.
    std::unordered_map<std::string, std::string> entries;
  };

  // The entry of `directory` equal to `component` ignoring case, or null.
  const std::string* findIgnoringCase(const std::string& directory, const std::string& component);
  // Brings the listing's id up to date after the program's own change.
  void refreshId(const std::string& directory, Listing& listing);

  std::string root_;
  std::unordered_map<std::string, Listing> listings_;
};

}  // namespace vossik
