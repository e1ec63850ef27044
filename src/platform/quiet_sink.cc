/*
 * Drops the screen's unanchored text at each flush or clear, and gives `err_` only run-time error
 * lines and, when finish() first runs with neither an error shown nor a break pending, the screen
 * as it stands.
 */
#include "platform/quiet_sink.h"

#include <utility>

#include "platform/run_error.h"

namespace vossik {

QuietSink::QuietSink(std::function<void(std::string_view)> err, TranscriptGlyphs glyphs)
    : err_(std::move(err)), glyphs_(glyphs) {}

void QuietSink::flush(Screen& screen) {
  screen.takeUnanchoredText();
}

void QuietSink::beforeWholeClear(Screen& screen) {
  screen.takeUnanchoredText();
}

void QuietSink::showRunError(Screen&, const std::string& line) {
  errorShown_ = true;
  err_(transcriptText(line, glyphs_) + "\n");
}

void QuietSink::finish(Screen& screen) {
  if (finished_) return;
  finished_ = true;
  screen.takeUnanchoredText();
  if (errorShown_ || pendingBreak() >= 0) return;
  const std::string left = transcriptOf(screen, glyphs_);
  if (!left.empty()) err_(left);
}

}  // namespace vossik
