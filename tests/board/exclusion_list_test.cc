/*
 * Checks the two halves of user exclusion: reading names from EXCLUDE.TXT and matching a user
 * against them. Both cut a name to 30 characters, and the match also compares in ASCII capitals,
 * so blanks and accented letters count exactly as they stand.
 */
#include "board/exclusion_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::FailingFiles;
using testing::TempDir;

TEST(ExclusionTable, MatchesByTheFirstThirtyCharactersInAsciiCapitals) {
  ExclusionTable table;
  table.add("john smith");
  table.add("Ann ");
  // Only the 30 x's are kept, so the tail plays no part in a match.
  table.add(std::string(30, 'x') + "IGNORED");
  table.add("J\x81rg");
  struct Case {
    std::string name;
    bool excluded;
  };
  const std::vector<Case> cases = {
      {"JOHN SMITH", true},
      {"John Smith", true},
      {"John Smith ", false},
      {"Ann", false},  // the entry's trailing blank counts
      {"ANN ", true},
      {std::string(30, 'X'), true},
      {std::string(30, 'x') + "y", true},  // a 31-character name, by its first 30
      {std::string(29, 'x'), false},
      {"J\x9Arg", false},  // capitals for a to z only
      {"j\x81RG", true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(table.contains(c.name), c.excluded) << '"' << c.name << '"';
  // Five characters and forty q's are cut to 30, which leaves 25 of the q's. Byte 82 is outside a
  // to z and stays.
  EXPECT_EQ(exclusionKey("abc\x82z" + std::string(40, 'q')), "ABC\x82Z" + std::string(25, 'Q'));
}

TEST(ReadExcludeLines, LinesInFileOrderCutToThirtyCharacters) {
  TempDir dir;
  FailingFiles files(makePosixFiles(dir.path()));
  EXPECT_TRUE(readExcludeLines(files).empty());  // no exclude.txt: no lines, no error

  // Only CR LF ends a line, so the lone LF stays inside its line, and Ctrl-Z ends the text. The
  // literal is split after \x1a because the a of "after" would otherwise be read as another hex
  // digit.
  dir.write("EXCLUDE.TXT", "Sysop\r\n\r\nguest \r\n" + std::string(35, 'L') +
                               "\r\nlone\nLF\r\nlast\x1a"
                               "after\r\n");
  EXPECT_EQ(readExcludeLines(files),
            (std::vector<std::string>{"Sysop", "", "guest ", std::string(30, 'L'), "lone\nLF", "last"}));
  dir.write("EXCLUDE.TXT", "no line end");
  EXPECT_EQ(readExcludeLines(files), std::vector<std::string>{"no line end"});
}

}  // namespace
}  // namespace vossik
