// What the configuration check finds: one finding per fault, named by its
// file and, where one applies, its line, with what is wrong and what to do.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vossik {

enum class Severity {
  Note,     // worth knowing; nothing goes wrong
  Warning,  // the runs work, but not as the sysop most likely means
  Error,    // a run fails on it
};

struct Finding {
  Severity severity;
  std::string file;  // as the sysop knows it: "members.cfg", "display\42.ANS"
  int line;          // 0 when no line applies
  std::string text;  // what is wrong, and what to do
};

class Findings {
 public:
  void add(Severity severity, std::string file, int line, std::string text);
  void error(std::string file, int line, std::string text) { add(Severity::Error, file, line, text); }
  void warning(std::string file, int line, std::string text) { add(Severity::Warning, file, line, text); }
  void note(std::string file, int line, std::string text) { add(Severity::Note, file, line, text); }
  // True when an error names this file and line already.
  bool hasError(const std::string& file, int line) const;
  const std::vector<Finding>& all() const { return all_; }

 private:
  std::vector<Finding> all_;
};

// Runs `read`, which reads `file` as the runs read it; a failure is an
// error naming the run-time error that the runs that read it
// (`readersEnd`: "/5 ends", "the daily event, /2 and /4 end") end with,
// unless an error of that file and line is known already. Says whether the
// read succeeded.
bool readAsRunsDo(Findings& findings, const std::string& file, const std::string& readersEnd,
                  const std::function<void()>& read);

// "members.cfg line 5: error: TEXT", or "users.dat: error: TEXT".
std::string findingLine(const Finding& finding);
// "1 error, 2 warnings, 0 notes".
std::string findingsCountLine(const std::vector<Finding>& findings);
// 2 with an error, 1 with warnings only, else 0.
int findingsExitCode(const std::vector<Finding>& findings);

}  // namespace vossik
