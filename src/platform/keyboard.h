// Where keys come from: DOS key bytes, an extended key as 0 and its scan code.
#pragma once

#include <cstdint>

namespace vossik {

// One key as the console hands it on: a plain byte, or an extended key (a
// function, cursor or Alt key) with its DOS scan code. An extended key is
// always one key: its scan code is never a plain byte.
struct Key {
  bool extended = false;
  uint8_t code = 0;  // the byte of a plain key, the scan code of an extended one
  bool operator==(const Key&) const = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for the next key byte. Throws BreakRequested at the end of input
  // (signal 0) or when a break signal arrives while waiting.
  virtual uint8_t readKey() = 0;
};

// DOS scan codes of the extended keys the program acts on.
inline constexpr uint8_t kKeyHome = 71;
inline constexpr uint8_t kKeyUp = 72;
inline constexpr uint8_t kKeyPageUp = 73;
inline constexpr uint8_t kKeyLeft = 75;
inline constexpr uint8_t kKeyRight = 77;
inline constexpr uint8_t kKeyEnd = 79;
inline constexpr uint8_t kKeyDown = 80;
inline constexpr uint8_t kKeyPageDown = 81;
inline constexpr uint8_t kKeyEscape = 27;
inline constexpr uint8_t kKeyEnter = 13;
inline constexpr uint8_t kKeyBackspace = 8;

}  // namespace vossik
