#include "platform/directory_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/run_error.h"

namespace vossik {

namespace {

// Whether the process now is `uid` and `gid` for good: real, effective and
// saved ids alike, so that neither root nor root's group can be had back.
bool settled(uid_t uid, gid_t gid) {
  if (setuid(0) == 0 || seteuid(0) == 0) return false;
  if (gid != 0 && (setgid(0) == 0 || setegid(0) == 0)) return false;
  return getuid() == uid && geteuid() == uid && getgid() == gid && getegid() == gid;
}

}  // namespace

RunUser becomeOwnerOfCurrentDirectory() {
  RunUser result;
  if (geteuid() != 0) return result;
  struct stat here;
  if (stat(".", &here) != 0) {
    result.error = dosErrorFromErrno(errno, false);
    result.errorPlace = "find the owner of the current directory";
    return result;
  }
  if (here.st_uid == 0) return result;
  const uid_t uid = here.st_uid;
  const struct passwd* entry = getpwuid(uid);
  const std::string name = entry != nullptr ? entry->pw_name : "";
  // A directory in root's group does not give the run root's group.
  gid_t gid = here.st_gid;
  if (gid == 0 && entry != nullptr) gid = entry->pw_gid;
  const std::string ids = "uid " + std::to_string(uid) + ", gid " + std::to_string(gid);
  const std::string who = name.empty() ? ids : "user " + name + " (" + ids + ")";
  bool switched = gid != 0;
  if (switched) switched = (entry != nullptr ? initgroups(entry->pw_name, gid) : setgroups(1, &gid)) == 0;
  switched = switched && setgid(gid) == 0 && setuid(uid) == 0 && settled(uid, gid);
  if (!switched) {
    // Never on as root over another user's files.
    result.error = kAccessDenied;
    result.errorPlace = "switch to " + who + ", the owner of the current directory";
    return result;
  }
  result.switchedTo = who;
  return result;
}

}  // namespace vossik
