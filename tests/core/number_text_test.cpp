/*
 * Pins down how amounts move between text and numbers: lenient reading, Dutch and plain
 * formatting, rounding half away from zero, exact decimal totals, and stored decimals taken as
 * whole units. Most tests run a table of inputs with their expected results and stream the input
 * into the failure message, so a broken row can be found. The expectations depend on one another:
 * several hold only if rounding works on a number's decimal digits and not on its binary value,
 * and the totals must agree with the text they print.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace sorvex;

// Reading stops at the first character that cannot continue the number, so "1.2.3" gives 1.2 and
// "1,234.50" gives 1. Text that does not start with a number gives 0. An exponent without digits
// is dropped ("4e" is 4), and a value too large for a double gives 0, not infinity.
TEST(NumberText, ReadsTheLeadingNumber) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"1234.5", 1234.5}, {"-12.25", -12.25}, {"  7", 7},     {"+3", 3},
      {"12abc", 12},      {"1.2.3", 1.2},     {".5", 0.5},    {"-.5", -0.5},
      {"5.", 5},          {"abc", 0},         {"", 0},        {"-", 0},
      {".", 0},           {"1e3", 1000},      {"2E-2", 0.02}, {"4e", 4},
      {"1.0e+15", 1e15},  {"1,234.50", 1},    {"R12.5", 0},   {"1e999", 0},
  };
  for (const auto& [text, want] : cases) EXPECT_DOUBLE_EQ(ReadNumber(text), want) << text;
}

// The double nearest 1.005 lies just below it, as does the one for 2.675, so rounding the binary
// value would give 1,00 and 2,67. The expected 1,01 and 2,68 require rounding on the decimal
// digits. A result that rounds to zero loses its minus sign (-0.001), while -0.005 rounds away
// from zero and keeps it.
TEST(NumberText, FormatsWithGroupingAndHalfAwayRounding) {
  struct Case { double v; int dec; std::string want; };
  const std::vector<Case> cases = {
      {1234.5, 2, "1.234,50"},
      {-1234.5, 2, "-1.234,50"},
      {0, 2, "0,00"},
      {-0.001, 2, "0,00"},
      {-0.005, 2, "-0,01"},
      {1.005, 2, "1,01"},
      {2.675, 2, "2,68"},
      {999.995, 2, "1.000,00"},
      {123456789012.34, 2, "123.456.789.012,34"},
      {12.5, 0, "13"},
      {-12.5, 0, "-13"},
      {1234567, 0, "1.234.567"},
      {0.49, 0, "0"},
      {100, 2, "100,00"},
      {0.1 + 0.2, 2, "0,30"},
  };
  for (const auto& k : cases) EXPECT_EQ(FormatDutch(k.v, k.dec), k.want) << k.v;
  // A zero character as the grouping separator means no grouping at all; it must not end up in the
  // text.
  EXPECT_EQ(FormatNumber(1234.5, 2, '.', '\0'), "1234.50");
  EXPECT_EQ(FormatNumber(1234.5, 2, '.', ','), "1,234.50");
}

TEST(NumberText, RoundingAndPlainForm) {
  EXPECT_DOUBLE_EQ(RoundHalfAway(1.005, 2), 1.01);
  EXPECT_DOUBLE_EQ(RoundHalfAway(-2.5, 0), -3);
  EXPECT_EQ(PlainNumber(1234.5), "1234.5");
  EXPECT_EQ(PlainNumber(-0.0), "0");
  EXPECT_EQ(PlainNumber(100), "100");
  EXPECT_EQ(PlainNumber(-85.5), "-85.5");
  // 0.1 + 0.2 is 0.30000000000000004 as a double, so the plain form has to carry enough digits to
  // read back as the same value.
  EXPECT_DOUBLE_EQ(ReadNumber(PlainNumber(0.1 + 0.2)), 0.1 + 0.2);
}

// Near 1e15 neighbouring doubles are 0.125 apart, so adding 0.01 is less than half a step and
// leaves the plain sum where it was. After the large amount is taken off again the plain sum has
// lost the thousand cents, while ExactSum must still hold 10,00.
TEST(NumberText, ExactSumKeepsTheCents) {
  ExactSum s;
  double naive = 0;
  s.Add(1e15);
  naive += 1e15;
  for (int i = 0; i < 1000; ++i) {
    s.Add(0.01);
    naive += 0.01;
  }
  s.Add(-1e15);
  naive += -1e15;
  EXPECT_EQ(FormatDutch(s.Value(), 2), "10,00");
  EXPECT_NE(FormatDutch(naive, 2), "10,00") << "the plain sum loses cents here";
}

// Each double counts as its shortest decimal text, cut to fifteen decimals by rounding. 100.0 / 3
// therefore counts as 33.333333333333336, and three of them make 100.000000000000008, not 100.
TEST(NumberText, ExactSumIsTheDecimalTotal) {
  struct Case {
    std::vector<double> values;
    std::string text;  // the exact total
  };
  const std::vector<Case> cases = {
      {{0.1, 0.2, -0.3}, "0"},
      {{17.56, 17.56, 17.56}, "52.68"},
      {{4006.03, -1234.56, -2771.47}, "0"},
      {{0.125, 0.880}, "1.005"},
      {{1.0005, 2.0005}, "3.001"},
      {{-0.01}, "-0.01"},
      {{100.0 / 3, 100.0 / 3, 100.0 / 3}, "100.000000000000008"},
      {{1e-16}, "0"},                  // below the fifteenth decimal
      {{5e-16}, "0.000000000000001"},  // half away from zero at the fifteenth
      {{123456789012.34, 0.01}, "123456789012.35"},
      {{}, "0"},
  };
  for (const Case& c : cases) {
    ExactSum s;
    for (double v : c.values) s.Add(v);
    EXPECT_EQ(s.Text(), c.text);
    // The expected double is parsed from the expected text and compared without tolerance: Value()
    // has to be the double closest to the exact total, not merely near it.
    double expected = 0;
    std::from_chars(c.text.data(), c.text.data() + c.text.size(), expected);
    EXPECT_EQ(s.Value(), expected) << c.text;
  }
  // Lines of cents in every order: the total is the cents added as whole numbers.
  std::vector<std::int64_t> cents;
  // The remainder runs from 0 to 200000, so after the subtraction the cents lie between -100000
  // and 100000, amounts from -1000.00 to 1000.00 with both signs mixed.
  for (std::int64_t i = 0; i < 2000; ++i) cents.push_back(((i * 7919) % 200001) - 100000);
  for (int round = 0; round < 3; ++round) {
    ExactSum s;
    std::int64_t whole = 0;
    for (std::int64_t c : cents) {
      s.Add(static_cast<double>(c) / 100.0);
      whole += c;
    }
    EXPECT_EQ(s.Value(), static_cast<double>(whole) / 100.0);
    // Rotating after the check gives the next round another order of the same amounts, so a total
    // that depends on order would show.
    std::rotate(cents.begin(), cents.begin() + 613, cents.end());
  }
  ExactSum mixed;
  mixed.Add(std::int64_t{3});
  mixed.Add(0.25);
  EXPECT_EQ(mixed.Text(), "3.25");
  // 1e300 is far more units of the fifteenth decimal than a 128-bit integer can count, so the sum
  // must still give a usable value for amounts that cannot be held that way.
  ExactSum huge;
  huge.Add(1e300);
  huge.Add(1.0);
  EXPECT_EQ(huge.Value(), 1e300);
}

// Totals written as text on both sides of 2^64 units of 10^-15 (18446.74...),
// where the digits are taken in 64 bits or need 128, with the expected text
// written out by hand; Value() reads that same text.
TEST(NumberText, ExactSumTextOnEitherSideOfSixtyFourBits) {
  struct Case {
    std::vector<std::string> decimals;
    std::string text;
  };
  // The first row is 2^64 - 1 units and the second adds one more, which is exactly 2^64. These go
  // in as text through AddDecimal because twenty significant digits do not fit in a double.
  const std::vector<Case> cases = {
      {{"18446.744073709551615"}, "18446.744073709551615"},
      {{"18446.744073709551615", "0.000000000000001"}, "18446.744073709551616"},
      {{"-18446.744073709551616"}, "-18446.744073709551616"},
      {{"18446.74", "-18446.74"}, "0"},
      {{"-98765432109876.54"}, "-98765432109876.54"},
      {{"99999999999999.99", "0.01"}, "100000000000000"},
      {{"999999999999999999999.5"}, "999999999999999999999.5"},
      {{"0.000000000000001"}, "0.000000000000001"},
      {{"-0.5"}, "-0.5"},
      {{"10", "-9.99"}, "0.01"},
  };
  for (const Case& c : cases) {
    ExactSum s;
    for (const std::string& d : c.decimals) s.AddDecimal(d);
    EXPECT_EQ(s.Text(), c.text);
    double expected = 0;
    std::from_chars(c.text.data(), c.text.data() + c.text.size(), expected);
    EXPECT_EQ(s.Value(), expected) << c.text;
    EXPECT_EQ(s.ValueOfText(s.Text()), expected) << c.text;
  }
}

// A total keeps its exact text only where 15 significant digits would lose
// a cent of it: more than 13 whole digits and more than 15 in all.
TEST(NumberText, BeyondSpreadsheetDigitsOnlyWhereCentsWouldGo) {
  // Both conditions must hold. "12345678901234.5" has fourteen whole digits but only fifteen in
  // all, and "-1234567890123.456" has sixteen in all but only thirteen whole ones, so neither
  // counts. With "12345678901234.56" both limits are passed. Exponent form and empty text give
  // false.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0", false},
      {"-12.5", false},
      {"1234567890123.45", false},
      {"-1234567890123.456", false},
      {"12345678901234.5", false},
      {"12345678901234.56", true},
      {"-123456789012345.67", true},
      {"100000000000000", false},
      {"100000000000000.01", true},
      {"10000000000000.1", false},
      {"1e+20", false},
      {"", false},
  };
  for (const auto& [text, beyond] : cases) EXPECT_EQ(BeyondSpreadsheetDigits(text), beyond) << text;
}

TEST(NumberText, NormalisedToDecimalPoint) {
  // "12,5" and "1.234" come back unchanged, while "-12,50" gets its decimal point; spaces around
  // the number are dropped. The last literal is split in two because a hex escape would otherwise
  // take the following 1 as one more digit.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1.234,56", "1234.56"}, {"-12,50", "-12.50"}, {"1,234.5", "1234.5"},  {"1,234.56", "1,234.56"},
      {"12,5", "12,5"},        {"1.234", "1.234"},   {"12", "12"},           {" 1234.56", "1234.56"},
      {"1.234.567,89 ", "1234567.89"},               {"", ""},               {"\xE2\x82\xAC" "1,5", "\xE2\x82\xAC" "1,5"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DeclaratiesADF::NormaliseerGetalString(in), out) << "[" << in << "]";
}

// The three forms differ only in separators: a point for XML, a comma for CSV, and a comma with
// grouping dots on screen. Rounding and the dropped sign of a zero result must be the same in all
// three, and 1e20 is written out in full digits, never with an exponent.
TEST(NumberText, AmountFormsOfTheWriters) {
  struct Case { double v; std::string xml, csv, screen; };
  const std::vector<Case> cases = {
      {0, "0.00", "0,00", "0,00"},
      {1234.5, "1234.50", "1234,50", "1.234,50"},
      {-1234.5, "-1234.50", "-1234,50", "-1.234,50"},
      {-1.005, "-1.01", "-1,01", "-1,01"},
      {-0.004, "0.00", "0,00", "0,00"},
      {1234567.891, "1234567.89", "1234567,89", "1.234.567,89"},
      {1e20, "100000000000000000000.00", "100000000000000000000,00", "100.000.000.000.000.000.000,00"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(AmountForXml(k.v), k.xml) << k.v;
    EXPECT_EQ(AmountForCsv(k.v), k.csv) << k.v;
    EXPECT_EQ(AmountForScreen(k.v), k.screen) << k.v;
  }
}

// Stored amounts are mostly whole cents: taken as such without rounding,
// and shown the same as the digit rounding shows them; anything else is
// left to the rounding.
TEST(NumberText, WholeUnitsOfStoredAmounts) {
  struct Case { double v; int dec; std::optional<std::int64_t> units; };
  // No value comes back when the number is not exactly whole units (1.005 in cents) or when there
  // are too many of them: 9999999999999.99 is one cent below 10^15 units and is taken, 1e13 is
  // exactly 10^15 and is not. 12.34 with three decimals is also left to the rounding.
  const std::vector<Case> cases = {
      {12.34, 2, 1234},
      {-12.34, 2, -1234},
      {0.0, 2, 0},
      {-0.0, 2, 0},
      {0.07, 2, 7},
      {4.35, 2, 435},
      {9999999999999.99, 2, 999999999999999},
      {2.5, 1, 25},
      {-7.0, 0, -7},
      {1.005, 2, std::nullopt},
      {0.1 + 0.2, 2, std::nullopt},
      {2.5, 0, std::nullopt},
      {1e-7, 2, std::nullopt},
      {1e13, 2, std::nullopt},
      {12.34, 3, std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(WholeUnits(k.v, k.dec), k.units) << k.v << " " << k.dec;

  struct Shown { double v; int dec; std::string want; };
  // The first two rows lie on either side of 10^15 cents, so the text must look alike whichever
  // way the digits were obtained.
  const std::vector<Shown> shown = {
      {9999999999999.99, 2, "9.999.999.999.999,99"},
      {10000000000000.01, 2, "10.000.000.000.000,01"},
      {-0.0, 2, "0,00"},
      {4.35, 2, "4,35"},
      {0.07, 1, "0,1"},
      {-2.5, 1, "-2,5"},
      {-0.07, 2, "-0,07"},
  };
  for (const auto& k : shown) EXPECT_EQ(FormatDutch(k.v, k.dec), k.want) << k.v;
}

// Stored decimal texts in whole units: the cents of a writer and the
// millionths of a transaction's balance come from the same reading.
TEST(NumberText, DecimalUnitsCutFurtherDecimals) {
  struct Case {
    std::string text;
    int decimals;
    std::int64_t units;
  };
  const std::vector<Case> cases = {
      {"12.50", 2, 1250},        {"-12.345", 2, -1234},  {"+0.999", 2, 99},       {"7", 2, 700},
      {"-0.01", 2, -1},          {".5", 2, 50},          {"12.345", 6, 12345000}, {"-1.0000019", 6, -1000001},
      {"100.10 EUR", 6, 100100000}, {"", 2, 0},          {"-", 2, 0},             {"0.000000000001", 12, 1},
      {"3", 0, 3},               {"3.9", 0, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<std::int64_t>(DecimalUnits(c.text, c.decimals)), c.units) << c.text << " " << c.decimals;
}
