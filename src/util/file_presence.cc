/*
 * Forwards the question to Files, adding no test of its own.
 */
#include "util/file_presence.h"

#include "platform/files.h"

namespace vossik {

bool fileMissing(Files& files, std::string_view name) {
  return files.fileMissing(name);
}

}  // namespace vossik
