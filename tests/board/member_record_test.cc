/*
 * Pins down the layout of a member record, whose texts carry a length byte in front and whose
 * numbers are signed and little-endian. One table drives the setters over a patterned record, and
 * the other tests cover negative values, texts too long for their fields, and the bytes after the
 * last known field. Reading must stay within a field even when its length byte is too large.
 */
#include "board/member_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vossik {
namespace {

std::vector<uint8_t> bytesOf(const MemberRecord& record) {
  return std::vector<uint8_t>(record.bytes().begin(), record.bytes().end());
}

// The bytes a setter may touch: its offset and width; every other byte of
// the record must keep what it held.
struct FieldCase {
  const char* label;
  // For a text this is the place of the length byte, with the characters starting one byte later.
  size_t offset;
  std::vector<uint8_t> expected;
  void (*set)(MemberRecord&);
};

TEST(MemberRecord, EachFieldLandsAtItsOffsetAndTouchesNothingElse) {
  // The fields lie without gaps from byte 0 to 128. The name, for example, takes a length byte at
  // 6 and 30 characters up to 36, and memberSince begins at 37. A text setter writes only the
  // length and the characters given: after "Ann", bytes 10 to 36 keep what they held. Downloads
  // come before uploads here, the reverse of the host user record.
  const std::vector<FieldCase> cases = {
      {"userNumber", 0, {0xFF, 0x7F}, [](MemberRecord& r) { r.setUserNumber(32767); }},
      {"securityLevel", 2, {0xFF, 0xFF}, [](MemberRecord& r) { r.setSecurityLevel(-1); }},
      {"dropToSecurity", 4, {0x0A, 0x00}, [](MemberRecord& r) { r.setDropToSecurity(10); }},
      {"name", 6, {3, 'A', 'n', 'n'}, [](MemberRecord& r) { r.setName("Ann"); }},
      {"memberSince", 37, {2, 'M', 'O'}, [](MemberRecord& r) { r.setMemberSince("MO"); }},
      {"daysLeft", 58, {0x00, 0x80}, [](MemberRecord& r) { r.setDaysLeft(-32768); }},
      {"phoneNumber", 60, {1, '5'}, [](MemberRecord& r) { r.setPhoneNumber("5"); }},
      {"cityState", 74, {2, 'O', 'H'}, [](MemberRecord& r) { r.setCityState("OH"); }},
      {"deleteMark", 106, {1}, [](MemberRecord& r) { r.setDeleteMark(1); }},
      {"filesDownloaded",
       107,
       {0x01, 0x02, 0x03, 0x04},
       [](MemberRecord& r) { r.setFilesDownloaded(0x04030201); }},
      {"filesUploaded", 111, {0xFE, 0xFF, 0xFF, 0xFF}, [](MemberRecord& r) { r.setFilesUploaded(-2); }},
      {"kbDownloaded", 115, {0x10, 0, 0, 0}, [](MemberRecord& r) { r.setKbDownloaded(16); }},
      {"kbUploaded", 119, {0, 0, 0, 0x80}, [](MemberRecord& r) { r.setKbUploaded(INT32_MIN); }},
      {"messagesPosted", 123, {7, 0, 0, 0}, [](MemberRecord& r) { r.setMessagesPosted(7); }},
      {"calls", 127, {0x34, 0x12}, [](MemberRecord& r) { r.setCalls(0x1234); }},
  };
  std::vector<uint8_t> pattern(kMemberRecordSize);
  // Gives values from A0 to A6, which differ from the expected bytes in the table, so a setter
  // that wrote nothing would fail.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(0xA0 + i % 7);
  for (const FieldCase& c : cases) {
    MemberRecord record(pattern);
    c.set(record);
    std::vector<uint8_t> want = pattern;
    std::copy(c.expected.begin(), c.expected.end(), want.begin() + c.offset);
    EXPECT_EQ(bytesOf(record), want) << c.label;
  }
}

TEST(MemberRecord, ReadsBackWhatItStoresWithSignedValues) {
  MemberRecord record;
  record.setUserNumber(-1);
  record.setSecurityLevel(-32768);
  record.setDaysLeft(-5);
  record.setCalls(-2);
  // Too large for 16 bits, so it survives only if the field is read and written at its full 32.
  record.setMessagesPosted(-70000);
  EXPECT_EQ(record.userNumber(), -1);
  EXPECT_EQ(record.securityLevel(), -32768);
  EXPECT_EQ(record.daysLeft(), -5);
  EXPECT_EQ(record.calls(), -2);
  EXPECT_EQ(record.messagesPosted(), -70000);
}

TEST(MemberRecord, TextsAreCutToTheirFieldsOnWriteAndOnRead) {
  MemberRecord record;
  // The inputs are longer than their fields and are cut without an error to 30, 20, 13 and 31
  // characters.
  record.setName(std::string(40, 'n'));
  record.setMemberSince(std::string(25, 'm'));
  record.setPhoneNumber(std::string(20, 'p'));
  record.setCityState(std::string(40, 'c'));
  EXPECT_EQ(record.name(), std::string(30, 'n'));
  EXPECT_EQ(record.memberSince(), std::string(20, 'm'));
  EXPECT_EQ(record.phoneNumber(), std::string(13, 'p'));
  EXPECT_EQ(record.cityState(), std::string(31, 'c'));
  // The city's length byte is at 74 and its 31 characters end at 105, so one character too many
  // would land in the delete mark at 106.
  EXPECT_EQ(record.deleteMark(), 0);  // the byte after cityState is untouched

  // A length byte larger than the field, as a damaged file may hold: the
  // text stops at the field's end rather than running into the next one.
  std::vector<uint8_t> bytes(kMemberRecordSize, 'x');
  // Claims 255 characters where 30 fit. The phone number's length byte at 60 is overstated in the
  // same way.
  bytes[6] = 255;
  bytes[60] = 200;
  MemberRecord damaged(bytes);
  EXPECT_EQ(damaged.name(), std::string(30, 'x'));
  EXPECT_EQ(damaged.phoneNumber(), std::string(13, 'x'));
}

TEST(MemberRecord, ANewRecordIsAllZeroAndKeepsReservedBytes) {
  EXPECT_EQ(bytesOf(MemberRecord()), std::vector<uint8_t>(kMemberRecordSize, 0));
  std::vector<uint8_t> bytes(kMemberRecordSize, 0);
  // Known fields end at byte 128. The bytes after them get differing values here, so clearing or
  // shifting them while a field is set would show.
  for (size_t i = 129; i < kMemberRecordSize; ++i) bytes[i] = static_cast<uint8_t>(i);
  MemberRecord record(bytes);
  record.setDaysLeft(3);
  record.setName("Someone");
  EXPECT_TRUE(std::equal(bytes.begin() + 129, bytes.end(), record.bytes().begin() + 129));
}

}  // namespace
}  // namespace vossik
