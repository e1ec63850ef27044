/*
 * Turns host user records into fixed 54-byte snapshots and back, and keeps a table of them
 * searchable by name. A table comes either from Ratios.dat or straight from the host user file;
 * both ways feed the same add step in record order, so entry numbers agree. The two writers differ
 * only in their source: one sweeps the host user file, the other takes snapshots already made.
 */
#include "board/activity_snapshot.h"

#include <algorithm>

#include "board/host_user_file.h"
#include "board/host_user_record.h"
#include "platform/record_file.h"
#include "util/byte_fields.h"
#include "util/text.h"

namespace vossik {

namespace {
constexpr size_t kUserName = 0, kCalls = 32, kFilesDownloaded = 34, kFilesUploaded = 38, kKbDownloaded = 42,
                 kKbUploaded = 46, kMessagesPosted = 50;
// Ties the last offset to the record size: 50 + 4 = 54. The next check does the same for the name,
// 1 length byte + 31 characters = 32.
static_assert(kMessagesPosted + 4 == kActivitySnapshotSize);
static_assert(kCalls == 1 + ActivitySnapshot::kNameLength);
}  // namespace

ActivitySnapshot ActivitySnapshot::of(const HostUserRecord& user) {
  ActivitySnapshot snapshot;
  // A view of the snapshot's own bytes, so each put below writes straight into the result.
  std::span<uint8_t> bytes = snapshot.bytes_;
  putLengthPrefixed(bytes, kUserName, kNameLength, user.name());
  putInt16(bytes, kCalls, user.calls());
  putInt32(bytes, kFilesDownloaded, user.filesDownloaded());
  putInt32(bytes, kFilesUploaded, user.filesUploaded());
  putInt32(bytes, kKbDownloaded, user.kbDownloaded());
  putInt32(bytes, kKbUploaded, user.kbUploaded());
  putInt32(bytes, kMessagesPosted, user.messagesPosted());
  return snapshot;
}

std::string ActivitySnapshot::userName() const {
  return getLengthPrefixed(bytes_, kUserName, kNameLength);
}
int16_t ActivitySnapshot::calls() const {
  return getInt16(bytes_, kCalls);
}
int32_t ActivitySnapshot::filesDownloaded() const {
  return getInt32(bytes_, kFilesDownloaded);
}
int32_t ActivitySnapshot::filesUploaded() const {
  return getInt32(bytes_, kFilesUploaded);
}
int32_t ActivitySnapshot::kbDownloaded() const {
  return getInt32(bytes_, kKbDownloaded);
}
int32_t ActivitySnapshot::kbUploaded() const {
  return getInt32(bytes_, kKbUploaded);
}
int32_t ActivitySnapshot::messagesPosted() const {
  return getInt32(bytes_, kMessagesPosted);
}

// An entry from the end marker on still counts in the size and can be reached by number, but not
// by name.
void ActivityTable::add(const ActivitySnapshot& entry) {
  entries_.push_back(entry);
  std::string name = entry.userName();
  // A search ends at the first entry named by the end marker: what follows
  // it is out of reach, as in a table whose unused entries carry the marker.
  if (isEndMarker(name)) ended_ = true;
  // The size after the push is the entry's number from 1. emplace keeps an existing key, so with
  // "Bob" as entry 3 and "BOB" as entry 5, a search gives 3.
  if (!ended_) firstByName_.emplace(upperCase(name), entries_.size());
}

std::optional<size_t> ActivityTable::find(std::string_view name) const {
  auto found = firstByName_.find(upperCase(name));
  if (found == firstByName_.end()) return std::nullopt;
  return found->second;
}

ActivityTable loadActivityTable(Files& files) {
  RecordFile file(files, kActivitySnapshotName, kActivitySnapshotName, kActivitySnapshotSize, OpenMode::Read);
  ActivityTable table;
  // Record 0 is always read, so an empty file fails on it.
  for (int64_t index = 0;; ++index) {
    table.add(ActivitySnapshot(file.read(index)));
    // Tested after each read, so the loop stops right behind the last record instead of reading
    // past it.
    if (file.atEndOfBytes()) break;
  }
  file.close();
  return table;
}

ActivityTable activityTableOfHostUsers(Files& files, const std::string& bbsDirectory) {
  HostUserFile users(files, bbsDirectory, OpenMode::Read);
  ActivityTable table;
  // The same sweep and conversion as the writer below, which keeps this table equal to one loaded
  // from the file it would write.
  sweepHostUsers(users, [&](int64_t, HostUserRecord& user) { table.add(ActivitySnapshot::of(user)); });
  users.close();
  return table;
}

void writeActivitySnapshot(Files& files, const std::string& bbsDirectory) {
  HostUserFile users(files, bbsDirectory, OpenMode::Read);
  // Written aside and put in place whole: a check that fails meanwhile
  // leaves the previous snapshot as it was.
  RecordFile snapshot(files, kActivitySnapshotName, kActivitySnapshotName, kActivitySnapshotSize,
                      OpenMode::Replace);
  sweepHostUsers(users, [&](int64_t index, HostUserRecord& user) {
    // The host record's index is also the snapshot's, so both files stay in step.
    snapshot.write(index, ActivitySnapshot::of(user).bytes());
  });
  users.close();
  snapshot.close();
}

void writeActivitySnapshot(Files& files, std::span<const ActivitySnapshot> records) {
  // Written aside and put in place whole, as above.
  RecordFile snapshot(files, kActivitySnapshotName, kActivitySnapshotName, kActivitySnapshotSize,
                      OpenMode::Replace);
  // The place in the span becomes the record number, so the order must be that of the host user
  // file. An empty span writes no record, and loading such a file fails.
  for (size_t index = 0; index < records.size(); ++index)
    snapshot.write(static_cast<int64_t>(index), records[index].bytes());
  snapshot.close();
}

}  // namespace vossik
