/*
 * Walks a DOS name one component at a time, building a host path and trying the spelling given
 * before any other. Only when that spelling is missing does it consult a per-directory map from
 * folded names to real entries, which it fills by reading the directory and checks against a fresh
 * stat at each lookup. The program's own changes are patched into that map, which needs a fixed
 * order: beginChange, the change itself, then noteAdded or noteRemoved. Nothing here locks the
 * shared map.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

namespace vossik {

namespace {

std::string joinPath(const std::string& directory, const std::string& component) {
  if (directory == "/") return "/" + component;
  return directory + "/" + component;
}

std::string entryName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

DosPathParts splitDosPath(std::string_view name) {
  DosPathParts parts;
  // Read from the raw name, since the loop drops empty components: "\DATA\\A.DAT" gives absolute,
  // then "DATA" and "A.DAT".
  parts.absolute = !name.empty() && (name.front() == '/' || name.front() == '\\');
  std::string component;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!component.empty()) parts.components.push_back(std::move(component));
      // A moved-from string holds an unspecified value, so it is emptied before the next component
      // is gathered.
      component.clear();
    } else {
      component.push_back(c);
    }
  }
  if (!component.empty()) parts.components.push_back(std::move(component));
  return parts;
}

namespace {

// Independent of the locale, unlike toupper; bytes outside a-z, those of multi-byte characters
// included, pass unchanged.
char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  return true;
}

std::string foldAsciiCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = asciiUpper(c);
  return folded;
}

std::string parentDirectory(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool DosPathResolver::DirectoryId::operator==(const DirectoryId& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

DosPathResolver::DosPathResolver(std::string root) : root_(std::move(root)) {
  if (root_.empty()) root_ = ".";
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string DosPathResolver::resolve(std::string_view name) {
  struct stat directory;
  return resolve(name, directory);
}

std::string DosPathResolver::resolve(std::string_view name, struct stat& directory) {
  directory = {};
  DosPathParts parts = splitDosPath(name);
  std::string path = parts.absolute ? "/" : root_;
  // Once a component is missing, nothing below it can exist: the rest is
  // taken as written without asking the file system.
  bool searching = true;
  for (size_t index = 0; index < parts.components.size(); ++index) {
    const std::string& component = parts.components[index];
    std::string candidate = joinPath(path, component);
    // "." and ".." stay in the path as written and do not end the search; the file system gives
    // them their meaning.
    if (!searching || component == "." || component == "..") {
      path = std::move(candidate);
      continue;
    }
    struct stat info;
    // lstat, so that a link whose target is missing still counts as an existing entry.
    if (lstat(candidate.c_str(), &info) == 0) {
      // The last component but one is the directory holding the name: of three components, index
      // 1. One found through the listing instead leaves `directory` zeroed.
      if (index + 2 == parts.components.size()) directory = info;
      path = std::move(candidate);
      continue;
    }
    // Other errors, such as a denied search or a file on the way, end the search without reading a
    // listing.
    if (errno == ENOENT) {
      if (const std::string* entry = findIgnoringCase(path, component)) {
        path = joinPath(path, *entry);
        continue;
      }
    }
    searching = false;
    path = std::move(candidate);
  }
  return path;
}

// The pointer leads into listings_ and lasts only until that listing is replaced or erased, so
// resolve() copies the entry at once.
const std::string* DosPathResolver::findIgnoringCase(const std::string& directory,
                                                     const std::string& component) {
  struct stat info;
  if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
  DirectoryId id{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
  auto it = listings_.find(directory);
  if (it == listings_.end() || !(it->second.id == id)) {
    // The id is taken before the entries are read, so that a change made
    // while reading shows up as a changed id next time.
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
      if (it != listings_.end()) listings_.erase(it);
      return nullptr;
    }
    Listing listing;
    listing.id = id;
    while (const dirent* entry = readdir(dir)) {
      std::string entryText = entry->d_name;
      if (entryText == "." || entryText == "..") continue;
      auto [slot, inserted] = listing.entries.emplace(foldAsciiCase(entryText), entryText);
      // Keeps the choice independent of readdir's order: of "readme" and "README" the latter
      // stays, as 'R' sorts before 'r'.
      if (!inserted && entryText < slot->second) slot->second = std::move(entryText);
    }
    closedir(dir);
    it = listings_.insert_or_assign(directory, std::move(listing)).first;
  }
  auto found = it->second.entries.find(foldAsciiCase(component));
  return found == it->second.entries.end() ? nullptr : &found->second;
}

// May erase the very listing passed in, so callers must not touch their reference or iterator
// afterwards.
void DosPathResolver::refreshId(const std::string& directory, Listing& listing) {
  struct stat info;
  if (stat(directory.c_str(), &info) != 0) {
    listings_.erase(directory);
    return;
  }
  listing.id = DirectoryId{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// The note that follows adopts the directory's new id without reading it again. Without this
// check, an earlier change by another process would be hidden under that id.
void DosPathResolver::beginChange(const std::string& path) {
  std::string directory = parentDirectory(path);
  auto it = listings_.find(directory);
  if (it == listings_.end()) return;
  struct stat info;
  if (stat(directory.c_str(), &info) != 0 ||
      !(it->second.id == DirectoryId{info.st_dev, info.st_ino, info.st_size, info.st_mtim}))
    listings_.erase(it);
}

void DosPathResolver::noteAdded(const std::string& path) {
  std::string directory = parentDirectory(path);
  auto it = listings_.find(directory);
  if (it == listings_.end()) return;
  std::string name = entryName(path);
  auto [slot, inserted] = it->second.entries.emplace(foldAsciiCase(name), name);
  if (!inserted && name < slot->second) slot->second = name;
  refreshId(directory, it->second);
}

void DosPathResolver::noteRemoved(const std::string& path) {
  std::string directory = parentDirectory(path);
  auto it = listings_.find(directory);
  if (it == listings_.end()) return;
  std::string name = entryName(path);
  auto slot = it->second.entries.find(foldAsciiCase(name));
  // When the listing holds another spelling, that one still sorts first and the map stays right:
  // removing "readme" beside "README" needs only a new id.
  if (slot != it->second.entries.end() && slot->second == name) {
    // Another entry of the same folded name may now come first; the listing
    // does not keep them all, so it is made anew when next needed.
    listings_.erase(it);
    return;
  }
  refreshId(directory, it->second);
}

}  // namespace vossik
