// Without a terminal (cron, pipes): at each whole-screen clear and at the end
// of the run, the rows of the screen that hold anything but blanks, trailing
// blanks cut, as UTF-8 lines (outside a UTF-8 locale as ASCII, box lines
// as '-', '|' and '+'); before each key or line read, the rows not yet
// written as they stand, so that a question comes before its answer is read.
// A row counts as not yet written when it was cleared or changed since it was
// last written, so a question asked again on its row is written again. No
// escape sequences and no bells.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/text_mode/screen.h"
#include "platform/text_mode/screen_sink.h"

namespace vossik {

enum class TranscriptGlyphs { Utf8, Ascii };

// The transcript lines of `screen`, each ended by LF.
std::string transcriptOf(const Screen& screen, TranscriptGlyphs glyphs = TranscriptGlyphs::Utf8);
// `bytes` (code page 437) as the transcript writes them.
std::string transcriptText(std::string_view bytes, TranscriptGlyphs glyphs);

class TranscriptWriter : public ScreenSink {
 public:
  // `out` gets the transcript (standard output), `err` the run-time error
  // line (standard error).
  TranscriptWriter(std::function<void(std::string_view)> out, std::function<void(std::string_view)> err,
                   TranscriptGlyphs glyphs = TranscriptGlyphs::Utf8);

  void flush(Screen& screen) override;
  void beforeRead(Screen& screen) override;
  void beforeWholeClear(Screen& screen) override;
  void showRunError(Screen& screen, const std::string& line) override;
  void finish(Screen& screen) override;

 private:
  // Writes the rows that were cleared or changed since they were last
  // written (since the last whole-screen clear, every row that holds
  // anything).
  void writeNewRows(const Screen& screen);

  // A row as last written: its text, and the screen's change count of the
  // row then.
  struct WrittenRow {
    std::string line;
    uint32_t changes = 0;
  };

  std::function<void(std::string_view)> out_;
  std::function<void(std::string_view)> err_;
  TranscriptGlyphs glyphs_;
  std::array<WrittenRow, Screen::kRows> written_;  // each row as last written, or empty
  bool finished_ = false;
};

}  // namespace vossik
