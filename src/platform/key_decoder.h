// Turns terminal input bytes into DOS key bytes: xterm, tmux, screen, rxvt
// and Linux console sequences become 0 and the scan code, UTF-8 becomes its
// CP437 byte, a lone ESC with nothing after it within a short time is the
// Escape key, 127 becomes Backspace (8).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/keyboard.h"

namespace vossik {

// Where the decoder's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte; with `timeoutMs` >= 0, nothing when none arrives within
  // that time; with -1 it waits. Throws BreakRequested at the end of input
  // or on a break signal.
  virtual std::optional<uint8_t> next(int timeoutMs) = 0;
};

class KeyDecoder : public Keyboard {
 public:
  static constexpr int kEscapeTimeoutMs = 50;

  explicit KeyDecoder(ByteSource& source, int escapeTimeoutMs = kEscapeTimeoutMs);
  uint8_t readKey() override;

 private:
  void decodeNext();

  ByteSource& source_;
  int escapeTimeoutMs_;
  std::deque<uint8_t> keys_;
};

}  // namespace vossik
