// How run-time errors name a file the program reaches through a DOS-style
// path: the path with its backslashes shown as slashes.
#pragma once

#include <string>
#include <string_view>

namespace vossik {

std::string shownName(std::string_view dosPath);

}  // namespace vossik
