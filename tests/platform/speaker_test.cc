/*
 * Checks that a bell speaker rings one bell for a whole list of tones and pauses for their total
 * length, using a console on fakes so that no real time passes.
 */
#include "platform/speaker.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "support/fake_platform.h"

namespace vossik {
namespace {

using testing::FakeClock;
using testing::FakeKeyboard;
using testing::RecordingSink;

TEST(BellSpeaker, RingsOnceAndPausesForTheWholeSequence) {
  RecordingSink sink;
  FakeKeyboard keyboard;
  FakeClock clock;
  Console console(sink, keyboard, clock);
  auto speaker = makeBellSpeaker(console);

  // The pause is 100 + 250 + 0 = 350; the pitches play no part.
  speaker->play({{440, 100}, {880, 250}, {660, 0}});
  EXPECT_EQ(console.screen().bells(), 1);
  EXPECT_EQ(clock.pauses, std::vector<int>{350});
  EXPECT_EQ(sink.flushes, 1);  // the bell reaches the terminal before the pause

  // An empty list neither rings nor pauses.
  speaker->play({});
  EXPECT_EQ(console.screen().bells(), 1);
  EXPECT_EQ(clock.pauses.size(), 1u);
}

}  // namespace
}  // namespace vossik
