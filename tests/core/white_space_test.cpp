// Blank as Unicode counts white space: what a required field may not hold
// alone.
#include "core/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvex::test {
namespace {

TEST(WhiteSpace, BlankIsEmptyOrOnlyUnicodeWhiteSpace) {
  struct Case {
    std::string text;
    bool blank;
  };
  const Case cases[] = {
      {"", true},
      {"   ", true},
      {"\t\r\n\v\f", true},
      {"\xC2\xA0", true},                      // no-break space
      {"\xC2\x85", true},                      // next line
      {"\xE1\x9A\x80", true},                  // Ogham space mark
      {"\xE2\x80\x80\xE2\x80\x8A", true},      // en quad, hair space
      {"\xE2\x80\x83 \t", true},               // em space, space, tab
      {"\xE2\x80\xA8\xE2\x80\xA9", true},      // line and paragraph separators
      {"\xE2\x80\xAF\xE2\x81\x9F", true},      // narrow no-break, medium mathematical space
      {"\xE3\x80\x80", true},                  // ideographic space
      {"a", false},
      {" \xC2\xA0" "0 ", false},
      {"\xE2\x80\x8B", false},                 // zero-width space is no white space
      {"\xEF\xBB\xBF", false},                 // nor is a byte-order mark
      {"\xF0\x9F\x98\x80", false},
      {"\xA0", false},                         // no UTF-8
      {"\xC2", false},                         // cut short
      {"\xE3\x80", false},
      {"\xE3\x80\x20", false},
      {"\xC0\xA0", false},                     // an overlong space
      {"\xE0\x80\xA0", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBlankText(c.text), c.blank) << c.text;
}

}  // namespace
}  // namespace sorvex::test
