#include "platform/printer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/run_error.h"
#include "support/temp_dir.h"

namespace vossik {
namespace {

using namespace std::literals;
using testing::TempDir;

// A job as the program prints one: CR LF line ends, a form feed, and bytes
// that must pass unchanged.
const std::string kJob = "MEMBER LIST\r\n\x1b\0\xcd\r\n\f"s;

TEST(Printer, DeviceGetsEachJobAppendedUnchanged) {
  TempDir dir;
  dir.write("lp0", "earlier\r\n");
  auto printer = makeSystemPrinter(dir.file("lp0"));
  printer->print(kJob);
  printer->print("second\r\n\f");
  EXPECT_EQ(dir.read("lp0"), "earlier\r\n" + kJob + "second\r\n\f");
}

TEST(Printer, DeviceFailuresAreRunErrorsNamingTheDevice) {
  TempDir dir;
  // The parent directories are absent too, so the device cannot be created by opening it.
  std::string missing = dir.file("no/such/dir/lp0");
  try {
    makeSystemPrinter(missing)->print(kJob);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
    EXPECT_EQ(e.place(), "print on " + missing);
  }
  // /dev/full can be opened but fails each write with ENOSPC, which reaches the write error rather
  // than the open error. Systems without it skip the rest of this test.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  try {
    makeSystemPrinter("/dev/full")->print(kJob);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kDiskWriteError);
    EXPECT_EQ(e.place(), "print on /dev/full");
  }
}

// The cause a failed print names, beside its run-time error.
std::string causeOf(Printer& printer, std::string_view job) {
  try {
    printer.print(job);
  } catch (const RunError& e) {
    return e.hint();
  }
  return "no error";
}

TEST(Printer, DeviceFailuresNameTheDevicesError) {
  TempDir dir;
  const std::string missing = dir.file("no/such/dir/lp0");
  EXPECT_EQ(causeOf(*makeSystemPrinter(missing), kJob), missing + ": No such file or directory");
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(causeOf(*makeSystemPrinter("/dev/full"), kJob), "/dev/full: No space left on device");
}

// A device nobody reads (here a FIFO) keeps the open waiting: a signal
// that is no break lets it wait on, a break (SIGTERM here) ends it, as at
// any console operation, instead of a wait for ever.
volatile sig_atomic_t gAlarms = 0;
void onAlarm(int) {
  gAlarms = gAlarms + 1;
  if (gAlarms == 2) requestBreak(SIGTERM);
}

TEST(Printer, ABreakEndsAPrintWaitingOnADevice) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("lp0").c_str(), 0600), 0);
  struct sigaction action {
  }, previous{};
  action.sa_handler = onAlarm;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);  // no SA_RESTART, as the program's
  gAlarms = 0;
  struct itimerval every {
    {0, 20000}, { 0, 20000 }
  }, stop{};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
  int signal = -1;
  try {
    makeSystemPrinter(dir.file("lp0"))->print(kJob);
  } catch (const BreakRequested& end) {
    signal = end.signal();
  }
  setitimer(ITIMER_REAL, &stop, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  clearBreak();
  EXPECT_EQ(signal, SIGTERM);
  EXPECT_GE(gAlarms, 2);
}

// A fake `lp` first on PATH, for the spooler path.
class SpoolerPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // An unset PATH and an empty one are kept apart, so that TearDown can unset it again.
    hadPath_ = path != nullptr;
    if (path) savedPath_ = path;
    setenv("PATH", (bin_.path() + ":" + savedPath_).c_str(), 1);
  }
  void TearDown() override {
    if (hadPath_) {
      setenv("PATH", savedPath_.c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }

  // Needs the PATH from SetUp. The file must be executable, or the search for `lp` would not run
  // it.
  void fakeLp(const std::string& script) {
    bin_.write("lp", "#!/bin/sh\n" + script + "\n");
    std::filesystem::permissions(bin_.file("lp"), std::filesystem::perms::owner_all);
  }

  TempDir bin_;
  TempDir out_;

 private:
  std::string savedPath_;
  bool hadPath_ = false;
};

TEST_F(SpoolerPrinter, EachJobRunsLpWithTheJobOnItsInput) {
  // Each run appends its argument count to one file and its whole input to the other, so two jobs
  // leave two lines in args and both jobs joined in jobs.
  fakeLp("echo \"$#\" >> '" + out_.file("args") + "'\ncat >> '" + out_.file("jobs") + "'");
  auto printer = makeSystemPrinter("");
  printer->print(kJob);
  printer->print("second\r\n\f");
  EXPECT_EQ(out_.read("jobs"), kJob + "second\r\n\f");
  EXPECT_EQ(out_.read("args"), "0\n0\n");  // no arguments: the default printer
}

// A refused job, a broken pipe and an absent `lp` are all expected to look the same to the caller.
void expectSpoolerError(Printer& printer, std::string_view job) {
  try {
    printer.print(job);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kDiskWriteError);
    EXPECT_EQ(e.place(), "print on lp");
  }
}

TEST_F(SpoolerPrinter, RefusedJobIsADiskWriteErrorAndSpoolerQuittingEarlyIsNoSignal) {
  // This script exits without reading its input, so a small job may fit in the pipe and fail by
  // exit status alone.
  fakeLp("exit 1");
  auto printer = makeSystemPrinter("");
  expectSpoolerError(*printer, kJob);
  // Larger than a pipe holds, so the write meets the closed pipe.
  expectSpoolerError(*printer, std::string(1 << 20, 'x'));
  sigset_t pending, blocked;
  // Writing to a pipe with no reader raises SIGPIPE, which ends the process by default. After the
  // failure the signal must be neither left pending nor left blocked in this thread.
  sigpending(&pending);
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  EXPECT_FALSE(sigismember(&blocked, SIGPIPE));
}

TEST_F(SpoolerPrinter, MissingLpIsADiskWriteError) {
  // Replaces the whole PATH, since a real `lp` further along it would otherwise be found.
  setenv("PATH", bin_.path().c_str(), 1);  // holds no lp
  auto printer = makeSystemPrinter("");
  expectSpoolerError(*printer, kJob);
}

TEST_F(SpoolerPrinter, FailuresNameTheirCause) {
  auto printer = makeSystemPrinter("");
  fakeLp("cat >/dev/null; exit 3");
  EXPECT_EQ(causeOf(*printer, kJob), "lp refused the job (exit status 3)");
  fakeLp("kill -9 $$");
  EXPECT_EQ(causeOf(*printer, kJob), "lp ended by signal 9");
  fakeLp("exit 0");
  EXPECT_EQ(causeOf(*printer, std::string(1 << 20, 'x')), "lp stopped reading the job");
  setenv("PATH", bin_.path().c_str(), 1);
  std::filesystem::remove(bin_.file("lp"));
  EXPECT_EQ(causeOf(*printer, kJob), "lp not found");
}

}  // namespace
}  // namespace vossik
