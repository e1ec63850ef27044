/*
 * Drives the Screen model directly and reads back its cells, attributes and cursor; no terminal is
 * involved. Writing goes through a window whose edges bound wrapping, scrolling and clearing,
 * while rowText, attrAt and cursorColumn use whole-screen coordinates starting at 1. The last test
 * covers the step from unanchored text, kept as a byte stream, to an anchored screen, where
 * touched starts afresh.
 */
#include "platform/text_mode/screen.h"

#include <gtest/gtest.h>

#include <string_view>

#include "support/screen_text.h"

namespace vossik {
namespace {

using namespace std::literals;

using testing::attrAt;
using testing::rowText;
using testing::rowTrimmed;

TEST(Screen, StartsBlankLightGreyOnBlackWithCursorHome) {
  Screen screen;
  EXPECT_EQ(rowText(screen, 1), std::string(80, ' '));
  EXPECT_EQ(attrAt(screen, 80, 25), 7);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_FALSE(screen.anchored());
}

TEST(Screen, TextColourAboveFifteenBlinksAndBackgroundKeepsForeground) {
  Screen screen;
  screen.textBackground(1);
  // 139 is 0x80 + 11: the blink bit and light cyan. textBackground(9) below keeps 9 & 7 = 1, the
  // same blue as before.
  screen.textColor(139);
  EXPECT_EQ(screen.textAttr(), 0x80 | 0x10 | 11);
  screen.textBackground(9);  // only three bits of background
  EXPECT_EQ(screen.textAttr(), 0x80 | 0x10 | 11);
  screen.textColor(14);
  EXPECT_EQ(screen.textAttr(), 0x10 | 14);
}

TEST(Screen, WrapIsEagerAndLastRowScrollsWindow) {
  Screen screen;
  screen.clrScr();
  screen.write(std::string(80, 'x'));
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.cursorRow(), 2);
  screen.write("\r\n");  // 80 characters plus a line end leave an empty row
  EXPECT_EQ(screen.cursorRow(), 3);
}

TEST(Screen, TwentyFiveFullRowsLeaveRowTwentyFiveBlankInCurrentColours) {
  Screen screen;
  screen.textColor(14);
  screen.textBackground(1);
  screen.clrScr();
  // The 80th character of row 25 already wraps and scrolls, so the first of the 25 rows is gone
  // and the new bottom row takes the current attribute, 1 * 16 + 14 = 0x1E.
  for (int i = 0; i < 25; ++i) screen.write(std::string(80, '\xB0'));
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(rowText(screen, row), std::string(80, '\xB0')) << row;
  EXPECT_EQ(rowText(screen, 25), std::string(80, ' '));
  EXPECT_EQ(attrAt(screen, 1, 25), 0x1E);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.cursorRow(), 25);
}

TEST(Screen, WindowConfinesWritingClearingAndScrolling) {
  Screen screen;
  screen.write("outside");
  screen.window(5, 3, 10, 4);
  screen.textBackground(5);
  screen.clrScr();
  screen.write("abcdefgh");  // wraps after 6 columns
  EXPECT_EQ(rowText(screen, 3, 5, 10), "abcdef");
  EXPECT_EQ(rowText(screen, 4, 5, 10), "gh    ");
  screen.write("\r\nlast");  // scrolls the two-row window
  EXPECT_EQ(rowText(screen, 3, 5, 10), "gh    ");
  EXPECT_EQ(rowText(screen, 4, 5, 10), "last  ");
  EXPECT_EQ(attrAt(screen, 10, 4), 0x57);
  EXPECT_EQ(rowTrimmed(screen, 1), "outside");
  EXPECT_EQ(attrAt(screen, 4, 3), 7);
  EXPECT_EQ(attrAt(screen, 11, 4), 7);
}

TEST(Screen, ControlsActAndOtherBytesAreStored) {
  Screen screen;
  screen.clrScr();
  screen.write("ab\bc");
  EXPECT_EQ(rowTrimmed(screen, 1), "ac");
  screen.write("\r");
  EXPECT_EQ(screen.cursorColumn(), 1);
  screen.write("\b");  // at the left edge: stays
  EXPECT_EQ(screen.cursorColumn(), 1);
  screen.gotoXY(3, 1);
  screen.write("\n");  // down one row, same column
  EXPECT_EQ(screen.cursorColumn(), 3);
  EXPECT_EQ(screen.cursorRow(), 2);
  // The sv suffix keeps the trailing zero byte, which a plain C string would lose. BEL is counted
  // and takes no cell, so the other three bytes fill columns 3 to 5, tab included.
  screen.write("\a\x1b\x09\x00"sv);
  EXPECT_EQ(screen.bells(), 1);
  EXPECT_EQ(rowText(screen, 2, 3, 5), std::string("\x1b\x09\x00", 3));
}

TEST(Screen, InvalidWindowsAndPlacementsAreIgnored) {
  Screen screen;
  screen.window(10, 10, 20, 12);
  screen.window(30, 5, 20, 6);  // inverted
  screen.window(1, 1, 81, 25);  // off-screen
  EXPECT_EQ(screen.currentWindow(), (TextWindow{10, 10, 20, 12}));
  // Positions count from the window's corner: column 2 of a window starting at 10 is screen column
  // 11. The window is 20 - 10 + 1 = 11 wide, so 12 is refused and the cursor stays.
  screen.gotoXY(2, 2);
  screen.gotoXY(12, 1);  // outside the window
  screen.gotoXY(0, 1);
  EXPECT_EQ(screen.whereX(), 2);
  EXPECT_EQ(screen.whereY(), 2);
  EXPECT_EQ(screen.cursorColumn(), 11);
}

TEST(Screen, ClrEolBlanksToWindowEdge) {
  Screen screen;
  screen.window(1, 1, 10, 25);
  screen.write("0123456789");
  screen.gotoXY(4, 1);
  screen.clrEol();
  EXPECT_EQ(rowText(screen, 1, 1, 12), "012         ");
}

TEST(Screen, AnchoringForgetsTextWrittenBefore) {
  Screen screen;
  screen.write("Runtime error 2 at open members.cfg.\r\n");
  EXPECT_EQ(screen.takeUnanchoredText().bytes, "Runtime error 2 at open members.cfg.\r\n");
  EXPECT_TRUE(screen.touched(1, 1));
  screen.gotoXY(1, 5);
  EXPECT_TRUE(screen.anchored());
  EXPECT_FALSE(screen.touched(1, 1));
  // Once anchored, writes mark cells as touched and no longer add to the unanchored text.
  screen.write("x");
  EXPECT_TRUE(screen.touched(1, 5));
  EXPECT_EQ(screen.takeUnanchoredText().bytes, "");
}

}  // namespace
}  // namespace vossik
