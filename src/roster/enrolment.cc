#include "roster/enrolment.h"

#include "platform/text_file.h"
#include "util/file_presence.h"
#include "util/text.h"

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

std::string exclusionKey(std::string_view name) { return upperCase(capLength(name, kExclusionNameLength)); }

void ExclusionTable::add(std::string_view name) { names_.insert(exclusionKey(name)); }

bool ExclusionTable::contains(std::string_view name) const { return names_.count(exclusionKey(name)) != 0; }

std::vector<std::string> readExcludeLines(Files& files) {
  std::vector<std::string> lines;
  if (fileMissing(files, kExcludeName)) return lines;
  TextReader reader(files, kExcludeName, kExcludeName);
  while (!reader.atEnd()) lines.push_back(capLength(reader.readLine(), kExclusionNameLength));
  return lines;
}

}  // namespace vossik
