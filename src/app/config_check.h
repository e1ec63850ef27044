// The configuration check (--check): members.cfg, ratios.cfg, exclude.txt,
// the notice templates and the board's files, read exactly as the runs read
// them, and changing nothing.
#pragma once

#include <vector>

#include "app/check_findings.h"

namespace vossik {

class Files;

// Every fault found, in the order of the files: members.cfg, the board's
// directory and files, ratios.cfg and Ratios.dat, exclude.txt, the
// templates, the roster, and the owners of Vossik's own files. A file that
// a run reads and fails on is an error naming the run-time error it gives;
// so a check without errors means the runs' reads succeed.
std::vector<Finding> checkBoard(Files& files);

}  // namespace vossik
