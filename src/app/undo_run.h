// `vossik --undo` and `vossik --history`: the undo of the newest run not
// undone yet, as a run of its own (the lock, the log, a summary, a dry run),
// and the listing of the undo records.
#pragma once

#include <string>

namespace vossik {

struct Platform;

// Exit codes of an undo that changed nothing: no record left to undo, and
// an undo refused (a damaged record, a board changed where the undo cannot
// merge); a run-time error ends it with its own number.
inline constexpr int kNothingToUndo = 1;
inline constexpr int kUndoRefused = 4;

// Undoes the newest run not undone (board/undo_apply.h), under the lock on
// members.cfg, logging each line in vossik.log under the command "undo" and
// ending with its summary; `output` gets those lines, for standard output
// once the terminal is restored. With `dryRun` it runs on files that keep
// its writes in memory: nothing changes, and `output` is headed "Dry run:
// nothing was changed.". A refusal is also said on standard error. Returns
// 0, kNothingToUndo, kUndoRefused, a run-time error's number, or 255 after
// a break.
int runUndo(Platform& platform, bool dryRun, std::string& output);

// Lists the undo records, newest first, into `output`. Reads only: no lock,
// no log. Returns 0, or a run-time error's number (its line on standard
// error).
int runHistory(Platform& platform, std::string& output);

}  // namespace vossik
