#include "platform/quiet_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/run_error.h"

namespace vossik {
namespace {

struct QuietRig {
  std::string err;
  QuietSink sink{[this](std::string_view bytes) { err += bytes; }, TranscriptGlyphs::Utf8};
  Screen screen;
};

TEST(QuietSink, DrawsNothingAndKeepsTheEndsThatNeedTheSysop) {
  // A run that ends as it should clears its screen: nothing at all.
  QuietRig done;
  done.screen.write("Checking for New Members!");
  done.sink.flush(done.screen);
  done.sink.beforeWholeClear(done.screen);
  done.screen.clrScr();
  done.sink.finish(done.screen);
  EXPECT_EQ(done.err, "");

  // A run that ends on a message of its own leaves it: on standard error.
  QuietRig message;
  message.screen.gotoXY(1, 7);
  message.screen.write("Invalid Option, \"Members.Dat\" File Not found\r\n\xCD");
  message.sink.finish(message.screen);
  message.sink.finish(message.screen);
  EXPECT_EQ(message.err, "Invalid Option, \"Members.Dat\" File Not found\n\u2550\n");

  // A run-time error: its line, once, and not the screen it left.
  QuietRig failed;
  failed.screen.write("Updating Member Days Left!");
  failed.sink.showRunError(failed.screen, "Runtime error 3 at open bbs\\display\\1.ANS.");
  failed.sink.finish(failed.screen);
  EXPECT_EQ(failed.err, "Runtime error 3 at open bbs\\display\\1.ANS.\n");

  // A break leaves the screen unwritten too.
  QuietRig broken;
  broken.screen.write("Checking Ratio info!");
  requestBreak(15);
  broken.sink.finish(broken.screen);
  clearBreak();
  EXPECT_EQ(broken.err, "");
}

}  // namespace
}  // namespace vossik
