// The undo of one run from its record (undo_record.h): everything the run
// changed goes back to what it was, where the board still holds what the
// run left; what the board or the sysop changed since is left and listed.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "board/log_phrases.h"
#include "board/undo_record.h"

namespace vossik {

class ChangeLog;
class Files;

struct UndoOutcome {
  // Why nothing was changed: a record that cannot be trusted, or a board
  // that no longer holds what the run left where the two cannot be merged.
  std::optional<std::string> refusal;
  UndoSummary summary;
};

// Works out the undo of `record` from the files as they are, and refuses it
// before changing anything when:
// - users.dat is not the file the run changed (another file under that
//   name, or a user of another name at an index the run changed);
// - a file of Vossik's directory the run changed (members.dat, members.bak,
//   users.bak, Ratios.dat) holds neither what the run left nor what it held
//   before;
// - a version the record kept is missing or not what it kept.
// Otherwise it records in `record`'s file what it is about to write in
// users.dat, flushed, then puts back, each step flushed before the next:
// members.dat whole (by a temporary name and a rename), users.dat field by
// field (a field that still holds what the run wrote gets its old value; a
// counter the run reset gets its old value plus what the board counted
// since; any other field is left and listed), the notice files (removed,
// cut back, or left and listed; one already gone is no error), and
// members.bak, users.bak and Ratios.dat whole; and marks the record undone.
// Each line goes to `log` as it is done; `stamp` dates the mark. Every step
// is safe to make twice, so an undo cut short finishes when run again: a
// field that already holds its old value is done. Throws RunError when a
// file operation fails.
UndoOutcome undoRun(Files& files, ChangeLog& log, const UndoRecord& record, const std::string& stamp);

// Takes back what writing notice files did, the way the undo does: for a
// notice step that failed part-way, whose run then changes nothing else.
// A file that does not hold what the step wrote is left as it is. Throws
// RunError when a file operation fails.
void takeBackNotices(Files& files, std::span<const NoticeChange> notices);

}  // namespace vossik
