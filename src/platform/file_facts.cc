/*
 * Answers each question with fresh system calls and keeps no state; a failed lookup yields an
 * empty result or a substitute text, never an exception.
 */
#include "platform/file_facts.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vossik {

std::optional<FileFacts> fileFacts(const std::string& hostPath) {
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0) return std::nullopt;
  FileFacts facts;
  facts.directory = S_ISDIR(info.st_mode);
  // AT_EACCESS tests the effective user, where plain access() would test the real one.
  facts.writable = faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) == 0;
  facts.owner = info.st_uid;
  return facts;
}

std::vector<std::string> directoryNames(const std::string& hostPath) {
  std::vector<std::string> names;
  DIR* directory = opendir(hostPath.c_str());
  if (directory == nullptr) return names;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(directory);
  return names;
}

uint32_t effectiveUser() {
  return geteuid();
}

std::string userName(uint32_t user) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit; 16384 bytes then serve.
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  struct passwd entry;
  struct passwd* found = nullptr;
  // An unknown user is also reported as 0, with `found` null, hence both tests. The name lies in
  // `buffer` and is copied on return.
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return "uid " + std::to_string(user);
}

}  // namespace vossik
