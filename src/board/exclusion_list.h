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

// The lines of exclude.txt, each cut to 30 characters, in file order; none
// when the file is missing.
std::vector<std::string> readExcludeLines(Files& files);

// The key a name is compared by: cut to 30 characters, in capitals.
std::string exclusionKey(std::string_view name);

}  // namespace vossik
