/*
 * Collects findings in the order they are reported and turns them into lines, a count and an exit
 * code. Checks add to a Findings directly or through readAsRunsDo, which runs a read and records
 * its RunError as an error finding. The free functions at the end work on the finished list and
 * change nothing in it.
 */
#include "app/check_findings.h"

#include <cstdlib>
#include <utility>

#include "platform/run_error.h"

namespace vossik {

namespace {

const char* severityWord(Severity severity) {
  switch (severity) {
    case Severity::Note:
      return "note";
    case Severity::Warning:
      return "warning";
    case Severity::Error:
      return "error";
  }
  return "";
}

std::string counted(size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The line a run-time error's place names ("read members.cfg line 6"), or 0.
int lineOfPlace(const std::string& place) {
  const size_t at = place.rfind(" line ");
  if (at == std::string::npos) return 0;
  return std::atoi(place.c_str() + at + 6);
}

}  // namespace

bool readAsRunsDo(Findings& findings, const std::string& file, const std::string& readersEnd,
                  const std::function<void()>& read) {
  // Only a RunError becomes a finding; any other exception, such as bad_alloc, passes on to the
  // caller.
  try {
    read();
    return true;
  } catch (const RunError& error) {
    const int line = lineOfPlace(error.place());
    // The file name is compared as text, so callers must spell it as the earlier finding did.
    // Warnings and notes for the same line do not hold the error back.
    if (!findings.hasError(file, line))
      findings.error(file, line, readersEnd + " with \"" + error.what() + "\"; fix the file");
    return false;
  }
}

void Findings::add(Severity severity, std::string file, int line, std::string text) {
  all_.push_back(Finding{severity, std::move(file), line, std::move(text)});
}

bool Findings::hasError(const std::string& file, int line) const {
  for (const Finding& finding : all_)
    if (finding.severity == Severity::Error && finding.file == file && finding.line == line) return true;
  return false;
}

std::string findingLine(const Finding& finding) {
  std::string where = finding.file;
  if (finding.line > 0) where += " line " + std::to_string(finding.line);
  return where + ": " + severityWord(finding.severity) + ": " + finding.text;
}

std::string findingsCountLine(const std::vector<Finding>& findings) {
  size_t counts[3] = {0, 0, 0};
  // The severity serves as the index, so the order Note, Warning, Error in the enum must stay 0,
  // 1, 2 to match the counts read below.
  for (const Finding& finding : findings) ++counts[static_cast<int>(finding.severity)];
  return counted(counts[2], "error") + ", " + counted(counts[1], "warning") + ", " +
         counted(counts[0], "note");
}

int findingsExitCode(const std::vector<Finding>& findings) {
  int code = 0;
  for (const Finding& finding : findings) {
    // The first error settles the code, while a warning must let the loop go on, as an error may
    // still follow.
    if (finding.severity == Severity::Error) return 2;
    if (finding.severity == Severity::Warning) code = 1;
  }
  return code;
}

}  // namespace vossik
