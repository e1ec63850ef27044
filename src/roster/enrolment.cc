#include "roster/enrolment.h"

#include "board/change_log.h"
#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/roster_file.h"

namespace vossik {

std::optional<MembershipLevel> findMembershipLevel(MembershipLevels& levels, int securityLevel) {
  return levels.find(securityLevel);
}

MemberRecord newMemberRecord(int64_t index, const HostUserRecord& user, const MembershipLevel& group,
                             const std::string& memberSince) {
  MemberRecord member;
  member.setUserNumber(static_cast<int16_t>(index));
  member.setSecurityLevel(user.securityLevel());
  member.setDropToSecurity(static_cast<int16_t>(group.dropToSecurity));
  member.setName(user.name());
  member.setMemberSince(memberSince);
  member.setDaysLeft(static_cast<int16_t>(group.days));
  member.setPhoneNumber(user.phoneNumber());
  member.setCityState(user.cityState());
  member.setDeleteMark(0);
  member.setFilesDownloaded(user.filesDownloaded());
  member.setFilesUploaded(user.filesUploaded());
  member.setKbDownloaded(user.kbDownloaded());
  member.setKbUploaded(user.kbUploaded());
  member.setMessagesPosted(user.messagesPosted());
  member.setCalls(user.calls());
  return member;
}

std::vector<EnrolledMember> enrolQualifiedUsers(HostUserFile& users, RosterFile& roster,
                                                const EnrolmentRules& rules, ChangeLog& log) {
  std::vector<EnrolledMember> enrolled;
  sweepHostUsers(users, [&](int64_t index, HostUserRecord& user) {
    const std::string name = user.name();
    if (name.empty() || index > kHighestMemberUserIndex || rules.excluded.contains(name)) return;
    const int level = user.securityLevel();
    if (rules.range && (level < rules.range->lowest || level > rules.range->highest)) return;
    std::optional<MembershipLevel> group = findMembershipLevel(rules.levels, level);
    if (!group) return;
    const int64_t memberIndex = roster.count();
    roster.current() = newMemberRecord(index, user, *group, rules.memberSince);
    roster.write(memberIndex);
    enrolled.push_back(EnrolledMember{memberIndex, index, name, level, group->days});
    log.write(enrolmentLine(index, name, memberIndex, level, group->days));
  });
  return enrolled;
}

}  // namespace vossik
