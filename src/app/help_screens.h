// The screens start-up shows instead of a command: the readme pager, the
// ratios.cfg format help, the invalid-parameter list and the missing-roster
// message; and the cursor routines the pager uses.
#pragma once

#include <string>

namespace vossik {

class Console;
class Files;

inline constexpr const char* kReadmeName = "readme.1st";

// Pages through readme.1st, 20 file lines a page, until its end or Q, any
// other key (an extended one too, whole) turning the page: the one in
// Vossik's directory, else `installedCopy` (when not empty); or says that it
// is missing. Ends the run (RunEnded, exit code 0).
[[noreturn]] void showReadme(Console& console, Files& files, const std::string& installedCopy);
// Each of these shows its screen in the console's start colours and ends
// the run with exit code 0.
[[noreturn]] void showRatiosCfgHelp(Console& console);
[[noreturn]] void showInvalidParameter(Console& console);
[[noreturn]] void showMissingRoster(Console& console);

void hideCursor(Console& console);
void showCursor(Console& console);

}  // namespace vossik
