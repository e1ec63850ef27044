/*
 * Joins the program to a screen, a keyboard and a clock. Output calls change the screen held in
 * memory, and the sink is handed that screen when a key is awaited, a delay begins or flush is
 * called. Keys pass from nextByte through nextKey, which joins two-byte keys, to the public
 * readers. Output, input and delay calls check for a break first; flush, showRunError and finish
 * do not.
 */
#include "platform/console.h"

#include "platform/clock.h"
#include "platform/decimal.h"
#include "platform/run_error.h"

namespace vossik {

Console::Console(ScreenSink& sink, Keyboard& keyboard, Clock& clock)
    : sink_(sink), keyboard_(keyboard), clock_(clock) {}

void Console::clrScr() {
  checkBreak();
  // The sink sees the screen before its contents are wiped, and only when the window covers the
  // whole screen.
  if (screen_.fullWindow()) sink_.beforeWholeClear(screen_);
  screen_.clrScr();
}

void Console::clrEol() {
  checkBreak();
  screen_.clrEol();
}

void Console::gotoXY(int x, int y) {
  checkBreak();
  screen_.gotoXY(x, y);
}

void Console::window(int left, int top, int right, int bottom) {
  checkBreak();
  screen_.window(left, top, right, bottom);
}

void Console::textColor(int colour) {
  checkBreak();
  screen_.textColor(colour);
}

void Console::textBackground(int colour) {
  checkBreak();
  screen_.textBackground(colour);
}

void Console::write(std::string_view bytes) {
  checkBreak();
  screen_.write(bytes);
}

void Console::writeData(std::string_view bytes) {
  checkBreak();
  screen_.writeGlyphs(bytes);
}

void Console::write(long number) {
  write(std::to_string(number));
}

void Console::writeLine(std::string_view bytes) {
  write(bytes);
  // Goes straight to the screen, so no second break check can come between the text and its line
  // end.
  screen_.write("\r\n");
}

void Console::hideCursor() {
  checkBreak();
  screen_.setCursorVisible(false);
}

void Console::showCursor() {
  checkBreak();
  screen_.setCursorVisible(true);
}

void Console::bell() {
  write("\a");
}

uint8_t Console::nextByte(bool readStarts) {
  checkBreak();
  if (readStarts) {
    sink_.beforeRead(screen_);
  } else {
    sink_.flush(screen_);
  }
  uint8_t byte = keyboard_.readKey();
  // Checked again because a break may arrive while readKey waits.
  checkBreak();
  return byte;
}

Key Console::nextKey(bool readStarts) {
  uint8_t byte = nextByte(readStarts);
  if (skipLineFeed_) {
    // Cleared whatever the byte is, so only a line feed directly after the carriage return is
    // dropped. For 13, 10, 65 the line ends at 13 and the next key is 65.
    skipLineFeed_ = false;
    if (byte == 10) byte = nextByte(false);
  }
  // DOS sends an extended key as 0 and its scan code: the two are one key.
  if (byte == 0) return Key{true, nextByte(false)};
  return Key{false, byte};
}

Key Console::readKey() {
  return nextKey(true);
}

uint8_t Console::readPlainKey() {
  for (;;) {
    Key key = readKey();
    if (!key.extended) return key.code;
  }
}

std::string Console::readLine(size_t maxLength) {
  std::string line;
  for (bool first = true;; first = false) {
    Key key = nextKey(first);
    if (key.extended) continue;
    uint8_t byte = key.code;
    if (byte == 13 || byte == 10) {
      skipLineFeed_ = byte == 13;
      writeLine();
      return line;
    }
    if (byte == 8 || byte == 127) {
      if (line.empty()) continue;
      line.pop_back();
      // At the window's left edge there is no cell to step back to on this row, so the byte leaves
      // the line but the screen stays unchanged.
      if (screen_.cursorColumn() > screen_.currentWindow().left) write("\b \b");
      continue;
    }
    // Control bytes and bytes beyond maxLength are dropped without echo; the read goes on until a
    // line end.
    if (byte < 32 || line.size() >= maxLength) continue;
    line.push_back(static_cast<char>(byte));
    screen_.writeByte(byte);
  }
}

namespace {
bool isBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}
}  // namespace

std::optional<int> Console::readNumber() {
  for (;;) {
    std::string line = readLine();
    size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    if (start == line.size()) continue;  // a blank line: the number is still to come
    size_t end = start;
    while (end < line.size() && !isBlank(line[end])) ++end;
    // Only the first word counts: "  12 34" passes "12" to the parser, whose result is returned
    // without asking again.
    return parseDecimal16(std::string_view(line).substr(start, end - start));
  }
}

void Console::delay(int milliseconds) {
  checkBreak();
  // Shows everything written so far before the wait, not after it.
  sink_.flush(screen_);
  clock_.pause(milliseconds);
  checkBreak();
}

void Console::flush() {
  sink_.flush(screen_);
}

void Console::showRunError(const std::string& line) {
  // The line comes from outside the program's windows, as DOS wrote it:
  // across the whole screen, from where the cursor stands.
  if (screen_.anchored() && !screen_.fullWindow()) {
    // The position is taken before the window changes and set again after it; in the full window,
    // the coordinates count from the screen's own corner.
    int column = screen_.cursorColumn();
    int row = screen_.cursorRow();
    screen_.window(1, 1, Screen::kColumns, Screen::kRows);
    screen_.gotoXY(column, row);
  }
  sink_.showRunError(screen_, line);
}

void Console::finish() {
  sink_.finish(screen_);
}

}  // namespace vossik
