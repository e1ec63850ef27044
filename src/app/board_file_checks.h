// The configuration check's look at the board's files and at who owns
// Vossik's own: the board's directory, its user file and display
// directory, and the owners of the files runs replace.
#pragma once

#include <string>
#include <vector>

#include "app/check_findings.h"
#include "board/host_user_record.h"

namespace vossik {

class Files;

// The board's directory named on members.cfg line 1, its user file (there,
// writable by `me`, who runs the check, whole records, readable as the
// runs read it) and its display directory (there, writable, no two notice
// files whose names differ only in letter case). Returns the users read,
// for the checks that compare names.
std::vector<HostUserRecord> checkBoardFiles(Findings& findings, Files& files, const std::string& bbsDirectory,
                                            const std::string& me);

// Vossik's directory writable by `me`, and Vossik's own files owned by
// whoever runs Vossik: the user running the check or, when root runs it,
// the owner of Vossik's directory.
void checkOwners(Findings& findings, Files& files, const std::string& me);

}  // namespace vossik
