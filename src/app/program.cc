#include "app/program.h"

#include <new>
#include <optional>
#include <vector>

#include "app/daily_event.h"
#include "app/help_screens.h"
#include "app/startup_banner.h"
#include "board/log_phrases.h"
#include "board/notice_files.h"
#include "board/notice_templates.h"
#include "board/ratio_settings.h"
#include "board/roster_file.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "platform/dry_run_files.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "ratio/change_security.h"
#include "ratio/check_ratios.h"
#include "ratio/reset_counters.h"
#include "roster/add_new_members.h"
#include "roster/create_roster.h"
#include "roster/editor_screen.h"
#include "roster/roster_editor.h"
#include "roster/verify_members.h"
#include "util/colours.h"
#include "util/date_time_text.h"
#include "util/file_presence.h"

namespace vossik {

namespace {

constexpr int kLockWaitMs = 60000;
constexpr int kLockPollMs = 250;

// members.cfg, opened for the run's lock. Every run reads it anyway, so a
// directory without it ends the run here, before anything is written.
std::unique_ptr<File> openSiteConfig(Files& files) {
  std::unique_ptr<File> file;
  if (int error = files.open(kSiteConfigName, OpenMode::Read, file))
    throw RunError(error, std::string("open ") + kSiteConfigName);
  return file;
}

// One run at a time in a directory: an exclusive lock on members.cfg, held
// until the run ends. A second run waits up to a minute for the first, then
// gives up without touching anything. Returns false where the file system
// has no locks at all: the run goes on without one, since the lock is the
// program's own extra.
bool lockSiteConfig(Console& console, File& file) {
  bool waited = false;
  for (int waitedMs = 0;; waitedMs += kLockPollMs) {
    bool acquired = false;
    int error = file.tryLock(acquired);
    if (error == kLockUnsupported) return false;
    if (error != 0) throw RunError(error, std::string("lock ") + kSiteConfigName);
    if (acquired) return true;
    if (waitedMs >= kLockWaitMs) throw RunError(kAccessDenied, std::string("lock ") + kSiteConfigName);
    if (!waited) console.writeLine("Waiting for another run of Vossik to finish");
    waited = true;
    console.delay(kLockPollMs);
  }
}

// White on black over the whole screen, cleared: how the commands that run
// before the banner leave the screen, and how most commands end.
void clearToWhiteOnBlack(Console& console) {
  console.textColor(kWhite);
  console.textBackground(kBlack);
  console.fullWindow();
  console.clrScr();
}

bool isCommandParameter(const std::string& p) {
  return p == "/1" || p == "/2" || p == "/3" || p == "/4" || p == "/5";
}

// Blanks the two rows below the start-up box where a member not found is
// shown, in the current text colour.
void blankBelowBox(Console& console) {
  console.textBackground(kBlack);
  console.gotoXY(33, 18);
  console.write(std::string(27, ' '));
  console.gotoXY(33, 19);
  console.write(std::string(28, ' '));
}

// "/4", and the screen it ends on: each member not found is shown in turn
// below the box and blanked again (the blanks on row 19 stop short of the
// longest names, whose last letters stay); after a removal the first message
// is shown once more, on black; then, unless no member is left, it is
// blanked on blue. Nothing is flushed before the clear, so that last screen
// is what the sysop sees.
VerifyResult runVerification(RunContext& run) {
  Console& console = run.console;
  const VerifyResult result = verifyMembers(run);
  bool removed = false;
  for (const VerifyChange& change : result.changes) {
    if (change.kind != VerifyChange::Kind::NotFound) continue;
    showNotFound(console, change.record.name());
    blankBelowBox(console);
    removed = true;
  }
  if (removed) showVerifying(console);
  if (!result.rosterEmpty) {
    clearVerifying(console);
    blankBelowBox(console);
  }
  console.textBackground(kBlack);
  console.textColor(kWhite);
  console.clrScr();
  return result;
}

// The line that ends a command's log, also shown after the transcript.
void endCommand(RunContext& run, std::vector<std::string>& trailer, std::string line) {
  run.log.write(line);
  trailer.push_back(std::move(line));
}

void runEditor(RunContext& run, std::vector<std::string>& trailer) {
  Console& console = run.console;
  int64_t members;
  {
    RosterFile roster(run.files, OpenMode::Update);
    members = roster.count();
    roster.close();
  }
  if (members == 0) showEmptyRoster(console);
  const EditorOutcome outcome = editRoster(run);
  endCommand(run, trailer, editorSummaryLine(outcome.daysLeftChanged, outcome.deleted, outcome.removed));
  if (outcome.end == EditorEnd::RosterEmptied) showEmptyRoster(console);
  clearToWhiteOnBlack(console);
}

DailySummary summaryOf(const DailyEventResult& day) {
  DailySummary summary;
  summary.countedDown = day.countdown.countedDown;
  for (const WrittenNotice& notice : day.notices)
    ++(notice.kind == NoticeKind::First ? summary.firstWarnings : summary.secondWarnings);
  summary.expired = day.countdown.expired;
  summary.levelsDropped = day.countdown.levelsDropped;
  summary.removed = static_cast<int64_t>(day.countdown.removed.size());
  summary.enrolled = static_cast<int64_t>(day.enrolled.size());
  summary.noticeFiles = 2 * static_cast<int64_t>(day.notices.size());
  return summary;
}

RatioSummary summaryOf(const RatioCheckResult& check) {
  return RatioSummary{check.checked, check.raised, check.lowered, static_cast<int64_t>(check.removed.size()),
                      2 * static_cast<int64_t>(check.notices.size())};
}

std::string summaryOf(const VerifyResult& verified) {
  int64_t renumbered = 0;
  int64_t removed = 0;
  for (const VerifyChange& change : verified.changes)
    ++(change.kind == VerifyChange::Kind::Renumbered ? renumbered : removed);
  return verifySummaryLine(renumbered, removed);
}

std::string summaryOf(const std::vector<LevelChange>& changes) {
  int64_t users = 0;
  for (const LevelChange& change : changes) users += change.usersChanged;
  return levelChangesSummaryLine(static_cast<int64_t>(changes.size()), users);
}

// Everything from the first clock reading to the command's end. The lines
// for after the transcript go to `trailer`.
void runSteps(RunContext& run, std::vector<std::string>& trailer) {
  Console& console = run.console;
  const std::string& parameter = run.firstParameter;

  LocalTime started = run.clock.now();
  run.runDateText = dateText(started);
  run.runTimeText = timeText(started);
  std::unique_ptr<File> siteConfig = openSiteConfig(run.files);
  // Only a directory with a members.cfg gets a log; a run that gives up
  // waiting for the lock is logged too.
  run.log.start(started, parameter);
  if (!lockSiteConfig(console, *siteConfig)) run.log.warn(siteConfigUnlockedPhrase());
  readWarningDaysTexts(run.files, run.site);

  if (parameter == "/7") {
    std::optional<int64_t> reset = resetAllCounters(run);
    clearToWhiteOnBlack(console);
    endCommand(run, trailer, resetSummaryLine(reset));
    return;
  }
  if (parameter == "/6") {
    std::vector<LevelChange> changes = changeSecurityLevels(run);
    clearToWhiteOnBlack(console);
    endCommand(run, trailer, summaryOf(changes));
    return;
  }
  if (parameter == "/?" || parameter == "/H" || parameter == "/h")
    showReadme(console, run.files, run.platform.installedReadme);
  if (!parameter.empty() && !isCommandParameter(parameter)) showInvalidParameter(console);
  if (parameter != "/1" && parameter != "/5" && fileMissing(run.files, kRosterName))
    showMissingRoster(console);
  if (parameter == "/5" && fileMissing(run.files, kRatioSettingsFileName)) showRatiosCfgHelp(console);

  run.noticeSlots = std::make_unique<NoticeSlotTable>();
  run.memberTable = std::make_unique<MemberTable>();

  if (parameter.empty()) {
    RosterFile roster(run.files, OpenMode::Update);
    bool empty = roster.count() == 0;
    roster.close();
    if (empty) return;
  }
  if (parameter != "/1" && parameter != "/3") {
    console.clrScr();
    console.gotoXY(32, 10);
    console.textColor(kBlink + kLightCyan);
    console.write("Initializing");
    console.textColor(kWhite);
    run.templates = loadNoticeTemplates(run.files, run.templateValues(), parameter == "/5");
  }
  console.textColor(kWhite);
  console.textBackground(kBlack);
  console.clrScr();
  if (parameter != "/3") drawStartupBanner(console);
  if (parameter == "/3") drawEditorScreen(console);
  readRunSiteValues(run.files, run.site);

  if (parameter == "/1") {
    const std::vector<EnrolledMember> enrolled = createRoster(run);
    clearToWhiteOnBlack(console);
    endCommand(run, trailer, enrolmentSummaryLine(parameter, static_cast<int64_t>(enrolled.size())));
  } else if (parameter == "/2") {
    const std::vector<EnrolledMember> enrolled = addNewMembers(run);
    writeNoticeFiles(console, run.files, run.site.bbsDirectory, *run.noticeSlots, run.templates);
    clearToWhiteOnBlack(console);
    endCommand(run, trailer, enrolmentSummaryLine(parameter, static_cast<int64_t>(enrolled.size())));
  } else if (parameter == "/4") {
    endCommand(run, trailer, summaryOf(runVerification(run)));
  } else if (parameter == "/3") {
    runEditor(run, trailer);
  } else if (parameter == "/5") {
    endCommand(run, trailer, ratioSummaryLine(summaryOf(checkRatios(run))));
  } else {
    // The log says when the event runs twice on one date: each run counts
    // every member down.
    const std::optional<std::string> earlier = run.log.lastToday("daily:");
    const DailyEventResult day = runDailyEvent(run);
    if (earlier) endCommand(run, trailer, dailyAgainLine(*earlier));
    endCommand(run, trailer, dailySummaryLine(summaryOf(day)));
  }

  run.memberTable.reset();
  run.noticeSlots.reset();
}

}  // namespace

namespace {

// One run on `platform`; `run.log` keeps the lines it logged. The summary
// follows the transcript unless `quiet`.
int runOnce(RunContext& run, bool quiet) {
  int exitCode = 0;
  std::vector<std::string> trailer;
  std::string errorHint;
  try {
    try {
      runSteps(run, trailer);
    } catch (const std::bad_alloc&) {
      throw RunError(kHeapOverflow, "allocate memory");
    }
  } catch (const RunEnded& end) {
    exitCode = end.exitCode();
  } catch (const RunError& error) {
    run.log.write(runErrorLogLine(error.code(), error.place()));
    run.console.showRunError(error.what());
    // A text file with Linux line ends, say, is named on a line of its own.
    errorHint = error.hint();
    if (!errorHint.empty()) run.log.write(errorHint);
    exitCode = error.code();
  } catch (const BreakRequested&) {
    exitCode = 255;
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
      run.platform.standardError("Vossik: " + std::to_string(run.log.linesLost()) + " line(s) of " +
                                 kChangeLogName + " lost: " + run.log.firstFailure() + "\n");
  }
  return exitCode;
}

}  // namespace

int runProgram(Platform& platform, const std::string& firstParameter) {
  RunContext run(platform);
  run.firstParameter = firstParameter;
  return runOnce(run, false);
}

int runDryRun(Platform& platform, const std::string& firstParameter, std::string& report) {
  std::unique_ptr<Files> files = makeDryRunFiles(platform.files);
  Platform dry{platform.console, platform.printer,       platform.speaker, platform.clock,
               *files,           platform.standardError, nullptr,          platform.installedReadme};
  RunContext run(dry);
  run.firstParameter = firstParameter;
  const int exitCode = runOnce(run, true);
  report = "Dry run: nothing was changed.\n" + run.log.logged();
  return exitCode;
}

}  // namespace vossik
