/*
 * Converts between raw record bytes and integers or text. Integers are put together and taken
 * apart by shifts, so the low byte comes first whatever the machine's own byte order. The caller
 * must pass an offset whose whole field lies inside the span, since nothing here checks it.
 */
#include "util/byte_fields.h"

#include <algorithm>

namespace vossik {

// Bytes FE FF combine to 0xFFFE, which the signed cast turns into -2.
int16_t getInt16(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

int32_t getInt32(std::span<const uint8_t> bytes, size_t offset) {
  // Widened to unsigned before shifting, so a top byte of 0x80 or more does not overflow a signed
  // int.
  uint32_t value = static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
                   (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
                   (static_cast<uint32_t>(bytes[offset + 3]) << 24);
  return static_cast<int32_t>(value);
}

void putInt16(std::span<uint8_t> bytes, size_t offset, int16_t value) {
  uint16_t v = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<uint8_t>(v & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
}

void putInt32(std::span<uint8_t> bytes, size_t offset, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

std::string getLengthPrefixed(std::span<const uint8_t> bytes, size_t offset, size_t capacity) {
  size_t length = std::min<size_t>(bytes[offset], capacity);
  return std::string(reinterpret_cast<const char*>(bytes.data() + offset + 1), length);
}

void putLengthPrefixed(std::span<uint8_t> bytes, size_t offset, size_t capacity, std::string_view text) {
  // The length must fit its single byte, so capacity may not exceed 255.
  size_t length = std::min(text.size(), capacity);
  bytes[offset] = static_cast<uint8_t>(length);
  std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), length, bytes.begin() + offset + 1);
}

std::string getFixedChars(std::span<const uint8_t> bytes, size_t offset, size_t width) {
  return std::string(reinterpret_cast<const char*>(bytes.data() + offset), width);
}

}  // namespace vossik
