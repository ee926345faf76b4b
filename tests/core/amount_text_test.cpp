#include "core/amount_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sorvex;
using Kind = AmountReading::Kind;

TEST(AmountText, TakesDecimalNumbersAndRefusesOrRepairsTheRest) {
  struct Case {
    std::string raw;
    Kind kind;
    std::string text;  // the stored form
  };
  const std::vector<Case> cases = {
      // As they stand.
      {"1234.56", Kind::Number, "1234.56"},
      {"-12.50", Kind::Number, "-12.50"},
      {"+3", Kind::Number, "3"},
      {" \t100.00\n", Kind::Number, "100.00"},
      {"007.10", Kind::Number, "7.10"},
      {".5", Kind::Number, "0.5"},
      {"-.5", Kind::Number, "-0.5"},
      {"5.", Kind::Number, "5"},
      {"-0.00", Kind::Number, "-0.00"},
      {"12.345", Kind::Number, "12.345"},
      {"9999999999999.99", Kind::Number, "9999999999999.99"},  // 15 digits: kept exactly
      {"0", Kind::Number, "0"},
      {"-0", Kind::Number, "-0"},
      {"0.50", Kind::Number, "0.50"},
      {"05", Kind::Number, "5"},
      {"-007", Kind::Number, "-7"},
      {"10", Kind::Number, "10"},
      {"-5.", Kind::Number, "-5"},
      {"123456789012345", Kind::Number, "123456789012345"},
      {"1234567890123456", Kind::Number, "1234567890123456"},  // 16 digits that a double keeps
      {"12.5 ", Kind::Number, "12.5"},
      {"--5", Kind::Refused, ""},
      {"5.-", Kind::Refused, ""},
      {"1.2.3", Kind::Refused, ""},
      {"", Kind::Empty, ""},
      {"   ", Kind::Empty, ""},
      // A plain decimal comma with one or two decimals.
      {"12,50", Kind::Repaired, "12.50"},
      {"-0,5", Kind::Repaired, "-0.5"},
      {"7,1", Kind::Repaired, "7.1"},
      // Exponents below 10^15.
      {"1.5E2", Kind::Repaired, "150"},
      {"-2e-2", Kind::Repaired, "-0.02"},
      // Refused: no guess at what was meant.
      {"1.234,56", Kind::Refused, ""},
      {"1,234.56", Kind::Refused, ""},
      {"1.234.567", Kind::Refused, ""},
      {"1,234", Kind::Refused, ""},
      {",50", Kind::Refused, ""},
      {"12,", Kind::Refused, ""},
      {"1 234", Kind::Refused, ""},
      {"abc", Kind::Refused, ""},
      {"12abc", Kind::Refused, ""},
      {"NaN", Kind::Refused, ""},
      {"inf", Kind::Refused, ""},
      {"-", Kind::Refused, ""},
      {".", Kind::Refused, ""},
      {"1e309", Kind::Refused, ""},
      {"1e15", Kind::Refused, ""},
      {"1e", Kind::Refused, ""},
      {"€ 12.50", Kind::Refused, ""},
      {"12345678901234567.89", Kind::Refused, ""},  // more digits than a double keeps
      {"0.30000000000000001", Kind::Refused, ""},
  };
  for (const auto& c : cases) {
    const AmountReading a = ReadAmount(c.raw);
    EXPECT_EQ(a.kind, c.kind) << '"' << c.raw << '"';
    EXPECT_EQ(a.text, c.text) << '"' << c.raw << '"';
    EXPECT_EQ(a.reason.empty(), c.kind == Kind::Number || c.kind == Kind::Empty) << '"' << c.raw << '"';
  }
}

TEST(AmountText, ReadsAmountsAsPeopleTypeThem) {
  struct Case {
    std::string raw;
    Kind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"1.234,56", Kind::Number, "1234.56"},
      {"1,234.56", Kind::Number, "1234.56"},
      {"-1.234.567,8", Kind::Number, "-1234567.8"},
      {"1,234,567", Kind::Number, "1234567"},
      {"12,5", Kind::Number, "12.5"},
      {"-2,5", Kind::Number, "-2.5"},
      {"100-", Kind::Number, "-100"},
      {"(100,00)", Kind::Number, "-100.00"},
      {"\xE2\x82\xAC 12,50", Kind::Number, "12.50"},
      {"-\xE2\x82\xAC 12,50", Kind::Number, "-12.50"},
      {"12.50 EUR", Kind::Number, "12.50"},
      {"$1,000.00", Kind::Number, "1000.00"},
      {"\xC2\xA0" "7\xC2\xA0", Kind::Number, "7"},
      {"0,125", Kind::Number, "0.125"},
      {"1234,567", Kind::Number, "1234.567"},
      {"0", Kind::Number, "0"},
      {"  ", Kind::Empty, ""},
      // Refused: no guess.
      {"1.234", Kind::Refused, ""},
      {"1,234", Kind::Refused, ""},
      {"1.23.4", Kind::Refused, ""},
      {"1.234.56", Kind::Refused, ""},
      {"1,234,56.7", Kind::Refused, ""},
      {"1.2,3.4", Kind::Refused, ""},
      {"12a", Kind::Refused, ""},
      {"-", Kind::Refused, ""},
      {"EUR", Kind::Refused, ""},
      {"--5", Kind::Refused, ""},
      {"1e5", Kind::Refused, ""},
      {"12345678901234567890", Kind::Refused, ""},
  };
  for (const Case& c : cases) {
    const AmountReading r = ReadUserAmount(c.raw);
    EXPECT_EQ(r.kind, c.kind) << c.raw;
    EXPECT_EQ(r.text, c.text) << c.raw;
  }
  // The file form keeps its own rules.
  EXPECT_EQ(ReadAmount("1.234").text, "1.234");
  EXPECT_EQ(ReadAmount("1.234,56").kind, Kind::Refused);
}

TEST(AmountText, GroupedAmountsAreReadWhereTheDecimalSignIsBeyondDoubt) {
  struct Case {
    std::string raw;
    Kind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"1.050,00", Kind::Repaired, "1050.00"},
      {" -1,050.5 ", Kind::Repaired, "-1050.5"},
      {"12.345.678,901", Kind::Repaired, "12345678.901"},
      {"1.050.000", Kind::Repaired, "1050000"},
      {"1,050,000", Kind::Repaired, "1050000"},
      // What ReadAmount takes stays as it reads it.
      {"1.050", Kind::Number, "1.050"},
      {"12,50", Kind::Repaired, "12.50"},
      // Either sign could be the decimal one, or the groups are no groups.
      {"1,050", Kind::Refused, ""},
      {"1.05.000", Kind::Refused, ""},
      {"1050.000,00", Kind::Refused, ""},
      {"1.050,00,00", Kind::Refused, ""},
      {"1.050,", Kind::Refused, ""},
      {".050,00", Kind::Refused, ""},
      {"1 050,00", Kind::Refused, ""},
      {"1.050,00 EUR", Kind::Refused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    const AmountReading a = ReadGroupedAmount(c.raw);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.text, c.text);
  }
}
