/*
 * Writes the screen's rows as plain text lines, with no cursor movement or colour. Before a read
 * or a whole clear, writeNewRows compares each row with its record in written_ and sends the
 * differing ones in a single call. Unanchored text is taken and dropped at each flush point, since
 * the cells hold it as well.
 */
#include "platform/text_mode/transcript.h"

#include <utility>

#include "platform/text_mode/ascii_glyphs.h"
#include "platform/text_mode/cp437.h"

namespace vossik {

namespace {

// A row's transcript line, trailing blanks cut; empty for a blank row.
std::string rowLine(const Screen& screen, int row, TranscriptGlyphs glyphs) {
  // Byte 0 draws as a space, so it counts as a blank like 32.
  int last = Screen::kColumns;
  while (last >= 1 && (screen.cell(last, row).ch == ' ' || screen.cell(last, row).ch == 0)) --last;
  // For a blank row last has reached 0, so this stays empty and callers skip the row.
  std::string bytes;
  for (int column = 1; column <= last; ++column)
    bytes.push_back(static_cast<char>(screen.cell(column, row).ch));
  return transcriptText(bytes, glyphs);
}

}  // namespace

std::string transcriptText(std::string_view bytes, TranscriptGlyphs glyphs) {
  return glyphs == TranscriptGlyphs::Ascii ? cp437ToAscii(bytes) : cp437ToUtf8(bytes);
}

std::string transcriptOf(const Screen& screen, TranscriptGlyphs glyphs) {
  std::string lines;
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::string line = rowLine(screen, row, glyphs);
    if (!line.empty()) lines += line + '\n';
  }
  return lines;
}

TranscriptWriter::TranscriptWriter(std::function<void(std::string_view)> out,
                                   std::function<void(std::string_view)> err, TranscriptGlyphs glyphs)
    : out_(std::move(out)), err_(std::move(err)), glyphs_(glyphs) {}

void TranscriptWriter::flush(Screen& screen) {
  // The screen's rows already hold this text; it is written with them.
  screen.takeUnanchoredText();
}

void TranscriptWriter::beforeRead(Screen& screen) {
  screen.takeUnanchoredText();
  writeNewRows(screen);
}

void TranscriptWriter::beforeWholeClear(Screen& screen) {
  screen.takeUnanchoredText();
  writeNewRows(screen);
  // Forgetting the records makes each non-blank row count as new after the clear, even one with
  // the same text.
  written_.fill(WrittenRow{});
}

void TranscriptWriter::writeNewRows(const Screen& screen) {
  std::string lines;
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::string line = rowLine(screen, row, glyphs_);
    WrittenRow& written = written_[static_cast<size_t>(row - 1)];
    const uint32_t changes = screen.rowChanges(row);
    // Text alone is not enough: "Name?" recorded at count 5, blanked (10) and typed again (15) has
    // equal text but is written again.
    if (line.empty() || (line == written.line && changes == written.changes)) continue;
    lines += line + '\n';
    // The move empties line, so it has to follow the append above.
    written = WrittenRow{std::move(line), changes};
  }
  if (!lines.empty()) out_(lines);
}

// Goes straight to err_ and leaves the screen alone, so the line does not enter the transcript
// rows.
void TranscriptWriter::showRunError(Screen&, const std::string& line) {
  err_(transcriptText(line, glyphs_) + "\n");
}

void TranscriptWriter::finish(Screen& screen) {
  // The records are reset on the way out, so without this check a second call would write the rows
  // again.
  if (finished_) return;
  finished_ = true;
  beforeWholeClear(screen);
}

}  // namespace vossik
