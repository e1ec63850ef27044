// A scratch board for in-process tests: a temporary directory holding
// members.cfg and the host's user file (bbs/mwork/users.dat), with helpers to
// build and read host user and roster records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/host_user_record.h"
#include "board/member_record.h"
#include "support/temp_dir.h"

namespace vossik::testing {

// members.cfg of the scratch board: BBS directory "bbs", warnings at 7 and
// 2 days, levels 10 to 50 taken in by "/1", groups 20 (30 days, drop to
// 10) and 30 (90 days, drop to 0).
extern const char kBoardSiteConfig[];

struct UserSpec {
  std::string name{};
  int level = 10;
  int calls = 0;
  int filesUploaded = 0;
  int filesDownloaded = 0;
  int kbUploaded = 0;
  int kbDownloaded = 0;
  int messages = 0;
  std::string cityState{};
  std::string phoneNumber{};
};

class TempBoard {
 public:
  TempBoard();  // writes kBoardSiteConfig and an empty bbs/display directory

  TempDir dir;
  const std::string& root() const { return dir.path(); }

  void writeSiteConfig(const std::string& text) const { dir.write("members.cfg", text); }

  // A host record: the fields given, and every byte the program does not
  // interpret filled with a pattern unique to `seed`, so that tests can
  // see those bytes survive a rewrite.
  static HostUserRecord user(const UserSpec& fields, int seed = 0);
  void writeUsers(const std::vector<HostUserRecord>& users) const;
  void writeUsers(const std::vector<UserSpec>& users) const;
  std::vector<HostUserRecord> readUsers() const;
  std::vector<uint8_t> usersBytes() const { return dir.readBytes("bbs/mwork/users.dat"); }

  static MemberRecord member(int userNumber, const std::string& name, int daysLeft, int security = 20,
                             int dropTo = 10);
  void writeRoster(const std::vector<MemberRecord>& members, const std::string& name = "members.dat") const;
  std::vector<MemberRecord> readRoster(const std::string& name = "members.dat") const;
};

}  // namespace vossik::testing
