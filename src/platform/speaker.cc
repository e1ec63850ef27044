#include "platform/speaker.h"

#include <algorithm>
#include <climits>

#include "platform/console.h"

namespace vossik {

namespace {

class BellSpeaker : public Speaker {
 public:
  explicit BellSpeaker(Console& console) : console_(console) {}

  void play(const std::vector<Tone>& tones) override {
    if (tones.empty()) return;
    long total = 0;
    for (const Tone& tone : tones)
      if (tone.milliseconds > 0) total += tone.milliseconds;
    // The delay flushes the screen, so the bell rings as the pause begins.
    console_.bell();
    console_.delay(static_cast<int>(std::min<long>(total, INT_MAX)));
  }

 private:
  Console& console_;
};

}  // namespace

std::unique_ptr<Speaker> makeBellSpeaker(Console& console) {
  return std::make_unique<BellSpeaker>(console);
}

}  // namespace vossik
