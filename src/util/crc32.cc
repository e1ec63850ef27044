/*
 * Computes a CRC-32 with lookup tables built at compile time, eight bytes per step and then byte
 * by byte for the last zero to seven.
 */
#include "util/crc32.h"

#include <array>

namespace vossik {

namespace {

// Eight tables, so that eight bytes are taken per step: a file of several
// megabytes is checked in a few milliseconds.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables makeTables() {
  Tables tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t value = byte;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    tables[0][byte] = value;
  }
  // Table n gives the effect of a byte with n zero bytes after it, each table being built from the
  // one before.
  for (uint32_t byte = 0; byte < 256; ++byte)
    for (size_t table = 1; table < tables.size(); ++table)
      tables[table][byte] = (tables[table - 1][byte] >> 8) ^ tables[0][tables[table - 1][byte] & 0xFF];
  return tables;
}

constexpr Tables kTables = makeTables();

}  // namespace

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  // Undoes the complement made on return, so a checksum can be continued.
  uint32_t value = ~crc;
  const uint8_t* at = bytes.data();
  size_t left = bytes.size();
  for (; left >= 8; left -= 8, at += 8) {
    // Shifts build the word alike on any host; its first byte has seven after it, hence table 7.
    const uint32_t low =
        value ^ (uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24);
    value = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
            kTables[4][low >> 24] ^ kTables[3][at[4]] ^ kTables[2][at[5]] ^ kTables[1][at[6]] ^
            kTables[0][at[7]];
  }
  for (; left > 0; --left, ++at) value = (value >> 8) ^ kTables[0][(value ^ *at) & 0xFF];
  return ~value;
}

uint32_t crc32(std::string_view bytes, uint32_t crc) {
  return crc32(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), crc);
}

}  // namespace vossik
