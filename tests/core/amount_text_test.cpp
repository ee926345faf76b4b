/*
 * Checks five readers that turn the text of an amount into a kind and a stored form with a decimal
 * point, and the helpers that write or advise on typed numbers. Each reader has a table of raw
 * texts that one loop runs through. The readers disagree by design of their rules: 1.234 is a
 * decimal number for ReadAmount, refused by ReadUserAmount, and thousands for ReadTypedNumber.
 */
#include "core/amount_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sorvex;
using Kind = AmountReading::Kind;

// ReadAmount tidies some spellings and still says Number: a plus sign, outer whitespace, leading
// zeros and a closing point go, and a missing zero before the point is added. Decimals stay as
// written, so 007.10 becomes 7.10, and -0.00 keeps its minus.
TEST(AmountText, TakesDecimalNumbersAndRefusesOrRepairsTheRest) {
  struct Case {
    std::string raw;
    Kind kind;
    std::string text;  // the stored form
  };
  // The digit limit is about what a double can give back. 1234567890123456 has 16 digits but lies
  // below 2^53, so it is exact; 0.30000000000000001 has the same nearest double as 0.3, so its
  // last digit would be lost. 1e15 sits on the exponent limit and is refused.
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
    // A reason must be there exactly for Repaired and Refused: a repair has to be explained too,
    // an empty text does not.
    EXPECT_EQ(a.reason.empty(), c.kind == Kind::Number || c.kind == Kind::Empty) << '"' << c.raw << '"';
  }
}

// ReadUserAmount also takes currency signs, a minus behind the number and brackets that mean
// negative, so (100,00) gives -100.00. A decimal comma is a plain Number here, where ReadAmount
// says Repaired.
TEST(AmountText, ReadsAmountsAsPeopleTypeThem) {
  struct Case {
    std::string raw;
    Kind kind;
    std::string text;
  };
  // A lone sign before three digits is refused if the digits in front could be a thousands group,
  // as in 1.234. 0,125 and 1234,567 pass, since neither 0 nor 1234 can be such a group. The
  // literal is split before the 7 because a hex escape would otherwise take that digit as its own.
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
  // ReadUserAmount reads this same text as 1234.56, so this fails if both readers are given one
  // set of rules.
  EXPECT_EQ(ReadAmount("1.234,56").kind, Kind::Refused);
}

// Where ReadAmount has an answer, ReadGroupedAmount gives the same one, so 1.050 keeps three
// decimals; an amount read by its groups comes back as Repaired.
TEST(AmountText, GroupedAmountsAreReadWhereTheDecimalSignIsBeyondDoubt) {
  struct Case {
    std::string raw;
    Kind kind;
    std::string text;
  };
  // The decimal sign is settled when both signs occur, or when one occurs twice and so can only
  // group. In 12.345.678,901 the comma is therefore decimal even before three digits. 1050.000,00
  // fails on its first group of four digits.
  const std::vector<Case> cases = {
      {"1.050,00", Kind::Repaired, "1050.00"},
      {" -1,050.5 ", Kind::Repaired, "-1050.5"},
      // Grouped by spaces, as ReadSpaceGroupedAmount takes them.
      {"1 050,00", Kind::Repaired, "1050.00"},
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
      {"1.050,00 EUR", Kind::Refused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    const AmountReading a = ReadGroupedAmount(c.raw);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.text, c.text);
  }
}

// Here a lone point before exactly three digits groups thousands, so 1.000 is 1000, while 1,000
// with a comma is refused as ambiguous.
TEST(AmountText, TypedNumbersAreReadAsADutchUserWritesThem) {
  using Kind = AmountReading::Kind;
  struct TypedCase {
    std::string raw;
    Kind kind;
    std::string text;
  };
  // The thousands reading needs a proper first group: 1234.567 has four digits before the point
  // and 0.001 has a zero there, so both stay decimal. Spaces may group too, but not mixed with
  // points, as in 1 000.000,5.
  const std::vector<TypedCase> cases = {
      {"1.000", Kind::Number, "1000"},
      {"10.000", Kind::Number, "10000"},
      {"100.000", Kind::Number, "100000"},
      {"1.000.000", Kind::Number, "1000000"},
      {"1.000,50", Kind::Number, "1000.50"},
      {"1000,50", Kind::Number, "1000.50"},
      {"1,5", Kind::Number, "1.5"},
      {"-1.000", Kind::Number, "-1000"},
      {"1.000-", Kind::Number, "-1000"},
      {"(1.000,00)", Kind::Number, "-1000.00"},
      {"\xE2\x82\xAC 1.000", Kind::Number, "1000"},
      {"10 000", Kind::Number, "10000"},
      {"10\xC2\xA0""000,25", Kind::Number, "10000.25"},
      {"1 000 000", Kind::Number, "1000000"},
      {"1,000.50", Kind::Number, "1000.50"},
      {"1,000,000", Kind::Number, "1000000"},
      // A point before anything but three digits can only be decimal.
      {"1.5", Kind::Number, "1.5"},
      {"12.34", Kind::Number, "12.34"},
      {"1234.567", Kind::Number, "1234.567"},
      {"0.001", Kind::Number, "0.001"},
      {"0,125", Kind::Number, "0.125"},
      {"1234,567", Kind::Number, "1234.567"},
      {"42", Kind::Number, "42"},
      {"  ", Kind::Empty, ""},
      // Either reading is possible, or no reading is.
      {"1,000", Kind::Refused, ""},
      {"-12,345", Kind::Refused, ""},
      {"1.00.000", Kind::Refused, ""},
      {"1.000,00,0", Kind::Refused, ""},
      {"10 00", Kind::Refused, ""},
      {"1 000.000,5", Kind::Refused, ""},
      {"21%", Kind::Refused, ""},
      {"abc", Kind::Refused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    const AmountReading a = ReadTypedNumber(c.raw);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.text, c.text);
  }
  EXPECT_EQ(ReadTypedNumber("1,000").reason, kTypedNumberAmbiguous);
  // The decimal spelling offered must not have three decimals, or it would be refused again. So
  // 1,000 is shortened to 1,0, and -12,345 gets an extra zero and becomes -12,3450.
  EXPECT_EQ(TypedNumberAdvice("1,000"), "schrijf 1000 of 1.000 voor duizendtallen, of 1,0 voor het getal met decimalen");
  EXPECT_EQ(TypedNumberAdvice("-12,345"),
            "schrijf -12345 of -12.345 voor duizendtallen, of -12,3450 voor het getal met decimalen");
}

TEST(AmountText, StoredNumbersGetATypedFormThatReadsBackTheSame) {
  for (const char* plain : {"1234.5", "1.234", "-1.234", "0.5", "1000", "12.3", "0.001", "100.25", "-7", "999.999"}) {
    SCOPED_TRACE(plain);
    const std::string typed = TypedNumberForm(plain);
    // A point before three digits would be read back as thousands.
    EXPECT_EQ(typed.find('.'), std::string::npos);
    const AmountReading back = ReadTypedNumber(typed);
    // This stops the test on a refusal, whose text is empty in the tables above; std::stod throws
    // on an empty text.
    ASSERT_EQ(back.kind, AmountReading::Kind::Number);
    // Values are compared, not texts: 1.234 goes out as 1,2340, with one more decimal than it had.
    EXPECT_EQ(std::stod(back.text), std::stod(plain));
  }
  EXPECT_EQ(TypedNumberForm("1.234"), "1,2340");
  EXPECT_EQ(TypedNumberForm("1234.50"), "1234,5");
  EXPECT_EQ(TypedNumberForm("1000"), "1000");
}

TEST(AmountText, ThousandsGroupedBySpacesAreReadWhereTheGroupsAreExact) {
  struct Case {
    std::string raw;
    Kind kind;
    std::string text;
  };
  // The first group has one to three digits and the next ones exactly three, with one space of the
  // same kind between them. As the spaces do the grouping, a sign after them can only be decimal:
  // 1 050,000 is 1050.000, while 1,050 alone is refused.
  const std::vector<Case> cases = {
      {"1 050,00", Kind::Repaired, "1050.00"},
      {" 12 345 678,90 ", Kind::Repaired, "12345678.90"},
      {"-1 050.5", Kind::Repaired, "-1050.5"},
      {"1 050", Kind::Repaired, "1050"},
      // The decimal sign is beyond doubt after spaced groups.
      {"1 050,000", Kind::Repaired, "1050.000"},
      {"1\u00a0050,00", Kind::Repaired, "1050.00"},
      {"1\u202f050,00", Kind::Repaired, "1050.00"},
      // What ReadAmount takes stays as it reads it.
      {"1050.00", Kind::Number, "1050.00"},
      {"1050,00", Kind::Repaired, "1050.00"},
      // Groups that are no groups of three, mixed spaces or signs.
      {"1 05,00", Kind::Refused, ""},
      {"1234 567,00", Kind::Refused, ""},
      {"1  050,00", Kind::Refused, ""},
      {"1 050\u00a0000,00", Kind::Refused, ""},
      {"1 050.000,00", Kind::Refused, ""},
      {"1 050,", Kind::Refused, ""},
      {"1 050 EUR", Kind::Refused, ""},
      {"- 1 050,00", Kind::Refused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    const AmountReading a = ReadSpaceGroupedAmount(c.raw);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.text, c.text);
    // Grouped amounts of dots and commas read spaced ones the same way.
    const AmountReading g = ReadGroupedAmount(c.raw);
    // The refusals must agree as well, so a case added to this table has to hold for both readers.
    EXPECT_EQ(g.kind, c.kind);
    EXPECT_EQ(g.text, c.text);
  }
}
