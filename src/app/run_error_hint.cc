/*
 * Prefers the hint the error carries, and reads members.cfg again only when the error's place
 * contains a line feed.
 */
#include "app/run_error_hint.h"

#include "board/site_config.h"
#include "platform/run_error.h"
#include "platform/text_file.h"

namespace vossik {

std::string runErrorHint(Files& files, const RunError& error) {
  if (!error.hint().empty()) return error.hint();
  if (error.place().find('\n') == std::string::npos) return "";
  try {
    return TextReader(files, kSiteConfigName, kSiteConfigName).lineFeedHint();
  } catch (const RunError&) {
    // A failure here must not displace the error being reported.
    return "";
  }
}

}  // namespace vossik
