#include "app/startup_banner.h"

#include <string>

#include "platform/console.h"
#include "util/program_logo.h"

namespace vossik {

namespace {
const std::string kBoxTop = "\xC9" + std::string(64, '\xCD') + "\xBB";
const std::string kBoxSide = "\xBA" + std::string(64, ' ') + "\xBA";
const std::string kBoxBottom = "\xC8" + std::string(64, '\xCD') + "\xBC";
}  // namespace

void drawStartupBanner(Console& console) {
  console.gotoXY(1, 3);
  console.textColor(15);
  console.writeLine(std::string(22, ' ') + kLogoRow1);
  console.textColor(11);
  console.writeLine(std::string(24, ' ') + kLogoRow2);
  console.textColor(9);
  console.writeLine(std::string(24, ' ') + kLogoRow3);
  console.textColor(10);
  console.writeLine(std::string(19, ' ') + kTitleLine);
  console.textColor(13);
  console.write(std::string(21, ' ') + "*");
  console.textColor(12);
  console.write(" A Membership Tracker for TriBBS 3.00 ");
  console.textColor(13);
  console.write("*");

  console.textColor(15);
  console.textBackground(1);
  console.gotoXY(10, 8);
  console.write(kBoxTop);
  for (int row = 9; row <= 14; ++row) {
    console.gotoXY(10, row);
    console.write(kBoxSide);
  }
  console.gotoXY(10, 15);
  console.write(kBoxBottom);
  console.writeLine();
  console.textColor(14);
}

}  // namespace vossik
