// A run that root starts in a directory another user owns works as that
// user, as a privilege-separated daemon does: whatever that user can plant
// in his directories then reaches no further than he could reach himself,
// and the files the run makes are his without any change of owner.
#pragma once

#include <string>

namespace vossik {

struct RunUser {
  // The user the run switched to, "user bob (uid 1001, gid 1001)"; empty
  // when it did not switch (not started as root, or in root's directory).
  std::string switchedTo;
  // A switch that failed: the run-time error number and its place. The run
  // must end with it before it opens any file.
  int error = 0;
  std::string errorPlace;
};

// Call before anything but the standard descriptors is opened. Started as
// root (effective uid 0) in a current directory owned by another user, the
// process takes that user's supplementary groups (initgroups; only the
// group below when he has no passwd entry), the directory's group (the
// user's own primary group when the directory's group is root's), then the
// user, and checks that it cannot become root again. Otherwise it changes
// nothing.
RunUser becomeOwnerOfCurrentDirectory();

}  // namespace vossik
