/*
 * Applies console output to a grid of cells, tracking cursor, window and text colours. Text enters
 * through write or writeGlyphs, and cells change through store, which also keeps the touched marks
 * and row change counts. Cursor positions are held as absolute screen coordinates and turned
 * relative only at the interface. Until something anchors the screen, written bytes go both into
 * the cells and into a separate buffer that takeUnanchoredText empties.
 */
#include "platform/text_mode/screen.h"

#include <utility>

namespace vossik {

Screen::Screen() = default;

// With attribute 0x17, colour 139 (0x8B) gives 0x10 | 0x0B | 0x80 = 0x9B. A colour below 16 turns
// blinking off again.
void Screen::textColor(int colour) {
  // Colours of 16 and up blink: the low nibble is the colour, bit 7 the blink.
  uint8_t blink = (colour & 0xF0) != 0 ? 0x80 : 0;
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x0F) | blink);
}

void Screen::textBackground(int colour) {
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

void Screen::window(int left, int top, int right, int bottom) {
  // Rejected before anchor(), so a bad window leaves all state as it was.
  if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom) return;
  anchor();
  window_ = TextWindow{left, top, right, bottom};
  cursorColumn_ = left;
  cursorRow_ = top;
}

void Screen::gotoXY(int x, int y) {
  // In a window whose left is 10, x = 3 is absolute column 12.
  int column = window_.left + x - 1;
  int row = window_.top + y - 1;
  if (x < 1 || y < 1 || column > window_.right || row > window_.bottom) return;
  anchor();
  cursorColumn_ = column;
  cursorRow_ = row;
}

void Screen::clrScr() {
  // Anchoring must come before the stores: it resets the touched marks, which would otherwise lose
  // these blanks.
  if (fullWindow()) anchor();
  Cell blank{' ', attr_};
  for (int row = window_.top; row <= window_.bottom; ++row)
    for (int column = window_.left; column <= window_.right; ++column) store(column, row, blank);
  cursorColumn_ = window_.left;
  cursorRow_ = window_.top;
}

void Screen::clrEol() {
  Cell blank{' ', attr_};
  for (int column = cursorColumn_; column <= window_.right; ++column) store(column, cursorRow_, blank);
}

void Screen::write(std::string_view bytes) {
  for (char c : bytes) writeByte(static_cast<uint8_t>(c));
}

void Screen::writeByte(uint8_t byte) {
  // Kept before the switch, so that controls are collected too.
  if (!anchored_) keepUnanchored(byte, true);
  switch (byte) {
    case 7:
      ++bells_;
      return;
    case 8:
      if (cursorColumn_ > window_.left) --cursorColumn_;
      return;
    case 10:
      lineFeed();
      return;
    case 13:
      cursorColumn_ = window_.left;
      return;
    default:
      break;
  }
  storeAndAdvance(byte);
}

void Screen::writeGlyphs(std::string_view bytes) {
  for (char c : bytes) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (!anchored_) keepUnanchored(byte, false);
    storeAndAdvance(byte);
  }
}

void Screen::storeAndAdvance(uint8_t byte) {
  // Stored before any scroll: a glyph in the window's bottom right cell ends up one row higher.
  store(cursorColumn_, cursorRow_, Cell{byte, attr_});
  // DOS wraps at once: the cell in the last column sends the cursor on.
  if (cursorColumn_ < window_.right) {
    ++cursorColumn_;
  } else {
    cursorColumn_ = window_.left;
    lineFeed();
  }
}

Screen::UnanchoredText Screen::takeUnanchoredText() {
  UnanchoredText text;
  std::swap(text, unanchoredText_);
  return text;
}

void Screen::keepUnanchored(uint8_t byte, bool control) {
  unanchoredText_.bytes.push_back(static_cast<char>(byte));
  unanchoredText_.control.push_back(control);
}

void Screen::anchor() {
  if (anchored_) return;
  anchored_ = true;
  touched_.fill(false);
}

void Screen::setCell(int column, int row, Cell cell) {
  store(column, row, cell);
}

void Screen::lineFeed() {
  if (cursorRow_ < window_.bottom) {
    ++cursorRow_;
  } else {
    scrollWindowUp();
  }
}

void Screen::scrollWindowUp() {
  // Going downwards reads each row before it is overwritten. In a one-row window this loop does
  // nothing and the row is just blanked.
  for (int row = window_.top; row < window_.bottom; ++row)
    for (int column = window_.left; column <= window_.right; ++column)
      store(column, row, cells_[index(column, row + 1)]);
  Cell blank{' ', attr_};
  for (int column = window_.left; column <= window_.right; ++column) store(column, window_.bottom, blank);
}

void Screen::store(int column, int row, Cell cell) {
  int i = index(column, row);
  // Counts cells, not calls: blanking a row that holds five letters adds 5.
  if (cells_[i].ch != cell.ch) ++rowChanges_[static_cast<size_t>(row - 1)];
  cells_[i] = cell;
  touched_[i] = true;
}

}  // namespace vossik
