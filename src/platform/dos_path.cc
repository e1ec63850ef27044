#include "platform/dos_path.h"

namespace vossik {

DosPathParts splitDosPath(std::string_view name) {
  DosPathParts parts;
  parts.absolute = !name.empty() && (name.front() == '/' || name.front() == '\\');
  std::string component;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!component.empty()) parts.components.push_back(std::move(component));
      component.clear();
    } else {
      component.push_back(c);
    }
  }
  if (!component.empty()) parts.components.push_back(std::move(component));
  return parts;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace vossik
