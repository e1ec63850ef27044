#include "platform/text_mode/ascii_glyphs.h"

namespace vossik {
namespace {

// The stand-ins for bytes 0-31, 127 and 128-255; bytes 32-126 are
// themselves. In kHigh a lower-case letter among j-n, q and t-x at the box
// positions (179-218) is a line-drawing character: j bottom-right corner,
// k top-right, l top-left, m bottom-left, n cross, q horizontal line,
// t tee pointing right, u left, v up, w down, x vertical line.
constexpr char kLow[33] = " ??????*?o?????*><|!PS-|^v><L-^v";
constexpr char kHigh[129] =
    "CueaaaaceeeiiiAA"    // 80: accented letters
    "EaAooouuyOUcLYPf"    // 90
    "aiounNao?--?\?!<>"   // A0
    ".:#xuuukkuxkjjjk"    // B0: shades, then box lines
    "mvwtqnttmlvwtqnv"    // C0
    "vwwmmllnnjl#####"    // D0: box lines, then blocks
    "asGpSsutFOOd?fen"    // E0: Greek and mathematics
    "=+><?\?/~o..vn2# ";  // F0

constexpr bool isBoxLine(uint8_t byte) {
  return byte >= 179 && byte <= 218;
}

}  // namespace

AsciiGlyph asciiGlyph(uint8_t byte) {
  if (byte >= 32 && byte < 127) return {static_cast<char>(byte), false};
  if (byte == 127) return {'?', false};
  if (byte < 32) return {kLow[byte], false};
  return {kHigh[byte - 128], isBoxLine(byte)};
}

char plainAsciiGlyph(uint8_t byte) {
  const AsciiGlyph glyph = asciiGlyph(byte);
  if (!glyph.lineDrawing) return glyph.ch;
  if (glyph.ch == 'q') return '-';
  if (glyph.ch == 'x') return '|';
  return '+';
}

std::string cp437ToAscii(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(plainAsciiGlyph(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace vossik
