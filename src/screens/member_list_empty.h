// The end of a run whose pack found the roster empty.
#pragma once

namespace vossik {

class Console;

// "Member List Empty" at (25, 10) on a cleared screen, then the end of the
// run (RunEnded, exit code 0).
[[noreturn]] void showMemberListEmpty(Console& console);

}  // namespace vossik
