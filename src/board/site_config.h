// members.cfg, the site configuration, read by line number. Every run reads
// lines 1, 4 and 5 as text at its start (SiteConfig), the one source of
// those values, passed down to the commands. The other reads open the file
// again on purpose, each when and where the lines are used, so that a
// malformed line ends only the runs that use it: lines 4 and 5 as numbers
// once a run is prepared, 6 and 7 for "/1", the groups from line 8 for the
// enrolment.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vossik {

class Files;
class TextReader;

inline constexpr const char* kSiteConfigName = "members.cfg";

// The site values the whole run shares, read once at its start, before
// any parameter is looked at: every command takes the BBS directory from
// here. Line 1 as text cannot fail on its form, so reading it there with
// lines 4 and 5 ends no run that would not have ended anyway.
struct SiteConfig {
  std::string bbsDirectory;           // line 1
  std::string firstWarningDaysText;   // line 4 as text
  std::string secondWarningDaysText;  // line 5 as text
};

struct MembershipLevel {
  int security = 0;
  int days = 0;
  int dropToSecurity = 0;
};

// Lines 1, 4 and 5 as text (the start of every run).
SiteConfig readSiteConfig(Files& files);

// The warning values of lines 4 and 5 as numbers.
struct WarningDays {
  int first = 0;
  int second = 0;
};
// members.cfg read again, once a run is prepared for its command, for lines
// 4 and 5 as numbers (sought across line ends, so an empty line 4 takes its
// number from line 5): a number that is no number ends the runs that reach
// a command, with error 106 once the banner is shown, and never "/6", "/7"
// or the help, which end before.
WarningDays rereadWarningDays(Files& files);

// Lines 6 and 7, read by "/1" alone: the lowest and highest security levels
// it enrols.
struct MemberSecurityRange {
  int lowest = 0;
  int highest = 0;
};
MemberSecurityRange readMemberSecurityRange(Files& files);

// A labelled number: a five-character label, read and ignored (fewer at the
// line end), a whole number, the rest of the line skipped.
int readLabelledNumber(TextReader& reader);

// The membership groups from line 8, read as far as lookups need them. The
// lookup of a level reads groups of three labelled numbers until one has
// that security level or the file ends after a group; the first match wins.
// A malformed line throws RunError 106 only when a lookup reaches it.
class MembershipLevels {
 public:
  explicit MembershipLevels(Files& files);
  ~MembershipLevels();
  std::optional<MembershipLevel> find(int securityLevel);
  // Every group the lookup can reach, in file order, each with the line its
  // level stands on, read as far as the lookup reads: what a level missing
  // from every group makes it read.
  struct Group {
    MembershipLevel level;
    int line;
  };
  std::vector<Group> readAll();

 private:
  bool readNextGroup();

  std::unique_ptr<TextReader> reader_;
  std::vector<MembershipLevel> groups_;
  std::vector<int> lines_;                             // the line of each group's level
  std::unordered_map<int, size_t> firstGroupOfLevel_;  // index into groups_
  bool complete_ = false;
};

}  // namespace vossik
