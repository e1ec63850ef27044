/*
 * Checks asciiGlyph, which gives for a CP437 byte the character an ASCII terminal draws and
 * whether it belongs to the line-drawing set. Both tests walk all 256 bytes and also a table of
 * glyphs, written as Unicode literals and turned into bytes through unicodeToCp437. A wrong entry
 * in that reverse mapping would therefore show up here as well.
 */
#include "platform/text_mode/ascii_glyphs.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string_view>

#include "platform/text_mode/cp437.h"

namespace vossik {
namespace {

// Fails the running test without stopping it when the glyph has no byte, and then hands back 0, so
// the caller goes on checking with byte 0.
uint8_t byteOf(char32_t glyph) {
  std::optional<uint8_t> byte = unicodeToCp437(glyph);
  EXPECT_TRUE(byte.has_value()) << static_cast<unsigned>(glyph);
  return byte.value_or(0);
}

// Every single and double box glyph becomes the line-drawing character of
// its shape, and nothing else is drawn in the line-drawing set.
TEST(AsciiGlyphs, BoxLinesDrawAsTheLineOfTheirShape) {
  struct Case {
    const char* shape;
    std::u32string_view glyphs;
    char line;
  };
  const Case cases[] = {
      {"top-left corners", U"┌╔╒╓", 'l'},
      {"top-right corners", U"┐╗╕╖", 'k'},
      {"bottom-left corners", U"└╚╘╙", 'm'},
      {"bottom-right corners", U"┘╝╛╜", 'j'},
      {"tees to the right", U"├╠╞╟", 't'},
      {"tees to the left", U"┤╣╡╢", 'u'},
      {"tees upwards", U"┴╩╧╨", 'v'},
      {"tees downwards", U"┬╦╤╥", 'w'},
      {"crosses", U"┼╬╪╫", 'n'},
      {"horizontal lines", U"─═", 'q'},
      {"vertical lines", U"│║", 'x'},
  };
  std::set<int> boxBytes;
  for (const Case& c : cases) {
    for (char32_t glyph : c.glyphs) {
      uint8_t byte = byteOf(glyph);
      boxBytes.insert(byte);
      AsciiGlyph drawn = asciiGlyph(byte);
      EXPECT_EQ(drawn.ch, c.line) << c.shape << ", byte " << int(byte);
      EXPECT_TRUE(drawn.lineDrawing) << c.shape << ", byte " << int(byte);
    }
  }
  // Four corner and four tee groups of 4 make 32, the crosses 4 and the two line groups 2 each:
  // 40. A smaller set would mean that two glyphs share a byte.
  EXPECT_EQ(boxBytes.size(), 40u);
  for (int b = 0; b < 256; ++b) {
    if (boxBytes.count(b) == 0) {
      EXPECT_FALSE(asciiGlyph(static_cast<uint8_t>(b)).lineDrawing) << b;
    }
  }
}

TEST(AsciiGlyphs, EveryOtherGlyphIsItsNearestPrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    AsciiGlyph drawn = asciiGlyph(static_cast<uint8_t>(b));
    EXPECT_GE(drawn.ch, 32) << b;
    EXPECT_LE(drawn.ch, 126) << b;
    // 127 is left out: CP437 shows it as a house, so it only has to land in the range 32 to 126.
    if (b >= 32 && b < 127) {
      EXPECT_EQ(drawn.ch, b);
    }
  }
  struct Case {
    const char* label;
    char32_t glyph;
    char expected;
  };
  const Case cases[] = {
      {"light shade", U'░', '.'}, {"medium shade", U'▒', ':'},
      {"dark shade", U'▓', '#'},  {"full block", U'█', '#'},
      {"half block", U'▀', '#'},  {"e acute", U'é', 'e'},
      {"C cedilla", U'Ç', 'C'},   {"n tilde", U'ñ', 'n'},
      {"sharp s", U'ß', 's'},     {"alpha", U'α', 'a'},
      {"Omega", U'Ω', 'O'},       {"arrow left (ESC)", U'←', '<'},
      {"arrow up", U'↑', '^'},    {"smiley", U'☺', '?'},
      {"infinity", U'∞', '?'},    {"no-break space", U'\u00A0', ' '},
  };
  for (const Case& c : cases) EXPECT_EQ(asciiGlyph(byteOf(c.glyph)).ch, c.expected) << c.label;
  EXPECT_EQ(asciiGlyph(0).ch, ' ') << "byte 0 draws as a space";
}

}  // namespace
}  // namespace vossik
