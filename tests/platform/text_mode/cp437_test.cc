/*
 * Checks the CP437 tables in both directions: byte to code point, byte to UTF-8 and code point
 * back to byte. The sweep over all 256 bytes decodes the UTF-8 with a decoder written here, so the
 * encoder is judged independently. Two tables then pin single glyphs and the lookups for typed
 * characters.
 */
#include "platform/text_mode/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vossik {
namespace {

// Strict UTF-8 decoding: nothing for overlong forms, surrogates, stray or
// missing continuation bytes.
std::optional<std::vector<char32_t>> decodeUtf8(const std::string& text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The leading one bits of the first byte give the length. 0 marks a byte that cannot start a
    // sequence: a continuation byte such as 0x80, or 0xF8 and above.
    int length = lead < 0x80             ? 1
                 : (lead & 0xE0) == 0xC0 ? 2
                 : (lead & 0xF0) == 0xE0 ? 3
                 : (lead & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
    // E2 98 BA the value goes 0x2, 0x98, 0x263A.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    // kMinimum is indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes must reach,
    // and is refused.
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return std::nullopt;
    out.push_back(cp);
    i += length;
  }
  return out;
}

// 0xA0 lies just outside, so the no-break space of byte 255 passes as a glyph.
bool isControl(char32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
}

TEST(Cp437, EveryByteIsOneValidNonControlGlyphThatMapsBack) {
  std::string all;
  std::string glyphs;
  for (int b = 0; b < 256; ++b) {
    uint8_t byte = static_cast<uint8_t>(b);
    all.push_back(static_cast<char>(byte));
    std::string utf8 = cp437GlyphUtf8(byte);
    glyphs += utf8;
    std::optional<std::vector<char32_t>> decoded = decodeUtf8(utf8);
    ASSERT_TRUE(decoded) << b;
    ASSERT_EQ(decoded->size(), 1u) << b;
    char32_t cp = (*decoded)[0];
    EXPECT_EQ(cp, cp437ToUnicode(byte)) << b;
    EXPECT_FALSE(isControl(cp)) << b;
    // 0 draws as a space, so it comes back as one.
    EXPECT_EQ(unicodeToCp437(cp), b == 0 ? 32 : b) << b;
  }
  // The input starts with a NUL byte, so this also needs the conversion to go by the string's
  // length.
  EXPECT_EQ(cp437ToUtf8(all), glyphs);
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t codePoint;
    const char* utf8;
  };
  const Case cases[] = {
      {0, U' ', " "},
      {1, U'\u263A', "\u263A"},
      {7, U'\u2022', "\u2022"},
      {8, U'\u25D8', "\u25D8"},
      {10, U'\u25D9', "\u25D9"},
      {13, U'\u266A', "\u266A"},
      {27, U'\u2190', "\u2190"},
      {65, U'A', "A"},
      {127, U'\u2302', "\u2302"},
      {130, U'\u00E9', "\u00E9"},
      {155, U'\u00A2', "\u00A2"},
      {176, U'\u2591', "\u2591"},
      {205, U'\u2550', "\u2550"},
      {225, U'\u00DF', "\u00DF"},
      {230, U'\u00B5', "\u00B5"},
      {255, U'\u00A0', "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437ToUnicode(c.byte), c.codePoint) << int(c.byte);
    EXPECT_EQ(cp437GlyphUtf8(c.byte), c.utf8) << int(c.byte);
  }
}

TEST(Cp437, TypedCharactersMapToBytes) {
  struct Case {
    const char* label;
    char32_t codePoint;
    std::optional<uint8_t> byte;
  };
  // The look-alikes map one way: U+03B2 gives 225, but 225 gives U+00DF. Control codes have no
  // byte even though the byte of the same number has a glyph: 0x1B gives nothing, while the arrow
  // U+2190 is byte 27.
  const Case cases[] = {
      {"space", U' ', 32},
      {"tilde", U'~', 126},
      {"e acute", U'\u00E9', 130},
      {"double horizontal", U'\u2550', 205},
      {"no-break space", U'\u00A0', 255},
      {"smiley glyph", U'\u263A', 1},
      {"bullet glyph", U'\u2022', 7},
      {"house glyph", U'\u2302', 127},
      {"beta for sharp s", U'\u03B2', 225},
      {"mu for micro", U'\u03BC', 230},
      {"ohm sign for omega", U'\u2126', 234},
      {"n-ary sum for sigma", U'\u2211', 228},
      {"empty set for phi", U'\u2205', 237},
      {"o with stroke for phi", U'\u00F8', 237},
      {"NUL", 0, std::nullopt},
      {"C0 control", 0x01, std::nullopt},
      {"ESC", 0x1B, std::nullopt},
      {"unit separator", 0x1F, std::nullopt},
      {"DEL", 0x7F, std::nullopt},
      {"C1 first", 0x80, std::nullopt},
      {"CSI", 0x9B, std::nullopt},
      {"C1 last", 0x9F, std::nullopt},
      {"euro sign", U'\u20AC', std::nullopt},
      {"replacement character", U'\uFFFD', std::nullopt},
      {"emoji", U'\U0001F600', std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(unicodeToCp437(c.codePoint), c.byte) << c.label;
}

}  // namespace
}  // namespace vossik
