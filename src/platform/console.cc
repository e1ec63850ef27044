#include "platform/console.h"

#include "platform/clock.h"
#include "platform/decimal.h"
#include "platform/keyboard.h"
#include "platform/run_error.h"

namespace vossik {

Console::Console(ScreenSink& sink, Keyboard& keyboard, Clock& clock)
    : sink_(sink), keyboard_(keyboard), clock_(clock) {}

void Console::clrScr() {
  checkBreak();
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

uint8_t Console::nextKey() {
  checkBreak();
  sink_.flush(screen_);
  uint8_t key = keyboard_.readKey();
  checkBreak();
  return key;
}

uint8_t Console::readKey() {
  uint8_t key = nextKey();
  if (skipLineFeed_) {
    skipLineFeed_ = false;
    if (key == 10) key = nextKey();
  }
  return key;
}

std::string Console::readLine(size_t maxLength) {
  std::string line;
  for (;;) {
    uint8_t key = readKey();
    if (key == 0) {  // an extended key: its scan code goes with it
      readKey();
      continue;
    }
    if (key == 13 || key == 10) {
      skipLineFeed_ = key == 13;
      writeLine();
      return line;
    }
    if (key == 8 || key == 127) {
      if (line.empty()) continue;
      line.pop_back();
      if (screen_.cursorColumn() > screen_.currentWindow().left) write("\b \b");
      continue;
    }
    if (key < 32 || line.size() >= maxLength) continue;
    line.push_back(static_cast<char>(key));
    screen_.writeByte(key);
  }
}

namespace {
bool isBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}
}  // namespace

int Console::readNumber(const std::string& place) {
  for (;;) {
    std::string line = readLine();
    size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    if (start == line.size()) continue;  // a blank line: the number is still to come
    size_t end = start;
    while (end < line.size() && !isBlank(line[end])) ++end;
    std::optional<int> value = parseDecimal16(std::string_view(line).substr(start, end - start));
    if (!value) throw RunError(kInvalidNumericFormat, place);
    return *value;
  }
}

void Console::delay(int milliseconds) {
  checkBreak();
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
