/*
 * Feeds small text helpers, and a wait function, with ordinary and edge input. The text helpers
 * work on bytes, so a UTF-8 letter such as ë counts as two.
 */
#include "core/text_utilities.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/wait.h"

namespace {
struct Case {
  std::string in, out;
};
}  // namespace

TEST(TextUtilities, NonAsciiBecomesSpaces) {
  // Each byte outside ASCII becomes a space of its own: the euro sign has three, which with the
  // space already there makes four before the 5.
  for (const auto& k : std::vector<Case>{{"", ""}, {"België", "Belgi  "}, {"plain ASCII ~\x7f", "plain ASCII ~\x7f"},
                                         {"\xE2\x82\xAC 5", "    5"}})
    EXPECT_EQ(DeclaratiesADF::NonASCIIReplace(k.in), k.out);
}

TEST(TextUtilities, PeriodNumber) {
  // One P is taken out, then zeros fill up to two characters: "1P" becomes "1" and then "01".
  // Longer text is not cut, and " 7" already has two characters.
  for (const auto& k : std::vector<Case>{{"7", "07"},
                                         {"P7", "07"},
                                         {"p7", "07"},
                                         {"P12", "12"},
                                         {"123", "123"},
                                         {"1P", "01"},
                                         {"PP1", "P1"},
                                         {"", "00"},
                                         {"P", "00"},
                                         {" 7", " 7"}})
    EXPECT_EQ(DeclaratiesADF::sPeriode(k.in), k.out) << "[" << k.in << "]";
}

TEST(TextUtilities, Repeat) {
  // The count is signed; zero and negative counts both give an empty text.
  struct R { std::string text; std::int64_t n; std::string out; };
  for (const auto& k : std::vector<R>{{"ab", 3, "ababab"},
                                      {"0", 5, "00000"},
                                      {"0", 1, "0"},
                                      {"ab", 0, ""},
                                      {"ab", -2, ""},
                                      {"", 4, ""},
                                      {"é", 3, "ééé"}})
    EXPECT_EQ(DECLenFUNCTIES::Repeat(k.text, k.n), k.out);
}

TEST(TextUtilities, CleanKeepsPrintableAscii) {
  // Unwanted bytes are removed here, not replaced by spaces. Of an escape sequence only the escape
  // byte goes, so "[0m" remains. The explicit length 3 keeps the text from ending at its null
  // byte.
  for (const auto& k : std::vector<Case>{{"Café", "Caf"},
                                         {"a\tb\nc\rd", "a\tb\nc\rd"},
                                         {std::string("a\0b", 3), "ab"},
                                         {"a\x1b[0mb", "a[0mb"},
                                         {"del\x7f", "del\x7f"},
                                         {"", ""}})
    EXPECT_EQ(DECLenFUNCTIES::sCleanUFT8(k.in), k.out);
}

TEST(TextUtilities, WaitReturnsAfterTheTime) {
  using clock = std::chrono::steady_clock;
  auto t0 = clock::now();
  DeclaratiesADF::Wacht(0);
  DeclaratiesADF::Wacht(-5);
  EXPECT_LT(clock::now() - t0, std::chrono::milliseconds(200));  // generous: CI machines are busy
  t0 = clock::now();
  DeclaratiesADF::Wacht(30);
  // Only a lower bound, as a busy machine may wake the thread later.
  EXPECT_GE(clock::now() - t0, std::chrono::milliseconds(30));
}
