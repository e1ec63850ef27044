#include "board/log_phrases.h"

namespace vossik {

namespace {

std::string number(int64_t value) {
  return std::to_string(value);
}

const char* reasonText(RemovalReason reason) {
  switch (reason) {
    case RemovalReason::Expired:
      return "expired";
    case RemovalReason::LevelChanged:
      return "level changed by the ratio check";
    case RemovalReason::DeletedInEditor:
    case RemovalReason::SameNameAsDeleted:
      return "deleted in the editor";
    case RemovalReason::NotFound:
    case RemovalReason::SameNameAsNotFound:
      return "not found in the user file";
    case RemovalReason::NamedPurgeName:
      return "named \"0\"";
    case RemovalReason::MarkedEarlier:
      return "marked for removal by an earlier run";
  }
  return "";
}

std::string noticeFilesPhrase(std::string_view ansName, std::string_view bbsName) {
  return "notice files " + std::string(ansName) + " and " + std::string(bbsName);
}

}  // namespace

std::string userPhrase(int64_t userIndex, std::string_view name) {
  return "user " + number(userIndex + 1) + " " + std::string(name);
}

std::string memberPhrase(int64_t memberIndex, int64_t userIndex, std::string_view name) {
  return "member " + number(memberIndex + 1) + ", " + userPhrase(userIndex, name);
}

std::string daysPhrase(int days) {
  return std::to_string(days) + (days == 1 ? " day" : " days");
}

std::string enrolmentLine(int64_t userIndex, std::string_view name, int64_t memberIndex, int level,
                          int days) {
  return "enrolled " + userPhrase(userIndex, name) + " as member " + number(memberIndex + 1) + " (level " +
         std::to_string(level) + ", " + daysPhrase(days) + ")";
}

std::string newRosterLine(int64_t members) {
  return "new roster of " + number(members) + " members";
}

std::string warningLine(Warning warning, int64_t memberIndex, int64_t userIndex, std::string_view name,
                        int daysLeft, std::string_view ansName, std::string_view bbsName) {
  return std::string(warning == Warning::First ? "first" : "second") + " warning for " +
         memberPhrase(memberIndex, userIndex, name) + " (" + daysPhrase(daysLeft) + " left), " +
         noticeFilesPhrase(ansName, bbsName);
}

std::string expiryLine(int64_t memberIndex, int64_t userIndex, std::string_view name,
                       std::optional<int> levelBefore, int dropToSecurity) {
  return "membership of " + memberPhrase(memberIndex, userIndex, name) + " expired: " +
         (levelBefore ? "level " + std::to_string(*levelBefore) + " -> " + std::to_string(dropToSecurity)
                      : std::string("level kept"));
}

RemovalReason purgeReason(const RemovedMember& gone) {
  return gone.cause == PackCause::Name ? RemovalReason::NamedPurgeName : RemovalReason::MarkedEarlier;
}

std::string removalLine(const RemovedMember& gone, RemovalReason reason, int64_t namesake) {
  const bool sameName =
      reason == RemovalReason::SameNameAsDeleted || reason == RemovalReason::SameNameAsNotFound;
  return "removed " + memberPhrase(gone.index, gone.record.userNumber(), gone.record.name()) +
         " from the roster: " + (sameName ? "same name as member " + number(namesake + 1) + ", " : "") +
         reasonText(reason);
}

std::string ratioChangeLine(int64_t userIndex, std::string_view name, int levelBefore, int levelAfter,
                            std::string_view rules) {
  return std::string(levelAfter > levelBefore ? "raised " : "lowered ") + userPhrase(userIndex, name) +
         " from level " + std::to_string(levelBefore) + " to " + std::to_string(levelAfter) + " (" +
         std::string(rules) + ")";
}

std::string ratioNoticeLine(bool raised, int64_t userIndex, std::string_view name, std::string_view ansName,
                            std::string_view bbsName) {
  return std::string(raised ? "raised" : "lowered") + "-level notice for " + userPhrase(userIndex, name) +
         ", " + noticeFilesPhrase(ansName, bbsName);
}

std::string userNumberChangeLine(int64_t memberIndex, int64_t userIndexBefore, std::string_view name,
                                 int64_t userIndexAfter) {
  return "changed the user number of " + memberPhrase(memberIndex, userIndexBefore, name) + " to " +
         number(userIndexAfter + 1);
}

std::string daysLeftChangeLine(int64_t memberIndex, int64_t userIndex, std::string_view name, int before,
                               int after) {
  return "changed the days left of " + memberPhrase(memberIndex, userIndex, name) + " from " +
         std::to_string(before) + " to " + std::to_string(after);
}

std::string levelChangeLine(int oldLevel, int newLevel, int64_t users) {
  return "security level " + std::to_string(oldLevel) + " changed to " + std::to_string(newLevel) + " for " +
         number(users) + " users";
}

std::string countersResetLine(int64_t users) {
  return "activity counters of " + number(users) + " users reset to 0";
}

std::string runErrorLogLine(int code, std::string_view place) {
  return "run-time error " + std::to_string(code) + " at " + std::string(place);
}

}  // namespace vossik
