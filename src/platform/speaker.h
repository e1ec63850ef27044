// The PC speaker. A Linux terminal has no tone generator: a tone sequence
// rings the terminal bell once and takes as long as its tones would.
#pragma once

#include <memory>
#include <vector>

namespace vossik {

struct Tone {
  int hertz = 0;
  int milliseconds = 0;
  bool operator==(const Tone&) const = default;
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void play(const std::vector<Tone>& tones) = 0;
};

class Console;
// Rings the console's bell once per sequence, then pauses for its length.
std::unique_ptr<Speaker> makeBellSpeaker(Console& console);

}  // namespace vossik
