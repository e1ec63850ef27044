// CRC-32 (the polynomial of zip and PNG, 0xEDB88320 reflected): the check
// value of every entry of an undo record and of the file versions a record
// names.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vossik {

// The CRC-32 of `bytes` continued from `crc`, the value of the bytes before
// them (0 for none): crc32(b, crc32(a)) is the CRC-32 of a then b.
uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);
uint32_t crc32(std::string_view bytes, uint32_t crc = 0);

}  // namespace vossik
