/*
 * Turns host users who qualify into roster members in two stages, so that the roster is untouched
 * until the sweep is over. The sweep builds two lists in step, the roster records and the entries
 * for the log, and holds a failure instead of letting it out. The second stage writes the records,
 * logs the entries, and only then lets the held failure go on.
 */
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
  // The cast would not keep an index too large for 16 bits; findQualifiedUsers turns such users
  // away before it calls this.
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

Enrolment findQualifiedUsers(HostUserFile& users, int64_t firstMemberIndex, const EnrolmentRules& rules) {
  Enrolment found;
  found.failure.attempt([&] {
    sweepHostUsers(users, [&](int64_t index, HostUserRecord& user) {
      const std::string name = user.name();
      if (name.empty() || index > kHighestMemberUserIndex || rules.excluded.contains(name)) return;
      const int level = user.securityLevel();
      // Both bounds belong to the range: with 20 to 50, levels 20 and 50 pass and 51 does not.
      if (rules.range && (level < rules.range->lowest || level > rules.range->highest)) return;
      std::optional<MembershipLevel> group = findMembershipLevel(rules.levels, level);
      if (!group) return;
      found.records.push_back(newMemberRecord(index, user, *group, rules.memberSince));
      // The size is read before the push: from a `firstMemberIndex` of 40, the first user found
      // gets 40 and the third 42.
      found.members.push_back(EnrolledMember{firstMemberIndex + static_cast<int64_t>(found.members.size()),
                                             index, name, level, group->days});
    });
  });
  return found;
}

std::vector<EnrolledMember> appendEnrolment(RosterFile& roster, Enrolment&& found, ChangeLog& log) {
  // One write for them all: separate appends could reach the disk out of
  // order after a power cut, the later ones after a hole.
  roster.append(found.records);
  // An append that throws skips this, so no enrolment is logged for a failed write.
  logEnrolments(log, found.members);
  // With a failure held, the caller gets the exception and no list.
  found.failure.rethrow();
  return std::move(found.members);
}

void logEnrolments(ChangeLog& log, const std::vector<EnrolledMember>& members) {
  for (const EnrolledMember& member : members)
    log.write(enrolmentLine(LoggedMember{member.memberIndex, LoggedUser{member.userIndex, member.name}},
                            member.level, member.days));
}

}  // namespace vossik
