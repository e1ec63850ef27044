#include "board/change_log.h"

#include <gtest/gtest.h>

#include "board/log_phrases.h"
#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::FailingFiles;
using testing::FileCall;
using testing::TempDir;

TEST(ChangeLog, AppendsStampedUtf8LinesOnlyAfterStart) {
  TempDir dir;
  FailingFiles files(makePosixFiles(dir.path()));
  ChangeLog log(files);
  log.write("before start");
  EXPECT_FALSE(dir.exists("vossik.log"));
  log.start(LocalTime{2026, 1, 5, 1, 7, 4}, "");
  log.write("enrolled " + userPhrase(LoggedUser{11, "J\x81rgen M\x94ller"}));
  log.start(LocalTime{2026, 1, 5, 1, 17, 40}, "/6");
  log.write("two\r\nlines");
  EXPECT_EQ(dir.read("vossik.log"),
            "2026-01-05 07:04 daily enrolled user 12 J\xC3\xBCrgen M\xC3\xB6ller\n"
            "2026-01-05 17:40 /6 two  lines\n");
  EXPECT_EQ(log.linesLost(), 0);
}

TEST(ChangeLog, AFailedWriteLosesTheLineButNotTheRun) {
  TempDir dir;
  FailingFiles files(makePosixFiles(dir.path()));
  // Only the first write fails. The second must go through, leaving one line lost and the first
  // failure's text kept for a later report.
  files.failOn(FileCall::Write, "vossik.log", kDiskWriteError);
  ChangeLog log(files);
  log.start(LocalTime{}, "/7");
  log.write("first");
  log.write("second");
  EXPECT_EQ(log.linesLost(), 1);
  EXPECT_EQ(log.firstFailure(), "Runtime error 101 at write vossik.log.");
  EXPECT_EQ(dir.read("vossik.log"), "1992-01-01 00:00 /7 second\n");
}

TEST(ChangeLog, LastTodayIsTheLatestLineOfThisDateAndCommand) {
  TempDir dir;
  FailingFiles files(makePosixFiles(dir.path()));
  ChangeLog log(files);
  log.start(LocalTime{2026, 12, 22, 2, 9, 30}, "");
  EXPECT_EQ(log.lastToday("daily:"), std::nullopt);  // no log yet

  // Far more than one read of the log's end: the day's runs behind a long
  // run of another command's lines.
  std::string text = "2026-12-21 23:59 daily daily: 3 counted down\n";
  text += "2026-12-22 04:00 daily daily: 3 counted down\n";
  text += "2026-12-22 04:30 daily daily: 2 counted down\n";
  for (int i = 0; i < 5000; ++i) text += "2026-12-22 05:00 /5 raised user " + std::to_string(i) + " daily:\n";
  text += "2026-12-22 06:00 /5 /5: 1 user checked";  // no line end after the last line
  dir.write("vossik.log", text);
  EXPECT_EQ(log.lastToday("daily:"), "04:30");
  EXPECT_EQ(log.lastToday("daily: 3"), "04:00");
  EXPECT_EQ(log.lastToday("enrolled"), std::nullopt);

  // Only today counts: yesterday's run is not found once today's lines end.
  dir.write("vossik.log",
            "2026-12-21 04:00 daily daily: 3 counted down\n2026-12-22 01:00 /7 /7: nothing reset\n");
  EXPECT_EQ(log.lastToday("daily:"), std::nullopt);
  ChangeLog other(files);
  other.start(LocalTime{2026, 12, 22, 2, 9, 30}, "/7");
  EXPECT_EQ(other.lastToday("/7:"), "01:00");

  // A line as earlier versions began it counts too, when asked for.
  dir.write("vossik.log",
            "2026-12-22 03:00 daily summary: 3 counted down\n2026-12-22 04:00 daily daily: 3 counted down\n"
            "2026-12-22 05:00 /7 summary: nothing reset\n");
  EXPECT_EQ(log.lastToday("summary:"), "03:00");
  EXPECT_EQ(log.lastToday("summary:", "daily:"), "04:00");
  EXPECT_EQ(log.lastToday("counted", "daily:"), "04:00");
}

}  // namespace
}  // namespace vossik
