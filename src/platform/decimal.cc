/*
 * Builds the magnitude digit by digit, then applies the sign.
 */
#include "platform/decimal.h"

namespace vossik {

std::optional<int> parseDecimal16(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked per digit, so long input cannot overflow. 32768 passes here because -32768 needs it;
    // unsigned or with '+' it fails below.
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 32767) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace vossik
