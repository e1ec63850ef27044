/*
 * Tests the lookup of a membership level in members.cfg, whose groups of three lines begin after
 * seven fixed lines. Each case writes a file and asks one MembershipLevels object for several
 * levels in turn, so a lookup must not depend on where the one before it stopped.
 */
#include "roster/enrolment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::FailingFiles;
using testing::TempDir;

// members.cfg lines 1 to 7, then the groups given.
std::string siteConfig(const std::string& groups) {
  return "bbs\r\n2\r\n3\r\n7\r\n2\r\nLow: 0\r\nHigh:99\r\n" + groups;
}

TEST(FindMembershipLevel, FirstGroupOfTheLevelWinsAndTheFileEndIsOneGroupOfZeros) {
  struct Lookup {
    int level;
    bool found;
    int days;
    int dropTo;
  };
  struct Case {
    const char* label;
    std::string groups;
    std::vector<Lookup> lookups;
  };
  const std::vector<Case> cases = {
      {"two groups of one level",
       "Sec: 20\r\nDays:30\r\nDrop:10\r\nSec: 30\r\nDays:90\r\nDrop:0\r\nSec: 20\r\nDays:5\r\nDrop:1\r\n",
       {{20, true, 30, 10}, {30, true, 90, 0}, {40, false, 0, 0}, {20, true, 30, 10}, {0, false, 0, 0}}},
      {"no group after line 7", "", {{0, true, 0, 0}, {10, false, 0, 0}}},
      {"blank lines after the last group",
       "Sec: 20\r\nDays:30\r\nDrop:10\r\n\r\n\r\n",
       {{0, true, 0, 0}, {20, true, 30, 10}}},
      {"signed levels", "Sec: -1\r\nDays:-3\r\nDrop:-32768\r\n", {{-1, true, -3, -32768}, {1, false, 0, 0}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("members.cfg", siteConfig(c.groups));
    FailingFiles files(makePosixFiles(dir.path()));
    MembershipLevels levels(files);
    for (const Lookup& l : c.lookups) {
      std::optional<MembershipLevel> group = findMembershipLevel(levels, l.level);
      ASSERT_EQ(group.has_value(), l.found) << c.label << ", level " << l.level;
      if (!group) continue;
      EXPECT_EQ(group->security, l.level) << c.label;
      EXPECT_EQ(group->days, l.days) << c.label;
      EXPECT_EQ(group->dropToSecurity, l.dropTo) << c.label;
    }
  }
}

TEST(FindMembershipLevel, AMalformedGroupFailsOnlyWhenALookupReachesIt) {
  TempDir dir;
  dir.write("members.cfg", siteConfig("Sec: 20\r\nDays:30\r\nDrop:10\r\nSec: xx\r\nDays:1\r\nDrop:1\r\n"));
  FailingFiles files(makePosixFiles(dir.path()));
  MembershipLevels levels(files);
  EXPECT_TRUE(findMembershipLevel(levels, 20).has_value());
  try {
    findMembershipLevel(levels, 30);
    FAIL() << "no run-time error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kInvalidNumericFormat);
    EXPECT_EQ(e.place(), "read members.cfg line 11");
  }
}

}  // namespace
}  // namespace vossik
