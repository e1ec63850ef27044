// Code page 437: the one table through which bytes become output (terminal,
// transcript, standard error) and typed UTF-8 becomes key bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vossik {

// The Unicode code point drawn for a CP437 byte (0 draws as a space; 1-31
// and 127 as the IBM glyphs). Never a control character.
char32_t cp437ToUnicode(uint8_t byte);
// The glyph of `byte` as UTF-8.
std::string cp437GlyphUtf8(uint8_t byte);
// Every byte of `bytes` as its glyph, in UTF-8.
std::string cp437ToUtf8(std::string_view bytes);
// The CP437 byte for a code point, with common look-alikes; nothing when
// code page 437 has no such character or it is a control.
std::optional<uint8_t> unicodeToCp437(char32_t codePoint);

}  // namespace vossik
