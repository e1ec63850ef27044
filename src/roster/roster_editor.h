// The "/3" roster editor: browsing, finding, editing, deleting and printing members.
#pragma once

#include <cstdint>

namespace vossik {

class Console;
struct RunContext;

// How the editor ended.
enum class EditorEnd {
  Quit,           // Q or Escape
  RosterEmptied,  // the last member was deleted: nobody is left to show
};

// What the editor did.
struct EditorOutcome {
  EditorEnd end = EditorEnd::Quit;
  int64_t daysLeftChanged = 0;  // members whose days left were changed
  int64_t deleted = 0;          // members the sysop deleted
  int64_t removed = 0;          // records that left the roster with them
};

// The editor on the frame drawEditorScreen drew: over an empty roster,
// "Sorry, Member Roster is Empty" and the end of the run; otherwise shows
// member 1, then acts on command keys until the sysop quits or deletes the
// last member. A failed file operation ends the run (RunError); a failed
// print and a days-left answer that is no number only show in the prompt
// bar.
EditorOutcome editRoster(RunContext& run);
// "Sorry, Member Roster is Empty" on a cleared white-on-black screen: how
// the editor ends when the roster holds nobody to show. The first ends the
// run (exit code 0); the second leaves the end to the caller, as after the
// last member was deleted.
[[noreturn]] void showEmptyRoster(Console& console);
void drawEmptyRoster(Console& console);

}  // namespace vossik
