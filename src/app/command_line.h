// The command line: the options (--dry-run, --quiet, the reports, --check,
// --undo, --history, --help, --version) and the one parameter that chooses
// the job.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vossik {

// What a report or the check is asked for. They read the board and change
// nothing: no lock, no log, no screen.
struct BoardView {
  enum class Kind {
    RosterReport,  // --report: the roster as a table
    RatioReport,   // --report ratios: what "/5" would do to each user
    Check,         // --check: the configuration and the board's files
  };
  enum class Sort { Days, Member, Name, Level };
  Kind kind = Kind::RosterReport;
  bool csv = false;             // --csv: comma-separated values instead of the table
  Sort sort = Sort::Days;       // --sort
  std::optional<int> expiring;  // --expiring N: members with N days left or fewer
};

struct CommandLine {
  enum class Action {
    Run,            // run the parameter's job (a dry run with dryRun)
    View,           // a report or the check, as `view` says
    Help,           // print the usage summary
    Version,        // print the version
    UnknownOption,  // an argument starting with "--" that is no option
    Refused,        // options that do not go together, or a job that cannot run so
  };
  Action action = Action::Run;
  bool dryRun = false;
  // --quiet: no screen and nothing on standard output; warnings and errors
  // still on standard error, the log as always. With --check: only the
  // warnings and errors, on standard error.
  bool quiet = false;
  // Instead of a job: the undo of the newest run not undone (a dry run of
  // it with dryRun), or the list of undo records.
  bool undo = false;
  bool history = false;
  // The first argument that is not an option, exactly as typed ("" for the
  // daily event). Arguments after it are ignored.
  std::string parameter;
  BoardView view;
  // What to say on standard error for UnknownOption and Refused.
  std::string complaint;
};

// Options are recognised wherever they stand, so that "vossik /5 -n" is a
// dry run too and never a real one: -n and --dry-run, -q and --quiet, -r and
// --report (followed by "ratios" for the ratio report, or "roster"),
// --csv, --sort KEY, --expiring N, --check, --undo, --history, -h and
// --help, -V and --version. An option's value may also follow it after "=". Any other
// argument starting with "--" is an unknown option. Options that do not go
// together are refused, with the reason in `complaint`.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The usage summary --help prints, naming `docDirectory` as where the
// program's documentation is installed; without it, the directory found
// beside the program or else the one the build was configured with.
std::string usageText();
std::string usageText(const std::string& docDirectory);
// "vossik VERSION".
std::string versionText();

}  // namespace vossik
