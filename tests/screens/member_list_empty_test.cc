/*
 * Checks that the empty-list screen wipes what stood there, shows its message on row 10 and ends
 * the run by throwing RunEnded.
 */
#include "screens/member_list_empty.h"

#include <gtest/gtest.h>

#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::FakePlatform;
using testing::TempDir;

TEST(MemberListEmpty, ClearsShowsTheMessageAndEndsTheRun) {
  TempDir dir;
  FakePlatform fake(dir.path());
  // On a fresh screen the blank check of row 1 would prove nothing.
  fake.console.write("something on the screen");
  EXPECT_THROW(showMemberListEmpty(fake.console), RunEnded);
  EXPECT_EQ(fake.sink.beforeClears.size(), 1u);
  EXPECT_EQ(testing::rowText(fake.screen(), 10, 25, 41), "Member List Empty");
  EXPECT_EQ(testing::rowTrimmed(fake.screen(), 1), "");
}

}  // namespace
}  // namespace vossik
