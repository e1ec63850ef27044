/*
 * Builds each printout as one string in memory and hands it to the printer in a single call. Both
 * print commands take their text from memberPrintout, so a member looks the same alone or in the
 * full list. Member numbers count from 1, roster positions from 0.
 */
#include "roster/roster_print.h"

#include <string_view>

#include "board/roster_file.h"
#include "platform/console.h"
#include "platform/printer.h"

namespace vossik {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kFormFeed = '\f';
constexpr int kMembersPerPage = 6;

void addLine(std::string& out, std::string_view label, std::string_view value) {
  out += label;
  out += value;
  out += kLineEnd;
}

}  // namespace

std::string memberPrintout(const MemberRecord& record, int64_t memberNumber) {
  std::string out;
  // The stored number is an index from 0, so index 0 prints as 1.
  addLine(out, "User Number On BBS:...............................", std::to_string(record.userNumber() + 1));
  addLine(out, "Member Number:....................................", std::to_string(memberNumber));
  addLine(out, "Members Name:.....................................", record.name());
  addLine(out, "Original Member Date:.............................", record.memberSince());
  addLine(out, "Days Left:........................................", std::to_string(record.daysLeft()));
  addLine(out, "Members Phone Number:.............................", record.phoneNumber());
  addLine(out, "Members City/State:...............................", record.cityState());
  addLine(out, "Member Security Level:............................", std::to_string(record.securityLevel()));
  out += kLineEnd;
  return out;
}

void printMember(Printer& printer, Console& console, const MemberRecord& record, int64_t memberNumber) {
  printer.print(memberPrintout(record, memberNumber));
  console.gotoXY(1, 1);
}

void printAllMembers(Printer& printer, Files& files) {
  RosterFile roster(files, OpenMode::Update);
  std::string out;
  for (int64_t index = 0; index < roster.count(); ++index) {
    out += memberPrintout(roster.read(index), index + 1);
    // Counted on the member number: feeds follow members 6 and 12, so a roster of exactly six ends
    // in a feed and one of seven does not.
    if ((index + 1) % kMembersPerPage == 0) out += kFormFeed;
  }
  roster.close();
  // An empty roster sends no job at all.
  if (!out.empty()) printer.print(out);
}

}  // namespace vossik
