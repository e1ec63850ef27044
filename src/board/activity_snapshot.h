// Ratios.dat, the activity snapshot: each host user's name and six activity
// counters as they stood at the end of the last ratio check that verified
// activity, so that the next one examines only users active since. Record
// layout, 54 bytes (little-endian; downloads come before uploads):
//   0 32  userName         length byte + 31 characters
//  32  2  calls            signed 16-bit
//  34  4  filesDownloaded  signed 32-bit
//  38  4  filesUploaded
//  42  4  kbDownloaded
//  46  4  kbUploaded
//  50  4  messagesPosted
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/record_bytes.h"

namespace vossik {

class Files;
class HostUserRecord;

inline constexpr const char* kActivitySnapshotName = "Ratios.dat";
inline constexpr size_t kActivitySnapshotSize = 54;

class ActivitySnapshot : public RecordBytes<kActivitySnapshotSize> {
 public:
  static constexpr size_t kNameLength = 31;

  using RecordBytes::RecordBytes;
  // The host user's name (cut to 31 characters) and counters; the
  // positions after the name hold zeros.
  static ActivitySnapshot of(const HostUserRecord& user);

  std::string userName() const;
  int16_t calls() const;
  int32_t filesDownloaded() const;
  int32_t filesUploaded() const;
  int32_t kbDownloaded() const;
  int32_t kbUploaded() const;
  int32_t messagesPosted() const;
};

// The snapshot in memory: entry number i + 1 holds record i of Ratios.dat,
// as many entries as the file has records. Names are looked up through an
// index, so checking every user stays linear.
class ActivityTable {
 public:
  void add(const ActivitySnapshot& entry);
  size_t size() const { return entries_.size(); }
  // Entry `number`, counting from 1.
  const ActivitySnapshot& entry(size_t number) const { return entries_.at(number - 1); }

  // The number of the first entry whose name equals `name` in capitals
  // (ASCII letters only); entries from the first one named by the end
  // marker on are never found.
  std::optional<size_t> find(std::string_view name) const;

 private:
  std::vector<ActivitySnapshot> entries_;
  std::unordered_map<std::string, size_t> firstByName_;
  bool ended_ = false;
};

// Reads every record of Ratios.dat, which must exist and hold at least
// one: an empty file or a partial last record throws RunError 100.
ActivityTable loadActivityTable(Files& files);

// The first entry of `table` named `name` in any letter case, or nothing.
inline std::optional<size_t> findSnapshot(const ActivityTable& table, std::string_view name) {
  return table.find(name);
}

// The table loadActivityTable would give after writeActivitySnapshot, made
// in memory from the host user file of `bbsDirectory` and nothing written:
// what a check with VERIFY measures against when it has to take its first
// snapshot. Throws RunError as writeActivitySnapshot reads.
ActivityTable activityTableOfHostUsers(Files& files, const std::string& bbsDirectory);

// Rewrites Ratios.dat from the host user file of `bbsDirectory`: one record
// per host record, whatever its level. Throws RunError on a failed file
// operation; the host user file is only read.
void writeActivitySnapshot(Files& files, const std::string& bbsDirectory);
// Rewrites Ratios.dat with `records`, the snapshots of the host user file's
// records in order, taken by a sweep that read them all (the ratio check's):
// no second reading of the host user file.
void writeActivitySnapshot(Files& files, std::span<const ActivitySnapshot> records);

}  // namespace vossik
