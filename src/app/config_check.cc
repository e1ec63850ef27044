/*
 * Runs the commands' own readers over the board's files and records what fails, then warns of
 * values that read well but make a command do nothing or something unexpected. checkBoard drives
 * the checks and owns the one Findings they add to. It takes members.cfg first, because the Site
 * it yields carries the warning days and membership groups that later checks compare with. Read
 * results are kept as flags or tested on the spot, so comparisons of levels and ranges leave out
 * values that were not read.
 */
#include "app/config_check.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include "app/board_file_checks.h"
#include "app/config_file_checks.h"
#include "board/activity_snapshot.h"
#include "board/exclusion_list.h"
#include "board/host_user_file.h"
#include "board/notice_templates.h"
#include "board/ratio_settings.h"
#include "board/roster_file.h"
#include "board/site_config.h"
#include "platform/file_facts.h"
#include "platform/text_file.h"
#include "ratio/ratio_rules.h"
#include "util/text.h"

namespace vossik {

namespace {

// Joins levels for a message: {10} gives "10" and {10, 20, 30} gives "10, 20 and 30". The first
// level is tested for before the last, so a single one gets no " and ".
std::string levelList(const std::vector<int>& levels) {
  std::string text;
  for (size_t i = 0; i < levels.size(); ++i)
    text += (i == 0 ? "" : i + 1 == levels.size() ? " and " : ", ") + std::to_string(levels[i]);
  return text;
}

// The text file `name`, checked for its line ends and a Ctrl-Z; its lines
// as the runs read them, or nothing when it cannot be read.
std::optional<std::vector<std::string>> textFileLines(Findings& findings, Files& files,
                                                      const std::string& name,
                                                      const std::string& readersEnd) {
  // Set as the last step of the read, so a failure leaves it without a value, while an empty file
  // that reads well gives an empty vector.
  std::optional<std::vector<std::string>> lines;
  readAsRunsDo(findings, name, readersEnd, [&] {
    TextReader reader(files, name, name);
    checkTextFileBytes(findings, name, reader.bytes());
    lines = runLines(reader.bytes());
  });
  return lines;
}

// What members.cfg gave, with a flag for each part. A part whose read failed keeps its initial
// value, which says nothing about the file, so test the flag before concluding anything from it.
struct Site {
  SiteConfig values;
  WarningDays days;
  bool daysRead = false;
  bool valuesRead = false;
  std::vector<MembershipLevels::Group> groups;
  bool groupsRead = false;
};

Site checkSiteConfig(Findings& findings, Files& files) {
  const std::string file = kSiteConfigName;
  Site site;
  if (std::optional<std::vector<std::string>> lines = textFileLines(findings, files, file, "every run ends"))
    checkSiteConfigLines(findings, *lines);
  site.valuesRead =
      readAsRunsDo(findings, file, "every run ends", [&] { site.values = readSiteConfig(files); });
  // Tried only after the read above succeeded, so the fault that stopped that one is not reported
  // again. The range and the groups are tried regardless, and their faults come out in the same
  // check.
  site.daysRead = site.valuesRead && readAsRunsDo(findings, file, "all runs but /6, /7 and /? end",
                                                  [&] { site.days = rereadWarningDays(files); });
  MemberSecurityRange range;
  const bool rangeRead =
      readAsRunsDo(findings, file, "/1 ends", [&] { range = readMemberSecurityRange(files); });
  site.groupsRead = readAsRunsDo(findings, file, "/1, /2 and the daily event end",
                                 [&] { site.groups = MembershipLevels(files).readAll(); });

  if (site.daysRead) {
    const int first = site.days.first;
    const int second = site.days.second;
    for (int line : {4, 5}) {
      const int days = line == 4 ? first : second;
      if (days < 0)
        findings.warning(file, line,
                         "a warning at " + std::to_string(days) +
                             " days left reaches only members set below 0 by hand, never one counted down; "
                             "write 0 or more");
    }
    if (first >= 0 && second >= first)
      findings.warning(file, 5,
                       "the second warning (" + std::to_string(second) + " days) comes " +
                           (second == first ? "on the same day as" : "before") + " the first (line 4, " +
                           std::to_string(first) + " days)" + (second == first ? ", which it replaces" : "") +
                           "; make it smaller than line 4");
  }
  if (rangeRead && range.lowest > range.highest)
    findings.warning(file, 6,
                     "the lowest level /1 enrols (" + std::to_string(range.lowest) +
                         ") is above the highest (line 7, " + std::to_string(range.highest) +
                         "): /1 enrols nobody; swap them");
  std::map<int, int> firstLine;
  for (const MembershipLevels::Group& group : site.groups) {
    auto [known, isNew] = firstLine.emplace(group.level.security, group.line);
    if (!isNew)
      findings.warning(file, group.line,
                       "a second group for level " + std::to_string(group.level.security) +
                           " (the first is on line " + std::to_string(known->second) +
                           "): only the first is used; delete one");
    else if (group.level.days <= 0 && group.line >= 8 &&
             !(group.level.security == 0 && group.level.days == 0 && group.level.dropToSecurity == 0))
      findings.warning(file, group.line + 1,
                       "a new member of level " + std::to_string(group.level.security) + " starts with " +
                           std::to_string(group.level.days) + " days, so " +
                           (group.level.days == 0 ? "the next daily event ends his membership"
                                                  : "his membership never runs out") +
                           "; give the group its days");
  }
  return site;
}

void checkRatioSettings(Findings& findings, Files& files, const Site& site) {
  const std::string file = kRatioSettingsFileName;
  if (files.fileMissing(file)) {
    findings.note(file, 0, "is not here: /5 shows its format and changes nothing; write it before using /5");
    return;
  }
  if (std::optional<std::vector<std::string>> lines = textFileLines(findings, files, file, "/5 ends"))
    checkRatioSettingsLines(findings, *lines);
  RatioSettings settings;
  if (!readAsRunsDo(findings, file, "/5 ends", [&] { settings = readRatioSettings(files); })) return;
  const int low = settings.lowestSecurity;
  const int high = settings.highestSecurity;
  // The lower bound is in the range and the upper is not, as in the overlap test below: 10 to 20
  // covers 10 to 19, and 10 to 10 covers nothing.
  if (low >= high)
    findings.warning(file, 1,
                     "the range " + std::to_string(low) + " to " + std::to_string(high) +
                         " holds no level (line 1 must be below line 2): /5 checks nobody");
  if (settings.adjustAmount == 0)
    findings.warning(file, 8,
                     "the amount is 0: /5 never changes a level; write the amount to add or take off");
  else if (settings.adjustAmount < 0)
    findings.warning(file, 8,
                     "a negative amount makes the rules that raise lower, and those that lower raise");
  const bool divisorUsed[8] = {false,
                               false,
                               false,
                               false,
                               settings.messageTest(),
                               settings.messageTest(),
                               settings.fileCountTest() || settings.kilobyteTest(),
                               settings.fileCountTest() || settings.kilobyteTest()};
  const int16_t divisors[8] = {0,
                               0,
                               0,
                               0,
                               settings.raiseCallsPerMessage,
                               settings.lowerCallsPerMessage,
                               settings.raiseFileRatio,
                               settings.lowerFileRatio};
  for (int line = 4; line <= 7; ++line)
    if (divisorUsed[line] && divisors[line] < 0)
      findings.warning(file, line, "a negative divisor turns its rule around; write a number above 0");
  if (site.groupsRead) {
    // The set sorts the levels and drops repeats: for the range 10 to 30 and groups of levels 30,
    // 20, 10 and 20, the message names "10 and 20".
    std::set<int> held;
    for (const MembershipLevels::Group& group : site.groups)
      if (group.line >= 8 && low <= group.level.security && group.level.security < high)
        held.insert(group.level.security);
    if (!held.empty())
      findings.warning(file, 1,
                       "the range " + std::to_string(low) + " to " + std::to_string(high) +
                           " holds the membership level" + (held.size() == 1 ? " " : "s ") +
                           levelList(std::vector<int>(held.begin(), held.end())) +
                           " of members.cfg: /5 removes from the roster a member whose level it changes, and "
                           "a level without a group is never enrolled again; choose a range outside the "
                           "membership levels, or list in exclude.txt the members /5 is to leave alone");
  }
  // The table is loaded just to see whether it can be read, and is not kept.
  if (settings.verifyActivity) {
    if (files.fileMissing(kActivitySnapshotName))
      findings.note(kActivitySnapshotName, 0, "is not here: the next /5 takes it and checks nobody");
    else
      readAsRunsDo(findings, kActivitySnapshotName, "/5 ends", [&] { loadActivityTable(files); });
  }
}

void checkExclusions(Findings& findings, Files& files, const std::vector<HostUserRecord>& users) {
  const std::string file = kExcludeName;
  if (files.fileMissing(file)) return;
  const std::optional<std::vector<std::string>> lines =
      textFileLines(findings, files, file, "the runs that read it end");
  // The second reader runs only if the first succeeded, so one fault is not reported twice.
  const bool read =
      readAsRunsDo(findings, file, "/1, /2 and the daily event end", [&] { readExcludeLines(files); }) &&
      readAsRunsDo(findings, file, "/5 ends", [&] { readRatioExclusions(files); });
  // An empty user list also arises when members.cfg could not be read; going on would report every
  // non-empty line as an unknown name.
  if (!read || !lines || users.empty()) return;
  std::unordered_set<std::string> names;
  for (const HostUserRecord& user : users) names.insert(exclusionKey(user.name()));
  for (size_t i = 0; i < lines->size(); ++i) {
    const std::string& line = (*lines)[i];
    if (!line.empty() && names.count(exclusionKey(line)) == 0)
      findings.note(file, static_cast<int>(i + 1), "\"" + line + "\" is the name of no user of users.dat");
  }
}

void checkTemplates(Findings& findings, Files& files, const Site& site) {
  const TemplateValues values{"", "", site.values.firstWarningDaysText, site.values.secondWarningDaysText};
  for (bool ratioSet : {false, true}) {
    const char* const* names = templateFileNames(ratioSet);
    for (int slot = 1; slot <= 4; ++slot) {
      const std::string name = names[slot - 1];
      if (files.fileMissing(name)) continue;
      const bool plain = slot % 2 == 0;
      // Made anew for each template, as readTemplateFile reports through it and cuts of an earlier
      // file could otherwise appear under this name.
      TemplateCuts cuts;
      if (!textFileLines(findings, files, name, ratioSet ? "/5 ends" : "the daily event, /2 and /4 end"))
        continue;
      if (!readAsRunsDo(findings, name, ratioSet ? "/5 ends" : "the daily event, /2 and /4 end",
                        [&] { readTemplateFile(files, name, plain, values, &cuts); }))
        continue;
      for (int line : cuts.cutLines)
        findings.warning(name, line,
                         "a plain notice keeps 79 characters of a line: the rest is never written");
      if (cuts.firstLineLeftOut > 0)
        findings.warning(
            name, cuts.firstLineLeftOut,
            "a template holds 25 lines: this line and those after it are never written; shorten it");
    }
  }
}

// The roster: readable as the daily event reads it, and every member of a
// level that still has a group.
void checkRoster(Findings& findings, Files& files, const Site& site) {
  // Looked for first, so that it is reported even when members.dat is missing and the check
  // returns early.
  if (!files.fileMissing(kRosterSwapName))
    findings.warning(
        kRosterSwapName, 0,
        "is left over from a run stopped while members.dat and members.bak were swapped: the next "
        "removal of members ends with run-time error 5; move it away (it holds a roster)");
  if (files.fileMissing(kRosterName)) {
    findings.note(kRosterName, 0, "is not here yet: make the roster with vossik /1");
    return;
  }
  std::map<int, int64_t> levels;
  // Reads the roster to its end, so a fault in a late record is found too. Counts from a read that
  // failed half-way are dropped by the return.
  if (!readAsRunsDo(findings, kRosterName, "the daily event ends", [&] {
        RosterFile roster(files, OpenMode::Read);
        for (int64_t index = 0; !roster.atEnd(); ++index) ++levels[roster.read(index).securityLevel()];
        roster.close();
      }))
    return;
  // With no groups to compare, each level in the roster would look like one without a group.
  if (!site.groupsRead) return;
  std::set<int> grouped;
  for (const MembershipLevels::Group& group : site.groups) grouped.insert(group.level.security);
  for (const auto& [level, count] : levels)
    if (grouped.count(level) == 0)
      findings.warning(kRosterName, 0,
                       std::to_string(count) + (count == 1 ? " member has" : " members have") + " level " +
                           std::to_string(level) +
                           ", which has no membership group in members.cfg: users of that level are not "
                           "enrolled, nor these members again once they leave the roster; add a group for "
                           "it, or change their level");
}

}  // namespace

std::vector<Finding> checkBoard(Files& files) {
  Findings findings;
  if (files.fileMissing(kSiteConfigName)) {
    findings.error(kSiteConfigName, 0,
                   "is not in this directory: every run ends with run-time error 2; run Vossik, and this "
                   "check, in the directory that holds members.cfg");
    return findings.all();
  }
  const std::string me = userName(effectiveUser());
  const Site site = checkSiteConfig(findings, files);
  std::vector<HostUserRecord> users;
  // The board's directory comes from members.cfg, so without it the board's files cannot be looked
  // for and users stays empty, which checkExclusions takes as nothing to compare.
  if (site.valuesRead) users = checkBoardFiles(findings, files, site.values.bbsDirectory, me);
  checkRatioSettings(findings, files, site);
  checkExclusions(findings, files, users);
  checkTemplates(findings, files, site);
  checkRoster(findings, files, site);
  checkOwners(findings, files, me);
  return findings.all();
}

}  // namespace vossik
