#include "platform/transcript.h"

#include <utility>

#include "platform/cp437.h"

namespace vossik {

std::string transcriptOf(const Screen& screen) {
  std::string lines;
  for (int row = 1; row <= Screen::kRows; ++row) {
    // Byte 0 draws as a space, so it counts as a blank like 32.
    int last = Screen::kColumns;
    while (last >= 1 && (screen.cell(last, row).ch == ' ' || screen.cell(last, row).ch == 0)) --last;
    if (last == 0) continue;
    for (int column = 1; column <= last; ++column) lines += cp437GlyphUtf8(screen.cell(column, row).ch);
    lines += '\n';
  }
  return lines;
}

TranscriptWriter::TranscriptWriter(std::function<void(std::string_view)> out,
                                   std::function<void(std::string_view)> err)
    : out_(std::move(out)), err_(std::move(err)) {}

void TranscriptWriter::flush(Screen& screen) {
  // The screen's rows already hold this text; it is written with them.
  screen.takeUnanchoredText();
}

void TranscriptWriter::beforeWholeClear(Screen& screen) {
  screen.takeUnanchoredText();
  std::string lines = transcriptOf(screen);
  if (!lines.empty()) out_(lines);
}

void TranscriptWriter::showRunError(Screen&, const std::string& line) {
  err_(cp437ToUtf8(line) + "\n");
}

void TranscriptWriter::finish(Screen& screen) {
  if (finished_) return;
  finished_ = true;
  beforeWholeClear(screen);
}

}  // namespace vossik
