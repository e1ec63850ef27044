/*
 * Builds undo records in memory with the encode functions and checks what parseUndoRecord makes of
 * them whole, cut short, altered or wrongly composed. Entry bodies are framed and joined in order,
 * then parsed under a sequence number and a path that damage messages quote. A reading ends as a
 * record, as empty, or as a damage text, and the tests pin down which input leads to which. The
 * last two tests leave record bytes aside and cover the file name and user field helpers.
 */
#include "board/undo_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vossik {
namespace {

// The span borrows the string's bytes and is good only while that string lives unchanged. In parse
// the caller's string, even a temporary, outlasts the call.
std::span<const uint8_t> bytesOf(const std::string& text) {
  return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The default 7 has to agree with the sequence in everyEntry's Begin, since a record carrying
// another run's number reads as damage.
UndoRecordRead parse(const std::string& bytes, uint32_t sequence = 7) {
  return parseUndoRecord(bytesOf(bytes), sequence, "undo/000007.rec");
}

// A record with one entry of every type a run writes, and its undo's two.
std::vector<std::string> everyEntry() {
  std::vector<std::string> bodies;
  bodies.push_back(encodeBegin(UndoRunHeader{7, "2027-01-02 01:30", "daily"}));
  bodies.push_back(
      encodeKept(KeptFile{"users.bak", FileVersion{true, 512, 0xDEADBEEF}, "undo\\000007.users.bak"}));
  // A default FileVersion means the file did not exist before the run, so there is no kept name
  // either.
  bodies.push_back(encodeKept(KeptFile{"Ratios.dat", FileVersion{}, ""}));
  bodies.push_back(
      encodeRoster(RosterKept{FileVersion{true, 278, 0x12345678}, "undo\\000007.members.dat", true}));
  // The second change goes from -3 to -4, so negative values have to survive the encoding too.
  bodies.push_back(encodeRosterChanges(RosterChanges{RosterField::DaysLeft, {{0, 7, 6}, {1, -3, -4}}}));
  bodies.push_back(encodeUsers(UsersFile{"bbs\\mwork\\users.dat", FileIdentity{2049, 131}}));
  const UserChange user{41, "John Smith", {{UserField::SecurityLevel, 20, 10}, {UserField::Calls, 5, 0}}};
  bodies.push_back(encodeUserChanges(std::vector<UserChange>{user}));
  // The text was appended from offset 100 over a closing Ctrl-Z, and that one covered byte is what
  // the entry keeps as before.
  const NoticeChange notice{
      "bbs\\display\\42.ANS", NoticeChangeKind::Appended, 100, std::string("\x1A", 1), 300, 0xCAFEF00D};
  bodies.push_back(encodeNotices(std::vector<NoticeChange>{notice}));
  bodies.push_back(
      encodeEnd(RunEnd{"daily: 2 counted down", false, {{"members.dat", FileVersion{true, 139, 9}}}}));
  // The numbers follow from the user change above: the run took Calls from 5 to 0, the board has
  // counted 3 since, and the undo writes 5 + 3 = 8.
  bodies.push_back(encodeUndoStarted(UndoStarted{"2027-01-02 09:00", {{41, UserField::Calls, 3, 8}}}));
  bodies.push_back(encodeUndoFinished(UndoFinished{"2027-01-02 09:00", "undo of daily at ..."}));
  return bodies;
}

// Keeps the order of the bodies, which matters to the parser: Begin has to come first and nothing
// may follow the undo's end.
std::string framed(const std::vector<std::string>& bodies) {
  std::string bytes;
  for (const std::string& body : bodies) bytes += frameEntry(body);
  return bytes;
}

TEST(UndoRecord, EveryEntryReadsBackAsWritten) {
  const std::string bytes = framed(everyEntry());
  UndoRecordRead read = parse(bytes);
  ASSERT_TRUE(read.damage.empty()) << read.damage;
  // Fatal on failure, because the next line dereferences the optional.
  ASSERT_TRUE(read.record);
  const UndoRecord& r = *read.record;
  EXPECT_EQ(r.header.sequence, 7u);
  EXPECT_EQ(r.header.stamp, "2027-01-02 01:30");
  EXPECT_EQ(r.header.command, "daily");
  ASSERT_EQ(r.kept.size(), 2u);
  EXPECT_EQ(r.kept[0].name, "users.bak");
  EXPECT_EQ(r.kept[0].before, (FileVersion{true, 512, 0xDEADBEEF}));
  EXPECT_EQ(r.kept[0].keptName, "undo\\000007.users.bak");
  EXPECT_FALSE(r.kept[1].before.exists);
  ASSERT_TRUE(r.roster);
  EXPECT_EQ(r.roster->before, (FileVersion{true, 278, 0x12345678}));
  EXPECT_TRUE(r.roster->swapNameTaken);
  ASSERT_EQ(r.rosterChanges.size(), 1u);
  EXPECT_EQ(r.rosterChanges[0].field, RosterField::DaysLeft);
  ASSERT_EQ(r.rosterChanges[0].changes.size(), 2u);
  EXPECT_EQ(r.rosterChanges[0].changes[1].before, -3);
  EXPECT_EQ(r.rosterChanges[0].changes[1].after, -4);
  ASSERT_TRUE(r.users);
  EXPECT_EQ(r.users->path, "bbs\\mwork\\users.dat");
  EXPECT_EQ(r.users->identity, (FileIdentity{2049, 131}));
  ASSERT_EQ(r.userChanges.size(), 1u);
  EXPECT_EQ(r.userChanges[0].index, 41u);
  EXPECT_EQ(r.userChanges[0].name, "John Smith");
  ASSERT_EQ(r.userChanges[0].fields.size(), 2u);
  EXPECT_EQ(r.userChanges[0].fields[1].field, UserField::Calls);
  EXPECT_EQ(r.userChanges[0].fields[1].before, 5);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(r.notices[0].kind, NoticeChangeKind::Appended);
  EXPECT_EQ(r.notices[0].offset, 100u);
  EXPECT_EQ(r.notices[0].before, std::string("\x1A", 1));
  EXPECT_EQ(r.notices[0].writtenSize, 300u);
  EXPECT_EQ(r.notices[0].writtenCrc, 0xCAFEF00Du);
  ASSERT_TRUE(r.end);
  EXPECT_EQ(r.end->summary, "daily: 2 counted down");
  EXPECT_FALSE(r.end->complete);
  ASSERT_EQ(r.end->files.size(), 1u);
  EXPECT_EQ(r.end->files[0].version, (FileVersion{true, 139, 9}));
  ASSERT_TRUE(r.undoStarted);
  ASSERT_EQ(r.undoStarted->writes.size(), 1u);
  EXPECT_EQ(r.undoStarted->writes[0].write, 8);
  ASSERT_TRUE(r.undone);
  EXPECT_EQ(r.undone->summary, "undo of daily at ...");
  // Equal sizes show that the last entry was counted as whole and nothing was set aside as a cut
  // tail.
  EXPECT_EQ(r.wholeSize, bytes.size());
}

// A cut anywhere gives the entries before it, never damage: the entry it
// cut was flushed before its step changed anything. So does room the file
// system gave a step's entries without writing them (zeros after the last
// whole entry).
TEST(UndoRecord, ACutRecordIsTheEntriesBeforeTheCut) {
  const std::vector<std::string> bodies = everyEntry();
  const std::string bytes = framed(bodies);
  std::vector<size_t> ends;
  // Collects the offset just past each entry, with 12 bytes of framing added to every body. Bodies
  // of 30 and 20 bytes would end at 42 and 74.
  for (size_t at = 0; const std::string& body : bodies) ends.push_back(at += 12 + body.size());
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    const bool boundary = cut == 0 || std::find(ends.begin(), ends.end(), cut) != ends.end();
    // Zeros up to the full length are tried only where the cut falls between entries, or at 0.
    // Elsewhere both tails are empty.
    for (const std::string& tail : {std::string(), std::string(boundary ? bytes.size() - cut : 0, '\0')}) {
      UndoRecordRead read = parse(bytes.substr(0, cut) + tail);
      ASSERT_TRUE(read.damage.empty()) << cut << ": " << read.damage;
      // Counts the entries that lie wholly before the cut. With ends at 42 and 74, a cut at 73
      // leaves one and a cut at 74 leaves two.
      const size_t whole =
          static_cast<size_t>(std::count_if(ends.begin(), ends.end(), [&](size_t e) { return e <= cut; }));
      // Without a whole Begin there is no record to return, and the reading must say empty, not
      // damaged.
      if (whole == 0) {
        EXPECT_TRUE(read.empty) << cut;
        continue;
      }
      ASSERT_TRUE(read.record) << cut;
      // wholeSize stops at the last whole entry, leaving out torn bytes or zeros behind it.
      EXPECT_EQ(read.record->wholeSize, ends[whole - 1]) << cut;
      // UndoFinished is the last body and cut stays below bytes.size(), so that entry is
      // incomplete in every round and undone must be unset.
      EXPECT_EQ(read.record->undone.has_value(), whole == bodies.size()) << cut;
    }
  }
}

// Any byte changed inside the whole entries is damage, never a record that
// reads differently.
TEST(UndoRecord, AChangedByteIsDamageNamingTheFile) {
  const std::string bytes = framed(everyEntry());
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    // XOR with a nonzero value changes the byte whatever it was: 0x00 becomes 0x41 and 0x41
    // becomes 0x00. The loop covers framing bytes as well as bodies, so a spoiled frame on the
    // last entry must not pass for a mere cut.
    damaged[at] = static_cast<char>(damaged[at] ^ 0x41);
    UndoRecordRead read = parse(damaged);
    ASSERT_FALSE(read.damage.empty()) << "byte " << at;
    EXPECT_TRUE(read.damage.starts_with("undo/000007.rec is damaged at byte ")) << read.damage;
  }
}

TEST(UndoRecord, WhatIsNotARecordOfThisRunIsDamage) {
  struct Case {
    const char* label;
    std::vector<std::string> bodies;
    const char* why;
  };
  std::string begin = encodeBegin(UndoRunHeader{7, "2027-01-02 01:30", "/5"});
  std::string otherVersion = begin;
  otherVersion[9] = 2;  // the version follows the type byte and the magic
  std::string notMagic = begin;
  // Index 0 is the type byte and the magic fills 1 to 8, so this spoils its first character.
  notMagic[1] = 'X';
  const std::string kept = encodeKept(KeptFile{"users.bak", {}, ""});
  const std::string finished = encodeUndoFinished(UndoFinished{"s", "t"});
  // Each body is altered before framed wraps it, so the framing fits the altered bytes and the
  // complaint has to come from the content or the order of entries. The unknown type 0x63 is the
  // 99 of its message.
  const std::vector<Case> cases = {
      {"another run's record", {encodeBegin(UndoRunHeader{8, "s", "/5"})}, "it belongs to run 8"},
      {"a later format", {otherVersion}, "it has format version 2, this Vossik reads 1"},
      {"no magic", {notMagic}, "it is not an undo record"},
      {"no Begin first", {kept}, "it does not begin as a record"},
      {"Begin twice", {begin, begin}, "a second Begin"},
      {"a file kept twice", {begin, kept, kept}, "a second copy of users.bak"},
      {"after the undo's end", {begin, finished, kept}, "an entry after the undo's end"},
      {"an unknown type", {begin, std::string("\x63", 1)}, "an entry of unknown type 99"},
      {"a short body",
       {begin, encodeKept(KeptFile{"users.bak", {}, ""}).substr(0, 5)},
       "an entry that cannot be read"},
  };
  for (const Case& c : cases) {
    UndoRecordRead read = parse(framed(c.bodies));
    // Only the end is compared, as the damage text opens with the path and byte position.
    EXPECT_TRUE(read.damage.ends_with(c.why)) << c.label << ": " << read.damage;
    // Damage yields no partial record, even where good entries came first, as with begin, kept,
    // kept. A cut differs: there the whole entries are returned.
    EXPECT_FALSE(read.record) << c.label;
  }
}

TEST(UndoRecord, NamesOfRecordsAndOfTheFilesTheyKeep) {
  EXPECT_EQ(undoRecordName(17), "undo\\000017.rec");
  EXPECT_EQ(undoKeptName(17, "users.bak"), "undo\\000017.users.bak");
  EXPECT_EQ(undoRecordSequence("000017.rec"), 17u);
  // Six digits are a minimum width for padding, not a limit, so a seven-digit number reads back in
  // full.
  EXPECT_EQ(undoRecordSequence("1234567.rec"), 1234567u);
  EXPECT_FALSE(undoRecordSequence("000017.users.bak"));
  EXPECT_FALSE(undoRecordSequence("x17.rec"));
  EXPECT_FALSE(undoRecordSequence(".rec"));
  // Accepts a record and the files kept beside it alike, giving the run both belong to, whereas
  // undoRecordSequence wants .rec straight after the digits.
  EXPECT_EQ(undoEntrySequence("000017.users.bak"), 17u);
  EXPECT_EQ(undoEntrySequence("000017.rec"), 17u);
  EXPECT_FALSE(undoEntrySequence("notes.txt"));
}

TEST(UndoRecord, UserFieldsWidenAndRefuseWhatDoesNotFit) {
  HostUserRecord user;
  EXPECT_TRUE(setUserField(user, UserField::Calls, 32767));
  // Calls takes at most 32767, the signed 16-bit limit; one more is refused instead of wrapping
  // round to a negative count.
  EXPECT_FALSE(setUserField(user, UserField::Calls, 32768));
  EXPECT_FALSE(setUserField(user, UserField::SecurityLevel, -32769));
  EXPECT_TRUE(setUserField(user, UserField::MessagesPosted, INT32_MAX));
  // Widened before adding, since INT32_MAX + 1 in 32 bits would overflow.
  EXPECT_FALSE(setUserField(user, UserField::MessagesPosted, int64_t{INT32_MAX} + 1));
  // The refused 32768 left the earlier value in place.
  EXPECT_EQ(userFieldValue(user, UserField::Calls), 32767);
  HostUserRecord after = user;
  after.setKbUploaded(5);
  after.setSecurityLevel(-1);
  // Calls and MessagesPosted were set before the copy, so they are equal on both sides and not
  // reported. The result follows a field order of its own: KbUploaded was set first, yet
  // SecurityLevel comes out first.
  const std::vector<FieldChange> changes = changedUserFields(user, after);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].field, UserField::SecurityLevel);
  EXPECT_EQ(changes[0].after, -1);
  EXPECT_EQ(changes[1].field, UserField::KbUploaded);
}

}  // namespace
}  // namespace vossik
