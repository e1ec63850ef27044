/*
 * Pins down how parseCommandLine turns a list of arguments into an action, flags, a parameter, a
 * view and a complaint, and what the usage and version texts must contain. The parsing tests are
 * tables: each row is parsed afresh and the result is compared field by field, with the arguments
 * or the expected complaint as the failure label. No command is run and no board is needed, since
 * everything is read from the returned values. Complaints are compared whole, so a change of
 * wording in the parser needs the same change here.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vossik {
namespace {

using Action = CommandLine::Action;

// The first argument that is not an option becomes the parameter unchanged: "/5 extra" keeps only
// "/5", and "/h " keeps its blank. When options compete, an unknown one outranks --help and --help
// outranks --version, even when the winner comes last.
TEST(CommandLine, OptionsAnywhereTheFirstOtherArgumentAsTyped) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    // Expected on a refusal too: "-n /3" is Refused, yet dryRun is true and the parameter is "/3".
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
    // Brackets make blanks and the borders between arguments visible in a failure: "/h " shows as
    // [/h ], and an empty list shows as nothing.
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

// --undo goes with a dry run or with a quiet run, but not with both at once; --history goes with
// neither. --help still wins over --undo.
TEST(CommandLine, UndoAndHistoryTakeNoParameterNorEachOther) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    // The flags record what was typed, whatever the action: "--undo --history" is Refused with
    // both set, and "--undo --help" is Help with undo set.
    bool undo;
    bool history;
    bool dryRun;
  };
  const std::vector<Case> cases = {
      {{"--undo"}, Action::Run, true, false, false},
      {{"-n", "--undo"}, Action::Run, true, false, true},
      {{"--undo", "--dry-run"}, Action::Run, true, false, true},
      {{"--history"}, Action::Run, false, true, false},
      {{"--history", "-n"}, Action::Refused, false, true, true},  // it changes nothing anyway
      {{"--undo", "-q"}, Action::Run, true, false, false},
      {{"--undo", "-q", "-n"}, Action::Refused, true, false, true},
      {{"--history", "-q"}, Action::Refused, false, true, false},
      {{"--undo", "--check"}, Action::Refused, true, false, false},
      {{"--history", "--csv"}, Action::Refused, false, true, false},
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
  // Refused alone does not tell a stray parameter from two options that clash, so the complaint of
  // each kind is compared as well.
  EXPECT_EQ(parseCommandLine({"--undo", "/5"}).complaint,
            "vossik: --undo takes no parameter: it works on the newest runs, see vossik --help");
  EXPECT_EQ(parseCommandLine({"--undo", "--history"}).complaint,
            "vossik: --undo and --history do not go together");
}

TEST(CommandLine, VersionAndUsage) {
  // The first piece is a std::string so that + joins text; two C strings cannot be added.
  EXPECT_EQ(versionText(), std::string("vossik ") + VOSSIK_VERSION + "\n");
  const std::string usage = usageText();
  // Each name is sought as a plain substring, so the usage text may be reordered or reworded as
  // long as these stay in it.
  for (const char* named : {"--dry-run", "--undo", "--history", "--help", "--version", "/1", "/7", "/?",
                            "members.cfg", "man vossik"})
    EXPECT_NE(usage.find(named), std::string::npos) << named;
  // Every line fits an 80-column terminal.
  for (size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
}

// An option's value may be the next argument or follow an equals sign, and --csv or --sort may
// stand before --report. Without a value --report means the roster, and without --sort the order
// is by days.
TEST(CommandLine, ReportsCheckAndQuietRuns) {
  using Kind = BoardView::Kind;
  using Sort = BoardView::Sort;
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    Kind kind;
    bool csv;
    Sort sort;
    // std::nullopt means that --expiring was not given, which differs from a limit of 0 days:
    // "--expiring=0" must give 0.
    std::optional<int> expiring;
    bool quiet;
  };
  const std::vector<Case> cases = {
      {{"--report"}, Action::View, Kind::RosterReport, false, Sort::Days, std::nullopt, false},
      {{"-r", "roster"}, Action::View, Kind::RosterReport, false, Sort::Days, std::nullopt, false},
      {{"--report", "ratios"}, Action::View, Kind::RatioReport, false, Sort::Days, std::nullopt, false},
      {{"--csv", "--report=ratios"}, Action::View, Kind::RatioReport, true, Sort::Days, std::nullopt, false},
      {{"--sort", "name", "-r"}, Action::View, Kind::RosterReport, false, Sort::Name, std::nullopt, false},
      {{"-r", "--sort=level", "--expiring", "7"},
       Action::View,
       Kind::RosterReport,
       false,
       Sort::Level,
       7,
       false},
      {{"-r", "--expiring=0", "--sort", "member"},
       Action::View,
       Kind::RosterReport,
       false,
       Sort::Member,
       0,
       false},
      {{"--check"}, Action::View, Kind::Check, false, Sort::Days, std::nullopt, false},
      {{"-q", "--check"}, Action::View, Kind::Check, false, Sort::Days, std::nullopt, true},
      {{"-q"}, Action::Run, Kind::RosterReport, false, Sort::Days, std::nullopt, true},
      {{"/5", "--quiet"}, Action::Run, Kind::RosterReport, false, Sort::Days, std::nullopt, true},
      {{"--report", "--help"}, Action::Help, Kind::RosterReport, false, Sort::Days, std::nullopt, false},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.quiet, c.quiet) << shown;
    // The view is compared only for View rows. In the Run and Help rows the kind, csv, sort and
    // expiring values merely fill their places.
    if (c.action != Action::View) continue;
    EXPECT_EQ(line.view.kind, c.kind) << shown;
    EXPECT_EQ(line.view.csv, c.csv) << shown;
    EXPECT_EQ(line.view.sort, c.sort) << shown;
    EXPECT_EQ(line.view.expiring, c.expiring) << shown;
    // The word after --report belongs to the option: in "--report ratios" the parameter must stay
    // empty, not become "ratios".
    EXPECT_EQ(line.parameter, "") << shown;
  }
}

// An argument such as "/5" after --report is not taken as its value, so the complaint is about a
// parameter, while "--report=bogus" is a wrong value. After --expiring, "-1" is taken as the value
// and not as an option, and fails the lower end of 0 to 32767 as 40000 fails the upper.
TEST(CommandLine, OptionsThatDoNotGoTogetherAreRefusedWithTheReason) {
  // Some rows share a complaint on purpose of the check: a --sort with no value at all gets the
  // same text as one with a wrong value.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--report", "/5"}, "vossik: --report takes no parameter (/5): it only reads the board"},
      {{"--check", "/1"}, "vossik: --check takes no parameter (/1): it only reads the board"},
      {{"--report", "--check"}, "vossik: --report and --check are separate runs: give one of them"},
      {{"-n", "--report"}, "vossik: --report changes nothing, so it needs no --dry-run"},
      {{"-q", "--report"}, "vossik: --report with --quiet would print nothing"},
      {{"--report=bogus"}, "vossik: --report takes ratios or roster, not bogus"},
      {{"--csv"}, "vossik: --csv goes with --report"},
      {{"--check", "--sort", "name"}, "vossik: --sort goes with --report"},
      {{"-r", "ratios", "--expiring", "3"},
       "vossik: --expiring goes with the roster report (--report), not --report ratios"},
      {{"-r", "--sort", "size"}, "vossik: --sort takes member, name, level or days"},
      {{"-r", "--sort"}, "vossik: --sort takes member, name, level or days"},
      {{"-r", "--expiring", "-1"}, "vossik: --expiring takes a number of days, 0 to 32767"},
      {{"-r", "--expiring", "40000"}, "vossik: --expiring takes a number of days, 0 to 32767"},
      {{"-q", "-n", "/5"},
       "vossik: --quiet and --dry-run do not go together: a dry run is for what it prints"},
      {{"-q", "/3"}, "vossik: no quiet run of /3: the roster editor needs its screen"},
      {{"/6", "-q"}, "vossik: no quiet run of /6: its questions need the screen"},
      {{"-q", "/7"}, "vossik: no quiet run of /7: its questions need the screen"},
      {{"-q", "/?"}, "vossik: no quiet run of /?: the guide is shown on the screen"},
  };
  for (const auto& [arguments, complaint] : cases) {
    const CommandLine line = parseCommandLine(arguments);
    EXPECT_EQ(line.action, Action::Refused) << complaint;
    EXPECT_EQ(line.complaint, complaint);
  }
}

TEST(CommandLine, UsageNamesTheDocumentationDirectoryItIsGiven) {
  const std::string usage = usageText("/opt/vossik/share/doc/vossik");
  // The full stop and the line feed are part of the search, so the directory must be printed whole
  // and end its line.
  EXPECT_NE(usage.find("documentation in /opt/vossik/share/doc/vossik.\n"), std::string::npos);
  // These are options that VersionAndUsage does not look for; a new option belongs in one of the
  // two lists.
  for (const char* named : {"--quiet", "--report", "--csv", "--sort", "--expiring", "--check"})
    EXPECT_NE(usage.find(named), std::string::npos) << named;
}

}  // namespace
}  // namespace vossik
