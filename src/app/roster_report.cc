/*
 * Builds the roster report from a single pass over the roster file. The members are read into
 * memory with the position each has in the file, those about to run out are counted, and only then
 * are the rows sorted, filtered and turned into text cells. One set of columns serves both
 * outputs, so the cells of a row must keep the order of that set. A missing roster is told through
 * the out parameter, not by an exception.
 */
#include "app/roster_report.h"

#include <algorithm>
#include <vector>

#include "app/report_table.h"
#include "board/roster_file.h"
#include "board/site_config.h"
#include "util/date_time_text.h"
#include "util/text.h"

namespace vossik {

namespace {

constexpr int kDefaultExpiringDays = 7;

struct Member {
  // Counts from 0 in file order, kept so that the member number survives sorting.
  int64_t index;
  MemberRecord record;
};

// The date of a member-since text written as the board writes it
// ("TUESDAY 12-22-2026"): its last word when that is a date, else the text.
std::string sinceDate(const std::string& since) {
  const size_t blank = since.rfind(' ');
  const std::string last = blank == std::string::npos ? since : since.substr(blank + 1);
  // The length test comes first, so the indexes 2 and 5 are in range even for an empty text. Only
  // the shape is checked: digits and dashes, with dashes at those two places.
  const bool isDate =
      last.size() == 10 && last[2] == '-' && last[5] == '-' &&
      std::all_of(last.begin(), last.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
  return isDate ? last : since;
}

// Zero days still counts as running out; only a negative number means never.
bool runsOut(const MemberRecord& record) {
  return record.daysLeft() >= 0;
}

// The stable sorts rely on the members arriving in file order, which makes ties fall by member
// number.
void sortMembers(std::vector<Member>& members, BoardView::Sort sort) {
  auto byNumber = [](const Member& a, const Member& b) { return a.index < b.index; };
  switch (sort) {
    case BoardView::Sort::Member:
      std::sort(members.begin(), members.end(), byNumber);
      break;
    case BoardView::Sort::Name:
      std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return upperCase(a.record.name()) < upperCase(b.record.name());
      });
      break;
    case BoardView::Sort::Level:
      std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return a.record.securityLevel() < b.record.securityLevel();
      });
      break;
    case BoardView::Sort::Days:
      std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        // Without this test the negative day counts of those who never run out would sort before
        // 0.
        if (runsOut(a.record) != runsOut(b.record)) return runsOut(a.record);
        return a.record.daysLeft() < b.record.daysLeft();
      });
      break;
  }
}

std::string plural(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string rosterReport(Files& files, const LocalTime& today, const BoardView& view, bool utf8,
                         std::string& missing) {
  const SiteConfig site = readSiteConfig(files);
  if (files.fileMissing(kRosterName)) {
    missing = std::string(kRosterName) + " is missing: make the roster with vossik /1";
    return "";
  }
  rereadWarningDays(files);

  std::vector<Member> members;
  {
    RosterFile roster(files, OpenMode::Read);
    members.reserve(static_cast<size_t>(roster.count()));
    // The end of the file ends the loop; the count above only reserves room.
    for (int64_t index = 0; !roster.atEnd(); ++index) members.push_back(Member{index, roster.read(index)});
    roster.close();
  }
  const int within = view.expiring.value_or(kDefaultExpiringDays);
  int64_t expiring = 0;
  // Counts over the whole roster, before any filter, so the closing line is the same whatever rows
  // are shown.
  for (const Member& member : members)
    if (runsOut(member.record) && member.record.daysLeft() <= within) ++expiring;

  sortMembers(members, view.sort);
  ReportRows rows;
  for (const Member& member : members) {
    const MemberRecord& record = member.record;
    // With a limit of 3, members with 0 to 3 days stay, while 4 and -1 are skipped.
    if (view.expiring && !(runsOut(record) && record.daysLeft() <= *view.expiring)) continue;
    rows.push_back({std::to_string(member.index + 1), std::to_string(record.userNumber() + 1), record.name(),
                    std::to_string(record.securityLevel()), std::to_string(record.daysLeft()),
                    runsOut(record) ? dateAfterDays(today, record.daysLeft()) : "never",
                    std::to_string(record.dropToSecurity()), sinceDate(record.memberSince()),
                    record.deleteMark() != 0 ? "yes" : ""});
  }
  const std::vector<ReportColumn> columns = {
      {"Member", "member", true}, {"User", "user", true},      {"Name", "name", false, true},
      {"Level", "level", true},   {"Days", "days_left", true}, {"Runs out", "runs_out"},
      {"Drop", "drop_to", true},  {"Since", "member_since"},   {"Marked", "marked_for_removal"},
  };
  if (view.csv) return reportCsv(columns, rows);
  // The closing line belongs to the table alone, as in "5 members, 1 expires within 7 days";
  // comma-separated output stays pure rows.
  return reportTable(columns, rows, utf8) +
         plural(static_cast<int64_t>(members.size()), "member", "members") + ", " + std::to_string(expiring) +
         (expiring == 1 ? " expires" : " expire") + " within " + plural(within, "day", "days") + "\n";
}

}  // namespace vossik
