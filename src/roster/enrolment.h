// What decides who is enrolled: the membership group of a security level,
// and the roster record a new member starts with.
#pragma once

#include <optional>
#include <string>

#include "board/host_user_record.h"
#include "board/member_record.h"
#include "board/site_config.h"

namespace vossik {

// The group of `securityLevel` in members.cfg: the first group in file order
// with that level, or nothing.
std::optional<MembershipLevel> findMembershipLevel(MembershipLevels& levels, int securityLevel);

// The roster record of a newly enrolled user: host record `index`, his
// level, name (cut to 30), phone (13), city (31) and activity counters, the
// group's days and drop-to level, and `memberSince` (the run's date text).
MemberRecord newMemberRecord(int64_t index, const HostUserRecord& user, const MembershipLevel& group,
                             const std::string& memberSince);

}  // namespace vossik
