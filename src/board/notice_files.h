// Which notice each member or user gets in one command (NoticeSlotTable),
// the recording of a notice, and the writing of the per-user notice files
// into the display directory. Showing them is the commands' (see
// screens/notice_screen.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/undo_record.h"
#include "platform/run_error.h"
#include "util/text.h"

namespace vossik {

class Files;
struct NoticeTemplates;

enum class NoticeKind : int16_t {
  First = 0,    // first warning, or security level raised
  Second = 1,   // last-minute reminder, or security level lowered
  None = 3,     // no notice
  Expired = 4,  // membership expired; no file
};

struct NoticeSlot {
  NoticeKind ansKind = NoticeKind::None;
  std::string ansName = kEndMarker;
  NoticeKind bbsKind = NoticeKind::None;
  std::string bbsName = kEndMarker;
};

// The notices of one command, by slot: a member's roster position in the
// daily event, a user's record index in the ratio check. It grows with the
// slots used, so any number of members or users fits.
class NoticeSlotTable {
 public:
  // The slot's entry; a slot never set holds the initial values.
  const NoticeSlot& at(size_t slot) const;
  void set(size_t slot, NoticeSlot entry);
  // One past the highest slot ever set.
  size_t size() const { return slots_.size(); }

 private:
  std::vector<NoticeSlot> slots_;
};

// The names under which user userNumber's notice files are created: "N.ANS"
// and "N.BBS" for user number N = userNumber + 1, in capitals as DOS stores
// its names, so that a board running under DOSBox opens a new file by the
// name DOS asks for without rescanning its directory.
std::string ansNoticeName(int userNumber);
std::string bbsNoticeName(int userNumber);

// Records `kind` for `slot`, with the file names ansNoticeName(userNumber)
// and bbsNoticeName(userNumber), replacing what the slot held. The security
// change that goes with an expired membership is the caller's
// (HostUserFile::setSecurityLevel).
void recordNotice(NoticeSlotTable& slots, size_t slot, int userNumber, NoticeKind kind);

// The two files of one notice, as written: named as they stand in the
// display directory, and by the paths they were written under.
struct WrittenNotice {
  size_t slot;
  NoticeKind kind;  // First or Second
  std::string ansName;
  std::string bbsName;
  std::string ansPath;
  std::string bbsPath;
};

// What writing a command's notice files did: the notices written, in order,
// and the failed file operation that stopped the writing, if one did.
struct NoticeFilesWritten {
  std::vector<WrittenNotice> written;
  DeferredFailure failure;
};

// What writeNoticeFilesToDisk will change, file by file in the order it
// writes them, for the run's undo record, which says it before it is done:
// each file made (over the file there, where the ANSI file is missing but
// the plain one is not) or appended to, with the bytes an append writes
// over (a Ctrl-Z near the end) and what is written. Reads the files there;
// throws RunError when one cannot be read.
std::vector<NoticeChange> planNoticeFiles(Files& files, const std::string& bbsDirectory,
                                          const NoticeSlotTable& slots, const NoticeTemplates& templates);

// Writes, for every slot of kind First or Second in ascending order, the
// ANSI and the plain notice file into bbsDirectory + "\display\", and then
// makes them all durable with one flush of the display directory's file
// system. When the ANSI file is missing both are created; otherwise both
// are appended to as DOS text (over a Ctrl-Z at the end), and a missing
// plain file is created. A file of either name in another letter case is
// used as it is. A failed file operation stops the writing and is kept in
// `failure`; the notices written before it are flushed as far as they can
// be. Nothing is shown.
NoticeFilesWritten writeNoticeFilesToDisk(Files& files, const std::string& bbsDirectory,
                                          const NoticeSlotTable& slots, const NoticeTemplates& templates);

}  // namespace vossik
