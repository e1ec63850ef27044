#include "platform/text_mode/cp437.h"

#include <array>

namespace vossik {
namespace {

// The glyph of every byte. 0 draws as a space, 1-31 and 127 as the IBM PC's
// symbols, 128-255 as the Unicode consortium's mapping of code page 437.
// No entry is a control character, so no byte can act on the terminal.
constexpr std::array<char16_t, 256> kGlyphs = [] {
  std::array<char16_t, 256> table{};
  constexpr char16_t kLow[32] = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
  };
  constexpr char16_t kHigh[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
      0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
      0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
      0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
      0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
      0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
      0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
      0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
      0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
      0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
  };
  for (int i = 0; i < 32; ++i) table[i] = kLow[i];
  for (int i = 32; i < 127; ++i) table[i] = static_cast<char16_t>(i);
  table[127] = 0x2302;
  for (int i = 0; i < 128; ++i) table[128 + i] = kHigh[i];
  return table;
}();

// Characters typed on keyboards that look like a CP437 glyph but are
// another code point: Greek beta and mu, the ohm sign, n-ary sum, empty set
// and o with stroke.
struct LookAlike {
  char32_t codePoint;
  uint8_t byte;
};
constexpr LookAlike kLookAlikes[] = {
    {0x03B2, 225}, {0x03BC, 230}, {0x2126, 234}, {0x2211, 228}, {0x2205, 237}, {0x00F8, 237},
};

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // Every glyph of the table lies in the Basic Multilingual Plane.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

char32_t cp437ToUnicode(uint8_t byte) {
  return kGlyphs[byte];
}

std::string cp437GlyphUtf8(uint8_t byte) {
  std::string out;
  appendUtf8(out, kGlyphs[byte]);
  return out;
}

std::string cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) appendUtf8(out, kGlyphs[static_cast<uint8_t>(c)]);
  return out;
}

std::optional<uint8_t> unicodeToCp437(char32_t codePoint) {
  // Controls are keys of their own, never characters to look up.
  if (codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0)) return std::nullopt;
  if (codePoint < 0x7F) return static_cast<uint8_t>(codePoint);
  // Byte 0 shares the space's glyph; the space itself was answered above.
  for (int byte = 1; byte < 256; ++byte)
    if (kGlyphs[byte] == codePoint) return static_cast<uint8_t>(byte);
  for (const LookAlike& alike : kLookAlikes)
    if (alike.codePoint == codePoint) return alike.byte;
  return std::nullopt;
}

}  // namespace vossik
