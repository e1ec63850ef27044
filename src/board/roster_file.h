// The member roster file members.dat in the current directory, with the
// current-record buffer that every roster operation shares.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "board/member_record.h"
#include "platform/files.h"
#include "platform/record_file.h"

namespace vossik {

inline constexpr const char* kRosterName = "members.dat";
inline constexpr const char* kRosterBackupName = "members.bak";
inline constexpr const char* kRosterSwapName = "m.dat";

class RosterFile {
 public:
  // Opens members.dat: OpenMode::Update (must exist, never truncated),
  // OpenMode::Create (created or emptied) or OpenMode::Replace (a new roster
  // that takes the old one's place when closed). Throws RunError on failure.
  RosterFile(Files& files, OpenMode mode);

  int64_t count() const { return file_.count(); }
  // True when the position is after the last record.
  bool atEnd() const { return file_.atEndOfRecords(); }

  MemberRecord& current() { return current_; }
  const MemberRecord& current() const { return current_; }
  // Reads record `index` into the current record.
  MemberRecord& read(int64_t index);
  // Writes the current record at `index` (at count() it appends).
  void write(int64_t index);
  // write() over the record as the caller read it, `previous`.
  void write(int64_t index, const MemberRecord& previous);
  // Appends `records` in one write: all of them reach the disk or none.
  void append(std::span<const MemberRecord> records);
  void close() { file_.close(); }

 private:
  RecordFile file_;
  MemberRecord current_;
};

// The name the purges of marked records pass: the daily event's and the
// ratio check's. A member whose name is "0" goes with every such purge.
inline constexpr const char* kPurgeName = "0";

enum class PackMode {
  Purge,     // removes the records of the name and every marked record
  NameOnly,  // removes the records of the name; marks are copied along
};

// Why a pack took a record out: its name was the one given, or (Purge
// only) its deleteMark was set. A record of the name counts as Name.
enum class PackCause { Name, Mark };

// Why a pack of the records named `key` (already in capitals) in `mode`
// takes `record` out, or nothing when it stays.
std::optional<PackCause> packCause(const MemberRecord& record, std::string_view key, PackMode mode);

// A record a pack took out, with its index in the roster as it was.
struct RemovedMember {
  int64_t index;
  MemberRecord record;
  PackCause cause;
};

struct PackResult {
  // members.dat open for update on the new roster, at record 0; nothing
  // when members.dat is missing or held no record.
  std::unique_ptr<RosterFile> roster;
  // The records taken out, in roster order.
  std::vector<RemovedMember> removed;
  // The records kept, in order: what members.dat holds now.
  std::vector<MemberRecord> kept;
  // members.dat held no record, so nothing was packed and no members.bak
  // made: the daily event and the editor end the run on it ("Member List
  // Empty"), the ratio check, which works without members, goes on.
  bool rosterWasEmpty = false;
};

// The only way records leave the roster. Removes every record whose name
// equals `name` in capitals (ASCII letters only) and, in Purge mode, every
// record whose deleteMark is set; members.bak then holds the roster as it was
// and members.dat the survivors, in order, byte for byte. Does nothing when
// members.dat is missing. members.dat exists at every moment: members.bak is
// written aside, flushed and renamed into place first, then the two names are
// exchanged in one step where the file system can; elsewhere by renames
// through m.dat (an existing m.dat stops the run). Shows nothing.
PackResult packRoster(Files& files, std::string_view name, PackMode mode);
// packRoster for a caller that holds the roster as members.dat holds it,
// `current`: the records are taken from there, not read again, unless
// members.dat no longer holds as many.
PackResult packRoster(Files& files, std::string_view name, PackMode mode,
                      const std::vector<MemberRecord>& current);

// Puts `records` in place of the roster the way a pack does: members.bak is
// written with them aside, in one write, and put in place whole, then the
// two names are exchanged, so that
// members.bak holds the roster as it was and members.dat exists at every
// moment (elsewhere, as in packRoster, through m.dat). members.dat must not
// be open. Throws RunError on failure.
void replaceRoster(Files& files, std::span<const MemberRecord> records);

}  // namespace vossik
