/*
 * Draws the paths of written notices on two fixed rows, then passes the notices on or rethrows the
 * failure that stopped the writing.
 */
#include "screens/notice_screen.h"

#include "platform/console.h"
#include "screens/progress_box.h"
#include "util/colours.h"
#include "util/text.h"

namespace vossik {

void showNoticeFiles(Console& console, const std::vector<WrittenNotice>& written) {
  console.gotoXY(kProgressColumn, kNoticeAnsRow);
  console.write("Creating File: ");
  console.gotoXY(kProgressColumn, kNoticeBbsRow);
  console.write("Creating File: ");
  for (const WrittenNotice& notice : written) {
    console.textColor(kYellow);
    console.gotoXY(kNoticePathColumn, kNoticeAnsRow);
    console.writeData(upperCase(notice.ansPath));
    console.gotoXY(kNoticePathColumn, kNoticeBbsRow);
    console.writeData(upperCase(notice.bbsPath));
    console.textColor(kWhite);
  }
}

std::vector<WrittenNotice> showNoticeFilesWritten(Console& console, NoticeFilesWritten&& result) {
  showNoticeFiles(console, result.written);
  // Comes after the drawing, so the notices finished before a failure are on the screen when it
  // ends the run.
  result.failure.rethrow();
  return std::move(result.written);
}

}  // namespace vossik
