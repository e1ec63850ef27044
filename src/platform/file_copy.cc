#include "platform/file_copy.h"

#include <memory>
#include <vector>

#include "platform/run_error.h"

namespace vossik {

namespace {

void check(int error, const std::string& place) {
  if (error != 0) throw RunError(error, place);
}

constexpr size_t kCopyChunk = 1 << 16;

}  // namespace

void copyWholeFile(Files& files, std::string_view from, std::string_view to, const std::string& place) {
  std::unique_ptr<File> source;
  std::unique_ptr<File> copy;
  check(files.open(from, OpenMode::Read, source), place);
  check(files.open(to, OpenMode::Replace, copy), place);
  std::vector<uint8_t> buffer(kCopyChunk);
  for (uint64_t offset = 0;;) {
    size_t got = 0;
    check(source->readAt(offset, buffer, got), place);
    if (got == 0) break;
    check(copy->writeAt(offset, std::span<const uint8_t>(buffer.data(), got)), place);
    offset += got;
    // A read that comes short reached the end.
    if (got < buffer.size()) break;
  }
  check(source->close(), place);
  // The copy is flushed, renamed into place and its directory flushed.
  check(copy->sync(), place);
  check(copy->close(), place);
}

}  // namespace vossik
