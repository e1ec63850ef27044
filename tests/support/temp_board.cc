/*
 * Lays out a scratch board on disk for tests and reads its data files back. The constructor writes
 * the site configuration and makes the directories, so the tree is ready before users or rosters
 * are written. Both kinds of data file are fixed-size records end to end with no header, which is
 * why the readers can split them by record size alone.
 */
#include "support/temp_board.h"

#include <stdexcept>

namespace vossik::testing {

// The first line, bbs, is also the directory the constructor and the users file work under.
const char kBoardSiteConfig[] =
    "bbs\r\nScratch board\r\nfor tests\r\n7\r\n2\r\nLow: 10\r\nHigh:50\r\n"
    "Sec: 20\r\nDays:30\r\nDrop:10\r\nSec: 30\r\nDays:90\r\nDrop:0\r\n";

TempBoard::TempBoard() {
  writeSiteConfig(kBoardSiteConfig);
  dir.makeDirectory("bbs/display");
  dir.makeDirectory("bbs/mwork");
}

HostUserRecord TempBoard::user(const UserSpec& fields, int seed) {
  std::vector<uint8_t> bytes(kHostUserRecordSize);
  // Fills the record with odd, so never zero, bytes that depend on position and seed: seed 0
  // starts 1, 9, 15 and seed 1 starts with 33. Bytes that no setter below covers keep this
  // pattern, so a stray change to them shows in a comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 7 + seed * 31 + 1) | 1);
  HostUserRecord record(bytes);
  record.setName(fields.name);
  record.setCityState(fields.cityState);
  record.setPhoneNumber(fields.phoneNumber);
  record.setSecurityLevel(static_cast<int16_t>(fields.level));
  record.setCalls(static_cast<int16_t>(fields.calls));
  record.setFilesUploaded(fields.filesUploaded);
  record.setFilesDownloaded(fields.filesDownloaded);
  record.setKbUploaded(fields.kbUploaded);
  record.setKbDownloaded(fields.kbDownloaded);
  record.setMessagesPosted(fields.messages);
  return record;
}

void TempBoard::writeUsers(const std::vector<HostUserRecord>& users) const {
  std::vector<uint8_t> bytes;
  for (const HostUserRecord& u : users) bytes.insert(bytes.end(), u.bytes().begin(), u.bytes().end());
  dir.writeBytes("bbs/mwork/users.dat", bytes);
}

void TempBoard::writeUsers(const std::vector<UserSpec>& users) const {
  std::vector<HostUserRecord> records;
  // The index is the seed, so two users with equal fields still differ in their filler bytes.
  for (size_t i = 0; i < users.size(); ++i) records.push_back(user(users[i], static_cast<int>(i)));
  writeUsers(records);
}

std::vector<HostUserRecord> TempBoard::readUsers() const {
  std::vector<uint8_t> bytes = usersBytes();
  // Without this check a partial last record would make the final span run past the end of
  // `bytes`. An empty file passes and gives no users.
  if (bytes.size() % kHostUserRecordSize != 0) throw std::runtime_error("users.dat is not whole records");
  std::vector<HostUserRecord> users;
  for (size_t at = 0; at < bytes.size(); at += kHostUserRecordSize)
    users.emplace_back(std::span<const uint8_t>(bytes.data() + at, kHostUserRecordSize));
  return users;
}

MemberRecord TempBoard::member(int userNumber, const std::string& name, int daysLeft, int security,
                               int dropTo) {
  MemberRecord record;
  record.setUserNumber(static_cast<int16_t>(userNumber));
  record.setSecurityLevel(static_cast<int16_t>(security));
  record.setDropToSecurity(static_cast<int16_t>(dropTo));
  record.setName(name);
  // The same date for every member, so records differ only by the arguments.
  record.setMemberSince("TUESDAY 12-22-2026");
  record.setDaysLeft(static_cast<int16_t>(daysLeft));
  return record;
}

void TempBoard::writeRoster(const std::vector<MemberRecord>& members, const std::string& name) const {
  std::vector<uint8_t> bytes;
  for (const MemberRecord& m : members) bytes.insert(bytes.end(), m.bytes().begin(), m.bytes().end());
  dir.writeBytes(name, bytes);
}

std::vector<MemberRecord> TempBoard::readRoster(const std::string& name) const {
  std::vector<uint8_t> bytes = dir.readBytes(name);
  // Guards the spans below as in readUsers, and names the roster at fault.
  if (bytes.size() % kMemberRecordSize != 0) throw std::runtime_error(name + " is not whole records");
  std::vector<MemberRecord> members;
  for (size_t at = 0; at < bytes.size(); at += kMemberRecordSize)
    members.emplace_back(std::span<const uint8_t>(bytes.data() + at, kMemberRecordSize));
  return members;
}

}  // namespace vossik::testing
