// A small terminal for the renderer's tests: it understands just the
// sequences the renderer may send (CUP, SGR 0/5/30-37/40-47/90-97, ED 2,
// DECTCEM ?25, DECAWM ?7, BEL, the ASCII and line-drawing sets ESC ( B and
// ESC ( 0) and UTF-8, or in ASCII mode bytes below 128 only, and notes
// anything else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vossik::testing {

class VtInterpreter {
 public:
  // Colours are ANSI numbers: foreground 0-15 (8-15 from SGR 90-97),
  // background 0-7; -1 is the terminal's default.
  struct Cell {
    char32_t ch = U' ';
    int foreground = -1;
    int background = -1;
    bool blink = false;
    bool operator==(const Cell&) const = default;
  };

  // `utf8` false: a terminal whose character set is ASCII, on which any
  // byte above 127 is a stray byte.
  VtInterpreter(int columns, int rows, bool utf8 = true);

  // What the line-drawing set shows for `ch` (0x5F to 0x7E), or `ch`.
  static char32_t lineDrawingGlyph(char32_t ch);

  void feed(std::string_view bytes);

  const Cell& cell(int column, int row) const { return cells_[(row - 1) * columns_ + (column - 1)]; }
  int cursorColumn() const { return column_ > columns_ ? columns_ : column_; }
  int cursorRow() const { return row_; }
  bool cursorVisible() const { return cursorVisible_; }
  bool autowrap() const { return autowrap_; }
  bool lineDrawing() const { return lineDrawing_; }
  long bells() const { return bells_; }
  int clears() const { return clears_; }
  // CR, LF and BS received; they act as on a terminal.
  int plainControls() const { return plainControls_; }
  // What a well-behaved stream never holds: other controls, C1 code points,
  // bad UTF-8 (or in ASCII mode any byte above 127), unknown sequences, a
  // cursor placed off the screen, a glyph written past the last column.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void byte(unsigned char b);
  void codePoint(char32_t cp);
  void glyph(char32_t cp);
  void control(unsigned char b);
  void sequence();
  void selectGraphicRendition(const std::vector<int>& params);
  void lineFeed();
  void problem(std::string what);

  int columns_;
  int rows_;
  bool utf8_;
  std::vector<Cell> cells_;
  int column_ = 1;  // columns_ + 1: just past the last column
  int row_ = 1;
  Cell pen_;
  bool cursorVisible_ = true;
  bool autowrap_ = true;
  bool lineDrawing_ = false;  // ESC ( 0: letters from 0x5F up draw as lines
  long bells_ = 0;
  int clears_ = 0;
  int plainControls_ = 0;
  std::vector<std::string> problems_;

  enum class State { Text, Escape, Csi, Charset } state_ = State::Text;
  std::string csi_;       // parameter and intermediate bytes so far
  char32_t partial_ = 0;  // UTF-8 sequence being collected
  int missing_ = 0;       // its continuation bytes still to come
  char32_t minimum_ = 0;  // the smallest code point its length may encode
};

}  // namespace vossik::testing
