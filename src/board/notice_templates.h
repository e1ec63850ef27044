// The four notice templates a run holds: each from its file in the current
// directory, or its built-in default.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vossik {

class Files;

// The values the program puts into templates, as made at the start of the run.
struct TemplateValues {
  std::string dateText;
  std::string timeText;
  std::string firstWarningDaysText;   // members.cfg line 4 as read
  std::string secondWarningDaysText;  // members.cfg line 5 as read
};

// A template slot holds at most this many lines.
inline constexpr size_t kMaxTemplateLines = 25;

struct NoticeTemplates {
  // Slots 1 to 4 at indexes 0 to 3: the lines a notice file receives, in
  // order (slot 1 ANSI and 2 plain for First, 3 ANSI and 4 plain for Second).
  std::array<std::vector<std::string>, 4> slots;
  const std::vector<std::string>& slot(int number) const { return slots[number - 1]; }
};

// The member-notice set (users, warn) or, with ratioSet, the ratio-notice set
// (ratioup, ratiodn): each slot read from its file when present, else built
// from its default. Throws RunError when a present file cannot be read.
NoticeTemplates loadNoticeTemplates(Files& files, const TemplateValues& values, bool ratioSet);

// The built-in default lines of a set's slot (1 to 4).
std::vector<std::string> buildDefaultTemplate(const TemplateValues& values, bool ratioSet, int slot);

// What reading a template file left out, for the configuration check: the
// lines of a plain form cut after 79 steps, and the line from which a
// template of more than 25 lines is not read (0: none).
struct TemplateCuts {
  std::vector<int> cutLines;
  int firstLineLeftOut = 0;
};

// The lines of a template file, with "#" and "##" expanded; `plain` cuts
// each line after 79 reading steps. Reading ends at a Ctrl-Z or the end of
// the file, after 25 lines, or before a line (other than the first) that
// is a lone NUL. With `cuts`, says there what it left out. Throws RunError
// when the file cannot be opened or read.
std::vector<std::string> readTemplateFile(Files& files, const std::string& name, bool plain,
                                          const TemplateValues& values, TemplateCuts* cuts = nullptr);

// The template file names of a set, slots 1 to 4.
const char* const* templateFileNames(bool ratioSet);

}  // namespace vossik
