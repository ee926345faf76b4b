// The flat file's own forms of dates, amounts and fields.
#include "formats/clair/clair_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvex::clair {
namespace {

TEST(ClairText, FileDatesToStoredDates) {
  struct Case {
    std::string in, out;
    bool monthFirst;
  };
  const std::vector<Case> cases = {
      {"", "", false},
      {"05-01-2023", "2023-01-05", false},
      {"5-1-2023", "2023-01-05", false},
      {"5-1-23", "2023-01-05", false},
      {"5-1-99", "1999-01-05", false},
      {"05012023", "2023-01-05", false},
      {"01252023", "2023-25-01", true},
      {"01122023", "2023-12-01", false},
      {"01132023", "2023-13-01", true},
      // Month first with dashes: no repair is asked for (one odd date must
      // not turn the file's other dates round).
      {"01-25-2023", "2023-25-01", false},
      {"1-25-2023", "2023-25-01", false},
      {"12-31-23", "2023-31-12", false},
      {"31-12-2023", "2023-12-31", false},
      // Parts are cut at characters, never inside one.
      {"\u00e95-01-2023", "2023-01-\u00e95", false},
      {"0501202\u00e9", "202\u00e9-01-05", false},
      {"5-\u20ac-2023", "2023-0\u20ac-05", false},
  };
  for (const auto& c : cases) {
    bool monthFirst = false;
    EXPECT_EQ(FileDateToStored(c.in, monthFirst), c.out) << c.in;
    EXPECT_EQ(monthFirst, c.monthFirst) << c.in;
  }
}

TEST(ClairText, FileAmountsLoseTheirGrouping) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1.234,56", "1234,56"}, {"1,234.56", "1234,56"}, {"1234,56", "1234,56"}, {"12345", "123,45"},
      {"5", "0,05"},           {"-5", "-0,05"},         {"-12345", "-123,45"},  {"", "0,00"},
      {"0,125", "0,125"},      {"1.234.567,89", "1234567,89"}, {"12", "0,12"}, {"1,5", "1,5"},
      {"abc", "abc"},          {"12345678901234567890", "123456789012345678,90"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FileAmountText(in), out) << in;
}

TEST(ClairText, FieldsAreCutAndFilledByCharacters) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"abcde", 5, "abcde"},
      {"abcdef", 5, "abcde"},
      {"abcd", 5, "abcd "},
      {"", 3, "   "},
      // A two-byte character is one position, and is never split.
      {"Caf\xC3\xA9", 4, "Caf\xC3\xA9"},
      {"Caf\xC3\xA9s", 4, "Caf\xC3\xA9"},
      {"\xE2\x82\xAC" "1", 3, "\xE2\x82\xAC" "1 "},
      // Nothing splits a record.
      {"a\r\nb\nc\rd", 8, "a  b c d"},
      {std::string("a\0b", 3), 3, "a b"},
      // A byte that is no UTF-8 stays one position.
      {"a\xFF" "b", 4, "a?b "},
  };
  for (const auto& c : cases) {
    std::string r = "#";
    PutField(r, c.text, c.width);
    EXPECT_EQ(r, "#" + c.out) << c.text;
  }
}

TEST(ClairText, LinesAreTakenApartByCharacters) {
  // Latin-1 and UTF-8 spellings of the same line give the same fields.
  const std::string utf8 = "AB\xC3\xA9" "CD" + std::string(1, '\0') + "EF";
  const std::string latin1 = "AB\xE9" "CD" + std::string(1, '\0') + "EF";
  for (const auto& bytes : {utf8, latin1}) {
    const FlatLine l(bytes);
    EXPECT_EQ(l.length(), 8u);
    EXPECT_EQ(l.chars(3, 1), "\xC3\xA9");
    EXPECT_EQ(l.field(Field{3, 3}), "\xC3\xA9" "CD");
    EXPECT_EQ(l.chars(6, 3), " EF");
    EXPECT_EQ(l.field(Field{7, 10}), "EF");
    EXPECT_EQ(l.field(Field{9, 2}), "");
    EXPECT_EQ(l.field(Field{40, 2}), "");
  }
}

TEST(ClairText, DateAndAmountForms) {
  EXPECT_EQ(DateForm("2023-01-05").value_or("?"), "05-01-2023");
  EXPECT_EQ(DateForm("2023-12-31 10:00:00").value_or("?"), "31-12-2023");
  EXPECT_FALSE(DateForm("2023-13-01"));
  EXPECT_FALSE(DateForm("05-01-2023"));
  const std::vector<std::pair<double, std::string>> amounts = {
      {1234.5, "1234,50"}, {0, "0,00"}, {-12.345, "12,35"}, {1.005, "1,01"}, {1e13, "10000000000000,00"}};
  for (const auto& [v, s] : amounts) EXPECT_EQ(AmountForm(v), s) << v;
  const std::vector<std::pair<double, std::string>> stored = {
      {1234.56, "1234.56"}, {0, "0.00"}, {0.125, "0.125"}, {1.23456, "1.2346"}, {-5, "5.00"}, {100, "100.00"}};
  for (const auto& [v, s] : stored) EXPECT_EQ(StoredAmount(v), s) << v;
}

}  // namespace
}  // namespace sorvex::clair
