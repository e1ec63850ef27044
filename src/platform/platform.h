// The platform services a run uses, bundled: the real ones in main, fakes in
// tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/directory_owner.h"

namespace vossik {

class Console;
class Printer;
class Speaker;
class Clock;
class Files;

struct Platform {
  Console& console;
  Printer& printer;
  Speaker& speaker;
  Clock& clock;
  Files& files;
  // Standard error, for the few warnings given after the screen is done.
  std::function<void(std::string_view)> standardError;
  // Without a terminal, where lines go after the transcript of the screen
  // (standard output); empty when the screen is drawn on a terminal.
  std::function<void(std::string_view)> afterTranscript;
  // The sysop's guide installed with the program, shown by "/?" where
  // Vossik's directory has none; empty when there is none.
  std::string installedReadme;
  // Whom the run works as, when root started it in another user's
  // directory, or why it could not switch.
  RunUser user{};
};

}  // namespace vossik
