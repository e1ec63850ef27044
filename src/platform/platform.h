// The platform services a run uses, bundled: the real ones in main, fakes in
// tests.
#pragma once

#include <functional>
#include <string_view>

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
};

}  // namespace vossik
