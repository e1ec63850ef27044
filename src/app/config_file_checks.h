// The configuration check's look at the text of members.cfg, ratios.cfg
// and the other text files, line by line as the runs read them: line ends,
// a Ctrl-Z before the end, labels, numbers, the words the files hold, and
// lines no run reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/check_findings.h"

namespace vossik {

// The lines of a text file as the runs read them: each ended by a CR (an LF
// right after it skipped; a lone LF is a character of its line), up to a
// Ctrl-Z or the end of the file. A file that ends without a line end ends
// with its last line all the same.
std::vector<std::string> runLines(const std::vector<uint8_t>& bytes);

// Lines ended by a line feed alone (one finding naming them all) and a
// Ctrl-Z that hides text after it.
void checkTextFileBytes(Findings& findings, const std::string& name, const std::vector<uint8_t>& bytes);

// members.cfg: line 1 given, lines 4 and 5 numbers, lines 6 and 7 and the
// membership groups from line 8 labelled numbers, groups whole, and no
// blank lines after the last one.
void checkSiteConfigLines(Findings& findings, const std::vector<std::string>& lines);

// ratios.cfg: ten lines, labelled numbers on lines 1, 2 and 4 to 8, the
// mode letter right after line 3's label, FILES or KBYTES on line 9 and
// VERIFY alone on line 10.
void checkRatioSettingsLines(Findings& findings, const std::vector<std::string>& lines);

}  // namespace vossik
