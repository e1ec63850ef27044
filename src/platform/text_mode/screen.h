// The 80x25 text screen of a DOS console as a model: cells of code-page-437
// bytes with VGA attributes, the cursor, the text window and the text colours.
// It does no I/O; the renderer and the transcript turn it into output.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vossik {

// One character cell. Attribute bits 0-3 foreground, 4-6 background, 7 blink.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

// A text window, absolute 1-based columns and rows, inclusive.
struct TextWindow {
  int left = 1;
  int top = 1;
  int right = 80;
  int bottom = 25;
  bool operator==(const TextWindow&) const = default;
};

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr uint8_t kStartAttr = 7;  // light grey on black

  Screen();

  // Colours. textColor keeps the background; values of 16 and up blink
  // (139 is blinking light cyan). textBackground keeps foreground and blink.
  void textColor(int colour);
  void textBackground(int colour);
  uint8_t textAttr() const { return attr_; }
  void setTextAttr(uint8_t attr) { attr_ = attr; }

  // The window, in absolute coordinates. An inverted or off-screen window is
  // ignored; a valid one homes the cursor.
  void window(int left, int top, int right, int bottom);
  const TextWindow& currentWindow() const { return window_; }
  bool fullWindow() const { return window_ == TextWindow{}; }

  // Cursor, relative to the window. gotoXY outside the window is ignored.
  void gotoXY(int x, int y);
  int whereX() const { return cursorColumn_ - window_.left + 1; }
  int whereY() const { return cursorRow_ - window_.top + 1; }
  int cursorColumn() const { return cursorColumn_; }  // absolute
  int cursorRow() const { return cursorRow_; }        // absolute

  // Blanks the window in the text attribute and homes the cursor.
  void clrScr();
  // Blanks from the cursor to the window's right edge.
  void clrEol();

  // Writes bytes by the DOS console rules: 7 counts a bell, 8 steps left
  // inside the window, 10 moves down a row, 13 returns to the window's first
  // column; every other byte is stored with the text attribute. Wrapping is
  // eager, and moving below the window's last row scrolls the window up.
  void write(std::string_view bytes);
  void writeByte(uint8_t byte);
  // Stores every byte as its glyph, controls included, with the same
  // wrapping and scrolling: for text taken from files and user records.
  void writeGlyphs(std::string_view bytes);

  const Cell& cell(int column, int row) const { return cells_[index(column, row)]; }
  void setCell(int column, int row, Cell cell);

  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }

  // Bells written since the screen was made; sinks keep their own count.
  long bells() const { return bells_; }

  // Whether each cell was stored since the screen was anchored. The renderer
  // draws a cell the terminal never showed only when it was touched.
  bool touched(int column, int row) const { return touched_[index(column, row)]; }

  // How many times a character of the row was stored over a different one
  // since the screen was made: a row whose count moved was cleared or
  // changed, even when it now shows its old text again. Colours alone do
  // not count.
  uint32_t rowChanges(int row) const { return rowChanges_[static_cast<size_t>(row - 1)]; }

  // A new screen is not anchored: what the terminal shows and where its
  // cursor stands are unknown, so written text also collects as plain text,
  // to go out at the terminal's cursor. A whole-screen clear, gotoXY or
  // window anchors the model at the terminal's top left; from then on only
  // cells stored after anchoring count as touched.
  bool anchored() const { return anchored_; }
  // The text written while not anchored, since the last call: its bytes,
  // and for each whether it was written as a control (by write, so that 7,
  // 8, 10 and 13 act) or as a glyph (by writeGlyphs).
  struct UnanchoredText {
    std::string bytes;
    std::vector<bool> control;
  };
  UnanchoredText takeUnanchoredText();

 private:
  static int index(int column, int row) { return (row - 1) * kColumns + (column - 1); }
  void lineFeed();
  void scrollWindowUp();
  void store(int column, int row, Cell cell);
  void storeAndAdvance(uint8_t byte);
  void anchor();
  void keepUnanchored(uint8_t byte, bool control);

  std::array<Cell, kColumns * kRows> cells_{};
  std::array<bool, kColumns * kRows> touched_{};
  std::array<uint32_t, kRows> rowChanges_{};
  TextWindow window_{};
  int cursorColumn_ = 1;
  int cursorRow_ = 1;
  uint8_t attr_ = kStartAttr;
  bool cursorVisible_ = true;
  long bells_ = 0;
  bool anchored_ = false;
  UnanchoredText unanchoredText_;
};

}  // namespace vossik
