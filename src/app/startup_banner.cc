/*
 * Paints the screen that precedes a command's progress lines, from top to bottom: logo, title and
 * tagline on rows 3 to 7, then a box on rows 8 to 15. Each colour is set just before the text it
 * applies to, and the background turns blue only after the tagline.
 */
#include "app/startup_banner.h"

#include <string>

#include "platform/console.h"
#include "util/colours.h"
#include "util/program_logo.h"

namespace vossik {

namespace {
// Code page 437 bytes for double-line corners and edges. Each piece is 66 characters wide, so from
// column 10 the box reaches column 75.
const std::string kBoxTop = "\xC9" + std::string(64, '\xCD') + "\xBB";
const std::string kBoxSide = "\xBA" + std::string(64, ' ') + "\xBA";
const std::string kBoxBottom = "\xC8" + std::string(64, '\xCD') + "\xBC";
}  // namespace

void drawStartupBanner(Console& console) {
  console.gotoXY(1, 3);
  console.textColor(kWhite);
  console.writeLine(std::string(22, ' ') + kLogoRow1);
  console.textColor(kLightCyan);
  console.writeLine(std::string(24, ' ') + kLogoRow2);
  console.textColor(kLightBlue);
  console.writeLine(std::string(24, ' ') + kLogoRow3);
  console.textColor(kLightGreen);
  console.writeLine(std::string(19, ' ') + kTitleLine);
  console.textColor(kLightMagenta);
  console.write(std::string(21, ' ') + "*");
  console.textColor(kLightRed);
  console.write(" A Membership Tracker for TriBBS 3.00 ");
  console.textColor(kLightMagenta);
  console.write("*");

  console.textColor(kWhite);
  console.textBackground(kBlue);
  console.gotoXY(10, 8);
  console.write(kBoxTop);
  for (int row = 9; row <= 14; ++row) {
    console.gotoXY(10, row);
    console.write(kBoxSide);
  }
  console.gotoXY(10, 15);
  console.write(kBoxBottom);
  console.writeLine();
  console.textColor(kYellow);
}

}  // namespace vossik
