// "/4" against a plain model of the command as repeated passes: each pass
// looks the members up from the start of the roster, renumbers those found
// and stops at the first one not found, whom a pack removes with every
// member of his name; passes repeat until one finds everybody. On a few
// hundred random small boards, the program must leave members.dat,
// members.bak, the log and the screen exactly as the passes do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "app/startup_banner.h"
#include "board/log_phrases.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/text_mode/cp437.h"
#include "support/crash_files.h"
#include "support/fake_platform.h"
#include "support/temp_board.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::FakeClock;
using testing::FakeKeyboard;
using testing::FakePlatform;
using testing::RecordingSink;
using testing::TempBoard;

constexpr size_t kMember = 139;
constexpr size_t kUser = 256;

// What "/4" leaves: the two roster files, the log's events and the screens.
struct Outcome {
  std::string members;
  std::optional<std::string> backup;
  std::vector<std::string> log;
  Screen lastShown;  // the screen before the final clear
  Screen final;
  // The model only: members.dat as each pass found it and as the pass left
  // it before its pack (or at its end).
  std::vector<std::pair<std::string, std::string>> rosters;
};

// ---- The model, from the command's description, on plain bytes. ----

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string memberName(const std::string& record) {
  size_t length = std::min<size_t>(static_cast<uint8_t>(record[6]), 30);
  return record.substr(7, length);
}

int16_t memberUser(const std::string& record) {
  return static_cast<int16_t>(static_cast<uint8_t>(record[0]) | (static_cast<uint8_t>(record[1]) << 8));
}

void setMemberUser(std::string& record, int64_t user) {
  record[0] = static_cast<char>(user & 0xFF);
  record[1] = static_cast<char>((user >> 8) & 0xFF);
}

class RepeatedPasses {
 public:
  RepeatedPasses(std::string users, std::string members, std::optional<std::string> backup)
      : users_(std::move(users)), console_(sink_, keyboard_, clock_) {
    out_.members = std::move(members);
    out_.backup = std::move(backup);
  }

  Outcome run() {
    // The screen the command starts on.
    console_.textColor(15);
    console_.textBackground(0);
    console_.clrScr();
    drawStartupBanner(console_);
    while (!pass()) {
    }
    out_.lastShown = sink_.beforeClears.back();
    out_.final = console_.screen();
    return out_;
  }

 private:
  // One pass; true when it found everybody or nobody was left.
  bool pass() {
    console_.gotoXY(22, 11);
    console_.textColor(14);
    console_.write("Verifying Member Numbers, Please Wait");
    console_.textColor(15);
    std::vector<std::string> names;  // in user file order, read anew by every pass
    for (size_t at = 0; at + kUser <= users_.size(); at += kUser) {
      std::string field = users_.substr(at, 31);
      names.push_back(field.substr(0, field.find('\0')).substr(0, 30));
    }
    const size_t count = out_.members.size() / kMember;
    out_.rosters.emplace_back(out_.members, out_.members);
    if (count == 0) {
      console_.textBackground(0);
      console_.clrScr();
      return true;
    }
    bool complete = true;
    for (size_t m = 0; m < count; ++m) {
      std::string record = out_.members.substr(m * kMember, kMember);
      const std::string name = memberName(record);
      auto found = std::find(names.begin(), names.end(), name);
      int64_t k = found - names.begin();
      if (found != names.end() && k <= 32767) {
        int16_t before = memberUser(record);
        setMemberUser(record, k);
        out_.members.replace(m * kMember, kMember, record);
        out_.rosters.back().second = out_.members;
        if (before != k)
          out_.log.push_back("changed the user number of member " + std::to_string(m + 1) + ", user " +
                             std::to_string(before + 1) + " " + name + " to " + std::to_string(k + 1));
        continue;
      }
      console_.textBackground(0);
      console_.textColor(12);
      console_.gotoXY(33, 18);
      console_.write("Deleting member: ");
      console_.gotoXY(33, 19);
      console_.write(std::string(27, ' '));
      console_.textColor(139);
      console_.gotoXY(33, 19);
      console_.writeData(name);
      console_.textBackground(1);
      pack(name, m);
      complete = false;
      break;
    }
    if (complete) {
      console_.textBackground(1);
      console_.gotoXY(22, 11);
      console_.write(std::string(40, ' '));
    }
    console_.textBackground(0);
    console_.gotoXY(33, 18);
    console_.write(std::string(27, ' '));
    console_.gotoXY(33, 19);
    console_.write(std::string(28, ' '));
    if (complete) {
      console_.textBackground(0);
      console_.textColor(15);
      console_.clrScr();
    }
    return complete;
  }

  // Every record of the name goes, in any letter case; the survivors become
  // members.dat and the file as it was members.bak.
  void pack(const std::string& name, size_t notFound) {
    std::string survivors;
    for (size_t i = 0; i < out_.members.size() / kMember; ++i) {
      std::string record = out_.members.substr(i * kMember, kMember);
      if (upper(memberName(record)) != upper(name)) {
        survivors += record;
        continue;
      }
      std::string why = i == notFound ? "not found in the user file"
                                      : "same name as member " + std::to_string(notFound + 1) +
                                            ", not found in the user file";
      out_.log.push_back("removed member " + std::to_string(i + 1) + ", user " +
                         std::to_string(memberUser(record) + 1) + " " + memberName(record) +
                         " from the roster: " + why);
    }
    out_.backup = out_.members;
    out_.members = survivors;
  }

  std::string users_;
  RecordingSink sink_;
  FakeKeyboard keyboard_;
  FakeClock clock_;
  Console console_;
  Outcome out_;
};

// ---- Random boards. ----

// Names that meet each other in every way the lookup and the pack compare
// them: letter case, bytes above 127, the 30-character cut, the empty name.
const std::vector<std::string> kNames = {"Ann Lee",
                                         "ANN LEE",
                                         "ann lee",
                                         "Bob Ray",
                                         "BOB RAY",
                                         "Cy Dee",
                                         "Dot",
                                         "0",
                                         "Eve\x84n",
                                         "EVE\x84N",
                                         "EVE\x8EN",
                                         std::string(29, 'w') + "x",
                                         std::string(29, 'w') + "y",
                                         std::string(28, 'q') + "r",
                                         std::string(29, 'w') + "xz",
                                         "",
                                         "Gone Guy",
                                         "gone guy",
                                         "Zed Zee"};

std::string randomBytes(std::mt19937& random, size_t count) {
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

size_t below(std::mt19937& random, size_t bound) {
  return static_cast<size_t>(random() % bound);
}

const std::string& someName(std::mt19937& random) {
  return kNames[below(random, kNames.size())];
}

std::string userRecord(std::mt19937& random) {
  std::string record = randomBytes(random, kUser);
  std::string name = someName(random);
  if (name.size() == 30 && below(random, 2) == 0) name += "!";  // a full field, no NUL: cut to 30
  record.replace(0, 31, name + std::string(31 - name.size(), '\0'));
  return record;
}

struct Board {
  std::string users;
  std::string members;
  std::optional<std::string> backup;
};

Board randomBoard(std::mt19937& random) {
  Board board;
  size_t users = 1 + below(random, 10);
  for (size_t i = 0; i < users; ++i) board.users += userRecord(random);
  if (below(random, 10) == 0) {
    // Users on both sides of the last index a member can hold; the records
    // between are zeros, users with the empty name.
    board.users.resize(32766 * kUser, '\0');
    for (int i = 0; i < 4; ++i) board.users += userRecord(random);
  }
  size_t members = below(random, 12);
  for (size_t i = 0; i < members; ++i) {
    std::string record = randomBytes(random, kMember);
    const std::string& name = someName(random);
    record[6] = static_cast<char>(name.size());
    record.replace(7, name.size(), name);
    record[106] = static_cast<char>(below(random, 2));  // the mark goes along untouched
    board.members += record;
  }
  if (below(random, 6) == 0) board.members += randomBytes(random, 1 + below(random, kMember - 1));
  if (below(random, 2) == 0) board.backup = randomBytes(random, kMember * below(random, 4));
  return board;
}

// ---- The program on the same board. ----

// Writes the bytes with every block of zeros left as a hole, so that a user
// file reaching past index 32,767 costs the disk next to nothing.
void writeSparse(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const size_t block = 4096;
  for (size_t at = 0; at < bytes.size(); at += block) {
    std::string_view part = std::string_view(bytes).substr(at, block);
    if (part.find_first_not_of('\0') == std::string_view::npos && at + block < bytes.size()) continue;
    out.seekp(static_cast<std::streamoff>(at));
    out.write(part.data(), static_cast<std::streamsize>(part.size()));
  }
  ASSERT_TRUE(out.good()) << path;
}

Outcome runProgramOn(const Board& board) {
  TempBoard dir;
  writeSparse(dir.dir.file("bbs/mwork/users.dat"), board.users);
  dir.dir.write("members.dat", board.members);
  if (board.backup) dir.dir.write("members.bak", *board.backup);
  FakePlatform fake(dir.root());
  EXPECT_EQ(runProgram(fake.platform, "/4"), 0);
  EXPECT_FALSE(dir.dir.exists("m.dat"));
  Outcome out;
  out.members = dir.dir.read("members.dat");
  if (dir.dir.exists("members.bak")) out.backup = dir.dir.read("members.bak");
  if (dir.dir.exists("vossik.log")) {
    std::istringstream lines(dir.dir.read("vossik.log"));
    const std::string stamp = "2026-12-22 09:30 /4 ";
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.substr(0, stamp.size()), stamp);
      out.log.push_back(line.substr(stamp.size()));
    }
  }
  out.lastShown = fake.sink.beforeClears.back();
  out.final = fake.screen();
  return out;
}

// The log holds each code-page-437 byte as its glyph in UTF-8.
std::vector<std::string> asLogged(const std::vector<std::string>& events) {
  std::vector<std::string> lines;
  for (const std::string& event : events) {
    std::string line;
    for (char c : event) line += cp437GlyphUtf8(static_cast<uint8_t>(c));
    lines.push_back(line);
  }
  return lines;
}

std::string firstDifference(const Screen& a, const Screen& b) {
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int column = 1; column <= Screen::kColumns; ++column)
      if (!(a.cell(column, row) == b.cell(column, row)))
        return "cell " + std::to_string(column) + "," + std::to_string(row) + ": " +
               std::string(1, static_cast<char>(a.cell(column, row).ch)) + "/" +
               std::to_string(a.cell(column, row).attr) + " against " +
               std::string(1, static_cast<char>(b.cell(column, row).ch)) + "/" +
               std::to_string(b.cell(column, row).attr);
  if (a.whereX() != b.whereX() || a.whereY() != b.whereY()) return "cursor";
  if (a.textAttr() != b.textAttr()) return "text attribute";
  return "";
}

TEST(VerifyMembersPassesTest, OnePassLeavesWhatRepeatedPassesLeave) {
  int removals = 0, emptied = 0, high = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    const Board board = randomBoard(random);
    const Outcome model = RepeatedPasses(board.users, board.members, board.backup).run();
    const Outcome program = runProgramOn(board);
    const std::string label = "seed " + std::to_string(seed);
    EXPECT_EQ(program.members, model.members) << label;
    EXPECT_EQ(program.backup, model.backup) << label;
    // The repeated passes' lines, then the run's summary of them.
    std::vector<std::string> expectedLog = asLogged(model.log);
    int64_t renumbered = 0;
    for (const std::string& line : expectedLog)
      renumbered += line.starts_with("changed the user number") ? 1 : 0;
    expectedLog.push_back(
        summaryEvent(verifyCounts(renumbered, static_cast<int64_t>(expectedLog.size()) - renumbered)));
    EXPECT_EQ(program.log, expectedLog) << label;
    EXPECT_EQ(firstDifference(program.lastShown, model.lastShown), "") << label << ", last screen shown";
    EXPECT_EQ(firstDifference(program.final, model.final), "") << label << ", final screen";
    if (model.backup != board.backup) ++removals;
    if (model.members.empty() && !board.members.empty()) ++emptied;
    if (board.users.size() > 32767 * kUser) ++high;
  }
  // The boards reach every way the command ends.
  EXPECT_GT(removals, 100);
  EXPECT_GT(emptied, 5);
  EXPECT_GT(high, 10);
}

// Whether `roster` is members.dat as one of the passes had it: the roster
// the pass found, each record as found or as the pass rewrote it.
bool isPassRoster(const std::string& roster, const Outcome& model) {
  for (const auto& [found, left] : model.rosters) {
    if (roster.size() != found.size()) continue;
    bool whole = true;
    for (size_t at = 0; at < roster.size() && whole; at += kMember) {
      std::string_view record = std::string_view(roster).substr(at, kMember);
      whole = record == std::string_view(found).substr(at, kMember) ||
              record == std::string_view(left).substr(at, kMember);
    }
    if (whole) return true;
  }
  return false;
}

// A power cut at any moment of "/4" leaves a roster the passes could have
// left; once members.dat is the new roster, the one before the last removal
// is whole beside it; and "/4" run again on what the cut left ends with the
// roster it would have made.
TEST(VerifyMembersPassesTest, EveryCutLeavesAWholeRosterThatARunAgainFinishes) {
  using testing::CrashStateFiles;
  using testing::TempDir;
  using testing::UserSpec;
  struct Case {
    const char* label;
    std::vector<UserSpec> users;
    std::vector<MemberRecord> members;
  } cases[] = {
      {"renumbered only",
       {{"Sysop"}, {"Ann Lee"}, {"Bob Ray"}},
       {TempBoard::member(7, "Bob Ray", 5), TempBoard::member(1, "Ann Lee", 6),
        TempBoard::member(4, "Sysop", 7)}},
      {"one removal",
       {{"Sysop"}, {"Ann Lee"}, {"Cy Dee"}},
       {TempBoard::member(9, "Cy Dee", 5), TempBoard::member(3, "Gone Guy", 6),
        TempBoard::member(9, "Ann Lee", 7), TempBoard::member(4, "gone guy", 8)}},
      {"three removals",
       {{"Sysop"}, {"Ann Lee"}, {"Cy Dee"}},
       {TempBoard::member(1, "ANN LEE", 5), TempBoard::member(7, "Ann Lee", 6),
        TempBoard::member(5, "Bob Ray", 7), TempBoard::member(0, "Cy Dee", 8),
        TempBoard::member(6, "bob ray", 9), TempBoard::member(2, "Zed", 1),
        TempBoard::member(2, "Sysop", 2)}},
      {"everybody removed",
       {{"Sysop"}},
       {TempBoard::member(3, "Gone Guy", 5), TempBoard::member(4, "Zed", 6)}},
  };
  for (const Case& c : cases) {
    for (bool exchange : {true, false}) {
      const std::string label = std::string(c.label) + (exchange ? ", exchange" : ", renames");
      TempBoard dir;
      dir.writeUsers(c.users);
      dir.writeRoster(c.members);
      dir.dir.write("members.dat", dir.dir.read("members.dat") + "tail");
      dir.dir.write("members.bak", std::string(kMember, 'b'));
      Board board{dir.dir.read("bbs/mwork/users.dat"), dir.dir.read("members.dat"),
                  dir.dir.read("members.bak")};
      const Outcome model = RepeatedPasses(board.users, board.members, board.backup).run();

      FakePlatform fake(dir.root());
      CrashStateFiles crash(fake.files, dir.root());
      if (!exchange) crash.refuseExchange();
      Platform platform{fake.console, fake.printer, fake.speaker, fake.clock, crash, {}, {}, ""};
      ASSERT_EQ(runProgram(platform, "/4"), 0) << label;
      ASSERT_EQ(dir.dir.read("members.dat"), model.members) << label;

      const std::vector<CrashStateFiles::State> states = crash.crashStates();
      EXPECT_GT(states.size(), 3u) << label;
      for (const CrashStateFiles::State& state : states) {
        const std::string cut =
            label + ", after " + crash.journal()[state.operations - 1] + ", " + state.variant;
        auto file = [&](const std::string& name) {
          auto found = state.files.find(name);
          if (found != state.files.end()) return found->second;
          return name == "members.dat"   ? std::optional<std::string>(board.members)
                 : name == "members.bak" ? board.backup
                                         : std::nullopt;
        };
        const std::optional<std::string> roster = file("members.dat");
        const std::optional<std::string> swapped = file("m.dat");
        // Without an exchange the old roster is under m.dat for a moment.
        ASSERT_TRUE(roster || (!exchange && swapped)) << cut;
        EXPECT_TRUE(isPassRoster(roster ? *roster : *swapped, model)) << cut;
        if (roster == model.members) {
          EXPECT_EQ(swapped ? swapped : file("members.bak"), model.backup) << cut;
        }
        if (!roster || swapped) continue;  // the sysop renames m.dat back first

        TempDir again;
        crash.materialize(state, again.path());
        FakePlatform rerun(again.path());
        EXPECT_EQ(runProgram(rerun.platform, "/4"), 0) << cut;
        EXPECT_EQ(again.read("members.dat"), model.members) << cut;
      }
    }
  }
}

}  // namespace
}  // namespace vossik
