// Signed 16-bit decimal numbers as DOS programs read them.
#pragma once

#include <optional>
#include <string_view>

namespace vossik {

// The value of `text` when it is exactly an optional sign and decimal digits
// within -32768..32767; nothing otherwise.
std::optional<int> parseDecimal16(std::string_view text);

}  // namespace vossik
