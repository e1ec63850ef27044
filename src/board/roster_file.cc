#include "board/roster_file.h"

#include "platform/run_error.h"
#include "util/text.h"

namespace vossik {

RosterFile::RosterFile(Files& files, OpenMode mode)
    : file_(files, kRosterName, kRosterName, kMemberRecordSize, mode) {}

// The reference returned is to the one shared buffer, so the next read changes what it shows. Copy
// the record to keep it, as packRoster does for its removed list.
MemberRecord& RosterFile::read(int64_t index) {
  current_ = MemberRecord(file_.read(index));
  return current_;
}

void RosterFile::write(int64_t index) {
  file_.write(index, current_.bytes());
}

void RosterFile::write(int64_t index, const MemberRecord& previous) {
  file_.write(index, current_.bytes(), previous.bytes());
}

void RosterFile::append(std::span<const MemberRecord> records) {
  std::vector<uint8_t> bytes;
  bytes.reserve(records.size() * kMemberRecordSize);
  for (const MemberRecord& record : records)
    bytes.insert(bytes.end(), record.bytes().begin(), record.bytes().end());
  file_.append(bytes);
}

namespace {

void check(int error, const std::string& place) {
  if (error != 0) throw RunError(error, place);
}

void rename(Files& files, const char* from, const char* to) {
  check(files.rename(from, to), std::string("rename ") + from + " to " + to);
}

// Puts the survivors in members.bak under the name members.dat, and the old
// roster under members.bak.
void swapRosterAndBackup(Files& files) {
  // Three outcomes: 0 means the swap is done, kExchangeUnsupported leads to the renames below, and
  // any other value is an error that check throws.
  int exchanged = files.exchange(kRosterName, kRosterBackupName);
  if (exchanged == kExchangeUnsupported) {
    rename(files, kRosterName, kRosterSwapName);
    // Between these renames the roster is under m.dat only; should the
    // second fail, it goes back, so that the board keeps its old roster.
    if (int error = files.rename(kRosterBackupName, kRosterName)) {
      files.rename(kRosterSwapName, kRosterName);
      check(error, std::string("rename ") + kRosterBackupName + " to " + kRosterName);
    }
    rename(files, kRosterSwapName, kRosterBackupName);
  } else {
    check(exchanged, std::string("exchange ") + kRosterName + " and " + kRosterBackupName);
  }
  check(files.syncDirectory(kRosterName), std::string("flush the directory of ") + kRosterName);
}

}  // namespace

std::optional<PackCause> packCause(const MemberRecord& record, std::string_view key, PackMode mode) {
  if (upperCase(record.name()) == key) return PackCause::Name;
  if (mode == PackMode::Purge && record.deleteMark() != 0) return PackCause::Mark;
  return std::nullopt;
}

namespace {

PackResult pack(Files& files, std::string_view name, PackMode mode,
                const std::vector<MemberRecord>* current) {
  const std::string key = upperCase(name);
  PackResult result;
  if (files.fileMissing(kRosterName)) return result;
  {
    auto roster = std::make_unique<RosterFile>(files, OpenMode::Update);
    if (roster->count() == 0) {
      roster->close();
      result.rosterWasEmpty = true;
      return result;
    }
    // The survivors become members.dat: they keep its owner and
    // permissions, not those of the old backup whose name they pass under.
    RecordFile backup(files, kRosterBackupName, kRosterBackupName, kMemberRecordSize, kRosterName);
    const bool inMemory = current != nullptr && static_cast<int64_t>(current->size()) == roster->count();
    for (int64_t index = 0; inMemory ? index < roster->count() : !roster->atEnd(); ++index) {
      const MemberRecord& record = inMemory ? (*current)[static_cast<size_t>(index)] : roster->read(index);
      if (std::optional<PackCause> cause = packCause(record, key, mode)) {
        result.removed.push_back(RemovedMember{index, record, *cause});
      } else {
        backup.write(static_cast<int64_t>(result.kept.size()), record.bytes());
        result.kept.push_back(record);
      }
    }
    roster->close();
    // The survivors reach stable storage before any name changes.
    backup.sync();
    backup.close();
  }
  swapRosterAndBackup(files);
  result.roster = std::make_unique<RosterFile>(files, OpenMode::Update);
  return result;
}

}  // namespace

PackResult packRoster(Files& files, std::string_view name, PackMode mode) {
  return pack(files, name, mode, nullptr);
}

PackResult packRoster(Files& files, std::string_view name, PackMode mode,
                      const std::vector<MemberRecord>& current) {
  return pack(files, name, mode, &current);
}

void replaceRoster(Files& files, std::span<const MemberRecord> records) {
  {
    // Written aside, as in a pack: the new roster keeps members.dat's owner
    // and permissions, and an old backup the run could not write in place
    // does not stop it.
    RecordFile backup(files, kRosterBackupName, kRosterBackupName, kMemberRecordSize, kRosterName);
    for (size_t index = 0; index < records.size(); ++index)
      backup.write(static_cast<int64_t>(index), records[index].bytes());
    // Also an empty roster: it must be on the disk before the exchange
    // makes it members.dat.
    backup.sync();
    backup.close();
  }
  swapRosterAndBackup(files);
}

}  // namespace vossik
