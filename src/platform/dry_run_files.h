// The files of a dry run: every read sees the real files as the run's own
// earlier writes left them, and nothing reaches the disk. What the run
// writes, creates, renames or cuts is kept in memory, copy-on-write.
#pragma once

#include <memory>

#include "platform/files.h"

namespace vossik {

// Wraps `real`, which outlives the result. Reads of files the run never
// changed go to `real`; the first change to a file takes a copy of it into
// memory. Renames and exchanges move names in memory, so that a file
// open under its old name is still the same file, as on the disk. Locks
// are taken on the real files, which changes nothing in them; flushes
// succeed at once.
std::unique_ptr<Files> makeDryRunFiles(Files& real);

}  // namespace vossik
