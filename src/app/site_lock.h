// The run lock: one run at a time in a directory, by an exclusive lock on
// members.cfg, which every run opens first anyway.
#pragma once

#include <memory>

#include "platform/files.h"

namespace vossik {

class Console;

// members.cfg, opened for the run's lock. Every run reads it anyway, so a
// directory without it ends the run here, before anything is written.
// Throws RunError "open members.cfg".
std::unique_ptr<File> openSiteConfig(Files& files);

// Takes the exclusive lock on the open members.cfg, held until the run ends
// (the file is closed). A second run waits up to a minute for the first,
// saying so once, then gives up without touching anything (RunError 5
// "lock members.cfg"). Returns false where the file system has no locks at
// all: the run goes on without one, since the lock is the program's own
// extra.
bool lockSiteConfig(Console& console, File& file);

}  // namespace vossik
