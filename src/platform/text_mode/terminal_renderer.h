// Draws the Screen model on a terminal with ECMA-48/xterm sequences: only
// the cells that changed since the last flush, autowrap off while the run
// lasts, one complete SGR per colour change, bells as BEL; glyphs in UTF-8,
// or in ASCII and line drawing where the terminal does not take UTF-8.
// Pure: it turns screens into bytes; a byte sink writes them.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/text_mode/screen.h"
#include "platform/text_mode/screen_sink.h"

namespace vossik {

// The bytes that put back what the renderer changed: default colours, the
// cursor shown, autowrap on. Safe to send more than once, and a plain array
// so that a signal handler can write it.
inline constexpr char kTerminalRestoreSequence[] = "\x1b[0m\x1b[?25h\x1b[?7h";

// What a terminal takes for glyphs: UTF-8, or, where its character set is
// another, printable ASCII with the line-drawing set for box lines.
enum class TerminalGlyphs { Utf8, AsciiLineDrawing };

class TerminalRenderer : public ScreenSink {
 public:
  // `out` receives the bytes to send; `columns` and `rows` are the
  // terminal's size (cells outside it are not drawn).
  TerminalRenderer(std::function<void(std::string_view)> out, int columns = 80, int rows = 25,
                   TerminalGlyphs glyphs = TerminalGlyphs::Utf8);

  void flush(Screen& screen) override;
  void beforeWholeClear(Screen& screen) override;
  void showRunError(Screen& screen, const std::string& line) override;
  // The last flush, then restoreSequence(). Later calls send nothing.
  void finish(Screen& screen) override;

  // A new terminal size: forget what it shows and repaint at the next flush.
  void resize(int columns, int rows);

  static std::string_view restoreSequence() { return kTerminalRestoreSequence; }

 private:
  struct Shown {
    bool known = false;  // false: the terminal shows something we never drew
    Cell cell;
  };
  // Appends to pending_ what a flush sends: text written while the screen
  // was not anchored, the changed cells, cursor, its visibility and bells.
  void collect(Screen& screen);
  void drawChanges(const Screen& screen);
  void moveTo(int column, int row);
  void setAttr(uint8_t attr);
  // Appends the glyph of `byte`, switching the line-drawing set on or off
  // as it needs.
  void putGlyph(uint8_t byte);
  // Hands pending_ to `out`, switching autowrap off before the first bytes.
  void emit();

  std::function<void(std::string_view)> out_;
  int columns_;
  int rows_;
  TerminalGlyphs glyphs_;
  bool lineDrawing_ = false;  // the line-drawing set is selected; never between flushes
  std::array<Shown, Screen::kColumns * Screen::kRows> shown_{};
  bool started_ = false;         // autowrap switched off
  bool anchoredSeen_ = false;    // the model has been placed on the terminal
  bool repaintPending_ = false;  // after a resize: clear, then draw again
  int cursorColumn_ = 0;         // where the terminal's cursor stands; 0 unknown
  int cursorRow_ = 0;
  int lastAttr_ = -1;  // -1 unknown
  bool cursorVisible_ = true;
  long bellsSent_ = 0;
  bool finished_ = false;
  std::string pending_;
};

}  // namespace vossik
