#include "app/command_table.h"

#include <vector>

#include "app/daily_event.h"
#include "app/help_screens.h"
#include "board/log_phrases.h"
#include "board/roster_file.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "platform/files.h"
#include "ratio/change_security.h"
#include "ratio/check_ratios.h"
#include "ratio/reset_counters.h"
#include "roster/add_new_members.h"
#include "roster/create_roster.h"
#include "roster/roster_editor.h"
#include "roster/verify_members.h"
#include "screens/notice_screen.h"
#include "util/colours.h"

namespace vossik {

namespace {

// White on black over the whole screen, cleared: how most commands end.
void clearToWhiteOnBlack(Console& console) {
  console.textColor(kWhite);
  console.textBackground(kBlack);
  console.fullWindow();
  console.clrScr();
}

// The old summary of the daily event, "daily: ...", which logs of earlier
// versions hold: a run on the day such a version ran finds it too.
constexpr std::string_view kFormerDailySummary = "daily:";

// A daily event logged earlier today that counted members down: one that
// went through, or one that a failure ended after its countdown.
bool countedDownEarlier(std::string_view event) {
  if (event.starts_with(kFormerDailySummary)) return true;
  if (!event.starts_with(kSummaryWord)) return false;
  const std::string_view counts = event.substr(kSummaryWord.size() + 1);
  return !counts.starts_with(kFailureWords) || counts.find(kNoneCountedDown) == std::string_view::npos;
}

Summary dailyEvent(RunContext& run) {
  // The log says when the event runs twice on one date: each run counts
  // every member down.
  const std::optional<std::string> earlier = run.log.lastToday(countedDownEarlier);
  const DailyEventResult day = runDailyEvent(run);
  DailySummary summary;
  summary.countedDown = day.countdown.countedDown;
  for (const WrittenNotice& notice : day.notices)
    ++(notice.kind == NoticeKind::First ? summary.firstWarnings : summary.secondWarnings);
  summary.expired = day.countdown.expired;
  summary.levelsDropped = day.countdown.levelsDropped;
  summary.removed = static_cast<int64_t>(day.countdown.removed.size());
  summary.enrolled = static_cast<int64_t>(day.enrolled.size());
  summary.noticeFiles = 2 * static_cast<int64_t>(day.notices.size());
  return Summary{dailyCounts(summary), earlier ? std::optional(dailyAgainLine(*earlier)) : std::nullopt};
}

Summary newRoster(RunContext& run) {
  const std::vector<EnrolledMember> enrolled = createRoster(run);
  clearToWhiteOnBlack(run.console);
  return Summary{enrolmentCounts(static_cast<int64_t>(enrolled.size()))};
}

// What a command ended by a failure had done, for its summary.
std::string dailyEventFailed(RunContext& run) {
  return dailyCounts(run.done.daily);
}

std::string newMembersOnlyFailed(RunContext& run) {
  return enrolmentCounts(run.done.enrolled);
}

std::string editorFailed(RunContext& run) {
  return editorCounts(run.done.daysLeftChanged, run.done.deleted, run.done.removed);
}

std::string verificationFailed(RunContext& run) {
  return verifyCounts(run.done.renumbered, run.done.removed);
}

// A ratio check whose notices failed names the users not told.
std::string ratioCheckFailed(RunContext& run) {
  std::string counts = ratioCounts(run.done.ratio);
  if (!run.done.noticesNotWritten.empty())
    counts += "; " + noticesNotWrittenPhrase(run.done.noticesNotWritten);
  return counts;
}

std::string levelChangesFailed(RunContext& run) {
  return levelChangesCounts(run.done.levelChanges, run.done.usersChanged);
}

std::string counterResetFailed(RunContext& run) {
  return resetCounts(run.done.usersChanged);
}

// A failed "/1" enrolled nobody: its new roster was dropped.
std::string newRosterFailed(RunContext& run) {
  return failedEnrolmentCounts(!run.files.fileMissing(kRosterName));
}

Summary newMembersOnly(RunContext& run) {
  const std::vector<EnrolledMember> enrolled = addNewMembers(run);
  // The notice step follows, as in the daily event; nothing here records a
  // notice, so it shows its labels and writes no file.
  showNoticeFiles(run.console, {});
  clearToWhiteOnBlack(run.console);
  return Summary{enrolmentCounts(static_cast<int64_t>(enrolled.size()))};
}

Summary editor(RunContext& run) {
  const EditorOutcome outcome = editRoster(run);
  if (outcome.end == EditorEnd::RosterEmptied) {
    drawEmptyRoster(run.console);
  } else {
    clearToWhiteOnBlack(run.console);
  }
  return Summary{editorCounts(outcome.daysLeftChanged, outcome.deleted, outcome.removed)};
}

Summary verification(RunContext& run) {
  const VerifyResult verified = verifyMembers(run);
  // Cleared as it stands, the window left alone, so that the screen the
  // sysop last sees keeps the cursor where the verification left it.
  run.console.textBackground(kBlack);
  run.console.textColor(kWhite);
  run.console.clrScr();
  int64_t renumbered = 0;
  int64_t removed = 0;
  for (const VerifyChange& change : verified.changes)
    ++(change.kind == VerifyChange::Kind::Renumbered ? renumbered : removed);
  return Summary{verifyCounts(renumbered, removed)};
}

Summary ratioCheck(RunContext& run) {
  const RatioCheckResult check = checkRatios(run);
  return Summary{ratioCounts(RatioSummary{check.checked, check.raised, check.lowered,
                                          static_cast<int64_t>(check.removed.size()),
                                          2 * static_cast<int64_t>(check.notices.size())})};
}

Summary levelChanges(RunContext& run) {
  const std::vector<LevelChange> changes = changeSecurityLevels(run);
  clearToWhiteOnBlack(run.console);
  int64_t users = 0;
  for (const LevelChange& change : changes) users += change.usersChanged;
  return Summary{levelChangesCounts(static_cast<int64_t>(changes.size()), users)};
}

Summary counterReset(RunContext& run) {
  const std::optional<int64_t> reset = resetAllCounters(run);
  clearToWhiteOnBlack(run.console);
  return Summary{resetCounts(reset)};
}

Summary help(RunContext& run) {
  showReadme(run.console, run.files, run.platform.installedReadme);
}

// clang-format off
const Command kCommands[] = {
  // parameter  at once  roster ratios.cfg empty roster ends  templates             screen
  {"",          false,   true,  false,     true,              TemplateSet::Member,  StartScreen::Banner,
   dailyEvent, dailyEventFailed},
  {"/1",        false,   false, false,     false,             TemplateSet::None,    StartScreen::Banner,
   newRoster, newRosterFailed},
  {"/2",        false,   true,  false,     false,             TemplateSet::Member,  StartScreen::Banner,
   newMembersOnly, newMembersOnlyFailed},
  {"/3",        false,   true,  false,     false,             TemplateSet::None,    StartScreen::EditorFrame,
   editor, editorFailed},
  {"/4",        false,   true,  false,     false,             TemplateSet::Member,  StartScreen::Banner,
   verification, verificationFailed},
  {"/5",        false,   false, true,      false,             TemplateSet::Ratio,   StartScreen::Banner,
   ratioCheck, ratioCheckFailed},
  {"/6",        true,    false, false,     false,             TemplateSet::None,    StartScreen::Banner,
   levelChanges, levelChangesFailed},
  {"/7",        true,    false, false,     false,             TemplateSet::None,    StartScreen::Banner,
   counterReset, counterResetFailed},
  {"/?",        true,    false, false,     false,             TemplateSet::None,    StartScreen::Banner,
   help},
  {"/H",        true,    false, false,     false,             TemplateSet::None,    StartScreen::Banner,
   help},
  {"/h",        true,    false, false,     false,             TemplateSet::None,    StartScreen::Banner,
   help},
};
// clang-format on

}  // namespace

std::span<const Command> commandTable() {
  return kCommands;
}

const Command* findCommand(std::span<const Command> commands, std::string_view parameter) {
  for (const Command& command : commands)
    if (command.parameter == parameter) return &command;
  return nullptr;
}

}  // namespace vossik
