#include "roster/enrolment.h"

#include "board/change_log.h"
#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/roster_file.h"
#include "platform/run_error.h"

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
  std::vector<MemberRecord> records;
  const int64_t firstIndex = roster.count();
  // A host record that cannot be read ends the pass; the users found before
  // it are enrolled all the same, as they would have been one by one.
  std::optional<RunError> failure;
  try {
    sweepHostUsers(users, [&](int64_t index, HostUserRecord& user) {
      const std::string name = user.name();
      if (name.empty() || index > kHighestMemberUserIndex || rules.excluded.contains(name)) return;
      const int level = user.securityLevel();
      if (rules.range && (level < rules.range->lowest || level > rules.range->highest)) return;
      std::optional<MembershipLevel> group = findMembershipLevel(rules.levels, level);
      if (!group) return;
      records.push_back(newMemberRecord(index, user, *group, rules.memberSince));
      enrolled.push_back(EnrolledMember{firstIndex + static_cast<int64_t>(enrolled.size()), index, name,
                                        level, group->days});
    });
  } catch (const RunError& error) {
    failure = error;
  }
  // One write for them all: separate appends could reach the disk out of
  // order after a power cut, the later ones after a hole.
  roster.append(records);
  for (const EnrolledMember& member : enrolled)
    log.write(enrolmentLine(member.userIndex, member.name, member.memberIndex, member.level, member.days));
  if (failure) throw *failure;
  return enrolled;
}

}  // namespace vossik
