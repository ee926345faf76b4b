/*
 * Pins the return values of four text helpers: a filter to ASCII letters, digits and spaces, a
 * repeater, a splitter on '|' and a character counter.
 */
#include "filters/filter_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sorvex::filters;

TEST(FilterTextTest, ColumnNameKeepsAsciiLettersDigitsAndSpaces) {
  // The last case holds the ASCII neighbours of the kept ranges, such as '@' before 'A' and ':'
  // after '9', so a range one too wide fails.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Q1-Q2", "Q1Q2"},   {"Caf\xC3\xA9 Noir", "Caf Noir"}, {"A/B", "AB"}, {"!?.,;", ""},
      {"\xC3\xA9\xE2\x82\xAC", ""}, {"   ", "   "},       {"17", "17"}, {"", ""},
      {"a\tb\nc", "abc"},  {"A-1", "A1"}, {"09azAZ", "09azAZ"}, {"@[`{/:", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(sColnaam(in), out) << in;
}

TEST(FilterTextTest, RepeatGivesNothingBelowOne) {
  EXPECT_EQ(Repeat(" ", 0), "");
  EXPECT_EQ(Repeat(" ", -2), "");
  EXPECT_EQ(Repeat("ab", 1), "ab");
  EXPECT_EQ(Repeat("ab", 3), "ababab");
}

TEST(FilterTextTest, SplitKeepsEveryPieceUnchanged) {
  using V = std::vector<std::string>;
  // Pieces number one more than separators: "|||" gives four, and an empty text one empty piece.
  const std::vector<std::pair<std::string, V>> cases = {
      {"a|b", {"a", "b"}},
      {"a|b|", {"a", "b", ""}},
      {"x", {"x"}},
      {"|", {"", ""}},
      {"|||", {"", "", "", ""}},
      {"", {""}},
      {" a | b", {" a ", " b"}},
      {"auto's|foto's", {"auto's", "foto's"}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(splitwaarde(in), out) << in;
}

TEST(FilterTextTest, CharLengthCountsCharactersNotBytes) {
  EXPECT_EQ(CharLength(""), 0);
  EXPECT_EQ(CharLength("abc"), 3);
  EXPECT_EQ(CharLength("Caf\xC3\xA9"), 4);
  // The literal is split because "\xAC1" would read as one hex escape.
  EXPECT_EQ(CharLength("\xE2\x82\xAC" "1"), 2);
}
