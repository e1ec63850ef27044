// The file test: is a file missing?
#pragma once

#include <string_view>

namespace vossik {

class Files;

// True when the file is not found, a directory on the way is missing, or
// access is denied; every other outcome, a directory of that name included,
// counts as present. Never ends the run.
bool fileMissing(Files& files, std::string_view name);

}  // namespace vossik
