/*
 * Checks the exact bytes TerminalRenderer sends for a Screen, and then their effect on a simulated
 * terminal. The screen is changed first and flush then sends the difference from what the terminal
 * already shows; for a whole clear, beforeWholeClear comes ahead of clrScr. The early tests
 * compare escape sequences literally, many of them after a first clear that uses up the start-up
 * sequences. The random test feeds the stream to VtInterpreter and compares cells, colours, cursor
 * and bells with the model after flushes and at finish.
 */
#include "platform/text_mode/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "platform/text_mode/ascii_glyphs.h"
#include "platform/text_mode/cp437.h"
#include "support/vt_interpreter.h"

namespace vossik {
namespace {

using testing::VtInterpreter;

// A screen and a renderer whose output is kept per call of `out`.
struct Rig {
  // The callback captures this, so a Rig must stay where it was built: a copy would still append
  // to the first one's sent.
  explicit Rig(int columns = 80, int rows = 25, TerminalGlyphs glyphs = TerminalGlyphs::Utf8)
      : renderer(
            [this](std::string_view bytes) {
              sent += bytes;
              ++writes;
            },
            columns, rows, glyphs) {}

  std::string flush() {
    sent.clear();
    renderer.flush(screen);
    return sent;
  }
  // A whole-screen clear as the console makes it: the sink first, then the model.
  std::string wholeClear() {
    sent.clear();
    renderer.beforeWholeClear(screen);
    screen.clrScr();
    return sent;
  }

  // Declared ahead of renderer, whose callback uses sent and writes: members are built in this
  // order and destroyed in reverse.
  Screen screen;
  std::string sent;
  int writes = 0;
  TerminalRenderer renderer;
};

TEST(TerminalRenderer, FirstClearSwitchesAutowrapOffAndClearsInDefaultColours) {
  Rig rig;
  EXPECT_EQ(rig.wholeClear(), "\x1b[?7l\x1b[0m\x1b[H\x1b[2J");
  // The model's clear in the start colours is what the terminal already shows.
  EXPECT_EQ(rig.flush(), "");
  // The flush with nothing to send did not call the sink at all; the one write is the clear.
  EXPECT_EQ(rig.writes, 1);
}

TEST(TerminalRenderer, ChangesAfterAClear) {
  struct Case {
    const char* label;
    std::function<void(Screen&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"one cell placed and coloured",
       [](Screen& s) {
         // CUP takes row before column, so (10, 5) becomes 5;10. Colour 14 is bright 6, which is
         // ANSI 3 and gives 93; background 1 is ANSI 4 and gives 44. No CUP follows the A, as both
         // cursors then stand at column 11.
         s.gotoXY(10, 5);
         s.textColor(14);
         s.textBackground(1);
         s.write("A");
       },
       "\x1b[5;10H\x1b[0;93;44mA"},
      {"start colours as the terminal's defaults",
       [](Screen& s) {
         s.setTextAttr(0x1E);
         s.write("A");
         s.setTextAttr(7);
         s.write("B");
       },
       "\x1b[0;93;44mA\x1b[0mB"},
      {"colour bits swapped", [](Screen& s) { s.setTextAttr(0x71), s.write("x"); }, "\x1b[0;34;47mx"},
      {"red", [](Screen& s) { s.setTextAttr(0x04), s.write("x"); }, "\x1b[0;31;40mx"},
      {"dark grey is bright black", [](Screen& s) { s.setTextAttr(0x08), s.write("x"); }, "\x1b[0;90;40mx"},
      {"black on black stays explicit", [](Screen& s) { s.setTextAttr(0x00), s.write("x"); },
       "\x1b[0;30;40mx"},
      {"light grey on blue names both", [](Screen& s) { s.setTextAttr(0x17), s.write("x"); },
       "\x1b[0;37;44mx"},
      {"blinking start colours", [](Screen& s) { s.textColor(135), s.write("x"); }, "\x1b[0;5mx"},
      {"blinking light cyan on blue",
       [](Screen& s) {
         s.textBackground(1);
         s.textColor(139);
         s.write("x");
       },
       "\x1b[0;96;44;5mx"},
      {"one SGR per change of attribute",
       [](Screen& s) {
         s.setTextAttr(0x1E);
         s.write("ab");
         s.setTextAttr(0x1F);
         s.write("c");
       },
       "\x1b[0;93;44mab\x1b[0;97;44mc"},
      {"ESC from data drawn as its arrow", [](Screen& s) { s.write("\x1b[2J"); }, "\u2190[2J"},
      {"byte 0 drawn as a space",
       [](Screen& s) {
         // setCell leaves the model's cursor at (1, 1), while drawing the space moved the
         // terminal's to column 2, so a CUP brings it back. The space is sent although the cell
         // looked blank before.
         s.setCell(1, 1, Cell{0, 7});
       },
       " \x1b[1;1H"},
      {"a gap is crossed with CUP, then the cursor is placed",
       [](Screen& s) {
         s.write("a");
         s.setCell(5, 1, Cell{'b', 7});
       },
       "a\x1b[1;5Hb\x1b[1;2H"},
      {"the last column: CUP again after it",
       [](Screen& s) {
         // With autowrap off the terminal's cursor stays in column 80, but the model has wrapped
         // to row 2, so the position must be sent.
         s.gotoXY(80, 1);
         s.write("z");
       },
       "\x1b[1;80Hz\x1b[2;1H"},
      {"bells after the cells, one per bell", [](Screen& s) { s.write("a\a\a"); }, "a\a\a"},
      {"cursor only", [](Screen& s) { s.gotoXY(3, 4); }, "\x1b[4;3H"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.wholeClear();
    c.change(rig.screen);
    EXPECT_EQ(rig.flush(), c.expected) << c.label;
    EXPECT_EQ(rig.flush(), "") << c.label << ": nothing changed since";
  }
}

TEST(TerminalRenderer, AsciiTerminalGetsLineDrawingForBoxesAndAsciiForTheRest) {
  {
    Rig rig(80, 25, TerminalGlyphs::AsciiLineDrawing);
    // The first bytes also select the ASCII set, whatever was selected before.
    EXPECT_EQ(rig.wholeClear(), "\x1b[?7l\x1b(B\x1b[0m\x1b[H\x1b[2J");
  }
  struct Case {
    const char* label;
    std::string bytes;
    std::string expected;
  };
  // ESC ( 0 selects line drawing and ESC ( B goes back; a switch is sent where the set changes,
  // not per character. In the second case x needs the drawing set, -A plain ASCII, x the drawing
  // set again, and the closing ESC ( B leaves the terminal in ASCII.
  const Case cases[] = {
      {"a double box line, back to ASCII at the end", "\xc9\xcd\xbb", "\x1b(0lqk\x1b(B"},
      {"switching between lines and letters", "\xba-A\xb3", "\x1b(0x\x1b(B-A\x1b(0x\x1b(B"},
      {"shades, accents and Greek as ASCII", "\xb0\xb1\xb2\xdb-\x82\x80\xa4\xe1", ".:##-eCns"},
      {"ESC and byte 0 from data", std::string("\x1b\0x", 3), "< x"},
      {"letters of the line-drawing set stay letters", "lqkx", "lqkx"},
  };
  for (const Case& c : cases) {
    Rig rig(80, 25, TerminalGlyphs::AsciiLineDrawing);
    rig.wholeClear();
    rig.screen.write(c.bytes);
    EXPECT_EQ(rig.flush(), c.expected) << c.label;
  }
  {
    Rig rig(80, 25, TerminalGlyphs::AsciiLineDrawing);
    // CR and LF mean the same in either set, so the switch back waits until the end of the flush.
    rig.screen.write("Hi \xcd\r\n");
    EXPECT_EQ(rig.flush(), "\x1b[?7l\x1b(BHi \x1b(0q\r\n\x1b(B") << "text before anchoring";
  }
}

TEST(TerminalRenderer, CursorVisibilitySentOnlyWhenItChanges) {
  Rig rig;
  rig.wholeClear();
  rig.screen.setCursorVisible(false);
  EXPECT_EQ(rig.flush(), "\x1b[?25l");
  EXPECT_EQ(rig.flush(), "");
  rig.screen.setCursorVisible(true);
  EXPECT_EQ(rig.flush(), "\x1b[?25h");
}

TEST(TerminalRenderer, SmallerTerminalGetsOnlyTheCellsThatFit) {
  Rig rig(60, 20);
  rig.wholeClear();
  // Column 70 and row 22 both lie outside 60 by 20, so far and low produce no output. Of ab,
  // columns 59 and 60 just fit.
  rig.screen.gotoXY(70, 5);
  rig.screen.write("far");
  rig.screen.gotoXY(10, 22);
  rig.screen.write("low");
  rig.screen.gotoXY(59, 3);
  rig.screen.write("ab");
  // The cursor at column 61 is clamped to the terminal's last column.
  EXPECT_EQ(rig.flush(), "\x1b[3;59Hab\x1b[3;60H");
  rig.screen.gotoXY(5, 25);
  EXPECT_EQ(rig.flush(), "\x1b[20;5H");
}

TEST(TerminalRenderer, TextBeforeAnchoringGoesOutPlainAtTheTerminalsCursor) {
  Rig rig;
  // The bell was written before the line end but is sent after the text, and the ESC comes out as
  // an arrow.
  rig.screen.write("Hi \x1b!\a\r\n");
  EXPECT_EQ(rig.flush(), "\x1b[?7lHi \u2190!\r\n\a");
  // Anchored by gotoXY: only cells stored from now on are drawn, so what
  // the terminal showed before stays. Its colours were never set: SGR 0.
  rig.screen.gotoXY(5, 3);
  rig.screen.write("X");
  EXPECT_EQ(rig.flush(), "\x1b[3;5H\x1b[0mX");
  EXPECT_EQ(rig.flush(), "");
}

TEST(TerminalRenderer, RunErrorLine) {
  // The place names a path from members.cfg: its LF, BS and BEL are glyphs.
  const std::string line = "Runtime error 3 at open b\nb\bc\a/mwork/users.dat.";
  const std::string drawn = "Runtime error 3 at open b\u25d9b\u25d8c\u2022/mwork/users.dat.";
  {
    Rig rig;  // before anchoring: a plain line at the terminal's cursor
    rig.renderer.showRunError(rig.screen, line);
    EXPECT_EQ(rig.sent, "\x1b[?7l" + drawn + "\r\n");
  }
  {
    Rig rig;  // after anchoring: at the model's cursor, in its colours
    rig.wholeClear();
    rig.screen.gotoXY(1, 24);
    rig.screen.setTextAttr(0x1E);
    rig.sent.clear();
    // The model moves on to row 25 after the line, and since the screen is anchored that shows as
    // a CUP, not as CR LF.
    rig.renderer.showRunError(rig.screen, line);
    EXPECT_EQ(rig.sent, "\x1b[24;1H\x1b[0;93;44m" + drawn + "\x1b[25;1H");
  }
}

TEST(TerminalRenderer, DataBeforeAnchoringStaysGlyphs) {
  Rig rig;
  rig.screen.write("a\r\n");
  // write acts on CR LF; writeGlyphs treats the same bytes as data, so 13 and 10 come out as
  // U+266A and U+25D9.
  rig.screen.writeGlyphs("b\r\n\a\b");
  EXPECT_EQ(rig.flush(), "\x1b[?7la\r\nb\u266a\u25d9\u2022\u25d8");
}

TEST(TerminalRenderer, FinishFlushesRestoresOnceAndThenSendsNothing) {
  EXPECT_EQ(TerminalRenderer::restoreSequence(), "\x1b[0m\x1b[?25h\x1b[?7h");
  Rig rig;
  rig.wholeClear();
  rig.screen.write("a");
  rig.sent.clear();
  rig.renderer.finish(rig.screen);
  EXPECT_EQ(rig.sent, "a\x1b[0m\x1b[?25h\x1b[?7h");
  rig.sent.clear();
  // Text arriving after finish is dropped: neither a second finish nor a flush may write behind
  // the restore sequence.
  rig.screen.write("b");
  rig.renderer.finish(rig.screen);
  rig.renderer.flush(rig.screen);
  EXPECT_EQ(rig.sent, "");
}

// The glyph a model byte must show as.
char32_t expectedGlyph(uint8_t byte, TerminalGlyphs glyphs) {
  if (glyphs == TerminalGlyphs::Utf8) return cp437ToUnicode(byte);
  AsciiGlyph glyph = asciiGlyph(byte);
  return glyph.lineDrawing ? VtInterpreter::lineDrawingGlyph(glyph.ch) : glyph.ch;
}

// The VT cell a model cell must become: its glyph, and colours as ANSI
// numbers, light grey on black as the terminal's defaults.
VtInterpreter::Cell expectedCell(const Cell& cell, TerminalGlyphs glyphs) {
  // DOS keeps blue in bit 0 and red in bit 2, ANSI the reverse, so 1 swaps with 4 and 3 with 6
  // while 0, 2, 5 and 7 stay.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // DOS colour to ANSI
  VtInterpreter::Cell expected;
  expected.ch = expectedGlyph(cell.ch, glyphs);
  expected.blink = (cell.attr & 0x80) != 0;
  // Blink is masked out: 0x87 is still the default colours, just blinking. Otherwise 0x1E gives
  // foreground 3 + 8 = 11 and background 4.
  if ((cell.attr & 0x7F) != 7) {
    expected.foreground = kAnsi[cell.attr & 7] + (cell.attr & 8);
    expected.background = kAnsi[(cell.attr >> 4) & 7];
  }
  return expected;
}

std::string describe(const VtInterpreter::Cell& cell) {
  char text[64];
  std::snprintf(text, sizeof text, "U+%04X fg %d bg %d%s", static_cast<unsigned>(cell.ch), cell.foreground,
                cell.background, cell.blink ? " blinking" : "");
  return text;
}

// After finish the cursor is shown whatever the model says. Between
// flushes the terminal is always in its ASCII set.
::testing::AssertionResult terminalShows(const VtInterpreter& vt, const Screen& screen, int columns, int rows,
                                         bool finished = false,
                                         TerminalGlyphs glyphs = TerminalGlyphs::Utf8) {
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      VtInterpreter::Cell want = expectedCell(screen.cell(column, row), glyphs);
      const VtInterpreter::Cell& got = vt.cell(column, row);
      if (got != want)
        return ::testing::AssertionFailure() << "cell (" << column << "," << row << ") shows "
                                             << describe(got) << ", model " << describe(want);
    }
  }
  int wantColumn = std::min(screen.cursorColumn(), columns);
  int wantRow = std::min(screen.cursorRow(), rows);
  if (vt.cursorColumn() != wantColumn || vt.cursorRow() != wantRow)
    return ::testing::AssertionFailure() << "cursor at (" << vt.cursorColumn() << "," << vt.cursorRow()
                                         << "), model (" << wantColumn << "," << wantRow << ")";
  if (vt.cursorVisible() != (finished || screen.cursorVisible()))
    return ::testing::AssertionFailure() << "cursor visibility";
  // Both counts are totals since the start, so a bell lost or sent twice keeps the check failing
  // later on.
  if (vt.bells() != screen.bells()) return ::testing::AssertionFailure() << "bells " << vt.bells();
  if (!vt.problems().empty()) return ::testing::AssertionFailure() << "stream: " << vt.problems().front();
  // Once anchored, the cursor moves by escape sequences, so a raw CR, LF or BS would be data that
  // reached the terminal undrawn. Unanchored text does send CR LF, so this helper suits anchored
  // screens only.
  if (vt.plainControls() != 0) return ::testing::AssertionFailure() << "CR, LF or BS in the stream";
  if (vt.lineDrawing()) return ::testing::AssertionFailure() << "left in the line-drawing set";
  return ::testing::AssertionSuccess();
}

TEST(TerminalRenderer, ResizeClearsAndRepaintsWhatFits) {
  Rig rig;
  rig.wholeClear();
  rig.screen.setTextAttr(0x1E);
  rig.screen.write("abc");
  // Column 70 falls outside the new 60 columns, and the cursor set below at (75, 22) is clamped to
  // (60, 20).
  rig.screen.setCell(70, 2, Cell{'z', 0x4F});
  rig.screen.gotoXY(75, 22);
  rig.flush();
  rig.renderer.resize(60, 20);
  std::string repaint = rig.flush();
  EXPECT_EQ(repaint.rfind("\x1b[0m\x1b[2J", 0), 0u);
  // The terminal reflowed its old text; this is all it shows now.
  VtInterpreter vt(60, 20);
  // The renderer sent this with its first clear and does not repeat it on resize, so the new
  // interpreter has to be told.
  vt.feed("\x1b[?7l");
  vt.feed(repaint);
  EXPECT_TRUE(terminalShows(vt, rig.screen, 60, 20));
}

// Random screens and changes, drawn into a 60x20 terminal in UTF-8 and in
// ASCII: after every flush the terminal shows the model's cells, colours
// and cursor, and the stream holds nothing but glyphs, the renderer's
// sequences and BEL (on the ASCII terminal, no byte above 127).
void drawRandomChanges(TerminalGlyphs glyphs) {
  constexpr int kColumns = 60;
  constexpr int kRows = 20;
  // The fixed seed makes a failing scenario come back on the next run with the same standard
  // library.
  std::mt19937 rng(20261222);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  auto randomBytes = [&](int length) {
    std::string bytes;
    for (int i = 0; i < length; ++i) bytes.push_back(static_cast<char>(pick(0, 255)));
    return bytes;
  };

  for (int scenario = 0; scenario < 200; ++scenario) {
    Screen screen;
    VtInterpreter vt(kColumns, kRows, glyphs == TerminalGlyphs::Utf8);
    std::string stream;
    TerminalRenderer renderer(
        [&](std::string_view bytes) {
          stream += bytes;
          vt.feed(bytes);
        },
        kColumns, kRows, glyphs);
    auto wholeClear = [&] {
      // With a smaller window clrScr blanks just that part, so the renderer must not clear the
      // terminal; the blanked cells reach it as ordinary changes.
      if (screen.fullWindow()) renderer.beforeWholeClear(screen);
      screen.clrScr();
    };

    // Anchor first; unanchored text goes to wherever the terminal's cursor is.
    if (pick(0, 1) == 0) {
      wholeClear();
    } else {
      screen.gotoXY(pick(1, 80), pick(1, 25));
    }
    for (int step = 0; step < 40; ++step) {
      // pick includes both ends, so 0 to 13 covers the fourteen cases; a new case needs the bound
      // raised.
      switch (pick(0, 13)) {
        case 0:
          screen.setTextAttr(static_cast<uint8_t>(pick(0, 255)));
          break;
        case 1:
          screen.textColor(pick(0, 255));
          screen.textBackground(pick(0, 7));
          break;
        case 2:
        case 3:
          screen.write(randomBytes(pick(0, 120)));
          break;
        case 4:
          screen.write(std::string(pick(0, 300), static_cast<char>(pick(32, 255))) + "\r\n");
          break;
        case 5:
          screen.setCell(pick(1, 80), pick(1, 25),
                         Cell{static_cast<uint8_t>(pick(0, 255)), static_cast<uint8_t>(pick(0, 255))});
          break;
        case 6:  // often inverted or off the screen, then ignored
          screen.window(pick(0, 81), pick(0, 26), pick(0, 81), pick(0, 26));
          break;
        case 7:
          screen.window(1, 1, 80, 25);
          break;
        case 8:
          screen.gotoXY(pick(0, 81), pick(0, 26));
          break;
        case 9:
          wholeClear();
          break;
        case 10:
          screen.clrEol();
          break;
        case 11:
          screen.setCursorVisible(pick(0, 1) == 1);
          break;
        case 12:
          screen.write("\a");
          break;
        case 13:
          // The size stays the same because vt has a fixed one; what this exercises is the clear
          // and full repaint.
          if (pick(0, 3) == 0) renderer.resize(kColumns, kRows);
          break;
      }
      if (pick(0, 2) == 0) {
        renderer.flush(screen);
        // A failed ASSERT leaves just this function, which must return void for it to compile.
        ASSERT_TRUE(terminalShows(vt, screen, kColumns, kRows, false, glyphs))
            << "scenario " << scenario << " step " << step;
      }
    }
    renderer.finish(screen);
    ASSERT_TRUE(terminalShows(vt, screen, kColumns, kRows, true, glyphs))
        << "scenario " << scenario << " at the end";
    EXPECT_TRUE(vt.autowrap());
    EXPECT_TRUE(stream.ends_with(TerminalRenderer::restoreSequence()));
  }
}

TEST(TerminalRenderer, RandomChangesReachTheTerminalAsModelled) {
  for (TerminalGlyphs glyphs : {TerminalGlyphs::Utf8, TerminalGlyphs::AsciiLineDrawing}) {
    SCOPED_TRACE(glyphs == TerminalGlyphs::Utf8 ? "UTF-8" : "ASCII");
    drawRandomChanges(glyphs);
  }
}

}  // namespace
}  // namespace vossik
