#include "app/command_line.h"

namespace vossik {

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool help = false;
  bool version = false;
  bool parameterSeen = false;
  for (const std::string& argument : arguments) {
    if (argument == "-n" || argument == "--dry-run") {
      line.dryRun = true;
    } else if (argument == "--undo") {
      line.undo = true;
    } else if (argument == "--history") {
      line.history = true;
    } else if (argument == "-h" || argument == "--help") {
      help = true;
    } else if (argument == "-V" || argument == "--version") {
      version = true;
    } else if (argument.starts_with("--")) {
      line.action = CommandLine::Action::UnknownOption;
      line.complaint = "vossik: unknown option " + argument + "; see vossik --help";
      return line;
    } else if (!parameterSeen) {
      line.parameter = argument;
      parameterSeen = true;
    }
  }
  if (help) {
    line.action = CommandLine::Action::Help;
  } else if (version) {
    line.action = CommandLine::Action::Version;
  } else if (line.undo && line.history) {
    line.action = CommandLine::Action::Refused;
    line.complaint = "vossik: --undo and --history do not go together";
  } else if ((line.undo || line.history) && parameterSeen) {
    line.action = CommandLine::Action::Refused;
    line.complaint = std::string("vossik: ") + (line.undo ? "--undo" : "--history") +
                     " takes no parameter: it works on the newest runs, see vossik --help";
  } else if (line.dryRun && line.parameter == "/3" && !line.undo && !line.history) {
    line.action = CommandLine::Action::Refused;
    line.complaint = "vossik: no dry run of /3: the roster editor changes the roster as it goes";
  }
  return line;
}

std::string usageText() {
  return "Usage: vossik [--dry-run] [PARAMETER]\n"
         "       vossik [--dry-run] --undo\n"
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
         "      --undo     put back what the newest run not undone yet changed: the\n"
         "                 fields of users.dat it changed (what the board counted or\n"
         "                 changed since is kept and listed), members.dat, members.bak,\n"
         "                 users.bak, Ratios.dat, its notice files; run again, the run\n"
         "                 before (the last 10 changing runs can be undone); with\n"
         "                 --dry-run, print what it would put back; exit status 1 when\n"
         "                 there is nothing to undo, 4 when the undo is refused\n"
         "      --history  list the runs that can be undone, newest first\n"
         "  -h, --help     print this summary\n"
         "  -V, --version  print the version\n"
         "\n"
         "Files in Vossik's directory: members.cfg, ratios.cfg, exclude.txt, the notice\n"
         "templates (users, warn, ratioup, ratiodn; .ans and .bbs), and what Vossik\n"
         "writes: members.dat, members.bak, Ratios.dat, users.bak, vossik.log, and the\n"
         "undo records in the folder undo.\n"
         "\n"
         "More: man vossik, and the sysop's guide readme.1st (vossik /?), installed\n"
         "with the program's documentation (/usr/share/doc/vossik).\n";
}

std::string versionText() {
  return "vossik " VOSSIK_VERSION "\n";
}

}  // namespace vossik
