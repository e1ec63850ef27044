// ratios.cfg, the limits of the ratio check: ten lines read by position,
// each of the first nine after a five-character label.
#pragma once

#include <cstdint>
#include <string>

namespace vossik {

class Files;

inline constexpr const char* kRatioSettingsFileName = "ratios.cfg";
inline constexpr const char* kFilesKind = "FILES";
inline constexpr const char* kKbytesKind = "KBYTES";

struct RatioSettings {
  int16_t lowestSecurity = 0;          // line 1: lowest level examined, floor of every new level
  int16_t highestSecurity = 0;         // line 2: levels from here up are not examined; ceiling
  uint8_t checkMode = 26;              // line 3, in capitals: F files, M messages, B both
  int16_t raiseCallsPerMessage = 0;    // line 4
  int16_t lowerCallsPerMessage = 0;    // line 5
  int16_t raiseFileRatio = 0;          // line 6
  int16_t lowerFileRatio = 0;          // line 7
  int16_t adjustAmount = 0;            // line 8: added or taken off by each rule that fires
  std::string ratioKind = kFilesKind;  // line 9: FILES or KBYTES, which file test "B" applies
  bool verifyActivity = false;         // line 10 reads VERIFY: only users active since the snapshot

  // Which tests the mode applies: "F" both file tests whatever the kind,
  // "B" the message test and the file test of the kind, "M" the message
  // test alone, anything else none.
  bool messageTest() const { return checkMode == 'M' || checkMode == 'B'; }
  bool fileCountTest() const { return checkMode == 'F' || (checkMode == 'B' && ratioKind == kFilesKind); }
  bool kilobyteTest() const { return checkMode == 'F' || (checkMode == 'B' && ratioKind == kKbytesKind); }
};

// Reads ratios.cfg. A file that ends early leaves 0 for the numbers, 26 for
// the mode, FILES for the kind and VERIFY off. Throws RunError 106 for a
// number that does not convert, and RunError 200 ("divide by ratios.cfg
// line N") when a divisor the mode uses is 0, so that a check never starts
// on settings it would divide by zero with.
RatioSettings readRatioSettings(Files& files);

}  // namespace vossik
