#include "util/program_logo.h"

#include <initializer_list>

namespace vossik {

namespace {

std::string bytes(std::initializer_list<int> codes) {
  std::string text;
  for (int code : codes) text.push_back(static_cast<char>(code));
  return text;
}

}  // namespace

// V, O, S, S, I and K, one blank column between letters, in the style of the
// board's REMINDER and NOTICE screens.
const std::string kLogoRow1 =
    bytes({196, 196, 210, 32,  32,  194, 32, 214, 196, 196, 191, 32,  214, 196, 196,
           196, 32,  214, 196, 196, 196, 32, 196, 210, 196, 32,  210, 32,  32,  194});
const std::string kLogoRow2 = bytes({211, 191, 218, 217, 32,  186, 32, 32,  179, 32, 211, 196, 196, 191,
                                     32,  211, 196, 196, 191, 32,  32, 186, 32,  32, 199, 196, 194, 217});
const std::string kLogoRow3 = bytes({32, 192, 217, 32,  32,  211, 196, 196, 217, 32, 196, 196, 196, 217,
                                     32, 196, 196, 196, 217, 32,  196, 208, 196, 32, 208, 32,  193, 32});

const std::string kTitleLine = "Vossik v" VOSSIK_VERSION "  Membership and Ratio Manager";

}  // namespace vossik
