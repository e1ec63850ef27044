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
#include "platform/run_error.h"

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

// What the sweep found: the users who qualify, in host file order, as the
// roster records they start with and as the log names them; and the failed
// read that ended the sweep early, if one did (the users found before it
// are kept).
struct Enrolment {
  std::vector<MemberRecord> records;
  std::vector<EnrolledMember> members;
  DeferredFailure failure;
};

// Sweeps the host user file for every user who qualifies, numbering them
// as members from `firstMemberIndex` on. A user with no name, or one whose
// index does not fit userNumber, is never enrolled. Users found here are
// not added to the exclusions: two new users of one name are both
// enrolled. Writes nothing.
Enrolment findQualifiedUsers(HostUserFile& users, int64_t firstMemberIndex, const EnrolmentRules& rules);

// Appends the users found to the roster in one write, logs each, then ends
// the run with the failure that ended the sweep, if one did: the users found
// before a bad record are enrolled all the same, as they would have been
// one by one. Returns them in order.
std::vector<EnrolledMember> appendEnrolment(RosterFile& roster, Enrolment&& found, ChangeLog& log);

// Logs the enrolment of each member, once the roster holds him.
void logEnrolments(ChangeLog& log, const std::vector<EnrolledMember>& members);

}  // namespace vossik
