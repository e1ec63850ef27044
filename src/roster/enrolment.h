// The enrolment pass shared by "/1", "/2" and the daily event: who becomes a
// member (the membership group of his level, not excluded, a name, an index
// that fits the roster's user number), and the roster record he starts with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/exclusion_list.h"
#include "board/host_user_record.h"
#include "board/member_record.h"
#include "board/site_config.h"

namespace vossik {

class ChangeLog;
class HostUserFile;
class RosterFile;

// The group of `securityLevel` in members.cfg: the first group in file order
// with that level, or nothing.
std::optional<MembershipLevel> findMembershipLevel(MembershipLevels& levels, int securityLevel);

// The roster record of a newly enrolled user: host record `index`, his
// level, name (cut to 30), phone (13), city (31) and activity counters, the
// group's days and drop-to level, and `memberSince` (the run's date text).
MemberRecord newMemberRecord(int64_t index, const HostUserRecord& user, const MembershipLevel& group,
                             const std::string& memberSince);

// A user the pass made a member.
struct EnrolledMember {
  int64_t memberIndex;
  int64_t userIndex;
  std::string name;
  int level;
  int days;
};

// Who the pass takes: users whose name is not in `excluded` and whose level
// has a group in `levels`, and with `range` (the new roster of "/1") only
// those whose level lies within it.
struct EnrolmentRules {
  const ExclusionTable& excluded;
  MembershipLevels& levels;
  std::optional<MemberSecurityRange> range;
  const std::string& memberSince;
};

// Sweeps the host user file and appends every user who qualifies to the
// roster, in host file order, in one write once the sweep is done, then logs
// each. A user with no
// name, or one whose index does not fit userNumber, is never enrolled. Users
// enrolled here are not added to the exclusions: two new users of one name
// are both enrolled. Returns them in order.
std::vector<EnrolledMember> enrolQualifiedUsers(HostUserFile& users, RosterFile& roster,
                                                const EnrolmentRules& rules, ChangeLog& log);

}  // namespace vossik
