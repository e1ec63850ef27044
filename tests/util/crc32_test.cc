/*
 * Checks crc32 against fixed values, and that a checksum passed as the second argument is carried
 * on over the next piece.
 */
#include "util/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace vossik {
namespace {

TEST(Crc32, KnownValuesAndContinuation) {
  EXPECT_EQ(crc32(std::string_view("")), 0u);
  EXPECT_EQ(crc32(std::string_view("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32(std::string_view("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
  // Continued in pieces of every length, across the eight-byte steps.
  const std::string text = "The quick brown fox jumps over the lazy dog, twice: the quick brown fox.";
  // Both ends count: at cut 0 the first piece is empty, at text.size() the second, which must
  // return the checksum passed in.
  for (size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(crc32(std::string_view(text).substr(cut), crc32(std::string_view(text).substr(0, cut))),
              crc32(std::string_view(text)))
        << cut;
}

}  // namespace
}  // namespace vossik
