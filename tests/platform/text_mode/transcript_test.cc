/*
 * Checks how a Screen is turned into plain lines of text. transcriptOf renders the whole screen
 * once; TranscriptWriter does it over time, writing rows at beforeRead, beforeWholeClear and
 * finish and keeping track of what it has written, while flush by itself writes nothing. Screen
 * rows go to the first callback and run errors to the second. beforeWholeClear has to see the rows
 * before clrScr blanks them, so the order of the two calls matters.
 */
#include "platform/text_mode/transcript.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vossik {
namespace {

// Keeps one string per callback call, so the expected lists below also fix how the output is
// divided into writes.
struct Rig {
  Rig()
      : writer([this](std::string_view bytes) { out.emplace_back(bytes); },
               [this](std::string_view bytes) { err.emplace_back(bytes); }) {}
  Screen screen;
  std::vector<std::string> out;
  std::vector<std::string> err;
  TranscriptWriter writer;
};

TEST(Transcript, NonBlankRowsInOrderWithTrailingBlanksCut) {
  Screen screen;
  screen.clrScr();
  screen.write("Hello   ");
  screen.gotoXY(1, 3);
  screen.write("  indented");
  screen.setCell(1, 4, Cell{0, 7});  // 0 draws as a space: a blank row
  screen.setCell(2, 4, Cell{' ', 0x17});
  screen.setCell(1, 5, Cell{27, 7});
  screen.setCell(2, 5, Cell{7, 7});  // stored, not written: a glyph, not a bell
  screen.setCell(3, 5, Cell{0, 7});  // inside a row, 0 is a space
  screen.setCell(4, 5, Cell{205, 0x1E});
  screen.gotoXY(77, 25);  // not the last column: that would wrap and scroll
  screen.write("end");
  // Rows 2 and 4 are blank and give no line at all. Bytes 27, 7, 0 and 205 turn into an arrow, a
  // bullet, a space and a double line; blanks before the text stay, so end keeps its 76.
  EXPECT_EQ(transcriptOf(screen),
            "Hello\n  indented\n\u2190\u2022 \u2550\n" + std::string(76, ' ') + "end\n");
  EXPECT_EQ(transcriptOf(Screen()), "");
}

TEST(Transcript, OutsideUtf8AsAsciiWithBoxLinesAsDashesBarsAndCrosses) {
  Screen screen;
  screen.clrScr();
  // Corners and the cross become +, horizontals - and verticals |. Between the bars, 0x82 gives e
  // and 0xE9 gives O.
  const std::string box = "\xC9\xCD\xCD\xBB\r\n\xBA\x82t\xE9\xBA\r\n\xC0\xC4\xC5\xD9";
  screen.write(box);
  EXPECT_EQ(transcriptOf(screen, TranscriptGlyphs::Ascii), "+--+\n|etO|\n+-++\n");
  std::vector<std::string> out, err;
  TranscriptWriter writer([&](std::string_view b) { out.emplace_back(b); },
                          [&](std::string_view b) { err.emplace_back(b); }, TranscriptGlyphs::Ascii);
  writer.showRunError(screen, "Runtime error 3 at open \xC9x.");
  writer.finish(screen);
  EXPECT_EQ(out, (std::vector<std::string>{"+--+\n|etO|\n+-++\n"}));
  EXPECT_EQ(err, (std::vector<std::string>{"Runtime error 3 at open +x.\n"}));
}

TEST(Transcript, WrittenAtEachWholeClearAndOnceAtTheEnd) {
  Rig rig;
  rig.screen.write("Checking members\r\n");
  rig.writer.flush(rig.screen);
  EXPECT_TRUE(rig.out.empty());
  rig.writer.beforeWholeClear(rig.screen);
  rig.screen.clrScr();
  rig.writer.beforeWholeClear(rig.screen);  // a blank screen adds nothing
  rig.screen.clrScr();
  rig.screen.write("Done");
  rig.writer.finish(rig.screen);
  rig.writer.finish(rig.screen);
  EXPECT_EQ(rig.out, (std::vector<std::string>{"Checking members\n", "Done\n"}));
  EXPECT_TRUE(rig.err.empty());
}

TEST(Transcript, BeforeEachReadTheRowsNotYetWritten) {
  Rig rig;
  rig.screen.clrScr();
  rig.screen.gotoXY(1, 8);
  rig.screen.write("Change Which Level: ");
  rig.writer.beforeRead(rig.screen);  // the question stands before the answer
  // The answer changes row 8, so the next read writes that row again in full, together with the
  // new row 9.
  rig.screen.write("10\r\nTo What Level: ");
  rig.writer.flush(rig.screen);  // keys echoed within a line read: nothing yet
  rig.writer.beforeRead(rig.screen);
  rig.writer.beforeRead(rig.screen);  // nothing new
  rig.screen.gotoXY(1, 3);
  rig.screen.write("Title");
  rig.writer.beforeWholeClear(rig.screen);  // what no read wrote yet
  rig.screen.clrScr();
  rig.screen.gotoXY(1, 8);
  rig.screen.write("Change Which Level: ");  // after a whole clear: new again
  rig.writer.finish(rig.screen);
  EXPECT_EQ(rig.out,
            (std::vector<std::string>{"Change Which Level:\n", "Change Which Level: 10\nTo What Level:\n",
                                      "Title\n", "Change Which Level:\n"}));
}

TEST(Transcript, ARowClearedOrChangedSinceItWasWrittenIsWrittenAgain) {
  Rig rig;
  rig.screen.clrScr();
  rig.screen.window(10, 5, 50, 8);
  rig.screen.write("Which Level: ");
  rig.writer.beforeRead(rig.screen);
  // The x and the clear both change the row, so the question counts as new although it ends up
  // with the text already written.
  rig.screen.write("x");
  rig.screen.clrScr();  // a window cleared: the same question on the same row
  rig.screen.write("Which Level: ");
  rig.writer.beforeRead(rig.screen);
  rig.screen.gotoXY(1, 1);
  rig.screen.write("Which Level: ");  // the same text stored again: no change
  rig.screen.textColor(14);
  rig.screen.gotoXY(1, 1);
  rig.screen.write("Which Level: ");  // nor in another colour
  // No line comes from this read: the expected list holds those of the first, second and fourth
  // reads and of finish.
  rig.writer.beforeRead(rig.screen);
  rig.screen.gotoXY(1, 2);
  rig.screen.write("Done");
  rig.writer.beforeRead(rig.screen);
  rig.screen.gotoXY(1, 2);
  // No read falls between the blanks and the second Done, so comparing the row's text alone could
  // not tell that it had changed.
  rig.screen.write("    ");
  rig.screen.gotoXY(1, 2);
  rig.screen.write("Done");  // changed and back again: written again
  rig.writer.finish(rig.screen);
  EXPECT_EQ(rig.out, (std::vector<std::string>{"         Which Level:\n", "         Which Level:\n",
                                               "         Done\n", "         Done\n"}));
}

TEST(Transcript, NeverEscapeOrBell) {
  Rig rig;
  rig.screen.write("\x1b[31mred\a\x1b]0;title\a");
  rig.writer.flush(rig.screen);
  rig.writer.finish(rig.screen);
  ASSERT_EQ(rig.out.size(), 1u);
  EXPECT_EQ(rig.out[0], "\u2190[31mred\u2190]0;title\n");
  EXPECT_EQ(rig.out[0].find_first_of("\x1b\a"), std::string::npos);
}

TEST(Transcript, RunErrorLineGoesToStandardErrorOnly) {
  Rig rig;
  // The literal is split because a hex escape takes in every hex digit after it, and b and e are
  // hex digits.
  rig.writer.showRunError(rig.screen,
                          "Runtime error 2 at open \x9a"
                          "ber.cfg.");
  EXPECT_EQ(rig.err, (std::vector<std::string>{"Runtime error 2 at open \u00dcber.cfg.\n"}));
  rig.writer.finish(rig.screen);
  EXPECT_TRUE(rig.out.empty());
}

}  // namespace
}  // namespace vossik
