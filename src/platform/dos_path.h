// DOS file names on a Linux file system: backslashes separate directories,
// and each component matches an existing entry without regard to letter case
// (an exact match first, else the first entry equal ignoring ASCII case). A
// component with no match keeps its spelling, so a new file is created under
// the name the program gives it.
#pragma once

#include <string>
#include <string_view>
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

}  // namespace vossik
