/*
 * Turns the arguments into a CommandLine and holds the texts for help and version.
 * parseCommandLine works in two passes: a loop gathers options, values and the parameter without
 * judging how they combine, then a chain of tests decides what the combination means or why it is
 * refused. The order of those tests sets which answer wins, so a new one has to be placed with
 * care. Nothing is printed or run here; the caller acts on the action, the flags and the
 * complaint.
 */
#include "app/command_line.h"

#include <utility>

#include "platform/real_platform.h"

namespace vossik {

namespace {

// The name of an option written "--name=value", and its value; the whole
// argument and nothing for any other.
std::pair<std::string, std::optional<std::string>> splitValue(const std::string& argument) {
  const size_t equals = argument.find('=');
  // Only arguments with two dashes are split, so a parameter or a short option holding "=" stays
  // whole. "--sort=days" gives "--sort" and "days"; "--sort=" gives an empty value, which is not
  // the same as none.
  if (!argument.starts_with("--") || equals == std::string::npos) return {argument, std::nullopt};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// The words must match exactly, small letters included; "Days" gives nothing and is refused by the
// caller.
std::optional<BoardView::Sort> sortKey(const std::string& word) {
  if (word == "days") return BoardView::Sort::Days;
  if (word == "member") return BoardView::Sort::Member;
  if (word == "name") return BoardView::Sort::Name;
  if (word == "level") return BoardView::Sort::Level;
  return std::nullopt;
}

// A count of days: digits only, at most the largest days left a roster
// record holds.
std::optional<int> dayCount(const std::string& word) {
  // Five characters at most keep the sum at or below 99999, so it cannot overflow before the test
  // against 32767. The limit counts leading zeros: "00007" is 7, but "000007" is refused.
  if (word.empty() || word.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    // For "45" the value goes from 0 to 4 to 45.
    value = value * 10 + (c - '0');
  }
  if (value > 32767) return std::nullopt;
  return value;
}

bool isReportWord(const std::string& word) {
  return word == "ratios" || word == "roster";
}

// Why a quiet run of `parameter` is refused, or "" when it may run quietly:
// the jobs that ask questions or show pages need their screen.
std::string quietRefusal(const std::string& parameter) {
  // The parameter is compared exactly as typed, which is why /H and /h are both listed below. A
  // parameter not named here, even one that is no job at all, gets "" and may go on.
  if (parameter == "/3") return "vossik: no quiet run of /3: the roster editor needs its screen";
  if (parameter == "/6" || parameter == "/7")
    return "vossik: no quiet run of " + parameter + ": its questions need the screen";
  if (parameter == "/?" || parameter == "/H" || parameter == "/h")
    return "vossik: no quiet run of " + parameter + ": the guide is shown on the screen";
  return "";
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool help = false;
  bool version = false;
  bool parameterSeen = false;
  bool report = false;
  bool check = false;
  // The report options met, in order, for naming one that is out of place.
  std::vector<std::string> reportOptions;
  std::string badValue;
  auto refuseValue = [&](const std::string& complaint) {
    // Only the first complaint is kept, and it is not acted on until the loop is over, so "--sort
    // x --help" still shows the help.
    if (badValue.empty()) badValue = complaint;
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const auto [name, attached] = splitValue(arguments[i]);
    // The value of an option that takes one: after "=", else the next
    // argument, which is then no parameter.
    auto value = [&, attached = attached]() -> std::optional<std::string> {
      if (attached) return attached;
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    if (name == "-n" || name == "--dry-run") {
      line.dryRun = true;
    } else if (name == "-q" || name == "--quiet") {
      line.quiet = true;
    } else if (name == "-h" || name == "--help") {
      help = true;
    } else if (name == "-V" || name == "--version") {
      version = true;
    } else if (name == "-r" || name == "--report") {
      report = true;
      std::optional<std::string> word = attached;
      // The word after --report is optional, so the next argument is taken only if it is one of
      // the two report words. In "--report /5" the "/5" stays behind, becomes the parameter and is
      // refused further down with a message that names it.
      if (!word && i + 1 < arguments.size() && isReportWord(arguments[i + 1])) word = arguments[++i];
      // Only a word attached with "=" can fail here, since the line above takes no other kind.
      if (word && !isReportWord(*word)) refuseValue("vossik: --report takes ratios or roster, not " + *word);
      if (word && *word == "ratios") line.view.kind = BoardView::Kind::RatioReport;
    } else if (name == "--check") {
      check = true;
    } else if (name == "--undo") {
      line.undo = true;
    } else if (name == "--history") {
      line.history = true;
    } else if (name == "--csv") {
      line.view.csv = true;
      reportOptions.push_back("--csv");
    } else if (name == "--sort") {
      reportOptions.push_back("--sort");
      std::optional<std::string> word = value();
      // A missing word and an unknown one both end as no key, so one complaint serves for both.
      std::optional<BoardView::Sort> key = word ? sortKey(*word) : std::nullopt;
      if (!key) refuseValue("vossik: --sort takes member, name, level or days");
      if (key) line.view.sort = *key;
    } else if (name == "--expiring") {
      reportOptions.push_back("--expiring");
      std::optional<std::string> word = value();
      line.view.expiring = word ? dayCount(*word) : std::nullopt;
      // A missing value, a word that is no number and one out of range all leave expiring empty,
      // and 0 is a valid count that does not.
      if (!line.view.expiring) refuseValue("vossik: --expiring takes a number of days, 0 to 32767");
    } else if (arguments[i].starts_with("--")) {
      line.action = CommandLine::Action::UnknownOption;
      line.complaint = "vossik: unknown option " + arguments[i] + "; see vossik --help";
      return line;
    } else if (!parameterSeen) {
      line.parameter = arguments[i];
      // Kept apart from the parameter's text because an empty argument is a parameter too: it
      // leaves the text "" but must still be refused beside --undo or --report.
      parameterSeen = true;
    }
  }
  // Hands back a copy of line with the fields gathered so far still set, so a caller has to look
  // at the action before it trusts the flags.
  auto refuse = [&](std::string complaint) {
    line.action = CommandLine::Action::Refused;
    line.complaint = std::move(complaint);
    return line;
  };
  // Help and then version come before every refusal below, so asking for either works even beside
  // options that do not go together.
  if (help) {
    line.action = CommandLine::Action::Help;
    return line;
  }
  if (version) {
    line.action = CommandLine::Action::Version;
    return line;
  }
  // Bad values come before the tests of combinations, so "--sort x" without --report complains
  // about the key, not about the missing --report.
  if (!badValue.empty()) return refuse(badValue);
  if (line.undo || line.history) {
    // Names the option for the messages below; when both are given, the next line refuses them
    // before the name is used.
    const std::string option = line.undo ? "--undo" : "--history";
    if (line.undo && line.history) return refuse("vossik: --undo and --history do not go together");
    if (report || check)
      return refuse("vossik: " + option + " and " + (check ? "--check" : "--report") +
                    " are separate runs: give one of them");
    // The first report option met is the one named, in the order typed.
    if (!reportOptions.empty()) return refuse("vossik: " + reportOptions[0] + " goes with --report");
    if (parameterSeen)
      return refuse("vossik: " + option +
                    " takes no parameter: it works on the newest runs, see vossik --help");
    if (line.history && line.dryRun)
      return refuse("vossik: --history changes nothing, so it needs no --dry-run");
    if (line.history && line.quiet) return refuse("vossik: --history with --quiet would print nothing");
    // Only --undo can still be here with both flags set, since --history has been refused with
    // either one above.
    if (line.quiet && line.dryRun)
      return refuse("vossik: --quiet and --dry-run do not go together: a dry run is for what it prints");
    // The action is still Run, so the caller must look at undo and history before it takes the
    // empty parameter for the daily event.
    return line;
  }
  if (report || check) {
    const std::string option = check ? "--check" : "--report";
    // This has to come first in the block: after it exactly one of report and check holds, and the
    // option named in the messages is the only one given.
    if (report && check) return refuse("vossik: --report and --check are separate runs: give one of them");
    if (parameterSeen)
      return refuse("vossik: " + option + " takes no parameter (" + line.parameter +
                    "): it only reads the board");
    if (line.dryRun) return refuse("vossik: " + option + " changes nothing, so it needs no --dry-run");
    if (report && line.quiet) return refuse("vossik: --report with --quiet would print nothing");
    if (check && !reportOptions.empty()) return refuse("vossik: " + reportOptions[0] + " goes with --report");
    // With --check the kind is still the default at this point, so this holds only for --report
    // ratios, whose one permitted option is --csv.
    if (line.view.kind == BoardView::Kind::RatioReport) {
      for (const std::string& used : reportOptions)
        if (used != "--csv")
          return refuse("vossik: " + used + " goes with the roster report (--report), not --report ratios");
    }
    // Set only now, after the test above has read the kind that --report chose.
    if (check) line.view.kind = BoardView::Kind::Check;
    line.action = CommandLine::Action::View;
    return line;
  }
  // From here on a job is meant, or the daily event when no parameter was given, and the report
  // options have nothing to act on.
  if (!reportOptions.empty()) return refuse("vossik: " + reportOptions[0] + " goes with --report");
  if (line.quiet && line.dryRun)
    return refuse("vossik: --quiet and --dry-run do not go together: a dry run is for what it prints");
  if (line.quiet && !quietRefusal(line.parameter).empty()) return refuse(quietRefusal(line.parameter));
  // Other jobs that ask questions, such as /6, may have a dry run; only their quiet run is
  // refused.
  if (line.dryRun && line.parameter == "/3")
    return refuse("vossik: no dry run of /3: the roster editor changes the roster as it goes");
  // The parameter is passed on without a test of whether such a job exists: "/9" leaves here as
  // Run, and finding no job for it is left to the caller.
  return line;
}

std::string usageText() {
  return usageText(documentationDirectory());
}

std::string usageText(const std::string& docDirectory) {
  // The compiler joins the adjacent literals into one, so the first + already has a std::string on
  // its right. Putting a + between two of the literals would not compile.
  return "Usage: vossik [--dry-run] [PARAMETER]\n"
         "       vossik --quiet [PARAMETER]\n"
         "       vossik --report [ratios] [--csv] [--sort KEY] [--expiring N]\n"
         "       vossik --check [--quiet]\n"
         "       vossik [--dry-run | --quiet] --undo\n"
         "       vossik --history\n"
         "       vossik --help | --version\n"
         "\n"
         "The membership and ratio manager of a bulletin-board system. Start it in\n"
         "Vossik's directory, the one that holds members.cfg.\n"
         "\n"
         "Parameters (only the first counts, exactly as typed):\n"
         "  (none)  the daily event: count members down, warn, expire, enrol\n"
         "  /1      create the roster from the board's user file\n"
         "  /2      add new members only\n"
         "  /3      the roster editor (browse, find, edit, delete, print)\n"
         "  /4      verify member numbers; remove members no longer on the board\n"
         "  /5      the ratio check: raise or lower levels by ratios.cfg\n"
         "  /6      give all users of one security level another level\n"
         "  /7      reset every user's calls, files, kilobytes and messages\n"
         "  /?      page through readme.1st (also /H and /h)\n"
         "\n"
         "Options:\n"
         "  -n, --dry-run  run as usual (screens, keys, questions) but change no file;\n"
         "                 then print the log lines the run would have written and its\n"
         "                 summary (not with /3)\n"
         "  -q, --quiet    no screen and nothing on standard output: warnings and\n"
         "                 errors on standard error, the log as always; for cron (not\n"
         "                 with /3, /6, /7 or /?)\n"
         "  -r, --report   the roster as a table: days left and the day each membership\n"
         "                 runs out, by days left; --sort member, name, level or days;\n"
         "                 --expiring N lists members with N days left or fewer\n"
         "  --report ratios  what /5 would do today to each user it would check\n"
         "  --csv          a report as comma-separated values (UTF-8) with a header row\n"
         "  --check        check members.cfg, ratios.cfg, exclude.txt, the templates and\n"
         "                 the board's files; exit 0 when all is well, 1 with warnings,\n"
         "                 2 with errors (--quiet: only those, on standard error)\n"
         "  --undo         put back what the newest run not undone yet changed: the\n"
         "                 fields of users.dat it changed (what the board counted or\n"
         "                 changed since is kept and listed), members.dat, members.bak,\n"
         "                 users.bak, Ratios.dat, its notice files; run again, the run\n"
         "                 before (the last 10 changing runs can be undone); with\n"
         "                 --dry-run, print what it would put back; exit status 1 when\n"
         "                 there is nothing to undo, 4 when the undo is refused\n"
         "  --history      list the runs that can be undone, newest first\n"
         "  -h, --help     print this summary\n"
         "  -V, --version  print the version\n"
         "\n"
         "Reports and the check only read: no lock, no log, and the board may be up.\n"
         "\n"
         "Files in Vossik's directory: members.cfg, ratios.cfg, exclude.txt, the notice\n"
         "templates (users, warn, ratioup, ratiodn; .ans and .bbs), and what Vossik\n"
         "writes: members.dat, members.bak, Ratios.dat, users.bak, vossik.log, and the\n"
         "undo records in the folder undo.\n"
         "\n"
         "More: man vossik, and the sysop's guide readme.1st (vossik /?), installed\n"
         "with the program's documentation in " +
         docDirectory + ".\n";
}

std::string versionText() {
  // VOSSIK_VERSION must be a macro that expands to a string literal, as it is joined to its
  // neighbours at compile time.
  return "vossik " VOSSIK_VERSION "\n";
}

}  // namespace vossik
