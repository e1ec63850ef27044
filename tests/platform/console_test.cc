/*
 * Drives a Console over fake keyboard, screen, clock and sink, and checks what is read, what is
 * shown and when output is flushed. Keys are queued before the read that takes them, and leftovers
 * stay for the next read, which several tests rely on. A pending break is shared by the whole
 * process, so the test that requests one clears it again.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include "platform/keyboard.h"
#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::FakePlatform;
using testing::rowText;
using testing::rowTrimmed;
using testing::TempDir;

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() : fake(dir.path()) { fake.console.clrScr(); }
  TempDir dir;
  FakePlatform fake;
  Console& console = fake.console;
};

TEST_F(ConsoleTest, LineInputEchoesEditsAndIgnoresExtendedKeysAndControls) {
  fake.keyboard.type("ab");
  fake.keyboard.typeExtended(75);  // Left: both bytes ignored
  // Escape and tab are ignored, then backspace removes c and 0x7F removes b, leaving "a" before d
  // arrives. The literal is split because "\x7fd" would be read as one hex escape.
  fake.keyboard.type(
      "\x1b\tc\b\x7f"
      "d\r\nx\r");
  console.textColor(11);
  EXPECT_EQ(console.readLine(), "ad");
  EXPECT_EQ(rowTrimmed(fake.screen(), 1), "ad");
  EXPECT_EQ(fake.screen().cell(1, 1).attr, 11);
  EXPECT_EQ(fake.screen().cursorRow(), 2);
  // The LF after the CR that ended the line is skipped.
  EXPECT_EQ(console.readLine(), "x");
}

TEST_F(ConsoleTest, LineInputStopsTakingCharactersAtItsLimit) {
  // The characters past the third are neither kept nor echoed, yet the return still ends the line.
  fake.keyboard.type("abcdef\r");
  EXPECT_EQ(console.readLine(3), "abc");
  EXPECT_EQ(rowTrimmed(fake.screen(), 1), "abc");
}

TEST_F(ConsoleTest, NumberInputSkipsBlankLinesAndRefusesOtherText) {
  // Text after a space is ignored, but text touching the digits spoils the number, as does a value
  // above 32767.
  struct Case {
    const char* typed;
    std::optional<int> value;
  } cases[] = {{"\r  \r -12 rest\r", -12}, {"+7\r", 7},           {"12abc\r", std::nullopt},
               {"40000\r", std::nullopt},  {"-\r", std::nullopt}, {"abc\r", std::nullopt}};
  for (const Case& c : cases) {
    TempDir d;
    FakePlatform f(d.path());
    f.keyboard.type(c.typed);
    EXPECT_EQ(f.console.readNumber(), c.value) << c.typed;
    // The line is used up even when it is refused, so its tail cannot answer the next question.
    EXPECT_EQ(f.keyboard.remaining(), 0u) << c.typed;
  }
}

TEST_F(ConsoleTest, AnExtendedKeyIsOneKey) {
  fake.keyboard.typeExtended(kKeyPageDown);
  fake.keyboard.type("q");
  fake.keyboard.typeExtended(21);  // Alt+Y
  fake.keyboard.typeExtended(3);   // Ctrl+Space
  fake.keyboard.type("y\r\n");
  fake.keyboard.typeExtended(kKeyHome);
  EXPECT_EQ(console.readKey(), (Key{true, kKeyPageDown}));
  EXPECT_EQ(console.readKey(), (Key{false, 'q'}));
  // A question naming only plain keys passes over extended ones whole.
  EXPECT_EQ(console.readPlainKey(), 'y');
  // Unlike readLine, readKey hands over the LF after a CR as a key of its own.
  EXPECT_EQ(console.readKey(), (Key{false, '\r'}));
  EXPECT_EQ(console.readKey(), (Key{false, '\n'}));
  EXPECT_EQ(console.readKey(), (Key{true, kKeyHome}));
}

TEST_F(ConsoleTest, EachReadAnnouncesItselfOnceBeforeItWaits) {
  // A line read is one read, however many keys it takes.
  fake.keyboard.type("12\rk");
  fake.keyboard.typeExtended(kKeyDown);
  fake.keyboard.type("n");
  console.readLine();
  EXPECT_EQ(fake.sink.readsAnnounced, 1);
  console.readKey();
  EXPECT_EQ(fake.sink.readsAnnounced, 2);
  console.readPlainKey();  // two keys: the arrow, then n
  EXPECT_EQ(fake.sink.readsAnnounced, 4);
}

TEST_F(ConsoleTest, PendingBreakStopsTheNextOperation) {
  requestBreak(SIGINT);
  EXPECT_THROW(console.write("x"), BreakRequested);
  clearBreak();
  console.write("x");
  // A lone x shows that the interrupted write left nothing on the screen.
  EXPECT_EQ(rowTrimmed(fake.screen(), 1), "x");
}

TEST_F(ConsoleTest, DelayAndKeyReadsAreFlushPoints) {
  int before = fake.sink.flushes;
  console.delay(500);
  fake.keyboard.type("k");
  EXPECT_EQ(console.readKey(), (Key{false, 'k'}));
  // One flush comes from the delay and one from the key read.
  EXPECT_EQ(fake.sink.flushes, before + 2);
  EXPECT_EQ(fake.clock.pauses, std::vector<int>{500});
}

TEST_F(ConsoleTest, RunErrorLineCrossesTheWholeScreenFromTheCursor) {
  // Eleven characters from column 5 put the cursor at column 16. The 36-character message then
  // runs to column 51, past the window's right edge at 35.
  console.window(5, 21, 35, 23);
  console.write("         ? ");
  console.showRunError("Runtime error 106 at read days left.");
  EXPECT_EQ(rowText(fake.screen(), 21, 16, 51), "Runtime error 106 at read days left.");
  EXPECT_TRUE(fake.screen().fullWindow());
}

TEST_F(ConsoleTest, DataIsDrawnAsGlyphs) {
  console.writeData("a\a\b\r\nb");
  // Six bytes fill six cells; none of them moves the cursor or rings the bell.
  EXPECT_EQ(rowText(fake.screen(), 1, 1, 6), "a\a\b\r\nb");
  EXPECT_EQ(fake.screen().bells(), 0);
}

}  // namespace
}  // namespace vossik
