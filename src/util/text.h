// Small text helpers shared by the whole program. Texts are code-page-437
// bytes in std::string, at most 255 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vossik {

inline constexpr size_t kMaxTextLength = 255;

// The end marker of the program's tables of texts: one NUL character. It is
// not the empty text, which is an ordinary value.
inline const std::string kEndMarker(1, '\0');
inline bool isEndMarker(std::string_view text) {
  return text.size() == 1 && text[0] == '\0';
}

// The text with "a" to "z" replaced by "A" to "Z"; every other byte, those
// above 127 included, unchanged.
std::string upperCase(std::string_view text);

// The characters before the first NUL; the whole text when it holds none.
std::string trimAtNul(std::string_view field);

// The text cut to at most `maxLength` characters.
std::string capLength(std::string_view text, size_t maxLength);

}  // namespace vossik
