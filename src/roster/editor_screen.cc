/*
 * Paints the unchanging background of the roster editor: a shaded screen, then the left and right
 * boxes, each with a shadow to its right and below. The pattern has to come first, because it
 * scrolls the screen and would shift or cover boxes already drawn. Box and shadow colours
 * alternate on the way, and drawing ends with the box colours set.
 */
#include "roster/editor_screen.h"

#include <string>

#include "platform/console.h"
#include "util/colours.h"

namespace vossik {

namespace {

constexpr char kLightShade = '\xB0';
constexpr char kDarkShade = '\xB2';
// Strings rather than chars, because a char plus a literal is pointer arithmetic, not joining.
// They must stay above the two boxes, which are built from them: such objects are initialised in
// the order they are defined.
const std::string kVertical = "\xBA";
const std::string kTopLeft = "\xC9";
const std::string kTopRight = "\xBB";
const std::string kBottomLeft = "\xC8";
const std::string kBottomRight = "\xBC";

// The count leaves out the corners: 18 makes a left box row of 20 cells, 47 a right box row of 49.
std::string horizontal(int count) {
  return std::string(count, '\xCD');
}

// The left box, from its top border (row 6) down, each row 20 characters.
const std::string kLeftBox[] = {
    kTopLeft + horizontal(18) + kTopRight,        kVertical + "    Last Ratio    " + kVertical,
    kVertical + "    Adjustment    " + kVertical, kVertical + std::string(18, ' ') + kVertical,
    kVertical + " Calls:           " + kVertical, kVertical + " File U/L:        " + kVertical,
    kVertical + " File D/L:        " + kVertical, kVertical + " Messages:        " + kVertical,
    kVertical + " Kbytes Up:       " + kVertical, kVertical + " Kbytes Dn:       " + kVertical,
    kVertical + std::string(18, ' ') + kVertical, kBottomLeft + horizontal(18) + kBottomRight,
};

// The right box, from its top border (row 6) down, each row 49 characters.
const std::string kRightBox[] = {
    kTopLeft + horizontal(47) + kTopRight,
    kVertical + "               Member Information              " + kVertical,
    kVertical + std::string(47, ' ') + kVertical,
    kVertical + "    BBS User Number:                           " + kVertical,
    kVertical + "    Current Member Number:                     " + kVertical,
    kVertical + "    Name:                                      " + kVertical,
    kVertical + "    Member Since:                              " + kVertical,
    kVertical + "    Number of days Left:                       " + kVertical,
    kVertical + "    Phone Number:                              " + kVertical,
    kVertical + "    City/State:                                " + kVertical,
    kVertical + "    Current \"Member\" Security:" + std::string(17, ' ') + kVertical,
    kVertical + "    Drop to Security:                          " + kVertical,
    kVertical + std::string(47, ' ') + kVertical,
    kBottomLeft + horizontal(47) + kBottomRight,
};

// Label rows follow from this one: "Calls" is the fifth row of its box and so lands on row 10,
// where the form writes its value. Moving the boxes means moving the value areas too.
constexpr int kBoxTopRow = 6;

}  // namespace

void setBoxColours(Console& console) {
  console.textBackground(kBlue);
  console.textColor(kYellow);
}

void setShadowColours(Console& console) {
  console.textBackground(kBlack);
  console.textColor(kDarkGrey);
}

void drawEditorScreen(Console& console) {
  console.textColor(kYellow);
  console.textBackground(kBlue);
  console.clrScr();
  // The twenty-fifth line ends past the bottom-right corner and scrolls the
  // screen up by one, which leaves the bottom row blank.
  const std::string pattern(80, kLightShade);
  // No positioning is needed, since each line fills the 80 columns and the next begins on the row
  // below.
  for (int line = 0; line < 25; ++line) console.write(pattern);

  int row = kBoxTopRow;
  for (const std::string& text : kLeftBox) {
    console.gotoXY(3, row);
    console.write(text);
    // The top border gets no shadow cell, so the shadow starts one row lower. The box fills
    // columns 3 to 22, which puts its side shadow in column 23.
    if (row > kBoxTopRow) {
      setShadowColours(console);
      console.gotoXY(23, row);
      console.write(std::string(1, kDarkShade));
      setBoxColours(console);
    }
    ++row;
  }
  setShadowColours(console);
  // The row is now 18, just below the bottom border. From column 5, 19 cells end at column 23,
  // under the side shadow.
  console.gotoXY(5, row);
  console.write(std::string(19, kDarkShade));
  setBoxColours(console);

  row = kBoxTopRow;
  for (const std::string& text : kRightBox) {
    console.gotoXY(26, row);
    console.write(text);
    ++row;
  }

  setShadowColours(console);
  // The right box fills columns 26 to 74 and rows 6 to 19, so its lower shadow is on row 20, from
  // column 28 to 75.
  console.gotoXY(28, row);
  console.write(std::string(48, kDarkShade));
  // The box is already complete, so its side shadow, rows 7 to 19, is drawn in one go without
  // switching colours on each row.
  for (int shadowRow = kBoxTopRow + 1; shadowRow < row; ++shadowRow) {
    console.gotoXY(75, shadowRow);
    console.write(std::string(1, kDarkShade));
  }
  setBoxColours(console);
}

}  // namespace vossik
