#include "util/text.h"

namespace vossik {

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

std::string trimAtNul(std::string_view field) {
  size_t nul = field.find('\0');
  return std::string(nul == std::string_view::npos ? field : field.substr(0, nul));
}

std::string capLength(std::string_view text, size_t maxLength) {
  return std::string(text.substr(0, maxLength));
}

}  // namespace vossik
