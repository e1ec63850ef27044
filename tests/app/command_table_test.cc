#include "app/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::FakePlatform;
using testing::rowText;
using testing::rowTrimmed;
using testing::TempBoard;

// A command that needs the roster, the member-notice templates and the
// banner: it shows what start-up gave it and says it ran.
Summary standIn(RunContext& run) {
  run.console.gotoXY(15, 9);
  run.console.write("stand-in, warnings at " + std::to_string(run.warningDays.first) + " and " +
                    std::to_string(run.warningDays.second) + ", " +
                    std::to_string(run.templates.slot(1).size()) + " lines of users.ans");
  run.log.write("the stand-in ran");
  return Summary{"1 stand-in run"};
}

std::vector<Command> tableWithStandIn() {
  std::vector<Command> commands(commandTable().begin(), commandTable().end());
  commands.push_back(Command{.parameter = "/8",
                             .needsRoster = true,
                             .templates = TemplateSet::Member,
                             .screen = StartScreen::Banner,
                             .run = standIn});
  return commands;
}

// Adding a command is adding a row: the run's phases do the rest.
TEST(CommandTable, ANewRowIsACommand) {
  const std::vector<Command> commands = tableWithStandIn();
  {
    TempBoard board;
    FakePlatform fake(board.root());
    EXPECT_EQ(runProgram(fake.platform, "/8", commands), 0);
    EXPECT_EQ(rowTrimmed(fake.screen(), 8), "Invalid Option, \"Members.Dat\" File Not found");
    EXPECT_FALSE(board.dir.exists("vossik.log"));
  }
  TempBoard board;
  board.writeRoster({TempBoard::member(0, "Ann", 5)});
  FakePlatform fake(board.root());
  EXPECT_EQ(runProgram(fake.platform, "/8", commands), 0);
  // "Initializing" while the templates load, then the banner with the
  // command's line in its box.
  ASSERT_EQ(fake.sink.beforeClears.size(), 2u);
  EXPECT_EQ(rowText(fake.sink.beforeClears[1], 10, 32, 43), "Initializing");
  EXPECT_EQ(rowText(fake.screen(), 8, 10, 10), "\xC9");
  EXPECT_EQ(rowText(fake.screen(), 9, 15, 65), "stand-in, warnings at 7 and 2, 9 lines of users.ans");
  EXPECT_EQ(board.dir.read("vossik.log"),
            "2026-12-22 09:30 /8 the stand-in ran\n2026-12-22 09:30 /8 summary: 1 stand-in run\n");
  EXPECT_EQ(fake.afterTranscript, "/8 summary: 1 stand-in run\n");

  // Without its row, the parameter is invalid.
  TempBoard plain;
  FakePlatform other(plain.root());
  EXPECT_EQ(runProgram(other.platform, "/8"), 0);
  EXPECT_EQ(rowTrimmed(other.screen(), 4), "Invalid Paramater");
}

// No two rows share a parameter, and every parameter of the usage screen
// has its row.
TEST(CommandTable, OneRowPerParameter) {
  std::vector<std::string> parameters;
  for (const Command& command : commandTable()) parameters.emplace_back(command.parameter);
  std::sort(parameters.begin(), parameters.end());
  EXPECT_EQ(parameters,
            (std::vector<std::string>{"", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/?", "/H", "/h"}));
  for (const std::string& parameter : parameters)
    EXPECT_EQ(findCommand(commandTable(), parameter)->parameter, parameter);
  EXPECT_EQ(findCommand(commandTable(), "/8"), nullptr);
  EXPECT_EQ(findCommand(commandTable(), "/h "), nullptr);
}

}  // namespace
}  // namespace vossik
