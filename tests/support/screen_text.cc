/*
 * Copies characters and colour bytes out of screen cells so tests can compare them as plain
 * values.
 */
#include "support/screen_text.h"

namespace vossik::testing {

std::string rowText(const Screen& screen, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column)
    text.push_back(static_cast<char>(screen.cell(column, row).ch));
  return text;
}

std::string rowTrimmed(const Screen& screen, int row) {
  std::string text = rowText(screen, row);
  size_t end = text.find_last_not_of(' ');
  // A row of blanks finds no such character and gives an empty string.
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

uint8_t attrAt(const Screen& screen, int column, int row) {
  return screen.cell(column, row).attr;
}

}  // namespace vossik::testing
