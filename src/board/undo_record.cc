/*
 * Turns undo entries into bytes and back, and holds the file naming and field access that go with
 * them. To write, an encode function builds a body (a type byte, then fields) and frameEntry puts
 * a checked header before it. To read, readUndoRecord loads the file, parseUndoRecord walks and
 * checks the frames, and decodeEntry adds each body to one UndoRecord. The layout is spelled out
 * separately in the encode functions and in decodeEntry, so both must change together. A tail cut
 * short ends the reading quietly, while bytes that contradict their check values or the entry
 * rules are reported as damage.
 */
#include "board/undo_record.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "platform/run_error.h"
#include "util/crc32.h"
#include "util/shown_name.h"

namespace vossik {

namespace {

constexpr std::string_view kMagic = "VOSSIKUN";
constexpr std::string_view kRecordSuffix = ".rec";
// Three little-endian 32-bit numbers: the body's length, the CRC of those four length bytes, and
// the CRC of the body.
constexpr size_t kHeaderSize = 12;
// No entry a run writes comes near this; a length beyond it is damage.
constexpr uint32_t kLongestEntry = 256u << 20;
constexpr size_t kReadChunk = 1 << 16;

// Pads to six digits, so 42 gives "000042"; a larger number simply takes more digits, and the ten
// of the largest uint32_t still fit the buffer.
std::string sequenceText(uint32_t sequence) {
  std::array<char, 16> digits{};
  std::snprintf(digits.data(), digits.size(), "%06u", sequence);
  return digits.data();
}

// The fields of an entry body, appended in order.
class BodyWriter {
 public:
  explicit BodyWriter(UndoEntryType type) { u8(static_cast<uint8_t>(type)); }
  void u8(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void u16(uint16_t value) { little(value, 2); }
  void u32(uint32_t value) { little(value, 4); }
  void u64(uint64_t value) { little(value, 8); }
  // Signed values travel as their two's complement bits: -1 is written as FF FF and the reader's
  // cast makes it -1 again.
  void i16(int16_t value) { u16(static_cast<uint16_t>(value)); }
  void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
  // Texts are names, stamps and summary lines: never near 64 KiB.
  void text(std::string_view value) {
    // A longer text is cut to 65535 bytes, so the 16-bit length still matches the bytes that
    // follow and the fields after it stay readable.
    const size_t length = std::min<size_t>(value.size(), UINT16_MAX);
    u16(static_cast<uint16_t>(length));
    bytes_.append(value.substr(0, length));
  }
  // For contents that may outgrow a text's 16-bit length, such as the bytes a notice file held
  // before.
  void blob(std::string_view value) {
    u32(static_cast<uint32_t>(value.size()));
    bytes_.append(value);
  }
  // Takes 13 bytes (1 + 8 + 4), a size the smallest-item figure for the End entry's files in
  // decodeEntry counts on.
  void version(const FileVersion& v) {
    u8(v.exists ? 1 : 0);
    u64(v.size);
    u32(v.crc);
  }
  // Moves the bytes out, so it is the last call on a writer.
  std::string take() { return std::move(bytes_); }

 private:
  // Lowest byte first whatever the host's own order: 0x1234 in two bytes becomes 34 12.
  void little(uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  std::string bytes_;
};

// Reads fields of an entry body; reading past its end sets `failed` and
// gives zeros, so a decoder reads straight through and asks once.
class BodyReader {
 public:
  // Only views the bytes, which must outlive the reader; the strings it hands out are copies.
  explicit BodyReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint8_t u8() { return static_cast<uint8_t>(little(1)); }
  uint16_t u16() { return static_cast<uint16_t>(little(2)); }
  uint32_t u32() { return static_cast<uint32_t>(little(4)); }
  uint64_t u64() { return little(8); }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  std::string text() { return take(u16()); }
  std::string blob() { return take(u32()); }
  FileVersion version() {
    FileVersion v;
    const uint8_t exists = u8();
    // The writer puts only 0 or 1 here, so another value fails the whole entry instead of passing
    // as "missing".
    if (exists > 1) failed_ = true;
    v.exists = exists == 1;
    v.size = u64();
    v.crc = u32();
    return v;
  }
  // A count of items of at least `itemSize` bytes each: more than the body
  // can hold is damage, not a reason to reserve memory.
  uint32_t count(size_t itemSize) {
    const uint32_t n = u32();
    // Dividing avoids the overflow that n * itemSize could run into. With 100 bytes left and items
    // of 8, 12 pass and 13 fail.
    if (n > (bytes_.size() - at_) / itemSize) {
      failed_ = true;
      return 0;
    }
    return n;
  }
  // Every byte read, and no more than there was.
  bool whole() const { return !failed_ && at_ == bytes_.size(); }
  bool failed() const { return failed_; }

 private:
  uint64_t little(size_t width) {
    if (bytes_.size() - at_ < width) {
      failed_ = true;
      // Moving to the end makes later reads of a number fail too, so bytes left over from a short
      // field are not taken for the next one.
      at_ = bytes_.size();
      return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint64_t{bytes_[at_ + i]} << (8 * i);
    at_ += width;
    return value;
  }
  std::string take(size_t length) {
    // at_ never passes the end, so the subtraction cannot wrap round, and a huge length is refused
    // before any string is made.
    if (bytes_.size() - at_ < length) {
      failed_ = true;
      at_ = bytes_.size();
      return {};
    }
    std::string value(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    return value;
  }

  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  bool failed_ = false;
};

uint32_t readLittle32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

// Relies on the enumerators from SecurityLevel to MessagesPosted having no gaps. It must pass
// before a byte from the file is cast to UserField, because userFieldValue and setUserField do
// nothing useful with another value.
bool knownUserField(uint8_t field) {
  return field >= static_cast<uint8_t>(UserField::SecurityLevel) &&
         field <= static_cast<uint8_t>(UserField::MessagesPosted);
}

bool knownRosterField(uint8_t field) {
  return field >= static_cast<uint8_t>(RosterField::UserNumber) &&
         field <= static_cast<uint8_t>(RosterField::DeleteMark);
}

// Decodes one body into `record`; returns what is wrong with it, or "".
std::string decodeEntry(BodyReader& in, UndoEntryType type, bool first, uint32_t sequence,
                        UndoRecord& record) {
  // Refuses both a record that starts with something else and a Begin further on; the two texts
  // tell the cases apart.
  if (first != (type == UndoEntryType::Begin))
    return first ? "it does not begin as a record" : "a second Begin";
  // UndoFinished closes the record. An End does not, since the entries of a later undo follow it.
  if (record.undone) return "an entry after the undo's end";
  switch (type) {
    case UndoEntryType::Begin: {
      std::string found;
      // The magic has no length before it, so it stands at a fixed place, right after the type
      // byte. A body too short for it yields zeros and fails the comparison.
      for (size_t i = 0; i < kMagic.size(); ++i) found.push_back(static_cast<char>(in.u8()));
      if (found != kMagic) return "it is not an undo record";
      const uint16_t version = in.u16();
      // Checked before the remaining fields are read, because another version may lay them out
      // differently. When the bytes ran out, the version read is a mere zero, and the check at the
      // end reports the entry instead.
      if (!in.failed() && version != kUndoFormatVersion)
        return "it has format version " + std::to_string(version) + ", this Vossik reads " +
               std::to_string(kUndoFormatVersion);
      record.header.sequence = in.u32();
      record.header.stamp = in.text();
      record.header.command = in.text();
      // The caller's number comes from the file's name, so this catches a record lying under
      // another run's name. It waits for a whole body, as a number from a broken one means
      // nothing.
      if (in.whole() && record.header.sequence != sequence)
        return "it belongs to run " + std::to_string(record.header.sequence);
      break;
    }
    case UndoEntryType::Kept: {
      KeptFile kept;
      kept.name = in.text();
      kept.before = in.version();
      kept.keptName = in.text();
      // A file has one state from before the run; two entries for the same name would leave the
      // undo to choose between them.
      for (const KeptFile& other : record.kept)
        if (other.name == kept.name) return "a second copy of " + kept.name;
      record.kept.push_back(std::move(kept));
      break;
    }
    case UndoEntryType::Roster:
      if (record.roster) return "a second copy of members.dat";
      // Filled in place before the body is known to be whole. That does no harm, as
      // parseUndoRecord hands out no record once an entry is refused.
      record.roster = RosterKept{};
      record.roster->before = in.version();
      record.roster->keptName = in.text();
      record.roster->swapNameTaken = in.u8() != 0;
      break;
    case UndoEntryType::RosterChanges: {
      RosterChanges changes;
      const uint8_t field = in.u8();
      if (!knownRosterField(field)) return "an unknown field of members.dat";
      changes.field = static_cast<RosterField>(field);
      // Each change is exactly 8 bytes (4 + 2 + 2), so a count that passes guarantees the loop's
      // reads, and it needs no check for failure.
      const uint32_t n = in.count(8);
      changes.changes.reserve(n);
      for (uint32_t i = 0; i < n; ++i) {
        RosterChange change;
        change.index = in.u32();
        change.before = in.i16();
        change.after = in.i16();
        changes.changes.push_back(change);
      }
      record.rosterChanges.push_back(std::move(changes));
      break;
    }
    case UndoEntryType::Users:
      if (record.users) return "a second user file";
      record.users = UsersFile{};
      record.users->path = in.text();
      record.users->identity.device = in.u64();
      record.users->identity.inode = in.u64();
      break;
    case UndoEntryType::UserChanges: {
      // 7 is the smallest change: a 4-byte index, an empty name's 2-byte length and a field count
      // of 1 byte. Names and fields make it longer, so the count is only an upper bound and the
      // loops also stop at a failed read.
      const uint32_t n = in.count(7);
      for (uint32_t i = 0; i < n && !in.failed(); ++i) {
        UserChange change;
        change.index = in.u32();
        change.name = in.text();
        const uint8_t fields = in.u8();
        for (uint8_t f = 0; f < fields && !in.failed(); ++f) {
          const uint8_t field = in.u8();
          if (!knownUserField(field)) return "an unknown field of the user file";
          FieldChange fieldChange;
          fieldChange.field = static_cast<UserField>(field);
          fieldChange.before = in.i32();
          fieldChange.after = in.i32();
          change.fields.push_back(fieldChange);
        }
        record.userChanges.push_back(std::move(change));
      }
      break;
    }
    case UndoEntryType::Notices: {
      // The smallest notice has an empty path and empty earlier contents: 2 + 1 + 8 + 4 + 8 + 4 =
      // 27 bytes.
      const uint32_t n = in.count(27);
      for (uint32_t i = 0; i < n && !in.failed(); ++i) {
        NoticeChange notice;
        notice.path = in.text();
        const uint8_t kind = in.u8();
        if (kind < static_cast<uint8_t>(NoticeChangeKind::Created) ||
            kind > static_cast<uint8_t>(NoticeChangeKind::Appended))
          return "an unknown change of a notice file";
        notice.kind = static_cast<NoticeChangeKind>(kind);
        notice.offset = in.u64();
        notice.before = in.blob();
        notice.writtenSize = in.u64();
        notice.writtenCrc = in.u32();
        record.notices.push_back(std::move(notice));
      }
      break;
    }
    case UndoEntryType::End: {
      if (record.end) return "a second end of the run";
      RunEnd end;
      end.summary = in.text();
      const uint8_t complete = in.u8();
      if (complete > 1) return "an end that cannot be read";
      end.complete = complete == 1;
      // The smallest file here is an empty name's length and a version, 2 + 13 = 15 bytes.
      const uint32_t n = in.count(15);
      for (uint32_t i = 0; i < n && !in.failed(); ++i) {
        RunEnd::File file;
        file.name = in.text();
        file.version = in.version();
        end.files.push_back(std::move(file));
      }
      record.end = std::move(end);
      break;
    }
    case UndoEntryType::UndoStarted: {
      if (record.undoStarted) return "a second start of its undo";
      UndoStarted started;
      started.stamp = in.text();
      // Index, field and two values make 13 bytes, a fixed size, so here too the count alone
      // bounds the loop.
      const uint32_t n = in.count(13);
      started.writes.reserve(n);
      for (uint32_t i = 0; i < n; ++i) {
        PlannedWrite write;
        write.index = in.u32();
        const uint8_t field = in.u8();
        if (!knownUserField(field)) return "an unknown field of the user file";
        write.field = static_cast<UserField>(field);
        write.read = in.i32();
        write.write = in.i32();
        started.writes.push_back(write);
      }
      record.undoStarted = std::move(started);
      break;
    }
    case UndoEntryType::UndoFinished:
      // Setting `undone` is what makes the next call refuse any further entry.
      record.undone = UndoFinished{};
      record.undone->stamp = in.text();
      record.undone->summary = in.text();
      break;
    // Refused, not skipped: an undo that passed over a change it does not know would put back only
    // part of the run.
    default:
      return "an entry of unknown type " + std::to_string(static_cast<int>(type));
  }
  // The one place where short reads from the cases above come to light. It also refuses bytes left
  // over, which would mean that writer and reader disagree on the layout.
  if (!in.whole()) return "an entry that cannot be read";
  return "";
}

// Turns the error codes of the file calls, where 0 is success, into a RunError that names the
// place.
void check(int error, const std::string& place) {
  if (error != 0) throw RunError(error, place);
}

}  // namespace

std::string undoRecordName(uint32_t sequence) {
  return std::string(kUndoFolderName) + "\\" + sequenceText(sequence) + std::string(kRecordSuffix);
}

// The record and the files kept for a run share the number up to the first dot: run 42 keeps
// users.bak as 000042.users.bak beside 000042.rec.
std::string undoKeptName(uint32_t sequence, std::string_view fileName) {
  return std::string(kUndoFolderName) + "\\" + sequenceText(sequence) + "." + std::string(fileName);
}

namespace {

std::optional<uint32_t> sequenceOf(std::string_view digits) {
  // Nine digits reach 999999999 at most, which fits a uint32_t, so the sum below cannot overflow.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

}  // namespace

// Matches records only: "000042.rec" gives 42, while the kept "000042.users.bak" gives nothing.
std::optional<uint32_t> undoRecordSequence(std::string_view entryName) {
  if (!entryName.ends_with(kRecordSuffix)) return std::nullopt;
  return sequenceOf(entryName.substr(0, entryName.size() - kRecordSuffix.size()));
}

// Matches whatever belongs to a run, records and kept files alike, by the digits before the first
// dot: "000042.users.bak" gives 42.
std::optional<uint32_t> undoEntrySequence(std::string_view entryName) {
  const size_t dot = entryName.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return sequenceOf(entryName.substr(0, dot));
}

int32_t userFieldValue(const HostUserRecord& record, UserField field) {
  switch (field) {
    case UserField::SecurityLevel:
      return record.securityLevel();
    case UserField::Calls:
      return record.calls();
    case UserField::FilesUploaded:
      return record.filesUploaded();
    case UserField::FilesDownloaded:
      return record.filesDownloaded();
    case UserField::KbUploaded:
      return record.kbUploaded();
    case UserField::KbDownloaded:
      return record.kbDownloaded();
    case UserField::MessagesPosted:
      return record.messagesPosted();
  }
  // Reached only by a value that is none of the enumerators.
  return 0;
}

// Takes 64 bits so that a caller's sum can arrive out of range and be noticed. A value that does
// not fit the field returns false and leaves the record as it was: 32768 is refused for calls,
// which holds 16 bits, but accepted for files uploaded.
bool setUserField(HostUserRecord& record, UserField field, int64_t value) {
  const bool narrow = field == UserField::SecurityLevel || field == UserField::Calls;
  if (narrow ? (value < INT16_MIN || value > INT16_MAX) : (value < INT32_MIN || value > INT32_MAX))
    return false;
  switch (field) {
    case UserField::SecurityLevel:
      record.setSecurityLevel(static_cast<int16_t>(value));
      break;
    case UserField::Calls:
      record.setCalls(static_cast<int16_t>(value));
      break;
    case UserField::FilesUploaded:
      record.setFilesUploaded(static_cast<int32_t>(value));
      break;
    case UserField::FilesDownloaded:
      record.setFilesDownloaded(static_cast<int32_t>(value));
      break;
    case UserField::KbUploaded:
      record.setKbUploaded(static_cast<int32_t>(value));
      break;
    case UserField::KbDownloaded:
      record.setKbDownloaded(static_cast<int32_t>(value));
      break;
    case UserField::MessagesPosted:
      record.setMessagesPosted(static_cast<int32_t>(value));
      break;
  }
  return true;
}

// Gives at most one change per field, in the enumerators' order, and an empty list when the
// records agree in these fields. Differences in other parts of the user record are not seen here.
std::vector<FieldChange> changedUserFields(const HostUserRecord& before, const HostUserRecord& after) {
  std::vector<FieldChange> changes;
  for (uint8_t f = static_cast<uint8_t>(UserField::SecurityLevel);
       f <= static_cast<uint8_t>(UserField::MessagesPosted); ++f) {
    const UserField field = static_cast<UserField>(f);
    const int32_t old = userFieldValue(before, field);
    const int32_t now = userFieldValue(after, field);
    if (old != now) changes.push_back(FieldChange{field, old, now});
  }
  return changes;
}

int16_t rosterFieldValue(const MemberRecord& record, RosterField field) {
  switch (field) {
    case RosterField::UserNumber:
      return record.userNumber();
    case RosterField::DaysLeft:
      return record.daysLeft();
    case RosterField::DeleteMark:
      return record.deleteMark();
  }
  return 0;
}

void setRosterField(MemberRecord& record, RosterField field, int16_t value) {
  switch (field) {
    case RosterField::UserNumber:
      record.setUserNumber(value);
      break;
    case RosterField::DaysLeft:
      record.setDaysLeft(value);
      break;
    case RosterField::DeleteMark:
      // Only the low byte of the value is stored, as the mark is one byte wide.
      record.setDeleteMark(static_cast<uint8_t>(value));
      break;
  }
}

std::string userFieldName(UserField field) {
  switch (field) {
    case UserField::SecurityLevel:
      return "level";
    case UserField::Calls:
      return "calls";
    case UserField::FilesUploaded:
      return "files uploaded";
    case UserField::FilesDownloaded:
      return "files downloaded";
    case UserField::KbUploaded:
      return "kilobytes uploaded";
    case UserField::KbDownloaded:
      return "kilobytes downloaded";
    case UserField::MessagesPosted:
      return "messages";
  }
  return "";
}

// Must be the first entry of a record and occur once, or decodeEntry refuses it. As in each encode
// function below, the fields go out in exactly the order in which decodeEntry reads them.
std::string encodeBegin(const UndoRunHeader& header) {
  BodyWriter out(UndoEntryType::Begin);
  for (char c : kMagic) out.u8(static_cast<uint8_t>(c));
  out.u16(kUndoFormatVersion);
  out.u32(header.sequence);
  out.text(header.stamp);
  out.text(header.command);
  return out.take();
}

std::string encodeKept(const KeptFile& kept) {
  BodyWriter out(UndoEntryType::Kept);
  out.text(kept.name);
  out.version(kept.before);
  out.text(kept.keptName);
  return out.take();
}

std::string encodeRoster(const RosterKept& roster) {
  BodyWriter out(UndoEntryType::Roster);
  out.version(roster.before);
  out.text(roster.keptName);
  out.u8(roster.swapNameTaken ? 1 : 0);
  return out.take();
}

// All changes in one entry concern the same field, so it is written once: three changes take 1 + 1
// + 4 + 3 * 8 = 30 bytes.
std::string encodeRosterChanges(const RosterChanges& changes) {
  BodyWriter out(UndoEntryType::RosterChanges);
  out.u8(static_cast<uint8_t>(changes.field));
  out.u32(static_cast<uint32_t>(changes.changes.size()));
  for (const RosterChange& change : changes.changes) {
    out.u32(change.index);
    out.i16(change.before);
    out.i16(change.after);
  }
  return out.take();
}

std::string encodeUsers(const UsersFile& users) {
  BodyWriter out(UndoEntryType::Users);
  out.text(users.path);
  out.u64(users.identity.device);
  out.u64(users.identity.inode);
  return out.take();
}

std::string encodeUserChanges(std::span<const UserChange> changes) {
  BodyWriter out(UndoEntryType::UserChanges);
  out.u32(static_cast<uint32_t>(changes.size()));
  for (const UserChange& change : changes) {
    out.u32(change.index);
    out.text(change.name);
    // One byte holds this count, which is ample for a list from changedUserFields.
    out.u8(static_cast<uint8_t>(change.fields.size()));
    for (const FieldChange& field : change.fields) {
      out.u8(static_cast<uint8_t>(field.field));
      out.i32(field.before);
      out.i32(field.after);
    }
  }
  return out.take();
}

std::string encodeNotices(std::span<const NoticeChange> notices) {
  BodyWriter out(UndoEntryType::Notices);
  out.u32(static_cast<uint32_t>(notices.size()));
  for (const NoticeChange& notice : notices) {
    out.text(notice.path);
    out.u8(static_cast<uint8_t>(notice.kind));
    out.u64(notice.offset);
    out.blob(notice.before);
    out.u64(notice.writtenSize);
    out.u32(notice.writtenCrc);
  }
  return out.take();
}

std::string encodeEnd(const RunEnd& end) {
  BodyWriter out(UndoEntryType::End);
  out.text(end.summary);
  out.u8(end.complete ? 1 : 0);
  out.u32(static_cast<uint32_t>(end.files.size()));
  for (const RunEnd::File& file : end.files) {
    out.text(file.name);
    out.version(file.version);
  }
  return out.take();
}

std::string encodeUndoStarted(const UndoStarted& started) {
  BodyWriter out(UndoEntryType::UndoStarted);
  out.text(started.stamp);
  out.u32(static_cast<uint32_t>(started.writes.size()));
  for (const PlannedWrite& write : started.writes) {
    out.u32(write.index);
    out.u8(static_cast<uint8_t>(write.field));
    out.i32(write.read);
    out.i32(write.write);
  }
  return out.take();
}

std::string encodeUndoFinished(const UndoFinished& finished) {
  BodyWriter out(UndoEntryType::UndoFinished);
  out.text(finished.stamp);
  out.text(finished.summary);
  return out.take();
}

// A body of 30 bytes becomes an entry of 42. The length gets a check value of its own because the
// reader needs it before it can find, let alone check, the body.
std::string frameEntry(std::string_view body) {
  std::string header(kHeaderSize, '\0');
  const uint32_t length = static_cast<uint32_t>(body.size());
  auto put = [&](size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) header[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(0, length);
  put(4, crc32(std::string_view(header.data(), 4)));
  put(8, crc32(body));
  return header + std::string(body);
}

// Gives one of three results: a record, `empty` when no whole entry was found, or `damage` with
// the place and reason. With damage no record is returned, not even the entries read before it.
UndoRecordRead parseUndoRecord(std::span<const uint8_t> bytes, uint32_t sequence,
                               const std::string& shownName) {
  UndoRecordRead result;
  UndoRecord record;
  record.fileSize = bytes.size();
  auto damaged = [&](uint64_t at, const std::string& why) {
    result.damage = shownName + " is damaged at byte " + std::to_string(at) + ": " + why;
    return result;
  };
  bool first = true;
  for (size_t at = 0; at < bytes.size();) {
    const std::span<const uint8_t> rest = bytes.subspan(at);
    // A cut: the header or the body not all there, or bytes the file
    // system had room for but never wrote.
    if (std::all_of(rest.begin(), rest.end(), [](uint8_t b) { return b == 0; })) break;
    // Too few bytes for a header can only be an entry cut off. The entries before it stand, and
    // wholeSize marks where they end.
    if (rest.size() < kHeaderSize) break;
    const uint32_t length = readLittle32(rest, 0);
    // Must come before the length is used. A garbled length could otherwise point past the end of
    // the file and pass for a cut, hiding the entries behind it.
    if (crc32(rest.first(4)) != readLittle32(rest, 4))
      return damaged(at, "its length does not match its check value");
    // Refusing 0 also guarantees that the type byte body[0] exists.
    if (length == 0 || length > kLongestEntry) return damaged(at, "an entry of impossible length");
    // The length is proven by now, so a body that does not fit was cut short. Subtracting the
    // header first cannot wrap round, as rest holds at least that much.
    if (rest.size() - kHeaderSize < length) break;
    const std::span<const uint8_t> body = rest.subspan(kHeaderSize, length);
    if (crc32(body) != readLittle32(rest, 8)) return damaged(at, "an entry does not match its check value");
    BodyReader in(body.subspan(1));
    const std::string wrong = decodeEntry(in, static_cast<UndoEntryType>(body[0]), first, sequence, record);
    if (!wrong.empty()) return damaged(at, wrong);
    first = false;
    at += kHeaderSize + length;
    // Moves on only after an entry was decoded, so at the end it can be less than fileSize, by the
    // length of the cut tail.
    record.wholeSize = at;
  }
  if (first) {
    result.empty = true;
    return result;
  }
  result.record = std::move(record);
  return result;
}

// Does not throw for a file that fails to open or read: the RunError becomes the result's
// `damage`, so a caller handles both kinds of trouble in one way.
UndoRecordRead readUndoRecord(Files& files, uint32_t sequence) {
  const std::string name = undoRecordName(sequence);
  std::string bytes;
  try {
    std::unique_ptr<File> file;
    check(files.open(name, OpenMode::Read, file), "open " + shownName(name));
    std::vector<uint8_t> chunk(kReadChunk);
    for (uint64_t offset = 0;;) {
      size_t got = 0;
      check(file->readAt(offset, chunk, got), "read " + shownName(name));
      if (got == 0) break;
      bytes.append(reinterpret_cast<const char*>(chunk.data()), got);
      offset += got;
      // A short read is taken as the end and saves one more call: 70000 bytes arrive as 65536 and
      // 4464. A file of exactly 65536 needs a second read, which gives 0.
      if (got < chunk.size()) break;  // the end
    }
    file->close();
  } catch (const RunError& error) {
    UndoRecordRead result;
    result.damage = shownName(name) + " cannot be read: " + error.what();
    return result;
  }
  return parseUndoRecord(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), sequence,
                         shownName(name));
}

// The numbers in ascending order, with kept files and other names left out. A folder that does not
// exist means no records, but one that cannot be listed throws.
std::vector<uint32_t> listUndoRecords(Files& files) {
  std::vector<uint32_t> sequences;
  if (files.fileMissing(kUndoFolderName)) return sequences;
  std::vector<std::string> entries;
  check(files.listDirectory(kUndoFolderName, entries), std::string("list ") + kUndoFolderName);
  for (const std::string& entry : entries)
    if (std::optional<uint32_t> sequence = undoRecordSequence(entry)) sequences.push_back(*sequence);
  std::sort(sequences.begin(), sequences.end());
  return sequences;
}

// Measures size and CRC in one pass, and keeps the bytes only when `content` is given, so a large
// file needs no more than one chunk of memory. A missing file comes back with `exists` false,
// unlike an empty one, which exists with size 0. Other failures throw a RunError.
FileVersion fileVersion(Files& files, std::string_view name, std::string* content) {
  FileVersion version;
  // Cleared before the check for a missing file, so the caller is not left with contents from an
  // earlier call.
  if (content) content->clear();
  if (files.fileMissing(name)) return version;
  const std::string place = "read " + shownName(name);
  std::unique_ptr<File> file;
  check(files.open(name, OpenMode::Read, file), place);
  version.exists = true;
  std::vector<uint8_t> chunk(kReadChunk);
  for (;;) {
    size_t got = 0;
    check(file->readAt(version.size, chunk, got), place);
    if (got == 0) break;
    const std::span<const uint8_t> read(chunk.data(), got);
    // Passing the CRC so far carries it on across the chunks, giving one value for the whole file.
    version.crc = crc32(read, version.crc);
    if (content) content->append(reinterpret_cast<const char*>(read.data()), read.size());
    // The size so far is also the offset of the next read, so it must grow only after this chunk
    // has been dealt with.
    version.size += got;
    if (got < chunk.size()) break;  // the end
  }
  file->close();
  return version;
}

}  // namespace vossik
