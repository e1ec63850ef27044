// The notice step on the start-up banner's box, as the daily event and the
// ratio check show it: the two "Creating File: " labels, then the paths of
// each notice's two files as they are written.
#pragma once

#include <vector>

#include "board/notice_files.h"

namespace vossik {

class Console;

// Shows the two labels, then each notice's two paths in capitals in turn;
// with no notice, the labels alone.
void showNoticeFiles(Console& console, const std::vector<WrittenNotice>& written);

// Shows the notices written, then ends the run with the failure that
// stopped the writing, if one did; returns them otherwise.
std::vector<WrittenNotice> showNoticeFilesWritten(Console& console, NoticeFilesWritten&& result);

}  // namespace vossik
