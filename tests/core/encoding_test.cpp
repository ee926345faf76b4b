#include "core/encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Each length of sequence, at both ends of its range; every result is valid
// UTF-8 by the program's own test.
TEST(Encoding, AppendUtf8WritesEveryCharacterLength) {
  const struct {
    std::uint32_t codePoint;
    std::string bytes;
  } cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    sorvex::AppendUtf8(out, c.codePoint);
    EXPECT_EQ(out, "x" + c.bytes) << std::hex << c.codePoint;
    EXPECT_TRUE(sorvex::IsValidUtf8(out)) << std::hex << c.codePoint;
  }
}

}  // namespace
