#include "platform/text_mode/terminal_renderer.h"

#include <algorithm>
#include <utility>

#include "platform/text_mode/ascii_glyphs.h"
#include "platform/text_mode/cp437.h"

namespace vossik {
namespace {

constexpr uint8_t kDefaultAttr = Screen::kStartAttr;

// DOS numbers colours blue-green-red from bit 0, ECMA-48 red-green-blue.
int ansiColour(int dosColour) {
  return ((dosColour & 1) << 2) | (dosColour & 2) | ((dosColour & 4) >> 2);
}

// One complete SGR for an attribute, starting from 0 so that nothing depends
// on what the terminal kept. Light grey on black is the terminal's own
// default pair; every other attribute names both colours, so that a light
// theme cannot turn an explicit black or grey into its own background.
std::string sgrFor(uint8_t attr) {
  std::string sgr = "\x1b[0";
  if ((attr & 0x7F) != kDefaultAttr) {
    int foreground = attr & 0x0F;
    int base = foreground >= 8 ? 90 : 30;
    sgr += ';' + std::to_string(base + ansiColour(foreground & 7));
    sgr += ';' + std::to_string(40 + ansiColour((attr >> 4) & 7));
  }
  if (attr & 0x80) sgr += ";5";
  sgr += 'm';
  return sgr;
}

int index(int column, int row) {
  return (row - 1) * Screen::kColumns + (column - 1);
}

}  // namespace

TerminalRenderer::TerminalRenderer(std::function<void(std::string_view)> out, int columns, int rows,
                                   TerminalGlyphs glyphs)
    : out_(std::move(out)),
      columns_(columns > 0 ? columns : 80),
      rows_(rows > 0 ? rows : 25),
      glyphs_(glyphs) {}

void TerminalRenderer::flush(Screen& screen) {
  if (finished_) return;
  collect(screen);
  emit();
}

void TerminalRenderer::beforeWholeClear(Screen& screen) {
  if (finished_) return;
  collect(screen);
  pending_ += "\x1b[0m\x1b[H\x1b[2J";
  // The terminal now shows blanks in its default colours; the model's clear
  // that follows paints coloured blanks, if any, through the next diff.
  shown_.fill(Shown{true, Cell{' ', kDefaultAttr}});
  cursorColumn_ = 1;
  cursorRow_ = 1;
  lastAttr_ = kDefaultAttr;
  anchoredSeen_ = true;
  repaintPending_ = false;
  emit();
}

void TerminalRenderer::showRunError(Screen& screen, const std::string& line) {
  // Through the model, so the line shows at its cursor and the screen stays
  // what the terminal shows; before anchoring it leaves as plain text. The
  // place in it names a file as the sysop wrote it (a path from
  // members.cfg): data, so every byte of the line is drawn as its glyph.
  screen.writeGlyphs(line);
  screen.write("\r\n");
  flush(screen);
}

void TerminalRenderer::finish(Screen& screen) {
  if (finished_) return;
  flush(screen);
  out_(restoreSequence());
  finished_ = true;
}

void TerminalRenderer::resize(int columns, int rows) {
  columns_ = columns > 0 ? columns : 80;
  rows_ = rows > 0 ? rows : 25;
  // Before anything was placed there is nothing of ours to repaint.
  if (!anchoredSeen_) return;
  shown_.fill(Shown{});
  repaintPending_ = true;
  cursorColumn_ = 0;
  cursorRow_ = 0;
  lastAttr_ = -1;
}

void TerminalRenderer::collect(Screen& screen) {
  Screen::UnanchoredText text = screen.takeUnanchoredText();
  if (!text.bytes.empty()) {
    // Where the terminal's cursor stands is unknown, so this text goes out
    // as it was written: only the console's own controls act, every other
    // byte (data too) is its glyph. Bells are sent with the count below.
    for (size_t i = 0; i < text.bytes.size(); ++i) {
      char c = text.bytes[i];
      uint8_t byte = static_cast<uint8_t>(c);
      bool control = text.control[i] && (byte == 7 || byte == 8 || byte == 10 || byte == 13);
      if (control && byte == 7) continue;
      if (control) {
        pending_ += c;
      } else {
        putGlyph(byte);
      }
    }
    cursorColumn_ = 0;
    cursorRow_ = 0;
  }

  if (screen.anchored()) {
    anchoredSeen_ = true;
    if (repaintPending_) {
      pending_ += "\x1b[0m\x1b[2J";
      lastAttr_ = kDefaultAttr;
      repaintPending_ = false;
    }
    drawChanges(screen);
    moveTo(std::min(screen.cursorColumn(), columns_), std::min(screen.cursorRow(), rows_));
  }
  // Back to ASCII at the end of every flush, so that whatever else writes
  // to the terminal (an error line, the shell after the run) shows letters.
  if (lineDrawing_) {
    pending_ += "\x1b(B";
    lineDrawing_ = false;
  }

  if (screen.cursorVisible() != cursorVisible_) {
    cursorVisible_ = screen.cursorVisible();
    pending_ += cursorVisible_ ? "\x1b[?25h" : "\x1b[?25l";
  }
  for (; bellsSent_ < screen.bells(); ++bellsSent_) pending_ += '\a';
}

void TerminalRenderer::drawChanges(const Screen& screen) {
  int lastRow = std::min(rows_, Screen::kRows);
  int lastColumn = std::min(columns_, Screen::kColumns);
  for (int row = 1; row <= lastRow; ++row) {
    for (int column = 1; column <= lastColumn; ++column) {
      Shown& shown = shown_[index(column, row)];
      const Cell& cell = screen.cell(column, row);
      // A cell the terminal shows from before us is left alone unless the
      // program stored something there.
      bool draw = shown.known ? shown.cell != cell : screen.touched(column, row);
      if (!draw) continue;
      moveTo(column, row);
      setAttr(cell.attr);
      putGlyph(cell.ch);
      shown = Shown{true, cell};
      // With autowrap off terminals differ at the right margin: place the
      // cursor again before the next glyph.
      cursorColumn_ = column < columns_ ? column + 1 : 0;
    }
  }
}

void TerminalRenderer::moveTo(int column, int row) {
  if (column == cursorColumn_ && row == cursorRow_) return;
  pending_ += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
  cursorColumn_ = column;
  cursorRow_ = row;
}

void TerminalRenderer::setAttr(uint8_t attr) {
  if (attr == lastAttr_) return;
  pending_ += sgrFor(attr);
  lastAttr_ = attr;
}

void TerminalRenderer::putGlyph(uint8_t byte) {
  if (glyphs_ == TerminalGlyphs::Utf8) {
    pending_ += cp437GlyphUtf8(byte);
    return;
  }
  AsciiGlyph glyph = asciiGlyph(byte);
  if (glyph.lineDrawing != lineDrawing_) {
    pending_ += glyph.lineDrawing ? "\x1b(0" : "\x1b(B";
    lineDrawing_ = glyph.lineDrawing;
  }
  pending_ += glyph.ch;
}

void TerminalRenderer::emit() {
  if (pending_.empty()) return;
  if (!started_) {
    // Autowrap off, so that a glyph in the last column can neither wrap nor
    // scroll the terminal: the model does its own wrapping. An ASCII
    // terminal also gets its ASCII set, whatever an earlier program left.
    pending_.insert(0, glyphs_ == TerminalGlyphs::Utf8 ? "\x1b[?7l" : "\x1b[?7l\x1b(B");
    started_ = true;
  }
  out_(pending_);
  pending_.clear();
}

}  // namespace vossik
