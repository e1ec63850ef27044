// vossik.log in the current directory: one line appended per change a run
// makes, as the change is made, so that a sysop can see (and grep) what the
// unattended daily runs did. A line is the run's date and time, the command
// and the event in plain words, as UTF-8 with an LF. The log is only ever
// appended to; a failure to write it never stops the run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace vossik {

class File;
class Files;

inline constexpr const char* kChangeLogName = "vossik.log";

// "YYYY-MM-DD HH:MM": how the log and the undo records stamp a run.
std::string runStampText(const LocalTime& time);
// How lines and undo records name the command of a run: "daily" for the
// run without a parameter, else the parameter.
std::string commandName(std::string_view parameter);

class ChangeLog {
 public:
  explicit ChangeLog(Files& files);
  ~ChangeLog();  // closes the log

  // The stamp of every line: "YYYY-MM-DD HH:MM COMMAND", COMMAND as
  // commandName names it.
  void start(const LocalTime& time, const std::string& parameter);

  // Appends one line: the stamp, a blank and `event` (code-page-437 bytes,
  // written as UTF-8; a line end inside it is written as a blank). Before
  // start() nothing is written. Each line goes to the file in one write, so
  // a run that fails later keeps it; inside a step, with the step's other
  // lines.
  void write(std::string_view event);

  // The lines written from beginStep() to endStep() go to the file together
  // at endStep(), in one write: a step that logs a change for each of
  // thousands of members costs one write, not thousands. Steps may nest;
  // the outermost one writes. Use LogStep, which ends the step also when a
  // failure ends it.
  void beginStep();
  void endStep();

  // The time ("HH:MM") of the latest line logged on this run's date by the
  // same command whose event begins with `eventStart` (or, when given, with
  // `formerStart`: how logs of earlier versions began it), or nothing.
  // Reads the log back from its end only as far as the lines of this date
  // go; a log that cannot be read counts as holding no such line.
  std::optional<std::string> lastToday(std::string_view eventStart, std::string_view formerStart = {});
  // The same for the latest line of this date and command whose event
  // `matches` says yes to.
  std::optional<std::string> lastToday(const std::function<bool(std::string_view event)>& matches);

  // Every line this run logged, in order, as it goes to the file (UTF-8,
  // each with its line end): what a dry run reports.
  const std::string& logged() const { return logged_; }
  // Something the run could not do but went on without (a backup, the
  // lock): appended as "warning: TEXT" and kept, so that the end of the run
  // repeats it on standard error, where a sysop or cron sees it.
  void warn(std::string_view text);
  const std::vector<std::string>& warnings() const { return warnings_; }

  // How many lines could not be written; and the first failure, as a
  // run-time error line, for the single warning at the end of the run.
  int linesLost() const { return linesLost_; }
  const std::string& firstFailure() const { return firstFailure_; }

 private:
  void fail(int error, const char* operation, int lines);
  // Appends `lines` whole lines to the file in one write.
  void append(std::string_view text, int lines);

  Files& files_;
  std::unique_ptr<File> file_;  // open from the first line on
  std::string stamp_;
  std::string logged_;
  int linesLost_ = 0;
  std::string firstFailure_;
  std::vector<std::string> warnings_;
  int stepDepth_ = 0;
  std::string stepLines_;  // the lines of the step, not yet written
  int stepLineCount_ = 0;
};

// One step of a command in the log: its lines are written together when it
// goes out of scope, however it ends.
class LogStep {
 public:
  explicit LogStep(ChangeLog& log) : log_(log) { log_.beginStep(); }
  ~LogStep() { log_.endStep(); }
  LogStep(const LogStep&) = delete;
  LogStep& operator=(const LogStep&) = delete;

 private:
  ChangeLog& log_;
};

}  // namespace vossik
