// One record of the member roster, members.dat: 139 bytes, kept as the bytes
// read, with every field read and patched in place. Layout (little-endian):
//   0  2  userNumber      signed 16-bit: index of the member's host user record
//   2  2  securityLevel   signed 16-bit: his level when enrolled
//   4  2  dropToSecurity  signed 16-bit: level set when the membership ends (<= 0 keeps it)
//   6 31  name            length byte + 30 characters
//  37 21  memberSince     length byte + 20 characters: the date text of enrolment
//  58  2  daysLeft        signed 16-bit
//  60 14  phoneNumber     length byte + 13 characters
//  74 32  cityState       length byte + 31 characters
// 106  1  deleteMark      1 = removed by the next purge
// 107  4  filesDownloaded signed 32-bit, copied at enrolment
// 111  4  filesUploaded
// 115  4  kbDownloaded
// 119  4  kbUploaded
// 123  4  messagesPosted
// 127  2  calls           signed 16-bit
// 129 10  reserved        carried along unchanged
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/record_bytes.h"

namespace vossik {

inline constexpr size_t kMemberRecordSize = 139;
// The highest host user index a member record can hold: userNumber is a
// signed 16-bit field, and a user further out is never made a member.
inline constexpr int64_t kHighestMemberUserIndex = INT16_MAX;

class MemberRecord : public RecordBytes<kMemberRecordSize> {
 public:
  static constexpr size_t kNameLength = 30;
  static constexpr size_t kMemberSinceLength = 20;
  static constexpr size_t kPhoneNumberLength = 13;
  static constexpr size_t kCityStateLength = 31;

  using RecordBytes::RecordBytes;

  int16_t userNumber() const;
  void setUserNumber(int16_t value);
  int16_t securityLevel() const;
  void setSecurityLevel(int16_t value);
  int16_t dropToSecurity() const;
  void setDropToSecurity(int16_t value);
  std::string name() const;
  void setName(std::string_view value);  // cut to 30 characters
  std::string memberSince() const;
  void setMemberSince(std::string_view value);
  int16_t daysLeft() const;
  void setDaysLeft(int16_t value);
  std::string phoneNumber() const;
  void setPhoneNumber(std::string_view value);
  std::string cityState() const;
  void setCityState(std::string_view value);
  uint8_t deleteMark() const { return bytes_[106]; }
  void setDeleteMark(uint8_t value) { bytes_[106] = value; }
  int32_t filesDownloaded() const;
  void setFilesDownloaded(int32_t value);
  int32_t filesUploaded() const;
  void setFilesUploaded(int32_t value);
  int32_t kbDownloaded() const;
  void setKbDownloaded(int32_t value);
  int32_t kbUploaded() const;
  void setKbUploaded(int32_t value);
  int32_t messagesPosted() const;
  void setMessagesPosted(int32_t value);
  int16_t calls() const;
  void setCalls(int16_t value);
};

}  // namespace vossik
