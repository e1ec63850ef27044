#include "roster/enrolment.h"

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

}  // namespace vossik
