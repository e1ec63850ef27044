/*
 * Runs a screen dialogue that moves all users of one security level to another, pass by pass.
 * After a first Y, each pass reads two levels, shows them back and, only on a further Y, hands
 * them to changeAllSecurityLevels. A change is made, counted in run.done, logged and added to the
 * returned list before the next question, so stopping later takes none of them back.
 */
#include "ratio/change_security.h"

#include <optional>
#include <string>
#include <string_view>

#include "board/host_user_file.h"
#include "board/log_phrases.h"
#include "board/run_context.h"
#include "platform/console.h"
#include "platform/decimal.h"
#include "util/colours.h"

namespace vossik {

namespace {

constexpr int kPromptColour = kYellow;
constexpr int kTypedColour = kLightCyan;
constexpr int kAnswerColour = kWhite;
constexpr int kNewLevelColour = kBlink + kWhite;

// The dialogue box on magenta with a black shadow down and to the right.
// The box's window stays set, so clearing the screen clears only the box.
void drawBox(Console& console) {
  // The shadow has to be painted first. The box, two columns left and one row up, then covers all
  // of it but columns 66 and 67 and row 13.
  console.window(17, 8, 67, 13);
  console.textBackground(kBlack);
  console.clrScr();
  console.window(15, 7, 65, 12);
  console.textBackground(kMagenta);
  console.textColor(kPromptColour);
  console.clrScr();
}

// A typed level: blanks before it are allowed, but the sign and digits must
// be the rest of the line, and it must fit a signed 16-bit level.
std::optional<int> typedLevel(std::string_view line) {
  // "  20" hands "20" to the parser. A line that is empty or all spaces must return here, since
  // substr would throw on npos.
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  return parseDecimal16(line.substr(start));
}

std::optional<int> askLevel(Console& console, std::string_view prompt) {
  console.textColor(kPromptColour);
  console.write(prompt);
  console.textColor(kTypedColour);
  return typedLevel(console.readLine());
}

// Shifts only a to z: 'y' is 121, and 121 - 97 + 65 gives 89, 'Y'. Other keys pass through
// unchanged.
char upperKey(uint8_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
}

}  // namespace

std::vector<LevelChange> changeSecurityLevels(RunContext& run) {
  std::vector<LevelChange> changes;
  Console& console = run.console;
  console.textBackground(kBlue);
  console.clrScr();
  console.gotoXY(9, 5);
  console.textColor(kWhite);
  console.write("Vossik - Change Security Levels");
  drawBox(console);
  console.writeLine();
  console.writeLine(" Change Security Levels? Are You Sure?");
  console.write(" <Y>es <N>o ? ");

  if (upperKey(console.readPlainKey()) == 'Y') {
    for (;;) {
      // drawBox left the window on the box, so without this the blue clear would fill only the
      // box.
      console.fullWindow();
      console.textBackground(kBlue);
      console.clrScr();
      drawBox(console);

      // Both levels are asked again whenever either does not convert.
      int oldLevel = 0;
      int newLevel = 0;
      for (;;) {
        console.writeLine();
        std::optional<int> from = askLevel(console, "  Change Which Security Level: ");
        std::optional<int> to;
        // When the first level does not convert, the second question is skipped and the box is
        // cleared for a fresh start.
        if (from) to = askLevel(console, "  To What Security Level: ");
        if (from && to) {
          oldLevel = *from;
          newLevel = *to;
          break;
        }
        console.textColor(kPromptColour);
        console.clrScr();
      }

      console.clrScr();
      console.writeLine();
      console.textColor(kPromptColour);
      console.write("  Change All Security ");
      console.textColor(kAnswerColour);
      console.write(static_cast<long>(oldLevel));
      console.textColor(kPromptColour);
      console.write(" Users To Security ");
      console.textColor(kNewLevelColour);
      console.write(static_cast<long>(newLevel));
      console.writeLine();
      console.textColor(kAnswerColour);
      console.write("  <Y>es <N>o <Q>uit? ");
      char answer;
      // Repeats until Y, N or Q, so a stray key can neither make nor drop the change.
      do {
        answer = upperKey(console.readPlainKey());
      } while (answer != 'Y' && answer != 'N' && answer != 'Q');
      if (answer == 'Q') return changes;
      if (answer == 'Y') {
        int64_t changed = changeAllSecurityLevels(run.files, run.site.bbsDirectory, oldLevel, newLevel,
                                                  &run.hostBackup, &run.journal, &run.done.usersChanged);
        // Reached only once the call has returned: a change that throws is not counted, logged or
        // listed here, while one that matched no user is.
        ++run.done.levelChanges;
        run.log.write(levelChangeLine(oldLevel, newLevel, changed));
        changes.push_back(LevelChange{oldLevel, newLevel, changed});
      }

      console.clrScr();
      console.writeLine();
      console.textColor(kAnswerColour);
      console.writeLine("  Change More Securities?");
      console.write("  <Y>es <N>o <Q>uit ? ");
      char more = upperKey(console.readPlainKey());
      // Any key but N or Q starts another pass.
      if (more == 'Q' || more == 'N') break;
    }
  }

  console.fullWindow();
  console.textBackground(kBlack);
  console.textColor(kWhite);
  return changes;
}

}  // namespace vossik
