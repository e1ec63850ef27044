// The member roster file members.dat in the current directory, with the
// current-record buffer that every roster operation shares.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "board/member_record.h"
#include "platform/files.h"
#include "platform/record_file.h"

namespace vossik {

class Console;

inline constexpr const char* kRosterName = "members.dat";
inline constexpr const char* kRosterBackupName = "members.bak";
inline constexpr const char* kRosterSwapName = "m.dat";

class RosterFile {
 public:
  // Opens members.dat: OpenMode::Update (must exist, never truncated) or
  // OpenMode::Create (created or emptied). Throws RunError on failure.
  RosterFile(Files& files, OpenMode mode);

  int64_t count() const { return file_.count(); }
  int64_t position() const { return file_.position(); }
  // True when the position is after the last record.
  bool atEnd() const { return file_.atEndOfRecords(); }

  MemberRecord& current() { return current_; }
  const MemberRecord& current() const { return current_; }
  // Reads record `index` into the current record.
  MemberRecord& read(int64_t index);
  // Writes the current record at `index` (at count() it appends).
  void write(int64_t index);
  void close() { file_.close(); }

 private:
  RecordFile file_;
  MemberRecord current_;
};

enum class PackMode {
  Purge,     // removes the records of the name and every marked record
  NameOnly,  // removes the records of the name; marks are copied along
};

// A record a pack took out, with its index in the roster as it was.
struct RemovedMember {
  int64_t index;
  MemberRecord record;
};

// The only way records leave the roster. Removes every record whose name
// equals `name` in capitals (ASCII letters only) and, in Purge mode, every
// record whose deleteMark is set; members.bak then holds the roster as it was
// and members.dat the survivors, in order, byte for byte. Returns members.dat
// open for update on the new roster, or nothing when members.dat is missing.
// An empty roster ends the run with "Member List Empty", except during the
// ratio check (`ratioCheck`), where the open empty roster is returned.
// members.dat exists at every moment: members.bak is written and flushed
// first, then the two names are exchanged in one step where the file system
// can; elsewhere by renames through m.dat (an existing m.dat stops the run).
// With `removed`, the records taken out are added to it, in roster order.
std::unique_ptr<RosterFile> packRoster(Files& files, Console& console, std::string_view name, PackMode mode,
                                       bool ratioCheck, std::vector<RemovedMember>* removed = nullptr);

// Puts `records` in place of the roster the way a pack does: members.bak is
// created with them and flushed, then the two names are exchanged, so that
// members.bak holds the roster as it was and members.dat exists at every
// moment (elsewhere, as in packRoster, through m.dat). members.dat must not
// be open. Throws RunError on failure.
void replaceRoster(Files& files, std::span<const MemberRecord> records);

}  // namespace vossik
