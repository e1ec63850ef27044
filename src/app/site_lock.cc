/*
 * Opens members.cfg and polls for its lock, keeping the two apart so that the caller owns the file
 * for as long as the lock is needed.
 */
#include "app/site_lock.h"

#include <string>

#include "board/site_config.h"
#include "platform/console.h"
#include "platform/run_error.h"

namespace vossik {

namespace {

constexpr int kLockWaitMs = 60000;
constexpr int kLockPollMs = 250;

}  // namespace

std::unique_ptr<File> openSiteConfig(Files& files) {
  std::unique_ptr<File> file;
  if (int error = files.open(kSiteConfigName, OpenMode::Read, file))
    throw RunError(error, std::string("open ") + kSiteConfigName);
  return file;
}

bool lockSiteConfig(Console& console, File& file) {
  bool waited = false;
  // The time is the sum of the delays, not a clock reading: 60000 / 250 gives 240 delays and 241
  // attempts, the last one made after the full wait.
  for (int waitedMs = 0;; waitedMs += kLockPollMs) {
    bool acquired = false;
    int error = file.tryLock(acquired);
    if (error == kLockUnsupported) return false;
    if (error != 0) throw RunError(error, std::string("lock ") + kSiteConfigName);
    if (acquired) return true;
    if (waitedMs >= kLockWaitMs) throw RunError(kAccessDenied, std::string("lock ") + kSiteConfigName);
    if (!waited) console.writeLine("Waiting for another run of Vossik to finish");
    waited = true;
    console.delay(kLockPollMs);
  }
}

}  // namespace vossik
