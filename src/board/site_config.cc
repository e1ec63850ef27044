/*
 * Reads a line-positioned configuration file, where each function opens its own reader and skips
 * to its first line, so the skip counts must follow the file's layout. The membership lookup
 * instead keeps one reader open between calls. It searches the groups already read, then reads on
 * from where the last call stopped. Listing all groups moves that same reader to the end, so later
 * lookups need only memory.
 */
#include "board/site_config.h"

#include "platform/text_file.h"

namespace vossik {

namespace {

TextReader openSiteConfig(Files& files) {
  return TextReader(files, kSiteConfigName, kSiteConfigName);
}

void skipLines(TextReader& reader, int count) {
  for (int i = 0; i < count; ++i) reader.skipLine();
}

}  // namespace

SiteConfig readSiteConfig(Files& files) {
  TextReader reader = openSiteConfig(files);
  SiteConfig site;
  site.bbsDirectory = reader.readLine();
  skipLines(reader, 2);
  site.firstWarningDaysText = reader.readLine();
  site.secondWarningDaysText = reader.readLine();
  return site;
}

WarningDays rereadWarningDays(Files& files) {
  TextReader reader = openSiteConfig(files);
  skipLines(reader, 3);
  WarningDays days;
  days.first = reader.readNumber();
  reader.skipLine();
  days.second = reader.readNumber();
  reader.skipLine();
  return days;
}

int readLabelledNumber(TextReader& reader) {
  reader.readChars(5);
  int value = reader.readNumber();
  reader.skipLine();
  return value;
}

MemberSecurityRange readMemberSecurityRange(Files& files) {
  TextReader reader = openSiteConfig(files);
  skipLines(reader, 5);
  MemberSecurityRange range;
  range.lowest = readLabelledNumber(reader);
  range.highest = readLabelledNumber(reader);
  return range;
}

MembershipLevels::MembershipLevels(Files& files)
    : reader_(std::make_unique<TextReader>(files, kSiteConfigName, kSiteConfigName)) {
  skipLines(*reader_, 7);
}

// Defined here because the header only declares TextReader, and unique_ptr needs the complete type
// to delete it.
MembershipLevels::~MembershipLevels() = default;

bool MembershipLevels::readNextGroup() {
  if (complete_) return false;
  MembershipLevel group;
  // Taken before the three reads below, which move the reader on.
  const int line = reader_->lineNumber();
  group.security = readLabelledNumber(*reader_);
  group.days = readLabelledNumber(*reader_);
  group.dropToSecurity = readLabelledNumber(*reader_);
  groups_.push_back(group);
  lines_.push_back(line);
  // emplace leaves an existing key alone, so a repeated level keeps its first group.
  firstGroupOfLevel_.emplace(group.security, groups_.size() - 1);
  // The lookup ends after the group at whose end the file ends; even a file
  // that ends before line 8 yields that one group, of three zeros.
  if (reader_->atEnd()) complete_ = true;
  return true;
}

std::optional<MembershipLevel> MembershipLevels::find(int securityLevel) {
  auto known = firstGroupOfLevel_.find(securityLevel);
  if (known != firstGroupOfLevel_.end()) return groups_[known->second];
  while (readNextGroup())
    if (groups_.back().security == securityLevel) return groups_.back();
  return std::nullopt;
}

std::vector<MembershipLevels::Group> MembershipLevels::readAll() {
  while (readNextGroup()) {
  }
  std::vector<Group> all;
  for (size_t i = 0; i < groups_.size(); ++i) all.push_back(Group{groups_[i], lines_[i]});
  return all;
}

}  // namespace vossik
