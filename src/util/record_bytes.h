// The bytes of one fixed-size record, kept exactly as read: the base of every
// record type, whose fields are read and patched in place so that bytes the
// program does not interpret go back as they came.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vossik {

template <size_t Size>
class RecordBytes {
 public:
  static constexpr size_t kSize = Size;

  RecordBytes() { bytes_.fill(0); }  // a new record: every byte zero
  // The first kSize bytes given; a shorter span leaves the rest zero.
  explicit RecordBytes(std::span<const uint8_t> bytes) {
    bytes_.fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), kSize), bytes_.begin());
  }

  std::span<const uint8_t> bytes() const { return bytes_; }
  bool operator==(const RecordBytes&) const = default;

 protected:
  std::array<uint8_t, kSize> bytes_;
};

}  // namespace vossik
