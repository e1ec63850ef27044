// Turns terminal input bytes into DOS key bytes: xterm, tmux, screen, rxvt
// and Linux console sequences become 0 and the scan code, UTF-8 becomes its
// CP437 byte, a lone ESC with nothing after it within a short time is the
// Escape key, ESC with a printable byte after it within that time (as a
// terminal sends Alt with a key, in one read) is that Alt key, 127 becomes
// Backspace (8).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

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

// Where standard input comes from: a terminal, or a script (a pipe or file).
enum class KeyInput { Script, Terminal };

class KeyDecoder : public Keyboard {
 public:
  static constexpr int kEscapeTimeoutMs = 50;
  // An escape sequence still without its final byte at this length is not
  // one a key sends: its bytes come out as plain keys.
  static constexpr size_t kMaxSequence = 16;

  // From a terminal a 0 byte is Ctrl+Space, the extended key 0, 3; from a
  // script it is passed on, so that a script can send a DOS extended key as
  // 0 and its scan code.
  explicit KeyDecoder(ByteSource& source, KeyInput input = KeyInput::Script,
                      int escapeTimeoutMs = kEscapeTimeoutMs);
  uint8_t readKey() override;

 private:
  void decodeNext();
  // A byte given back first, else one from the source. Inside a sequence
  // (timeout >= 0) the end of input counts as nothing more arriving; it is
  // reported at the next wait for a new key.
  std::optional<uint8_t> nextByte(int timeoutMs);
  void giveBack(uint8_t byte) { pending_.push_front(byte); }
  void emitPlain(const std::string& bytes);
  void emitExtended(uint8_t scanCode);
  void emitCodePoint(char32_t codePoint);
  void emitAlt(uint8_t printable);
  void decodeEscape();
  void decodeCsi();
  void decodeSs3();
  void decodeUtf8(uint8_t lead);

  ByteSource& source_;
  KeyInput input_;
  int escapeTimeoutMs_;
  std::deque<uint8_t> keys_;
  std::deque<uint8_t> pending_;  // bytes read but not yet decoded
  int endSignal_ = -1;           // a break met while waiting inside a sequence
};

}  // namespace vossik
