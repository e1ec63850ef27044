// What the roster editor draws on its frame: the values of the member on
// show, the two command lines, and the prompt bar with its prompt window and
// messages.
#pragma once

#include <cstdint>
#include <string_view>

namespace vossik {

class Console;
class MemberRecord;

// Blanks the areas of the member's values, in the current colours.
void blankMemberValues(Console& console);
// Writes the values of `member`, member number `index` + 1, after their
// labels, in the current colours; text fields as data.
void showMemberValues(Console& console, const MemberRecord& member, int64_t index);
// The two command lines at the top, red and black on light grey.
void writeCommandLines(Console& console);

// The prompt bar: rows 21 to 23, columns 3 to 37, in light shade, yellow on
// blue.
void drawPromptBar(Console& console);
// The prompt window over the prompt bar (columns 5 to 35, rows 21 to 23),
// blue and cleared; it stays set for the prompt.
void openPromptWindow(Console& console);
// `message` in the prompt window, red on light grey: centred on its middle
// row when it fits one row, else from its top left, cut short of the
// window's last cell (which would scroll it). The whole screen is the window
// again afterwards.
void showPromptMessage(Console& console, std::string_view message);

}  // namespace vossik
