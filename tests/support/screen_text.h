// Reading the screen model in tests: the text of a row, the colour of a cell.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text_mode/screen.h"

namespace vossik::testing {

// The bytes of a row, columns `from` to `to` (absolute, inclusive).
std::string rowText(const Screen& screen, int row, int from = 1, int to = Screen::kColumns);
// The row with trailing blanks cut.
std::string rowTrimmed(const Screen& screen, int row);
uint8_t attrAt(const Screen& screen, int column, int row);
inline int foregroundAt(const Screen& s, int column, int row) {
  return attrAt(s, column, row) & 0x0F;
}
inline int backgroundAt(const Screen& s, int column, int row) {
  return (attrAt(s, column, row) >> 4) & 0x07;
}
inline bool blinkingAt(const Screen& s, int column, int row) {
  return (attrAt(s, column, row) & 0x80) != 0;
}
// The text attribute of a colour pair as the console sets it.
inline uint8_t attrOf(int foreground, int background) {
  return static_cast<uint8_t>(((foreground & 0x0F) | ((foreground & 0xF0) ? 0x80 : 0)) |
                              ((background & 7) << 4));
}

}  // namespace vossik::testing
