/*
 * Compares the text of the log phrases with literal strings. One test runs the counting phrases
 * with 0, 1 and 2 to check singular and plural; the other goes through the remaining phrases one
 * by one. Both collect pairs of actual and expected text and compare them in a loop at the end.
 * Indexes passed in count from 0, while the text shows them counted from 1.
 */
#include "board/log_phrases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/change_log.h"
#include "board/notice_files.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::TempBoard;

// Index 11 reads as "user 12" in the phrases.
const LoggedUser kUser{11, "John Smith"};
// Index 2 reads as "member 3"; the user part is that of kUser.
const LoggedMember kMember{2, kUser};

// Just the kind varies between calls. The phrases quote the two file names, not the paths.
WrittenNotice notice(NoticeKind kind) {
  return WrittenNotice{2, kind, "12.ANS", "12.BBS", "bbs\\display\\12.ANS", "bbs\\display\\12.BBS"};
}

// Every phrase that counts something, with 0, 1 and 2 of each thing: the
// noun in the singular for 1 alone.
TEST(LogPhrases, CountsTakeTheSingularForOneAlone) {
  struct Row {
    std::string phrase;
    std::string expected;
  };
  std::vector<Row> rows;
  // 0 takes the plural like 2 does ("0 days", "1 day", "2 days"), so a test for "more than one"
  // would be wrong in the phrase functions.
  for (int n : {0, 1, 2}) {
    const std::string N = std::to_string(n);
    const std::string s = n == 1 ? "" : "s";
    rows.push_back({daysPhrase(n), N + " day" + s});
    rows.push_back({enrolmentLine(kMember, 20, n),
                    "enrolled user 12 John Smith as member 3 (level 20, " + N + " day" + s + ")"});
    rows.push_back({newRosterLine(n), "new roster of " + N + " member" + s});
    rows.push_back({warningLine(kMember, n, notice(NoticeKind::First)),
                    "first warning for member 3, user 12 John Smith (" + N + " day" + s +
                        " left), notice files 12.ANS and 12.BBS"});
    rows.push_back({levelChangeLine(10, 11, n), "security level 10 changed to 11 for " + N + " user" + s});
    rows.push_back({countersResetLine(n), "activity counters of " + N + " user" + s + " reset to 0"});
    // Words such as "counted down", "expired" and "enrolled" stay the same for any count; the
    // nouns warning, level and notice file take the s.
    rows.push_back({dailyCounts(DailySummary{n, n, n, n, n, n, n, n}),
                    N + " counted down, " + N + " first warning" + s + ", " + N + " second warning" + s +
                        ", " + N + " expired (" + N + " level" + s + " dropped), " + N + " removed, " + N +
                        " enrolled, " + N + " notice file" + s});
    rows.push_back({ratioCounts(RatioSummary{n, n, n, n, n}),
                    N + " user" + s + " checked, " + N + " raised, " + N + " lowered, " + N +
                        " removed from the roster, " + N + " notice file" + s});
    rows.push_back({enrolmentCounts(n), N + " enrolled"});
    rows.push_back(
        {verifyCounts(n, n), N + " user number" + s + " changed, " + N + " removed from the roster"});
    rows.push_back({editorCounts(n, n, n), "days left changed for " + N + " member" + s + ", " + N +
                                               " deleted, " + N + " removed from the roster"});
    rows.push_back({levelChangesCounts(n, n), N + " level change" + s + ", " + N + " user" + s + " changed"});
    rows.push_back({resetCounts(n), "counters of " + N + " user" + s + " reset"});
    // The error text follows the colon unchanged, including its own full stop.
    rows.push_back({linesLostPhrase(n, "Runtime error 101 at write vossik.log."),
                    N + " line" + s + " of vossik.log lost: Runtime error 101 at write vossik.log."});
  }
  // Rows need no label, since a mismatch prints both strings.
  for (const Row& row : rows) EXPECT_EQ(row.phrase, row.expected);
}

// The other phrases, each as it reads in the log.
TEST(LogPhrases, EachEventReadsAsItDid) {
  // Carries the same user index and name as kUser, so loggedMember(2, record) must read exactly
  // like kMember.
  MemberRecord record = TempBoard::member(11, "John Smith", 30);
  // Some arguments decide the wording. An expiry given an old level prints "level 20 -> 10"; given
  // nullopt it prints "level kept" and leaves the new level out. A ratio change reads "raised" for
  // 20 to 25 and "lowered" for 20 to 15. NoticeKind::First is a first warning in warningLine but a
  // raised-level notice in ratioNoticeLine. In the same-name removal the last argument is the
  // index of the other member: 2 reads as member 3, while the removed index 4 reads as member 5.
  const struct {
    std::string phrase;
    std::string expected;
  } rows[] = {
      {userPhrase(kUser), "user 12 John Smith"},
      {memberPhrase(kMember), "member 3, user 12 John Smith"},
      {memberPhrase(loggedMember(2, record)), "member 3, user 12 John Smith"},
      {warningLine(kMember, 2, notice(NoticeKind::Second)),
       "second warning for member 3, user 12 John Smith (2 days left), notice files 12.ANS and 12.BBS"},
      {expiryLine(kMember, 20, 10), "membership of member 3, user 12 John Smith expired: level 20 -> 10"},
      {expiryLine(kMember, std::nullopt, 0),
       "membership of member 3, user 12 John Smith expired: level kept"},
      {removalLine(RemovedMember{2, record, PackCause::Mark}, RemovalReason::Expired),
       "removed member 3, user 12 John Smith from the roster: expired"},
      {removalLine(RemovedMember{4, record, PackCause::Name}, RemovalReason::SameNameAsNotFound, 2),
       "removed member 5, user 12 John Smith from the roster: same name as member 3, not found in the user "
       "file"},
      {ratioChangeLine(kUser, 20, 25, "M1, F1"), "raised user 12 John Smith from level 20 to 25 (M1, F1)"},
      {ratioChangeLine(kUser, 20, 15, "M3"), "lowered user 12 John Smith from level 20 to 15 (M3)"},
      {ratioNoticeLine(kUser, notice(NoticeKind::First)),
       "raised-level notice for user 12 John Smith, notice files 12.ANS and 12.BBS"},
      {ratioNoticeLine(kUser, notice(NoticeKind::Second)),
       "lowered-level notice for user 12 John Smith, notice files 12.ANS and 12.BBS"},
      {userNumberChangeLine(kMember, 13), "changed the user number of member 3, user 12 John Smith to 14"},
      {daysLeftChangeLine(kMember, 30, 60),
       "changed the days left of member 3, user 12 John Smith from 30 to 60"},
      {failedEnrolmentCounts(true), "0 enrolled, old roster kept"},
      {failedEnrolmentCounts(false), "0 enrolled"},
      {resetCounts(std::nullopt), "nothing reset"},
      {summaryEvent("2 enrolled"), "summary: 2 enrolled"},
      {summaryTrailer("/2", "2 enrolled"), "/2 summary: 2 enrolled"},
      {summaryTrailer(commandName(""), "0 counted down"), "daily summary: 0 counted down"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.phrase, row.expected);
}

}  // namespace
}  // namespace vossik
