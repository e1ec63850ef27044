/*
 * Works on a copy, so the caller's path stays as it was.
 */
#include "util/shown_name.h"

namespace vossik {

std::string shownName(std::string_view dosPath) {
  std::string shown(dosPath);
  for (char& c : shown)
    if (c == '\\') c = '/';
  return shown;
}

}  // namespace vossik
