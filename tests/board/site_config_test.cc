#include "board/site_config.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/run_error.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::TempDir;

class SiteConfigTest : public ::testing::Test {
 protected:
  SiteConfigTest() : files(makePosixFiles(dir.path())) {}
  void write(const std::string& text) { dir.write("members.cfg", text); }
  // 0 stands for an action that returned normally. An exception of another type is not caught here
  // and fails the test.
  int errorOf(auto action) {
    try {
      action();
    } catch (const RunError& e) {
      return e.code();
    }
    return 0;
  }

  // Must stay declared before files: members are initialised in this order, and the constructor
  // passes dir.path() to makePosixFiles.
  TempDir dir;
  std::unique_ptr<Files> files;
};

TEST_F(SiteConfigTest, RunValuesAndWarningTexts) {
  write("/srv/bbs\r\nx\r\ny\r\n7 \r\n  2 days\r\n");
  const SiteConfig site = readSiteConfig(*files);
  const WarningDays days = rereadWarningDays(*files);
  EXPECT_EQ(site.bbsDirectory, "/srv/bbs");
  EXPECT_EQ(days.first, 7);
  EXPECT_EQ(days.second, 2);
  EXPECT_EQ(site.firstWarningDaysText, "7 ");
  EXPECT_EQ(site.secondWarningDaysText, "  2 days");
}

TEST_F(SiteConfigTest, EmptyLineFourTakesItsNumberFromLineFive) {
  write("dir\r\n\r\n\r\n\r\n5\r\nLow: 10\r\n");
  const SiteConfig site = readSiteConfig(*files);
  EXPECT_EQ(site.firstWarningDaysText, "");
  EXPECT_EQ(site.secondWarningDaysText, "5");
  EXPECT_EQ(errorOf([&] { rereadWarningDays(*files); }), kInvalidNumericFormat);
}

TEST_F(SiteConfigTest, ShortFileGivesEmptyTextsAndZeros) {
  write("dir");
  const SiteConfig site = readSiteConfig(*files);
  const WarningDays days = rereadWarningDays(*files);
  EXPECT_EQ(site.bbsDirectory, "dir");
  EXPECT_EQ(days.first, 0);
  EXPECT_EQ(days.second, 0);
  EXPECT_EQ(readMemberSecurityRange(*files).highest, 0);
}

TEST_F(SiteConfigTest, OutOfRangeNumberIsInvalidFormat) {
  write("dir\r\n\r\n\r\n40000\r\n1\r\n");
  // Succeeds because the two warning lines are kept as text here; 40000 is refused only once
  // rereadWarningDays converts it.
  EXPECT_EQ(errorOf([&] { readSiteConfig(*files); }), 0);
  EXPECT_EQ(errorOf([&] { rereadWarningDays(*files); }), kInvalidNumericFormat);
}

TEST_F(SiteConfigTest, LabelsAreExactlyFiveCharacters) {
  // With five characters taken off, "Low:   10" leaves "  10" and "High:50 x" leaves "50 x", which
  // still reads as 50.
  write("d\r\n\r\n\r\n1\r\n2\r\nLow:   10\r\nHigh:50 x\r\n");
  MemberSecurityRange range = readMemberSecurityRange(*files);
  EXPECT_EQ(range.lowest, 10);
  EXPECT_EQ(range.highest, 50);
  // A label run together with its number swallows the first digits.
  write("d\r\n\r\n\r\n1\r\n2\r\nLow:1234\r\nHigh:50\r\n");
  EXPECT_EQ(readMemberSecurityRange(*files).lowest, 234);
}

TEST_F(SiteConfigTest, GroupLookupTakesFirstMatchAndReadsOnlyAsFarAsNeeded) {
  write(
      "d\r\n\r\n\r\n1\r\n2\r\nLow: 0\r\nHigh:99\r\n"
      "Sec: 20\r\nDays:30\r\nDrop:10\r\n"
      "Sec: 20\r\nDays:99\r\nDrop:99\r\n"
      "Sec: 40\r\nDays:60\r\nDrop:oops\r\n");
  MembershipLevels levels(*files);
  std::optional<MembershipLevel> found = levels.find(20);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->days, 30);
  EXPECT_EQ(found->dropToSecurity, 10);
  // Level 40's group holds the bad line: only a lookup that reaches it fails.
  EXPECT_EQ(errorOf([&] { levels.find(40); }), kInvalidNumericFormat);
}

TEST_F(SiteConfigTest, SevenLineFileActsAsOneGroupOfZeros) {
  write("d\r\n\r\n\r\n1\r\n2\r\nLow: 0\r\nHigh:99\r\n");
  MembershipLevels levels(*files);
  std::optional<MembershipLevel> zero = levels.find(0);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->days, 0);
  EXPECT_FALSE(levels.find(10));
}

TEST_F(SiteConfigTest, BlankLinesAfterLastGroupActAsOneMoreGroupOfZeros) {
  write("d\r\n\r\n\r\n1\r\n2\r\nLow: 0\r\nHigh:99\r\nSec: 20\r\nDays:30\r\nDrop:10\r\n\r\n\r\n");
  MembershipLevels levels(*files);
  // This lookup runs through the blank group without a match; the next one, on the same object,
  // must still find it.
  EXPECT_FALSE(levels.find(30));
  std::optional<MembershipLevel> zero = levels.find(0);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->days, 0);
}

}  // namespace
}  // namespace vossik
