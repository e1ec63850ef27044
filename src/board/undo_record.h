// Undo records: what a run that changed a file is about to change, written
// and flushed before it changes it, so that `vossik --undo` can put the board
// back. One file per run, undo/NNNNNN.rec in Vossik's directory (N the run's
// sequence number), beside the old versions of the files the run replaced
// whole (undo/NNNNNN.users.bak and so on).
//
// A record is a series of entries. Each is a 12-byte header, then its body:
//   0  4  length      of the body, at least 1
//   4  4  lengthCrc   CRC-32 of the four length bytes
//   8  4  bodyCrc     CRC-32 of the body
//  12     body        a type byte, then the type's fields
// Numbers are little-endian; a text is a 16-bit length and its bytes; bytes
// are a 32-bit length and the bytes. A run appends the entries of one step
// in one write and flushes them before the step's first change, so a record
// whose last entry is cut short (or ends in bytes never written, all zero)
// was cut before that step changed anything: the entries before the cut are
// the record. Any other fault is damage, and a damaged record is refused
// whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/host_user_record.h"
#include "board/member_record.h"
#include "platform/files.h"

namespace vossik {

inline constexpr const char* kUndoFolderName = "undo";
// How many records are kept: the newest ones, undone or not.
inline constexpr uint32_t kUndoRecordsKept = 10;
inline constexpr uint16_t kUndoFormatVersion = 1;

// "undo\000017.rec", and "undo\000017.users.bak" for a file the run kept.
std::string undoRecordName(uint32_t sequence);
std::string undoKeptName(uint32_t sequence, std::string_view fileName);
// The sequence number of a record's file name ("000017.rec"), or nothing
// for any other name.
std::optional<uint32_t> undoRecordSequence(std::string_view entryName);
// The run a name in the undo folder belongs to: the number before its
// first dot ("000017.users.bak" belongs to 17), or nothing.
std::optional<uint32_t> undoEntrySequence(std::string_view entryName);

// One version of a whole file: whether it was there, its size and CRC-32.
struct FileVersion {
  bool exists = false;
  uint64_t size = 0;
  uint32_t crc = 0;
  bool operator==(const FileVersion&) const = default;
};

// The six activity counters and the level of a host user record.
enum class UserField : uint8_t {
  SecurityLevel = 1,
  Calls,
  FilesUploaded,
  FilesDownloaded,
  KbUploaded,
  KbDownloaded,
  MessagesPosted,
};
// The fields of members.dat the commands change in place.
enum class RosterField : uint8_t { UserNumber = 1, DaysLeft, DeleteMark };

// A file of Vossik's directory that the run replaces whole (users.bak,
// members.bak, Ratios.dat): the version it had, kept in the undo folder
// under `keptName` by a second name (or a copy), or its absence.
struct KeptFile {
  std::string name;
  FileVersion before;
  std::string keptName;  // empty when the file was not there
};

// members.dat as it was before the run's first change to it (`before`),
// and the file that was members.dat then, kept in the undo folder under
// `keptName`. Changes made in place later show in it; the RosterChanges
// entries say what they were, so that taking them back off gives `before`.
struct RosterKept {
  FileVersion before;
  std::string keptName;  // empty when members.dat was not there
  // m.dat, the name a pack renames through, was there before the run: it
  // is not the run's, whatever it holds.
  bool swapNameTaken = false;
};

struct RosterChange {
  uint32_t index;
  int16_t before;
  int16_t after;
};
struct RosterChanges {
  RosterField field;
  std::vector<RosterChange> changes;
};

// The host user file the run changed, by its path and identity.
struct UsersFile {
  std::string path;
  FileIdentity identity;
};

struct FieldChange {
  UserField field;
  int32_t before;
  int32_t after;
};
// The fields of one host user record the run changes, with the user's name
// as the record held it, so that a user file replaced since is told apart.
struct UserChange {
  uint32_t index;
  std::string name;
  std::vector<FieldChange> fields;
};

enum class NoticeChangeKind : uint8_t {
  Created = 1,      // the file was not there
  CreatedOver = 2,  // made afresh over the file there: `before` is all of it
  Appended = 3,     // written from `offset` on: `before` is what stood there, up to the old end
};
struct NoticeChange {
  std::string path;  // the DOS path the run wrote
  NoticeChangeKind kind;
  uint64_t offset = 0;
  std::string before;
  uint64_t writtenSize = 0;  // what the run wrote from `offset` on
  uint32_t writtenCrc = 0;
};

// How the run ended: its summary line, whether every change it recorded was
// made (not so when it ended with a run-time error), and what Vossik's own
// files it changed held then.
struct RunEnd {
  std::string summary;
  bool complete = true;
  struct File {
    std::string name;
    FileVersion version;
  };
  std::vector<File> files;
};

// One host user field an undo writes: the value it read, and the one it
// writes instead.
struct PlannedWrite {
  uint32_t index;
  UserField field;
  int32_t read;
  int32_t write;
};
// What an undo is about to write in users.dat, recorded before it writes:
// an undo cut short and run again writes the same values.
struct UndoStarted {
  std::string stamp;
  std::vector<PlannedWrite> writes;
};
struct UndoFinished {
  std::string stamp;
  std::string summary;
};

// A field of a host user record, widened; and set, false when the value
// does not fit the field (the level and calls are 16-bit).
int32_t userFieldValue(const HostUserRecord& record, UserField field);
bool setUserField(HostUserRecord& record, UserField field, int64_t value);
// The fields of the six counters and the level that differ between the two
// versions of one record, in field order.
std::vector<FieldChange> changedUserFields(const HostUserRecord& before, const HostUserRecord& after);
// The same for a roster record's fields that commands change in place.
int16_t rosterFieldValue(const MemberRecord& record, RosterField field);
void setRosterField(MemberRecord& record, RosterField field, int16_t value);
// "level", "calls", "days left": how the log names a field.
std::string userFieldName(UserField field);

// The type byte that opens an entry's body.
enum class UndoEntryType : uint8_t {
  Begin = 1,
  Kept = 2,
  Roster = 3,
  RosterChanges = 4,
  Users = 5,
  UserChanges = 6,
  Notices = 7,
  End = 8,
  UndoStarted = 9,
  UndoFinished = 10,
};

// The Begin entry: which run the record belongs to.
struct UndoRunHeader {
  uint32_t sequence = 0;
  std::string stamp;    // "YYYY-MM-DD HH:MM"
  std::string command;  // "daily", "/5"
};

// Entry bodies as bytes, for the writer.
std::string encodeBegin(const UndoRunHeader& header);
std::string encodeKept(const KeptFile& kept);
std::string encodeRoster(const RosterKept& roster);
std::string encodeRosterChanges(const RosterChanges& changes);
std::string encodeUsers(const UsersFile& users);
std::string encodeUserChanges(std::span<const UserChange> changes);
std::string encodeNotices(std::span<const NoticeChange> notices);
std::string encodeEnd(const RunEnd& end);
std::string encodeUndoStarted(const UndoStarted& started);
std::string encodeUndoFinished(const UndoFinished& finished);
// A body framed as an entry: the header, then the body.
std::string frameEntry(std::string_view body);

// A record as read: every entry up to a cut, in order.
struct UndoRecord {
  UndoRunHeader header;
  std::vector<KeptFile> kept;
  std::optional<RosterKept> roster;
  std::vector<RosterChanges> rosterChanges;
  std::optional<UsersFile> users;
  std::vector<UserChange> userChanges;
  std::vector<NoticeChange> notices;
  std::optional<RunEnd> end;
  std::optional<UndoStarted> undoStarted;
  std::optional<UndoFinished> undone;
  // Where the last whole entry ends: bytes after it are a cut.
  uint64_t wholeSize = 0;
  uint64_t fileSize = 0;
};

// What reading a record found: the record, or that it holds no whole Begin
// entry (its run was cut before it changed anything), or damage, said in
// words that name the file.
struct UndoRecordRead {
  std::optional<UndoRecord> record;
  bool empty = false;
  std::string damage;
};

// Parses the bytes of the record file `shownName` (a name for messages),
// which should belong to run `sequence`.
UndoRecordRead parseUndoRecord(std::span<const uint8_t> bytes, uint32_t sequence,
                               const std::string& shownName);
// Reads and parses record `sequence` from the undo folder; a file that
// cannot be read is damage too.
UndoRecordRead readUndoRecord(Files& files, uint32_t sequence);

// The record numbers in the undo folder, lowest first; none when it is not
// there. Throws RunError "list undo" when it cannot be listed.
std::vector<uint32_t> listUndoRecords(Files& files);

// The version of file `name` as it is now: reads it whole for its CRC. A
// missing file is a version too. Throws RunError "read NAME" otherwise.
FileVersion fileVersion(Files& files, std::string_view name, std::string* content = nullptr);

}  // namespace vossik
