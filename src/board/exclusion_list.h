// exclude.txt in the current directory: the names of users who are never
// enrolled nor examined by the ratio check, one per line, in any letter case.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vossik {

class Files;

inline constexpr const char* kExcludeName = "exclude.txt";
// Names are compared by their first 30 characters, in capitals.
inline constexpr size_t kExclusionNameLength = 30;

// Names never enrolled, held in capitals and cut to 30 characters. A name
// is compared the same way, so a host name of 31 characters matches the
// 30-character roster name and exclude.txt line it starts with. Lookups are
// hashed, so checking every user of a board stays linear.
class ExclusionTable {
 public:
  void add(std::string_view name);
  bool contains(std::string_view name) const;
  size_t size() const { return names_.size(); }

 private:
  std::unordered_set<std::string> names_;
};

// The two readers of exclude.txt, side by side. The enrolment and the ratio
// check have always read the file each in its own way, and boards' lists
// are written for both: the ratio check reads at least one line when the
// file is present, so an empty file keeps users without a name out of the
// check, and a line holding a single NUL ends its list; the enrolment reads
// every line, and never enrols a user without a name anyway. Both cut each
// line to 30 characters.
//
// For the enrolment ("/1", "/2", the daily event): every line, in file
// order; none when the file is missing or empty.
std::vector<std::string> readExcludeLines(Files& files);
// For the ratio check: at least one line when the file is present, so an
// empty file excludes the empty name; the list ends before a line that
// holds a single NUL. Nothing is excluded when the file is missing.
ExclusionTable readRatioExclusions(Files& files);

// The key a name is compared by: cut to 30 characters, in capitals.
std::string exclusionKey(std::string_view name);

}  // namespace vossik
