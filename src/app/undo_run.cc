/*
 * Runs the undo as a run of its own and lists the undo records. The undo goes through a copy of
 * the platform whose files may be the dry-run ones, so the lock, the log and the undo all follow
 * the same choice. Failures become exit codes here, and the logged lines are handed back only
 * after the console is finished.
 */
#include "app/undo_run.h"

#include <memory>
#include <new>

#include "app/site_lock.h"
#include "board/change_log.h"
#include "board/log_phrases.h"
#include "board/undo_apply.h"
#include "board/undo_history.h"
#include "platform/console.h"
#include "platform/dry_run_files.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/run_error.h"

namespace vossik {

namespace {

constexpr const char* kUndoCommand = "undo";
constexpr const char* kDryRunHeading = "Dry run: nothing was changed.\n";

// The undo itself, once `log` is started and the lock taken: returns the
// exit code and sets `counts` to its summary's.
int undoNewest(Platform& platform, ChangeLog& log, const std::string& stamp, std::string& counts) {
  // The search gives a refusal, a record, or neither; neither means there is nothing left to undo.
  // A refusal found here skips the undo and shares the ending of one that the undo itself reports.
  const NextUndo next = findNextUndo(readUndoHistory(platform.files));
  std::optional<std::string> refusal = next.refusal;
  if (!refusal && !next.record) {
    counts = nothingToUndoCounts();
    return kNothingToUndo;
  }
  if (!refusal) {
    const UndoOutcome outcome = undoRun(platform.files, log, *next.record, stamp);
    if (!outcome.refusal) {
      counts = undoCounts(outcome.summary);
      return 0;
    }
    refusal = outcome.refusal;
  }
  counts = undoRefusedCounts(*refusal);
  if (platform.standardError) platform.standardError("vossik: undo refused: " + *refusal + "\n");
  return kUndoRefused;
}

}  // namespace

int runUndo(Platform& platform, bool dryRun, std::string& output) {
  // Declared before the platform copy and the log, which refer to it, so it is destroyed after
  // them.
  std::unique_ptr<Files> dryFiles;
  if (dryRun) dryFiles = makeDryRunFiles(platform.files);
  Platform run{platform.console,
               platform.printer,
               platform.speaker,
               platform.clock,
               dryRun ? *dryFiles : platform.files,
               platform.standardError,
               nullptr,
               platform.installedReadme};
  ChangeLog log(run.files);
  int exitCode = 0;
  try {
    try {
      const LocalTime started = run.clock.now();
      std::unique_ptr<File> siteConfig = openSiteConfig(run.files);
      // Starts after members.cfg is open, because a log not started drops its lines: a directory
      // without that file gets no log. It starts before the lock, so that the warning below is
      // stamped.
      log.start(started, kUndoCommand);
      if (!lockSiteConfig(run.console, *siteConfig)) log.warn(siteConfigUnlockedPhrase());
      std::string counts;
      exitCode = undoNewest(run, log, runStampText(started), counts);
      log.write(summaryEvent(counts));
    } catch (const std::bad_alloc&) {
      // Rethrown as a run-time error so that the outer handler logs and shows it like the others.
      throw RunError(kHeapOverflow, "allocate memory");
    }
  } catch (const RunError& error) {
    log.write(runErrorLogLine(error.code(), error.place()));
    run.console.showRunError(error.what());
    exitCode = error.code();
  } catch (const BreakRequested&) {
    exitCode = 255;
  }
  run.console.finish();
  output = (dryRun ? kDryRunHeading : "") + log.logged();
  if (platform.standardError)
    for (const std::string& warning : log.warnings())
      platform.standardError("Vossik: warning: " + warning + "\n");
  return exitCode;
}

int runHistory(Platform& platform, std::string& output) {
  try {
    // The whole history is read before the first line is added, so a read error leaves the output
    // as it was.
    for (const std::string& line : undoHistoryLines(readUndoHistory(platform.files))) output += line + "\n";
  } catch (const RunError& error) {
    if (platform.standardError) platform.standardError(std::string(error.what()) + "\n");
    return error.code();
  }
  return 0;
}

}  // namespace vossik
