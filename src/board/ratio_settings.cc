#include "board/ratio_settings.h"

#include "board/site_config.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "util/text.h"

namespace vossik {

namespace {

constexpr size_t kLabelLength = 5;
constexpr size_t kRatioKindLength = 12;

int16_t readNumberLine(TextReader& reader) {
  return static_cast<int16_t>(readLabelledNumber(reader));
}

// The character right after the label, whatever it is: 26 at the end of
// the file. A line that ends with its label gives the CR, which is left for
// the line's end so that the next line is still read as the next line.
uint8_t readModeLine(TextReader& reader) {
  reader.readChars(kLabelLength);
  int c = reader.peek();
  if (!reader.atLineEnd()) reader.take();
  reader.skipLine();
  return static_cast<uint8_t>(upperCase(std::string(1, static_cast<char>(c)))[0]);
}

// A divisor of 0 the check would use: refused before anything is changed.
// A file with lone line feeds reads its values from other lines than meant,
// so the error says so.
void refuseZero(const TextReader& reader, int16_t divisor, int line) {
  if (divisor == 0)
    throw RunError(kDivisionByZero,
                   std::string("divide by ") + kRatioSettingsFileName + " line " + std::to_string(line),
                   reader.lineFeedHint());
}

}  // namespace

RatioSettings readRatioSettings(Files& files) {
  TextReader reader(files, kRatioSettingsFileName, kRatioSettingsFileName);
  RatioSettings settings;
  settings.lowestSecurity = readNumberLine(reader);
  settings.highestSecurity = readNumberLine(reader);
  settings.checkMode = readModeLine(reader);
  settings.raiseCallsPerMessage = readNumberLine(reader);
  settings.lowerCallsPerMessage = readNumberLine(reader);
  settings.raiseFileRatio = readNumberLine(reader);
  settings.lowerFileRatio = readNumberLine(reader);
  settings.adjustAmount = readNumberLine(reader);
  reader.readChars(kLabelLength);
  settings.ratioKind = upperCase(reader.readLine(kRatioKindLength));
  settings.verifyActivity = upperCase(reader.readLine(kMaxTextLength)) == "VERIFY";
  if (settings.ratioKind != kFilesKind && settings.ratioKind != kKbytesKind) settings.ratioKind = kFilesKind;

  if (settings.messageTest()) {
    refuseZero(reader, settings.raiseCallsPerMessage, 4);
    refuseZero(reader, settings.lowerCallsPerMessage, 5);
  }
  if (settings.fileCountTest() || settings.kilobyteTest()) {
    refuseZero(reader, settings.raiseFileRatio, 6);
    refuseZero(reader, settings.lowerFileRatio, 7);
  }
  return settings;
}

}  // namespace vossik
