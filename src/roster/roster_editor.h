// The "/3" roster editor: browsing, finding, editing, deleting and printing members.
#pragma once

namespace vossik {

class Console;
struct RunContext;

// Shows the member at run.editorIndex and acts on command keys until a
// delete (which returns) or a quit (which ends the run).
void editRoster(RunContext& run);
// "Sorry, Member Roster is Empty" on a cleared white-on-black screen, then
// the end of the run (exit code 0): when the roster holds nobody to show.
[[noreturn]] void showEmptyRoster(Console& console);
// The prompt bar: rows 21 to 23, columns 3 to 37, in light shade.
void drawPromptBar(Console& console);

}  // namespace vossik
