// One record of the host board's user file (bbs\mwork\users.dat): 256 bytes,
// kept exactly as read; only these fields are read or patched, every other
// byte belongs to the board and goes back unchanged. Layout (little-endian):
//   0 31  name             characters up to the first NUL
//  47 31  cityState        characters up to the first NUL
//  78 13  phoneNumber      characters up to the first NUL
// 133  2  securityLevel    signed 16-bit
// 135  2  calls            signed 16-bit
// 165  4  filesUploaded    signed 32-bit
// 169  4  filesDownloaded  signed 32-bit
// 173  4  kbUploaded       signed 32-bit
// 177  4  kbDownloaded     signed 32-bit
// 181  4  messagesPosted   signed 32-bit
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/record_bytes.h"

namespace vossik {

inline constexpr size_t kHostUserRecordSize = 256;

class HostUserRecord : public RecordBytes<kHostUserRecordSize> {
 public:
  static constexpr size_t kNameWidth = 31;
  static constexpr size_t kCityStateWidth = 31;
  static constexpr size_t kPhoneNumberWidth = 13;

  using RecordBytes::RecordBytes;

  // Text fields: the characters before the first NUL, or the whole field.
  std::string name() const;
  std::string cityState() const;
  std::string phoneNumber() const;
  int16_t securityLevel() const;
  int16_t calls() const;
  int32_t filesUploaded() const;
  int32_t filesDownloaded() const;
  int32_t kbUploaded() const;
  int32_t kbDownloaded() const;
  int32_t messagesPosted() const;

  void setSecurityLevel(int16_t value);
  void setCalls(int16_t value);
  void setFilesUploaded(int32_t value);
  void setFilesDownloaded(int32_t value);
  void setKbUploaded(int32_t value);
  void setKbDownloaded(int32_t value);
  void setMessagesPosted(int32_t value);

  // Text setters fill the whole field: the text, cut to the field's width,
  // then NULs. The program never changes these; tests and the board maker do.
  void setName(std::string_view value);
  void setCityState(std::string_view value);
  void setPhoneNumber(std::string_view value);
};

// The host user file of a BBS directory: the directory followed directly by
// "\mwork\users.dat".
std::string hostUserPath(const std::string& bbsDirectory);

}  // namespace vossik
