// The program's name in three rows of block letters drawn with code-page-437
// line characters, and its title line. The start-up banner and the ratio
// notices both show them.
#pragma once

#include <string>

namespace vossik {

// Row 1 begins with a two-character lead-in, so it starts two columns left
// of rows 2 and 3 when they are indented alike.
extern const std::string kLogoRow1;
extern const std::string kLogoRow2;
extern const std::string kLogoRow3;

// "Vossik v1.0.0  Membership and Ratio Manager".
extern const std::string kTitleLine;

}  // namespace vossik
