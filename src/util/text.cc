/*
 * Each helper returns a new string.
 */
#include "util/text.h"

#include "platform/dos_path.h"

namespace vossik {

std::string upperCase(std::string_view text) {
  return foldAsciiCase(text);
}

std::string trimAtNul(std::string_view field) {
  size_t nul = field.find('\0');
  return std::string(nul == std::string_view::npos ? field : field.substr(0, nul));
}

// A text already within the limit comes back whole, because substr shortens a count that runs past
// the end.
std::string capLength(std::string_view text, size_t maxLength) {
  return std::string(text.substr(0, maxLength));
}

}  // namespace vossik
