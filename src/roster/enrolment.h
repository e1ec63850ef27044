// What decides who is enrolled: the membership group of a security level,
// and the table of names that are never enrolled (exclude.txt, and in "/2"
// the current members).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/site_config.h"
#include "ratio/host_user_record.h"
#include "roster/member_record.h"

namespace vossik {

class Files;

inline constexpr const char* kExcludeName = "exclude.txt";
// Names are compared by their first 30 characters, in capitals.
inline constexpr size_t kExclusionNameLength = 30;

// The group of `securityLevel` in members.cfg: the first group in file order
// with that level, or nothing.
std::optional<MembershipLevel> findMembershipLevel(MembershipLevels& levels, int securityLevel);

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

// The roster record of a newly enrolled user: host record `index`, his
// level, name (cut to 30), phone (13), city (31) and activity counters, the
// group's days and drop-to level, and `memberSince` (the run's date text).
MemberRecord newMemberRecord(int64_t index, const HostUserRecord& user, const MembershipLevel& group,
                             const std::string& memberSince);

// The key a name is compared by: cut to 30 characters, in capitals.
std::string exclusionKey(std::string_view name);

}  // namespace vossik
