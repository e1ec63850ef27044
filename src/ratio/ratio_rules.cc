/*
 * Judges one user at a time from the settings, his counters and, when there is one, the activity
 * snapshot, and changes none of them. examinedByRatioCheck is the filter and adjustSecurityLevel
 * works out the new level. The second does not repeat the filter's tests, so a caller has to ask
 * the filter first.
 */
#include "ratio/ratio_rules.h"

#include <optional>

#include "board/activity_snapshot.h"
#include "board/host_user_record.h"
#include "board/ratio_settings.h"
#include "platform/run_error.h"

namespace vossik {

namespace {

// Truncating division of a counter by a ratios.cfg divisor, in 64 bits so
// that no quotient overflows.
int64_t divide(int64_t counter, int16_t divisor, int line) {
  if (divisor == 0)
    throw RunError(kDivisionByZero,
                   std::string("divide by ") + kRatioSettingsFileName + " line " + std::to_string(line));
  return counter / divisor;
}

}  // namespace

// Rules add up and can cancel out: from level 20 with an amount of 5, M1 gives 25 and F2 brings it
// back to 20. The rules text then reads "M1, F2" though the level is unchanged.
RatioAdjustment adjustSecurityLevel(const RatioSettings& settings, const HostUserRecord& user) {
  int level = user.securityLevel();
  std::string rules;
  auto fire = [&](const char* rule, int direction) {
    level += direction * settings.adjustAmount;
    rules += (rules.empty() ? "" : ", ") + std::string(rule);
  };
  const int64_t calls = user.calls();
  const int64_t messages = user.messagesPosted();
  if (settings.messageTest()) {
    // The messages test comes first, so a user without messages never reaches the division. With
    // 19 calls, a divisor of 10 and 1 message the quotient is 1, so neither M1 nor M2 fires.
    if (messages > 0 && divide(calls, settings.raiseCallsPerMessage, 4) < messages) fire("M1", +1);
    if (messages > 0 && divide(calls, settings.lowerCallsPerMessage, 5) > messages) fire("M2", -1);
    if (messages == 0 && calls >= settings.lowerCallsPerMessage) fire("M3", -1);
  }
  // Files and kilobytes share the same two divisors. With nothing uploaded neither rule fires,
  // however much was downloaded.
  auto fileRules = [&](int64_t uploaded, int64_t downloaded, const char* raise, const char* lower) {
    if (uploaded > 0 && divide(downloaded, settings.raiseFileRatio, 6) < uploaded) fire(raise, +1);
    if (uploaded > 0 && divide(downloaded, settings.lowerFileRatio, 7) > uploaded) fire(lower, -1);
  };
  if (settings.fileCountTest()) fileRules(user.filesUploaded(), user.filesDownloaded(), "F1", "F2");
  if (settings.kilobyteTest()) fileRules(user.kbUploaded(), user.kbDownloaded(), "K1", "K2");
  // The clamp runs even when no rule fired, so a level outside the range is pulled into it.
  if (level < settings.lowestSecurity) level = settings.lowestSecurity;
  if (level > settings.highestSecurity) level = settings.highestSecurity;
  return {static_cast<int16_t>(level), rules};
}

bool activeSince(const RatioSettings& settings, const ActivityTable& snapshot, const HostUserRecord& user) {
  std::optional<size_t> number = findSnapshot(snapshot, user.name());
  if (!number) return false;
  const ActivitySnapshot& last = snapshot.entry(*number);
  // Counters are compared for being different, not larger, so one that went down also counts as
  // changed.
  if (settings.fileCountTest() && last.calls() != user.calls() &&
      last.filesDownloaded() != user.filesDownloaded())
    return true;
  if (settings.messageTest() && last.messagesPosted() != user.messagesPosted()) return true;
  return settings.kilobyteTest() && last.kbDownloaded() != user.kbDownloaded();
}

bool examinedByRatioCheck(const RatioRules& rules, const HostUserRecord& user) {
  const int level = user.securityLevel();
  // The null test must come before the snapshot is dereferenced. The name lookup in it comes last,
  // for users who passed the other tests.
  return !rules.excluded.contains(user.name()) && rules.settings.lowestSecurity <= level &&
         level < rules.settings.highestSecurity &&
         (rules.snapshot == nullptr || activeSince(rules.settings, *rules.snapshot, user));
}

}  // namespace vossik
