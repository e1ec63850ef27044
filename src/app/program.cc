#include "app/program.h"

#include <new>

#include "app/daily_event.h"
#include "app/help_screens.h"
#include "app/startup_banner.h"
#include "board/notice_files.h"
#include "board/notice_templates.h"
#include "board/roster_file.h"
#include "board/run_context.h"
#include "platform/console.h"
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
#include "util/date_time_text.h"
#include "util/file_presence.h"
#include "util/text.h"

namespace vossik {

namespace {

constexpr const char* kRatioSettingsName = "ratios.cfg";
constexpr int kLockWaitMs = 60000;
constexpr int kLockPollMs = 250;

// One run at a time in a directory: an exclusive lock on members.cfg, which
// every run reads anyway, held until the run ends. A second run waits up to
// a minute for the first, then gives up without touching anything.
std::unique_ptr<File> lockSiteConfig(Console& console, Files& files) {
  std::unique_ptr<File> file;
  if (int error = files.open(kSiteConfigName, OpenMode::Read, file))
    throw RunError(error, std::string("open ") + kSiteConfigName);
  bool waited = false;
  for (int waitedMs = 0;; waitedMs += kLockPollMs) {
    bool acquired = false;
    if (int error = file->tryLock(acquired)) throw RunError(error, std::string("lock ") + kSiteConfigName);
    if (acquired) return file;
    if (waitedMs >= kLockWaitMs) throw RunError(kAccessDenied, std::string("lock ") + kSiteConfigName);
    if (!waited) console.writeLine("Waiting for another run of Vossik to finish");
    waited = true;
    console.delay(kLockPollMs);
  }
}

// White on black over the whole screen, cleared: how the commands that run
// before the banner leave the screen, and how most commands end.
void clearToWhiteOnBlack(Console& console) {
  console.textColor(15);
  console.textBackground(0);
  console.fullWindow();
  console.clrScr();
}

bool isCommandParameter(const std::string& p) {
  return p == "/1" || p == "/2" || p == "/3" || p == "/4" || p == "/5";
}

// Blanks the two rows below the start-up box where a member not found is
// shown, in the current text colour.
void blankBelowBox(Console& console) {
  console.textBackground(0);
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
void runVerification(RunContext& run) {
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
  console.textBackground(0);
  console.textColor(15);
  console.clrScr();
}

void runEditor(RunContext& run) {
  Console& console = run.console;
  int64_t members;
  {
    RosterFile roster(run.files, OpenMode::Update);
    members = roster.count();
    roster.close();
  }
  if (members == 0) showEmptyRoster(console);
  run.editorIndex = 0;
  run.editorLastKey = 0;
  do {
    editRoster(run);
  } while (upperCase(std::string(1, static_cast<char>(run.editorLastKey))) != "Q");
  clearToWhiteOnBlack(console);
}

// Everything from the first clock reading to the command's end.
void runSteps(RunContext& run) {
  Console& console = run.console;
  const std::string& parameter = run.firstParameter;

  LocalTime started = run.clock.now();
  run.runDateText = dateText(started);
  run.runTimeText = timeText(started);
  std::unique_ptr<File> lock = lockSiteConfig(console, run.files);
  // Only a directory with a members.cfg gets a log.
  run.log.start(started, parameter);
  readWarningDaysTexts(run.files, run.site);

  if (parameter == "/7") {
    resetAllCounters(run);
    clearToWhiteOnBlack(console);
    return;
  }
  if (parameter == "/6") {
    changeSecurityLevels(run);
    clearToWhiteOnBlack(console);
    return;
  }
  if (parameter == "/?" || parameter == "/H" || parameter == "/h") showReadme(console, run.files);
  if (!parameter.empty() && !isCommandParameter(parameter)) showInvalidParameter(console);
  if (parameter != "/1" && parameter != "/5" && fileMissing(run.files, kRosterName))
    showMissingRoster(console);
  if (parameter == "/5" && fileMissing(run.files, kRatioSettingsName)) showRatiosCfgHelp(console);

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
    console.textColor(139);
    console.write("Initializing");
    console.textColor(15);
    run.templates = loadNoticeTemplates(run.files, run.templateValues(), parameter == "/5");
  }
  console.textColor(15);
  console.textBackground(0);
  console.clrScr();
  if (parameter != "/3") drawStartupBanner(console);
  if (parameter == "/3") drawEditorScreen(console);
  readRunSiteValues(run.files, run.site);

  if (parameter == "/1") {
    createRoster(run);
    clearToWhiteOnBlack(console);
  } else if (parameter == "/2") {
    addNewMembers(run);
    writeNoticeFiles(console, run.files, run.site.bbsDirectory, *run.noticeSlots, run.templates);
    clearToWhiteOnBlack(console);
  } else if (parameter == "/4") {
    runVerification(run);
  } else if (parameter == "/3") {
    runEditor(run);
  } else if (parameter == "/5") {
    checkRatios(run);
  } else {
    runDailyEvent(run);
  }

  run.memberTable.reset();
  run.noticeSlots.reset();
}

}  // namespace

int runProgram(Platform& platform, const std::string& firstParameter) {
  RunContext run(platform);
  run.firstParameter = firstParameter;
  int exitCode = 0;
  try {
    try {
      runSteps(run);
    } catch (const std::bad_alloc&) {
      throw RunError(kHeapOverflow, "allocate memory");
    }
  } catch (const RunEnded& end) {
    exitCode = end.exitCode();
  } catch (const RunError& error) {
    run.log.write("run-time error " + std::to_string(error.code()) + " at " + error.place());
    run.console.showRunError(error.what());
    exitCode = error.code();
  } catch (const BreakRequested&) {
    exitCode = 255;
  }
  run.console.finish();
  if (run.log.linesLost() > 0 && run.platform.standardError)
    run.platform.standardError("Vossik: " + std::to_string(run.log.linesLost()) + " line(s) of " +
                               kChangeLogName + " lost: " + run.log.firstFailure() + "\n");
  return exitCode;
}

}  // namespace vossik
