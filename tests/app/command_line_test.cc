#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vossik {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, OptionsAnywhereTheFirstOtherArgumentAsTyped) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    bool dryRun;
    std::string parameter;
  };
  const std::vector<Case> cases = {
      {{}, Action::Run, false, ""},
      {{"/5"}, Action::Run, false, "/5"},
      {{"/5", "extra"}, Action::Run, false, "/5"},
      {{"/h "}, Action::Run, false, "/h "},
      {{"-x"}, Action::Run, false, "-x"},  // not an option: the usage screen's business
      {{"-n"}, Action::Run, true, ""},
      {{"--dry-run", "/4"}, Action::Run, true, "/4"},
      {{"/4", "-n"}, Action::Run, true, "/4"},  // never a real run by mistake
      {{"-n", "/3"}, Action::Refused, true, "/3"},
      {{"/3"}, Action::Run, false, "/3"},
      {{"--help"}, Action::Help, false, ""},
      {{"/1", "-h"}, Action::Help, false, "/1"},
      {{"-V"}, Action::Version, false, ""},
      {{"--version", "--help"}, Action::Help, false, ""},
      {{"--verbose"}, Action::UnknownOption, false, ""},
      {{"--"}, Action::UnknownOption, false, ""},
      {{"--help", "--bogus"}, Action::UnknownOption, false, ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.dryRun, c.dryRun) << shown;
    EXPECT_EQ(line.parameter, c.parameter) << shown;
  }
  EXPECT_EQ(parseCommandLine({"--verbose"}).complaint, "vossik: unknown option --verbose; see vossik --help");
  EXPECT_EQ(parseCommandLine({"-n", "/3"}).complaint,
            "vossik: no dry run of /3: the roster editor changes the roster as it goes");
}

TEST(CommandLine, UndoAndHistoryTakeNoParameterNorEachOther) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    bool undo;
    bool history;
    bool dryRun;
  };
  const std::vector<Case> cases = {
      {{"--undo"}, Action::Run, true, false, false},
      {{"-n", "--undo"}, Action::Run, true, false, true},
      {{"--undo", "--dry-run"}, Action::Run, true, false, true},
      {{"--history"}, Action::Run, false, true, false},
      {{"--history", "-n"}, Action::Run, false, true, true},
      {{"--undo", "/5"}, Action::Refused, true, false, false},
      {{"/5", "--history"}, Action::Refused, false, true, false},
      {{"--undo", "--history"}, Action::Refused, true, true, false},
      {{"--undo", "--help"}, Action::Help, true, false, false},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.undo, c.undo) << shown;
    EXPECT_EQ(line.history, c.history) << shown;
    EXPECT_EQ(line.dryRun, c.dryRun) << shown;
  }
  EXPECT_EQ(parseCommandLine({"--undo", "/5"}).complaint,
            "vossik: --undo takes no parameter: it works on the newest runs, see vossik --help");
  EXPECT_EQ(parseCommandLine({"--undo", "--history"}).complaint,
            "vossik: --undo and --history do not go together");
}

TEST(CommandLine, VersionAndUsage) {
  EXPECT_EQ(versionText(), std::string("vossik ") + VOSSIK_VERSION + "\n");
  const std::string usage = usageText();
  for (const char* named : {"--dry-run", "--undo", "--history", "--help", "--version", "/1", "/7", "/?",
                            "members.cfg", "man vossik"})
    EXPECT_NE(usage.find(named), std::string::npos) << named;
  // Every line fits an 80-column terminal.
  for (size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
}

}  // namespace
}  // namespace vossik
