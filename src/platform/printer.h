// The printer channel: each print command is one job of plain bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vossik {

class Printer {
 public:
  virtual ~Printer() = default;
  // Prints one job. A failure throws RunError (disk write error, or the
  // device's error) whose hint gives the cause in words: "lp not found",
  // "lp refused the job (exit status 1)", "/dev/usb/lp0: No such device".
  virtual void print(std::string_view bytes) = 0;
};

// With `device` set (the VOSSIK_PRINTER variable), jobs are appended to that
// file or device; otherwise each job goes to the print spooler by running
// `lp` directly, with no shell, the job on its standard input.
std::unique_ptr<Printer> makeSystemPrinter(std::string device);

}  // namespace vossik
