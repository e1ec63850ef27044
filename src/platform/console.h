// The DOS console operations the commands use: a Screen model written by the
// DOS rules, keys and lines from the Keyboard, and the flush points at which
// the screen reaches the terminal or the transcript.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/text_mode/screen.h"
#include "platform/text_mode/screen_sink.h"

namespace vossik {

class Clock;

class Console {
 public:
  // The sink, keyboard and clock outlive the console.
  Console(ScreenSink& sink, Keyboard& keyboard, Clock& clock);

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // Screen operations. Each checks the break flag first and throws
  // BreakRequested when a break is pending.
  void clrScr();
  void clrEol();
  void gotoXY(int x, int y);
  void window(int left, int top, int right, int bottom);
  void fullWindow() { window(1, 1, Screen::kColumns, Screen::kRows); }
  void textColor(int colour);
  void textBackground(int colour);
  int whereX() const { return screen_.whereX(); }
  int whereY() const { return screen_.whereY(); }
  void write(std::string_view bytes);
  void write(long number);
  void writeLine(std::string_view bytes = {});  // bytes, then CR LF
  // Text taken from files or user records (names, paths, readme lines):
  // every byte is drawn as its glyph, so no data byte acts as a control.
  void writeData(std::string_view bytes);
  void hideCursor();
  void showCursor();
  void bell();

  // Input; each is a flush point. readKey gives one key without echo, an
  // extended key whole.
  Key readKey();
  // The answer to a question that names only plain keys: keys until a plain
  // one comes, every extended key ignored whole.
  uint8_t readPlainKey();
  // A line with echo in the current colours, Backspace editing, up to
  // `maxLength` characters; Enter ends it and echoes a line end. Extended
  // keys, Escape and other controls are ignored.
  std::string readLine(size_t maxLength = 127);
  // A signed 16-bit number from typed lines: blanks and empty lines are
  // skipped, the number ends at a blank, the rest of its line is dropped.
  // Nothing when the typed word is no such number.
  std::optional<int> readNumber();

  // Waits, after sending the screen (a flush point).
  void delay(int milliseconds);
  void flush();

  // The ends of the run; see ScreenSink.
  void showRunError(const std::string& line);
  void finish();

 private:
  // One key; `readStarts` when it begins a key or line read (see
  // ScreenSink::beforeRead), not for the later keys of a line.
  Key nextKey(bool readStarts);
  uint8_t nextByte(bool readStarts);

  Screen screen_;
  ScreenSink& sink_;
  Keyboard& keyboard_;
  Clock& clock_;
  bool skipLineFeed_ = false;  // a line ended by CR; an LF right after it goes
};

}  // namespace vossik
