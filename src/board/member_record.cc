/*
 * Gives typed access to the fields of a roster record by reading and writing the shared byte array
 * bytes_ in place. Each accessor here joins one offset from the table below with a 16-bit, 32-bit
 * or length-prefixed helper, so a getter and its setter agree only while both name the same
 * constant and width. Nothing is cached or converted up front: a getter decodes the bytes as they
 * stand at the time of the call.
 */
#include "board/member_record.h"

#include <algorithm>

#include "util/byte_fields.h"

namespace vossik {

namespace {
// Fields are packed without padding, and a text field takes a length byte plus its capacity: kName
// 6 + 1 + 30 gives kMemberSince 37, and 37 + 1 + 20 gives kDaysLeft 58. Widening a field would
// shift the offsets after it and misread records already stored.
constexpr size_t kUserNumber = 0, kSecurityLevel = 2, kDropToSecurity = 4, kName = 6, kMemberSince = 37,
                 kDaysLeft = 58, kPhoneNumber = 60, kCityState = 74, kFilesDownloaded = 107,
                 kFilesUploaded = 111, kKbDownloaded = 115, kKbUploaded = 119, kMessagesPosted = 123,
                 kCalls = 127, kReserved = 129;
static_assert(kReserved + 10 == kMemberRecordSize);
// deleteMark is reached in the header by the literal offset 106, so this pins the end of cityState
// to it: 74 + 1 + 31 = 106.
static_assert(kCityState + 1 + MemberRecord::kCityStateLength == 106);
}  // namespace

int16_t MemberRecord::userNumber() const {
  return getInt16(bytes_, kUserNumber);
}
// A wider index converts silently on the way in, 32768 becoming -32768, so callers must stay
// within kHighestMemberUserIndex.
void MemberRecord::setUserNumber(int16_t value) {
  putInt16(bytes_, kUserNumber, value);
}
int16_t MemberRecord::securityLevel() const {
  return getInt16(bytes_, kSecurityLevel);
}
void MemberRecord::setSecurityLevel(int16_t value) {
  putInt16(bytes_, kSecurityLevel, value);
}
int16_t MemberRecord::dropToSecurity() const {
  return getInt16(bytes_, kDropToSecurity);
}
void MemberRecord::setDropToSecurity(int16_t value) {
  putInt16(bytes_, kDropToSecurity, value);
}
std::string MemberRecord::name() const {
  return getLengthPrefixed(bytes_, kName, kNameLength);
}
void MemberRecord::setName(std::string_view value) {
  putLengthPrefixed(bytes_, kName, kNameLength, value);
}
std::string MemberRecord::memberSince() const {
  return getLengthPrefixed(bytes_, kMemberSince, kMemberSinceLength);
}
void MemberRecord::setMemberSince(std::string_view value) {
  putLengthPrefixed(bytes_, kMemberSince, kMemberSinceLength, value);
}
int16_t MemberRecord::daysLeft() const {
  return getInt16(bytes_, kDaysLeft);
}
void MemberRecord::setDaysLeft(int16_t value) {
  putInt16(bytes_, kDaysLeft, value);
}
std::string MemberRecord::phoneNumber() const {
  return getLengthPrefixed(bytes_, kPhoneNumber, kPhoneNumberLength);
}
void MemberRecord::setPhoneNumber(std::string_view value) {
  putLengthPrefixed(bytes_, kPhoneNumber, kPhoneNumberLength, value);
}
std::string MemberRecord::cityState() const {
  return getLengthPrefixed(bytes_, kCityState, kCityStateLength);
}
void MemberRecord::setCityState(std::string_view value) {
  putLengthPrefixed(bytes_, kCityState, kCityStateLength, value);
}
// The 32-bit counters sit at odd offsets from 107 on, with no alignment promised, so they need the
// byte helpers rather than a cast pointer.
int32_t MemberRecord::filesDownloaded() const {
  return getInt32(bytes_, kFilesDownloaded);
}
void MemberRecord::setFilesDownloaded(int32_t value) {
  putInt32(bytes_, kFilesDownloaded, value);
}
int32_t MemberRecord::filesUploaded() const {
  return getInt32(bytes_, kFilesUploaded);
}
void MemberRecord::setFilesUploaded(int32_t value) {
  putInt32(bytes_, kFilesUploaded, value);
}
int32_t MemberRecord::kbDownloaded() const {
  return getInt32(bytes_, kKbDownloaded);
}
void MemberRecord::setKbDownloaded(int32_t value) {
  putInt32(bytes_, kKbDownloaded, value);
}
int32_t MemberRecord::kbUploaded() const {
  return getInt32(bytes_, kKbUploaded);
}
void MemberRecord::setKbUploaded(int32_t value) {
  putInt32(bytes_, kKbUploaded, value);
}
int32_t MemberRecord::messagesPosted() const {
  return getInt32(bytes_, kMessagesPosted);
}
void MemberRecord::setMessagesPosted(int32_t value) {
  putInt32(bytes_, kMessagesPosted, value);
}
int16_t MemberRecord::calls() const {
  return getInt16(bytes_, kCalls);
}
void MemberRecord::setCalls(int16_t value) {
  putInt16(bytes_, kCalls, value);
}

}  // namespace vossik
