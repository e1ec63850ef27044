// Code page 437 on a terminal whose character set is not UTF-8: box lines
// through the terminal's line-drawing set, every other glyph as the nearest
// printable ASCII character, so that no byte above 127 is ever sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vossik {

struct AsciiGlyph {
  char ch;           // a printable ASCII character, 32 to 126
  bool lineDrawing;  // ch is to be shown in the line-drawing set (ESC ( 0)
};

// How `byte` is drawn: single and double box lines, corners, tees and
// crosses as the line-drawing character of their shape (double lines drawn
// single); shades and blocks as '.', ':' and '#'; letters as the letter
// without its accent, Greek as the nearest Latin letter; arrows and a few
// symbols as the ASCII character they look like; anything else as '?'.
AsciiGlyph asciiGlyph(uint8_t byte);

// How `byte` is written where no line-drawing set exists (a transcript, a
// report): as asciiGlyph draws it, but box lines as '-' (horizontal), '|'
// (vertical) and '+' (corners, tees and crosses).
char plainAsciiGlyph(uint8_t byte);
// Every byte of `bytes` as its plain ASCII glyph.
std::string cp437ToAscii(std::string_view bytes);

}  // namespace vossik
