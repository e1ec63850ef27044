// The command line: the options (--dry-run, --undo, --history, --help,
// --version) and the one parameter that chooses the job.
#pragma once

#include <string>
#include <vector>

namespace vossik {

struct CommandLine {
  enum class Action {
    Run,            // run the parameter's job (a dry run with dryRun)
    Help,           // print the usage summary
    Version,        // print the version
    UnknownOption,  // an argument starting with "--" that is no option
    Refused,        // a dry run of a job that cannot be run dry; options that do not go together
  };
  Action action = Action::Run;
  bool dryRun = false;
  // Instead of a job: the undo of the newest run not undone (a dry run of
  // it with dryRun), or the list of undo records.
  bool undo = false;
  bool history = false;
  // The first argument that is not an option, exactly as typed ("" for the
  // daily event). Arguments after it are ignored.
  std::string parameter;
  // What to say on standard error for UnknownOption and Refused.
  std::string complaint;
};

// Options are recognised wherever they stand, so that "vossik /5 -n" is a
// dry run too and never a real one: -n and --dry-run, --undo, --history, -h
// and --help, -V and --version. Any other argument starting with "--" is an
// unknown option. --undo and --history take no parameter and not each other.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The usage summary --help prints.
std::string usageText();
// "vossik VERSION".
std::string versionText();

}  // namespace vossik
