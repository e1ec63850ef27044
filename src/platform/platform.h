// The platform services a run uses, bundled: the real ones in main, fakes in
// tests.
#pragma once

namespace vossik {

class Console;
class Keyboard;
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
};

}  // namespace vossik
