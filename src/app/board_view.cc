/*
 * Produces a report or the check's findings as one text and writes it out, returning the exit code
 * for the process. runBoardView supplies the real files, clock and output descriptors;
 * showBoardView does the work against whatever it is handed. The text is built completely before
 * it is written, so a report that meets a run-time error leaves no half table on standard output.
 * Each line that showBoardView composes from a finding, a notice or an error passes through
 * reportText, which is told whether UTF-8 may go out.
 */
#include "app/board_view.h"

#include <memory>
#include <new>
#include <vector>

#include "app/config_check.h"
#include "app/ratio_report.h"
#include "app/report_table.h"
#include "app/roster_report.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/posix_terminal.h"
#include "platform/run_error.h"
#include "platform/screen_output.h"

namespace vossik {

int showBoardView(const BoardView& view, bool quiet, Files& files, Clock& clock, const ViewOutput& output) {
  try {
    // Two nested blocks are needed because a handler does not catch what a sibling handler throws:
    // the inner one turns bad_alloc into a RunError, and the outer one then reports it like any
    // other run-time error.
    try {
      std::string notice;
      std::string text;
      int exitCode = 0;
      switch (view.kind) {
        case BoardView::Kind::RosterReport:
          text = rosterReport(files, clock.now(), view, output.utf8, notice);
          break;
        case BoardView::Kind::RatioReport:
          text = ratioReport(files, view, output.utf8, notice);
          break;
        case BoardView::Kind::Check: {
          const std::vector<Finding> findings = checkBoard(files);
          for (const Finding& finding : findings) {
            const std::string line = reportText(findingLine(finding), output.utf8) + "\n";
            if (!quiet) {
              text += line;
            } else if (finding.severity != Severity::Note) {
              // Notes are dropped in a quiet check, and text stays empty, so standard output gets
              // nothing.
              output.err(line);
            }
          }
          if (!quiet) text += findingsCountLine(findings) + "\n";
          exitCode = findingsExitCode(findings);
          break;
        }
      }
      // What the report cannot show, or shows with a reservation, comes
      // first: on standard error beside comma-separated values, which
      // scripts read, else above the table.
      if (!notice.empty()) {
        const std::string line = reportText(notice, output.utf8) + "\n";
        // An empty text means there is no table for the notice to stand above, so it goes to
        // standard error then as well.
        if (view.csv || quiet || text.empty()) {
          output.err("vossik: " + line);
        } else {
          output.out(line);
        }
      }
      output.out(text);
      return exitCode;
    } catch (const std::bad_alloc&) {
      throw RunError(kHeapOverflow, "allocate memory");
    }
  } catch (const RunError& error) {
    output.err(reportText(error.what(), output.utf8) + "\n");
    if (!error.hint().empty()) output.err(reportText(error.hint(), output.utf8) + "\n");
    return error.code();
  }
}

int runBoardView(const BoardView& view, bool quiet, const RunUser& user) {
  // Worked out before the user's error is looked at, since that error line needs it too.
  const bool utf8 = isUtf8Codeset(environmentCodeset());
  if (user.error != 0) {
    writeFully(2, reportText(runErrorLine(user.error, user.errorPlace), utf8) + "\n");
    return user.error;
  }
  std::unique_ptr<Files> files = makePosixFiles(".");
  std::unique_ptr<Clock> clock = makeSystemClock();
  const ViewOutput output{[](std::string_view bytes) { writeFully(1, bytes); },
                          [](std::string_view bytes) { writeFully(2, bytes); }, utf8};
  return showBoardView(view, quiet, *files, *clock, output);
}

}  // namespace vossik
