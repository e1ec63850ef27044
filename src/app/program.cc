#include "app/program.h"

#include <new>
#include <vector>

#include "app/help_screens.h"
#include "app/site_lock.h"
#include "app/startup_banner.h"
#include "board/log_phrases.h"
#include "board/notice_templates.h"
#include "board/ratio_settings.h"
#include "board/roster_file.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "platform/dry_run_files.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "roster/editor_screen.h"
#include "util/colours.h"
#include "util/date_time_text.h"

namespace vossik {

namespace {

bool rosterIsEmpty(Files& files) {
  RosterFile roster(files, OpenMode::Update);
  const bool empty = roster.count() == 0;
  roster.close();
  return empty;
}

// The lines that end a command's log, each also shown after the transcript:
// its note, then its summary, which ends its undo record too. `complete`:
// every change the command set out to make was made.
void endCommand(RunContext& run, const Summary& summary, std::vector<std::string>& trailer,
                bool complete = true) {
  const std::string command = commandName(run.firstParameter);
  if (summary.note) {
    run.log.write(*summary.note);
    trailer.push_back(*summary.note);
  }
  run.log.write(summaryEvent(summary.counts));
  trailer.push_back(summaryTrailer(command, summary.counts));
  run.journal.finish(summaryTrailer(command, summary.counts), complete);
}

// Everything from the first clock reading to the command's end, in the
// run's fixed phases: the start-up reads, the commands that run at once,
// the parameter and file tests with their early ends, the preparation
// (templates, screen, the run's members.cfg values), the command. The
// command's row says what each phase does for it. The lines for after the
// transcript go to `trailer`.
void runSteps(RunContext& run, std::span<const Command> commands, std::vector<std::string>& trailer,
              const Command*& running) {
  Console& console = run.console;
  const std::string& parameter = run.firstParameter;
  const RunUser& user = run.platform.user;
  if (user.error != 0) throw RunError(user.error, user.errorPlace);

  LocalTime started = run.clock.now();
  run.runDateText = dateText(started);
  run.runTimeText = timeText(started);
  std::unique_ptr<File> siteConfig = openSiteConfig(run.files);
  // Only a directory with a members.cfg gets a log; a run that gives up
  // waiting for the lock is logged too.
  run.log.start(started, parameter);
  if (!user.switchedTo.empty()) run.log.write(switchedUserLine(user.switchedTo));
  if (!lockSiteConfig(console, *siteConfig)) run.log.warn(siteConfigUnlockedPhrase());
  // Under the lock: no other run writes the undo folder meanwhile.
  if (run.keepsUndoRecord) run.journal.start(started, parameter);
  run.site = readSiteConfig(run.files);

  const Command* command = findCommand(commands, parameter);
  if (command && command->runsAtOnce) {
    running = command;
    endCommand(run, command->run(run), trailer);
    return;
  }
  if (!command) showInvalidParameter(console);
  if (command->needsRoster && run.files.fileMissing(kRosterName)) showMissingRoster(console);
  if (command->needsRatioSettings && run.files.fileMissing(kRatioSettingsFileName))
    showRatiosCfgHelp(console);
  if (command->endsOnEmptyRoster && rosterIsEmpty(run.files)) return;

  if (command->templates != TemplateSet::None) {
    console.clrScr();
    console.gotoXY(32, 10);
    console.textColor(kBlink + kLightCyan);
    console.write("Initializing");
    console.textColor(kWhite);
    run.templates =
        loadNoticeTemplates(run.files, run.templateValues(), command->templates == TemplateSet::Ratio);
  }
  console.textColor(kWhite);
  console.textBackground(kBlack);
  console.clrScr();
  switch (command->screen) {
    case StartScreen::Banner:
      drawStartupBanner(console);
      break;
    case StartScreen::EditorFrame:
      drawEditorScreen(console);
      break;
  }
  run.warningDays = rereadWarningDays(run.files);

  running = command;
  endCommand(run, command->run(run), trailer);
}

}  // namespace

namespace {

// One run on `platform`; `run.log` keeps the lines it logged. The summary
// follows the transcript unless `quiet`.
int runOnce(RunContext& run, std::span<const Command> commands, bool quiet) {
  int exitCode = 0;
  std::vector<std::string> trailer;
  const Command* running = nullptr;
  std::string errorHint;
  try {
    try {
      runSteps(run, commands, trailer, running);
    } catch (const std::bad_alloc&) {
      throw RunError(kHeapOverflow, "allocate memory");
    }
  } catch (const RunEnded& end) {
    exitCode = end.exitCode();
    run.journal.finish(stoppedEarlyPhrase(commandName(run.firstParameter)), false);
  } catch (const RunError& error) {
    if (error.code() == kInterrupted) {
      // A file operation the break cut short: the run ends as at a console
      // operation.
      exitCode = 255;
      run.journal.finish(stoppedEarlyPhrase(commandName(run.firstParameter)), false);
    } else {
      run.log.write(runErrorLogLine(error.code(), error.place()));
      // A text file with Linux line ends, say, is named on a line of its own.
      errorHint = error.hint();
      if (!errorHint.empty()) run.log.write(errorHint);
      // A command that changes files, ended by a failure, ends its log with
      // what it had done.
      if (running && running->failedCounts)
        endCommand(run, Summary{failureCounts(error.code(), error.place(), running->failedCounts(run))},
                   trailer, false);
      run.console.showRunError(error.what());
      exitCode = error.code();
    }
  } catch (const BreakRequested&) {
    exitCode = 255;
    run.journal.finish(stoppedEarlyPhrase(commandName(run.firstParameter)), false);
  }
  run.console.finish();
  // Written once the screen is done with, so that no warning lands inside it;
  // the summary follows the transcript.
  if (run.platform.afterTranscript && !quiet)
    for (const std::string& line : trailer) run.platform.afterTranscript(line + "\n");
  if (run.platform.standardError) {
    if (!errorHint.empty()) run.platform.standardError(errorHint + "\n");
    for (const std::string& warning : run.log.warnings())
      run.platform.standardError("Vossik: warning: " + warning + "\n");
    if (run.log.linesLost() > 0)
      run.platform.standardError("Vossik: " + linesLostPhrase(run.log.linesLost(), run.log.firstFailure()) +
                                 "\n");
  }
  return exitCode;
}

}  // namespace

int runProgram(Platform& platform, const std::string& firstParameter, std::span<const Command> commands) {
  RunContext run(platform);
  run.firstParameter = firstParameter;
  return runOnce(run, commands, false);
}

int runDryRun(Platform& platform, const std::string& firstParameter, std::string& report) {
  std::unique_ptr<Files> files = makeDryRunFiles(platform.files);
  Platform dry{platform.console,       platform.printer, platform.speaker,         platform.clock, *files,
               platform.standardError, nullptr,          platform.installedReadme, platform.user};
  RunContext run(dry);
  run.firstParameter = firstParameter;
  run.keepsUndoRecord = false;
  const int exitCode = runOnce(run, commandTable(), true);
  report = "Dry run: nothing was changed.\n" + run.log.logged();
  return exitCode;
}

}  // namespace vossik
