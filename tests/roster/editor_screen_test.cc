/*
 * Draws the editor's empty screen on a fake console and compares it cell by cell, character and
 * attribute, with a frame that expectedFrame puts together independently of the drawing code. The
 * helper fills a background first and then lays boxes and shadows over it, so later writes win.
 * The test also checks the state the drawing leaves behind: the text attribute and the window.
 */
#include "roster/editor_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using testing::attrOf;
using testing::FakePlatform;
using testing::rowText;
using testing::TempDir;

const uint8_t kBox = attrOf(14, 1);
const uint8_t kShadow = attrOf(8, 0);

class EditorScreenTest : public ::testing::Test {
 protected:
  // The members are built in declaration order, so dir must stay above fake, whose constructor
  // needs the directory's path.
  EditorScreenTest() : fake(dir.path()) {}
  TempDir dir;
  FakePlatform fake;
};

// The frame as a person sees it, built cell by cell: the light-shade
// pattern, both boxes in yellow on blue, the dark-grey shadows.
Screen expectedFrame() {
  Screen s;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      s.setCell(column, row, Cell{row < 25 ? uint8_t{176} : uint8_t{' '}, kBox});
  auto put = [&](int column, int row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i)
      s.setCell(column + static_cast<int>(i), row, Cell{static_cast<uint8_t>(text[i]), attr});
  };
  const std::string v = "\xBA";
  const char* left[] = {"    Last Ratio    ", "    Adjustment    ", "                  ",
                        " Calls:           ", " File U/L:        ", " File D/L:        ",
                        " Messages:        ", " Kbytes Up:       ", " Kbytes Dn:       ",
                        "                  "};
  put(3, 6, "\xC9" + std::string(18, '\xCD') + "\xBB", kBox);
  for (int i = 0; i < 10; ++i) put(3, 7 + i, v + left[i] + v, kBox);
  put(3, 17, "\xC8" + std::string(18, '\xCD') + "\xBC", kBox);
  // The shadow lies one row lower than the box and just right of it: the box ends at column 22,
  // the strip stands in 23, and the 19 cells from column 5 on row 18 end at 23 as well.
  for (int row = 7; row <= 17; ++row) put(23, row, "\xB2", kShadow);
  put(5, 18, std::string(19, '\xB2'), kShadow);

  const char* right[] = {
      "               Member Information              ", "                                               ",
      "    BBS User Number:                           ", "    Current Member Number:                     ",
      "    Name:                                      ", "    Member Since:                              ",
      "    Number of days Left:                       ", "    Phone Number:                              ",
      "    City/State:                                ", "    Current \"Member\" Security:                 ",
      "    Drop to Security:                          ", "                                               "};
  put(26, 6, "\xC9" + std::string(47, '\xCD') + "\xBB", kBox);
  for (int i = 0; i < 12; ++i) put(26, 7 + i, v + right[i] + v, kBox);
  put(26, 19, "\xC8" + std::string(47, '\xCD') + "\xBC", kBox);
  for (int row = 7; row <= 19; ++row) put(75, row, "\xB2", kShadow);
  put(28, 20, std::string(48, '\xB2'), kShadow);
  return s;
}

TEST_F(EditorScreenTest, FrameMatchesCellForCell) {
  Console& console = fake.console;
  // Colours the frame does not use: a cell drawn before the code sets its own colours would fail
  // the comparison.
  console.textColor(12);
  console.textBackground(3);
  drawEditorScreen(console);
  const Screen& s = fake.screen();
  const Screen expected = expectedFrame();
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(s.cell(column, row), expected.cell(column, row)) << "column " << column << " row " << row;
  // The labels begin at column 31 and the texts are those of the labels.
  EXPECT_EQ(rowText(s, 16, 27, 59), "    Current \"Member\" Security:   ");
  EXPECT_EQ(rowText(s, 7, 4, 21), "    Last Ratio    ");
  EXPECT_EQ(s.textAttr(), kBox);
  EXPECT_TRUE(s.fullWindow());
}

}  // namespace
}  // namespace vossik
