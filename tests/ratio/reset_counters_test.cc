/*
 * Checks the /7 job, which sets the activity counters of the board's users to zero after a yes/no
 * question. Some tests call resetAllCounters directly on a hand-prepared run, others go through
 * runProgram to cover the log, the backup and the final screen as well. Keys are queued on the
 * fake keyboard first, then the user file's bytes are compared with their state before. A refusal
 * must leave those bytes alone, and a yes may change nothing but the six counters.
 */
#include "ratio/reset_counters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "board/run_context.h"
#include "platform/run_error.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_board.h"

namespace vossik {
namespace {

using testing::attrAt;
using testing::attrOf;
using testing::backgroundAt;
using testing::FakePlatform;
using testing::FileCall;
using testing::rowText;
using testing::TempBoard;
using testing::UserSpec;

// After name and level come calls, files up, files down, KB up, KB down and messages. The nameless
// record has counters to clear, while Zed's are zero already.
const std::vector<UserSpec> kUsers = {
    {"Ann", 10, 5, 1, 2, 3, 4, 6}, {"", 0, 9, 9, 9, 9, 9, 9}, {"Zed", -1, 0, 0, 0, 0, 0, 0}};

// Takes the records by value, so the caller's stay as they were. Comparing whole records
// afterwards also catches a reset that touches a name or level.
std::vector<uint8_t> zeroedCounters(std::vector<HostUserRecord> users) {
  std::vector<uint8_t> bytes;
  for (HostUserRecord& u : users) {
    u.setCalls(0);
    u.setFilesUploaded(0);
    u.setFilesDownloaded(0);
    u.setKbUploaded(0);
    u.setKbDownloaded(0);
    u.setMessagesPosted(0);
    bytes.insert(bytes.end(), u.bytes().begin(), u.bytes().end());
  }
  return bytes;
}

// Declaration order matters: fake needs board's root and run needs fake's platform, so board must
// be constructed first.
struct ResetBoard {
  ResetBoard() {
    board.writeUsers(kUsers);
    run.site.bbsDirectory = "bbs";
  }
  TempBoard board;
  FakePlatform fake{board.root()};
  RunContext run{fake.platform};
};

TEST(ResetAllCounters, TheQuestionInABlueBox) {
  ResetBoard r;
  r.fake.console.write("earlier text");
  // With no key queued, the wait for an answer ends in BreakRequested, which leaves the question
  // on the screen for inspection.
  EXPECT_THROW(resetAllCounters(r.run), BreakRequested);
  const Screen& s = r.fake.screen();
  EXPECT_EQ(r.fake.sink.beforeClears.size(), 1u);
  EXPECT_EQ(testing::rowTrimmed(s, 1), "");
  EXPECT_EQ(rowText(s, 7, 15, 65), std::string(51, ' '));
  EXPECT_EQ(rowText(s, 8, 15, 47), "      Reset All Users Info to 0 ?");
  EXPECT_EQ(rowText(s, 9, 15, 40), "      <Y>es <N>o <Q>uit ? ");
  EXPECT_EQ(attrAt(s, 21, 8), attrOf(15, 1));
  // The prompt is 26 characters long, so from column 15 the cursor comes to rest at column 41.
  EXPECT_EQ(s.cursorColumn(), 15 + 26);
  EXPECT_EQ(s.cursorRow(), 9);
  struct Cell {
    int column, row, background;
  };
  // Two opposite corners inside the box, then one cell just beyond its left, right, bottom and top
  // edges.
  for (const Cell& c :
       std::vector<Cell>{{15, 7, 1}, {65, 13, 1}, {14, 7, 0}, {66, 13, 0}, {40, 14, 0}, {40, 6, 0}})
    EXPECT_EQ(backgroundAt(s, c.column, c.row), c.background) << c.column << "," << c.row;
}

TEST(ResetAllCounters, EachAnswer) {
  struct Case {
    std::string keys;
    bool reset;
  };
  // The strings holding \0 need their explicit length of 7, since construction from a plain
  // literal would stop at the first zero byte.
  for (const Case& c :
       std::vector<Case>{{"n", false},
                         {"N", false},
                         {"q", false},
                         {"Q", false},
                         {"y", true},
                         {"Y", true},
                         {"x1\r\x1b rY", true},  // keys that are no answer, a small r among them
                         {"abc n", false},
                         // Shift-F6 (89, a capital Y), PgDn (81, Q), Alt+Y (21): no answers
                         {std::string("\0Y\0Q\0\x15n", 7), false},
                         {std::string("\0Y\0Q\0\x15y", 7), true}}) {
    ResetBoard r;
    const std::vector<uint8_t> before = r.board.usersBytes();
    r.fake.keyboard.type(c.keys);
    resetAllCounters(r.run);
    // An empty queue shows that the ignored keys were consumed and that the last key was the one
    // that answered.
    EXPECT_EQ(r.fake.keyboard.remaining(), 0u) << c.keys;
    if (c.reset) {
      std::vector<HostUserRecord> original;
      for (size_t i = 0; i < kUsers.size(); ++i) original.push_back(TempBoard::user(kUsers[i], int(i)));
      EXPECT_EQ(r.board.usersBytes(), zeroedCounters(original)) << c.keys;
    } else {
      EXPECT_EQ(r.board.usersBytes(), before) << c.keys;
      EXPECT_EQ(r.fake.files.callCount(FileCall::Open, "users.dat"), 0) << c.keys;
    }
    // Ignored keys are not echoed; the window and colours stay the box's.
    EXPECT_EQ(rowText(r.fake.screen(), 9, 41, 50), std::string(10, ' ')) << c.keys;
    EXPECT_EQ(r.fake.screen().currentWindow(), (TextWindow{15, 7, 65, 13})) << c.keys;
    EXPECT_EQ(r.fake.screen().textAttr(), attrOf(15, 1)) << c.keys;
  }
}

TEST(ResetAllCounters, AllZeroCountersAreLeftAlone) {
  TempBoard board;
  board.writeUsers(std::vector<UserSpec>{{.name = "Ann", .level = 10}, {.name = "Bob", .level = 0}});
  const std::vector<uint8_t> before = board.usersBytes();
  FakePlatform fake(board.root());
  fake.keyboard.type("y");
  EXPECT_EQ(runProgram(fake.platform, "/7"), 0);
  EXPECT_EQ(board.usersBytes(), before);
  // Equal bytes alone would also result from rewriting the same records, so the write count is
  // checked too.
  EXPECT_EQ(fake.files.callCount(FileCall::Write, "users.dat"), 0);
}

TEST(ResetAllCounters, TheWholeRunEndsWhiteOnBlack) {
  ResetBoard r;
  const std::vector<uint8_t> before = r.board.usersBytes();
  r.fake.keyboard.type("Y");
  EXPECT_EQ(runProgram(r.fake.platform, "/7"), 0);
  EXPECT_EQ(r.board.dir.readBytes("users.bak"), before);
  // Three records exist but the log counts 2: Ann and the nameless user had counters to clear, Zed
  // had none.
  EXPECT_EQ(r.board.dir.read("vossik.log"),
            "2026-12-22 09:30 /7 activity counters of 2 users reset to 0\n"
            "2026-12-22 09:30 /7 summary: counters of 2 users reset\n");
  EXPECT_TRUE(r.fake.screen().fullWindow());
  EXPECT_EQ(attrAt(r.fake.screen(), 40, 8), attrOf(15, 0));
  for (const HostUserRecord& u : r.board.readUsers())
    EXPECT_EQ(u.calls() | u.messagesPosted() | u.kbUploaded(), 0);
}

}  // namespace
}  // namespace vossik
