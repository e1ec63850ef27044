// A whole-file copy that replaces its target only once the copy is complete
// and on stable storage.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"

namespace vossik {

// Copies the file `from` byte for byte to `to`, written under a temporary
// name and renamed into place (OpenMode::Replace), so that a copy that fails
// part-way leaves the old `to` as it was. Throws RunError with `place` on any
// failure.
void copyWholeFile(Files& files, std::string_view from, std::string_view to, const std::string& place);

}  // namespace vossik
