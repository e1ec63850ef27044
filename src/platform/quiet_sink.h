// The screen of a quiet run (--quiet, for cron): nothing is drawn and
// nothing goes to standard output. What needs the sysop still reaches
// standard error: the run-time error line, and the screen a run ends on
// when that is one of the program's own messages (a missing roster, the
// list of valid parameters), written as the transcript would write it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/text_mode/transcript.h"

namespace vossik {

class QuietSink : public ScreenSink {
 public:
  QuietSink(std::function<void(std::string_view)> err, TranscriptGlyphs glyphs);

  void flush(Screen& screen) override;
  void beforeWholeClear(Screen& screen) override;
  void showRunError(Screen& screen, const std::string& line) override;
  // A run that ends as it should has cleared its screen; one that ends on a
  // message of its own leaves it standing, and it goes to standard error.
  // Nothing is written after a run-time error, which was written already,
  // or a break.
  void finish(Screen& screen) override;

 private:
  std::function<void(std::string_view)> err_;
  TranscriptGlyphs glyphs_;
  bool errorShown_ = false;
  bool finished_ = false;
};

}  // namespace vossik
