// Little-endian two's-complement integers and text fields in record bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vossik {

int16_t getInt16(std::span<const uint8_t> bytes, size_t offset);
int32_t getInt32(std::span<const uint8_t> bytes, size_t offset);
void putInt16(std::span<uint8_t> bytes, size_t offset, int16_t value);
void putInt32(std::span<uint8_t> bytes, size_t offset, int32_t value);

// A length-prefixed text: one length byte, then `capacity` positions. The
// length read is capped at `capacity`.
std::string getLengthPrefixed(std::span<const uint8_t> bytes, size_t offset, size_t capacity);
// Stores at most `capacity` characters; positions after the text keep what
// they held.
void putLengthPrefixed(std::span<uint8_t> bytes, size_t offset, size_t capacity, std::string_view text);

// A fixed character array of `width` bytes, as stored (NULs included).
std::string getFixedChars(std::span<const uint8_t> bytes, size_t offset, size_t width);

}  // namespace vossik
