/*
 * Works out the outcome of a "/5" run in memory and returns it as a table or as CSV. One pass over
 * the user file collects the examined users and the numbers of those whose level would change; a
 * pass over the roster then matches its members against those numbers. The matches flow back into
 * the user rows as a mark, so rows are built only after both passes. The settings choose the
 * columns, and the row code repeats the same tests in the same order.
 */
#include "app/ratio_report.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "app/report_table.h"
#include "board/activity_snapshot.h"
#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/ratio_settings.h"
#include "board/roster_file.h"
#include "board/site_config.h"
#include "ratio/ratio_rules.h"
#include "util/text.h"

namespace vossik {

namespace {

// One user the check would examine.
struct Examined {
  // The record number in the user file, from 0. The report shows it plus 1, while the roster's
  // userNumber() is compared with it as it stands.
  int64_t index;
  HostUserRecord user;
  RatioAdjustment adjustment;
  // Known only once the roster has been read, so it is filled in while the rows are built.
  bool leavesRoster = false;
};

// `counter` per `per`, to one decimal; "-" when `per` is 0.
std::string ratio(int64_t counter, int64_t per) {
  // 45 calls and 2 messages give "22.5"; a zero counter over 5 gives "0.0". The buffer holds even
  // the largest int64_t, 19 digits, with its point and decimal.
  if (per == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(counter) / static_cast<double>(per));
  return text;
}

// Judges by the level alone: if the adjusted level equals the present one the word is "nothing",
// whatever `rules` says. The summary counts and the table cell compare against these exact words.
std::string actionWord(const Examined& user) {
  const int before = user.user.securityLevel();
  if (user.adjustment.level > before) return "raise";
  if (user.adjustment.level < before) return "lower";
  return "nothing";
}

// What the check needs to know of the activity since the last one: the
// snapshot it would load, or the one it would take first, made in memory.
std::unique_ptr<ActivityTable> snapshotFor(Files& files, const std::string& bbsDirectory,
                                           const RatioSettings& settings, std::string& notice) {
  // Null stands for settings that ask for no activity check, and is passed on as such in
  // RatioRules.
  if (!settings.verifyActivity) return nullptr;
  if (!files.fileMissing(kActivitySnapshotName))
    return std::make_unique<ActivityTable>(loadActivityTable(files));
  notice = std::string(kActivitySnapshotName) +
           " is missing: /5 would take it now, from the user file as it stands, so nobody has been active "
           "since and nobody is checked";
  return std::make_unique<ActivityTable>(activityTableOfHostUsers(files, bbsDirectory));
}

}  // namespace

std::string ratioReport(Files& files, const BoardView& view, bool utf8, std::string& notice) {
  const SiteConfig site = readSiteConfig(files);
  if (files.fileMissing(kRatioSettingsFileName)) {
    notice = std::string(kRatioSettingsFileName) + " is missing: /5 would only show its format";
    return "";
  }
  // The result is dropped. The call keeps the place this read has in a real run, so an error in it
  // ends the report at the same point.
  rereadWarningDays(files);

  // In the order "/5" reads them, so that a damaged file ends the report
  // with the error the check would end with.
  const ExclusionTable excluded = readRatioExclusions(files);
  // A missing roster is no error here: the pointer stays null, the roster pass is skipped and
  // nobody is listed as leaving.
  std::unique_ptr<RosterFile> roster;
  if (!files.fileMissing(kRosterName)) roster = std::make_unique<RosterFile>(files, OpenMode::Read);
  HostUserFile users(files, site.bbsDirectory, OpenMode::Read);
  const RatioSettings settings = readRatioSettings(files);
  const std::unique_ptr<ActivityTable> snapshot = snapshotFor(files, site.bbsDirectory, settings, notice);
  // `rules` gets a bare pointer, so `snapshot` must live until the user loop is done.
  const RatioRules rules{settings, excluded, snapshot.get()};

  std::vector<Examined> examined;
  std::unordered_set<int64_t> changed;
  // The end is tested after the read, so record 0 is asked for even if the file holds no users;
  // the roster loop below tests first.
  for (int64_t n = 0;; ++n) {
    HostUserRecord user = users.read(n);
    if (examinedByRatioCheck(rules, user)) {
      examined.push_back(Examined{n, user, adjustSecurityLevel(settings, user)});
      if (examined.back().adjustment.level != user.securityLevel()) changed.insert(n);
    }
    if (users.atEnd()) break;
  }
  users.close();

  // The members the check's purge takes out: those whose level it changed,
  // and what every such purge takes (marks left by an earlier run, the
  // name "0").
  std::vector<std::string> removals;
  std::unordered_set<int64_t> leaving;
  if (roster) {
    const std::string purgeKey = upperCase(kPurgeName);
    for (int64_t index = 0; !roster->atEnd(); ++index) {
      const MemberRecord& record = roster->read(index);
      const bool levelChanged = changed.count(record.userNumber()) != 0;
      const std::optional<PackCause> cause = packCause(record, purgeKey, PackMode::Purge);
      if (!levelChanged && !cause) continue;
      // Mark only fills the field when the pack has no cause of its own. A changed level takes
      // precedence as the reason, even if there is a cause too.
      const RemovedMember gone{index, record, cause.value_or(PackCause::Mark)};
      removals.push_back(removalLine(gone, levelChanged ? RemovalReason::LevelChanged : purgeReason(gone)));
      // Members purged for another cause stay out of `leaving`: they get a removal line but no
      // star in the table.
      if (levelChanged) leaving.insert(record.userNumber());
    }
    roster->close();
  }

  // Each optional group here needs its twin in the row loop below, in the same order. reportTable
  // reads one cell per column without checking, so a row that is too short would be read past its
  // end.
  std::vector<ReportColumn> columns = {
      {"User", "user", true}, {"Name", "name", false, true}, {"Level", "level", true}};
  if (settings.messageTest())
    columns.insert(
        columns.end(),
        {{"Calls", "calls", true}, {"Msgs", "messages", true}, {"C/M", "calls_per_message", true}});
  if (settings.fileCountTest())
    columns.insert(
        columns.end(),
        {{"Up", "files_up", true}, {"Down", "files_down", true}, {"D/U", "files_down_per_up", true}});
  if (settings.kilobyteTest())
    columns.insert(columns.end(),
                   {{"KB up", "kb_up", true}, {"KB down", "kb_down", true}, {"D/U", "kb_down_per_up", true}});
  columns.insert(columns.end(), {{"/5 would", "action"}, {"Rules", "rules"}});
  // These headers are empty because the table never has these columns; it puts the new level and
  // the star into the action cell.
  if (view.csv) columns.insert(columns.end(), {{"", "new_level"}, {"", "roster"}});

  RatioSummary summary;
  ReportRows rows;
  for (Examined& user : examined) {
    const HostUserRecord& u = user.user;
    const std::string action = actionWord(user);
    user.leavesRoster = leaving.count(user.index) != 0;
    ++summary.checked;
    if (action == "raise") ++summary.raised;
    if (action == "lower") ++summary.lowered;
    std::vector<std::string> row = {std::to_string(user.index + 1), u.name(),
                                    std::to_string(u.securityLevel())};
    if (settings.messageTest())
      row.insert(row.end(), {std::to_string(u.calls()), std::to_string(u.messagesPosted()),
                             ratio(u.calls(), u.messagesPosted())});
    if (settings.fileCountTest())
      row.insert(row.end(), {std::to_string(u.filesUploaded()), std::to_string(u.filesDownloaded()),
                             ratio(u.filesDownloaded(), u.filesUploaded())});
    if (settings.kilobyteTest())
      row.insert(row.end(), {std::to_string(u.kbUploaded()), std::to_string(u.kbDownloaded()),
                             ratio(u.kbDownloaded(), u.kbUploaded())});
    const std::string newLevel = std::to_string(user.adjustment.level);
    if (view.csv) {
      row.insert(row.end(), {action, user.adjustment.rules, newLevel, user.leavesRoster ? "removed" : ""});
    } else {
      // A member going down to 40 reads "lower to 40 *"; a level that stays gives plain "nothing".
      row.insert(row.end(), {(action == "nothing" ? action : action + " to " + newLevel) +
                                 (user.leavesRoster ? " *" : ""),
                             user.adjustment.rules});
    }
    rows.push_back(std::move(row));
  }
  // Counts roster records, not users, so it can exceed the number of starred rows.
  summary.removed = static_cast<int64_t>(removals.size());
  // Two files for each changed level: 3 raised and 2 lowered make 10.
  summary.noticeFiles = 2 * (summary.raised + summary.lowered);
  // CSV ends here, with neither removal lines nor summary, so that every line after the header is
  // a user row.
  if (view.csv) return reportCsv(columns, rows);

  std::string report = reportTable(columns, rows, utf8);
  if (!leaving.empty()) report += "* a member: his level changes, so he leaves the roster\n";
  for (const std::string& line : removals) report += reportText(line, utf8) + "\n";
  return report + summaryTrailer("/5", ratioCounts(summary)) + "\n";
}

}  // namespace vossik
