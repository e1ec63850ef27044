/*
 * Pins down the byte layout of one host user record: signed little-endian numbers at fixed
 * offsets, and texts that end at a NUL or at the width of their field. Setters are run on a record
 * full of known bytes, so a write outside the field shows up. The path of the user file is checked
 * too.
 */
#include "board/host_user_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vossik {
namespace {

// Runs through A to Z again and again, so no byte is zero. A text read from it has no NUL to stop
// at, and a field set to 0 stands out.
std::vector<uint8_t> pattern() {
  std::vector<uint8_t> bytes(kHostUserRecordSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x41 + i % 26);
  return bytes;
}

std::vector<uint8_t> bytesOf(const HostUserRecord& r) {
  return {r.bytes().begin(), r.bytes().end()};
}

TEST(HostUserRecord, FieldsAreReadAtTheirOffsetsAsSignedLittleEndian) {
  std::vector<uint8_t> bytes(kHostUserRecordSize, 0);
  // Low byte first: FF FF is -1, and 00 80 is 0x8000, the smallest 16-bit value, -32768.
  const uint8_t level[] = {0xFF, 0xFF}, calls[] = {0x00, 0x80};
  std::copy(std::begin(level), std::end(level), bytes.begin() + 133);
  std::copy(std::begin(calls), std::end(calls), bytes.begin() + 135);
  // Five 32-bit counters follow each other from byte 165 to 184, uploads before downloads.
  // 0x01020304 is stored as 04 03 02 01, so a wrong byte order would give another number.
  const int32_t counters[] = {1, -2, 0x01020304, INT32_MIN, 40000};
  for (int i = 0; i < 5; ++i)
    for (int b = 0; b < 4; ++b)
      bytes[165 + 4 * i + b] = static_cast<uint8_t>(static_cast<uint32_t>(counters[i]) >> (8 * b));
  HostUserRecord record(bytes);
  EXPECT_EQ(record.securityLevel(), -1);
  EXPECT_EQ(record.calls(), -32768);
  EXPECT_EQ(record.filesUploaded(), 1);
  EXPECT_EQ(record.filesDownloaded(), -2);
  EXPECT_EQ(record.kbUploaded(), 0x01020304);
  EXPECT_EQ(record.kbDownloaded(), INT32_MIN);
  EXPECT_EQ(record.messagesPosted(), 40000);
}

TEST(HostUserRecord, TextFieldsEndAtTheFirstNulOrFillTheirWidth) {
  std::vector<uint8_t> bytes = pattern();  // no NUL anywhere
  HostUserRecord full(bytes);
  // The fields are 31, 31 and 13 bytes wide, and a text may use the full width with no NUL after
  // it.
  EXPECT_EQ(full.name(), std::string(bytes.begin(), bytes.begin() + 31));
  EXPECT_EQ(full.cityState(), std::string(bytes.begin() + 47, bytes.begin() + 78));
  EXPECT_EQ(full.phoneNumber(), std::string(bytes.begin() + 78, bytes.begin() + 91));

  bytes[0] = 0;
  // The city is cut to its three bytes 47 to 49. The NUL in the phone number's last byte, 90,
  // leaves twelve characters.
  bytes[47 + 3] = 0;
  bytes[78 + 12] = 0;
  HostUserRecord cut(bytes);
  EXPECT_EQ(cut.name(), "");
  EXPECT_EQ(cut.cityState(), std::string(bytes.begin() + 47, bytes.begin() + 50));
  EXPECT_EQ(cut.phoneNumber(), std::string(bytes.begin() + 78, bytes.begin() + 90));
}

TEST(HostUserRecord, SettersPatchOnlyTheirOwnBytes) {
  struct Case {
    const char* label;
    size_t offset;
    std::vector<uint8_t> expected;
    void (*set)(HostUserRecord&);
  };
  const std::vector<Case> cases = {
      {"securityLevel", 133, {0xFE, 0xFF}, [](HostUserRecord& r) { r.setSecurityLevel(-2); }},
      {"calls", 135, {0, 0}, [](HostUserRecord& r) { r.setCalls(0); }},
      {"filesUploaded", 165, {0, 0, 0, 0}, [](HostUserRecord& r) { r.setFilesUploaded(0); }},
      {"filesDownloaded", 169, {0, 0, 0, 0}, [](HostUserRecord& r) { r.setFilesDownloaded(0); }},
      {"kbUploaded", 173, {0, 0, 0, 0}, [](HostUserRecord& r) { r.setKbUploaded(0); }},
      {"kbDownloaded", 177, {0, 0, 0, 0}, [](HostUserRecord& r) { r.setKbDownloaded(0); }},
      {"messagesPosted", 181, {0, 0, 0, 0}, [](HostUserRecord& r) { r.setMessagesPosted(0); }},
      {"name", 0, {'A', 'b', 0, 0}, [](HostUserRecord& r) { r.setName("Ab"); }},
  };
  for (const Case& c : cases) {
    HostUserRecord record(pattern());
    c.set(record);
    std::vector<uint8_t> want = pattern();
    std::copy(c.expected.begin(), c.expected.end(), want.begin() + c.offset);
    // setName clears the rest of its 31 bytes, so no part of a longer old name stays behind the
    // new one. Bytes from 31 on keep the pattern.
    if (std::string(c.label) == "name") std::fill(want.begin() + 2, want.begin() + 31, uint8_t{0});
    EXPECT_EQ(bytesOf(record), want) << c.label;
  }
}

TEST(HostUserRecord, PathIsTheDirectoryFollowedDirectly) {
  // The tail is added with backslashes whatever the directory looks like. An empty directory gives
  // a path that begins with one.
  EXPECT_EQ(hostUserPath("C:\\TRIBBS"), "C:\\TRIBBS\\mwork\\users.dat");
  EXPECT_EQ(hostUserPath("/srv/bbs"), "/srv/bbs\\mwork\\users.dat");
  EXPECT_EQ(hostUserPath(""), "\\mwork\\users.dat");
}

}  // namespace
}  // namespace vossik
