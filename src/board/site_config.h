// members.cfg, the site configuration, read by line number: each command
// reads only the lines it needs, when it needs them.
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

struct SiteConfig {
  std::string bbsDirectory;           // line 1
  int firstWarningDays = 0;           // line 4
  int secondWarningDays = 0;          // line 5
  std::string firstWarningDaysText;   // line 4 as text
  std::string secondWarningDaysText;  // line 5 as text
};

struct MembershipLevel {
  int security = 0;
  int days = 0;
  int dropToSecurity = 0;
};

// Lines 4 and 5 as text (the start of every run).
void readWarningDaysTexts(Files& files, SiteConfig& site);
// Line 1 as text, then the numbers of lines 4 and 5 (numbers are sought
// across line ends, so an empty line 4 takes its number from line 5).
void readRunSiteValues(Files& files, SiteConfig& site);
// Line 1 alone: the BBS directory.
std::string readBbsDirectory(Files& files);

// Lines 6 and 7: the lowest and highest security levels "/1" enrols.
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
