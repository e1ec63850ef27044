/*
 * Gives typed access to fields at fixed offsets inside the raw record. Getters decode from the
 * same bytes that setters patch in place, so there is no second copy of a value to keep in step,
 * and bytes outside the field being set stay as they were.
 */
#include "board/host_user_record.h"

#include <algorithm>

#include "util/byte_fields.h"
#include "util/text.h"

namespace vossik {

namespace {
// The fields do not adjoin: the name ends at byte 30 and the city starts at 47, so bytes 31 to 46
// have no accessor here and are only carried along.
constexpr size_t kName = 0, kCityState = 47, kPhoneNumber = 78, kSecurityLevel = 133, kCalls = 135,
                 kFilesUploaded = 165, kFilesDownloaded = 169, kKbUploaded = 173, kKbDownloaded = 177,
                 kMessagesPosted = 181;
// 181 + 4 + 71 = 256. This ties the last field to the record size but does not notice a wrong
// offset among the earlier fields.
static_assert(kMessagesPosted + 4 + 71 == kHostUserRecordSize);

// Clears the whole field first, so a shorter text leaves no tail of the old one. In a field of 13,
// 8 characters are followed by 5 NULs, while 15 are cut to 13 and leave no NUL at all.
void putFixedText(std::span<uint8_t> bytes, size_t offset, size_t width, std::string_view text) {
  size_t length = std::min(text.size(), width);
  std::fill_n(bytes.begin() + offset, width, uint8_t{0});
  std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), length, bytes.begin() + offset);
}
}  // namespace

std::string HostUserRecord::name() const {
  return trimAtNul(getFixedChars(bytes_, kName, kNameWidth));
}
std::string HostUserRecord::cityState() const {
  return trimAtNul(getFixedChars(bytes_, kCityState, kCityStateWidth));
}
std::string HostUserRecord::phoneNumber() const {
  return trimAtNul(getFixedChars(bytes_, kPhoneNumber, kPhoneNumberWidth));
}
int16_t HostUserRecord::securityLevel() const {
  return getInt16(bytes_, kSecurityLevel);
}
int16_t HostUserRecord::calls() const {
  return getInt16(bytes_, kCalls);
}
int32_t HostUserRecord::filesUploaded() const {
  return getInt32(bytes_, kFilesUploaded);
}
int32_t HostUserRecord::filesDownloaded() const {
  return getInt32(bytes_, kFilesDownloaded);
}
int32_t HostUserRecord::kbUploaded() const {
  return getInt32(bytes_, kKbUploaded);
}
int32_t HostUserRecord::kbDownloaded() const {
  return getInt32(bytes_, kKbDownloaded);
}
int32_t HostUserRecord::messagesPosted() const {
  return getInt32(bytes_, kMessagesPosted);
}

void HostUserRecord::setSecurityLevel(int16_t value) {
  putInt16(bytes_, kSecurityLevel, value);
}
void HostUserRecord::setCalls(int16_t value) {
  putInt16(bytes_, kCalls, value);
}
void HostUserRecord::setFilesUploaded(int32_t value) {
  putInt32(bytes_, kFilesUploaded, value);
}
void HostUserRecord::setFilesDownloaded(int32_t value) {
  putInt32(bytes_, kFilesDownloaded, value);
}
void HostUserRecord::setKbUploaded(int32_t value) {
  putInt32(bytes_, kKbUploaded, value);
}
void HostUserRecord::setKbDownloaded(int32_t value) {
  putInt32(bytes_, kKbDownloaded, value);
}
void HostUserRecord::setMessagesPosted(int32_t value) {
  putInt32(bytes_, kMessagesPosted, value);
}

void HostUserRecord::setName(std::string_view value) {
  putFixedText(bytes_, kName, kNameWidth, value);
}
void HostUserRecord::setCityState(std::string_view value) {
  putFixedText(bytes_, kCityState, kCityStateWidth, value);
}
void HostUserRecord::setPhoneNumber(std::string_view value) {
  putFixedText(bytes_, kPhoneNumber, kPhoneNumberWidth, value);
}

// The added part brings its own leading backslash, so the directory is expected without one at its
// end.
std::string hostUserPath(const std::string& bbsDirectory) {
  return bbsDirectory + "\\mwork\\users.dat";
}

}  // namespace vossik
