// The flat file's own forms of dates, amounts and fields.
#include "formats/clair/clair_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_report.h"

namespace sorvex::clair {
namespace {

// ReadFileDate tries a text day first and month first, and the kind says which readings hold. When
// both do, the day-first one is stored: 5-1-2023 could be 5 January or 1 May and becomes
// 2023-01-05. The kind still says Either, so a caller can tell that the choice was open.
TEST(ClairText, FileDatesReadOneWayBothWaysOrNotAtAll) {
  using K = FileDate::Kind;
  struct Case {
    std::string in;
    K kind;
    std::string stored;
  };
  // Undivided digits are read by their count: six have a two-digit year, eight a four-digit one,
  // and seven (0501202) are no date. The rows with é and € guard the digit test: 0501202é has
  // eight characters like a full date, yet one of them is no digit.
  const std::vector<Case> cases = {
      {"", K::Empty, ""},
      {"05-01-2023", K::Either, "2023-01-05"},
      {"5-1-2023", K::Either, "2023-01-05"},
      {"5-1-23", K::Either, "2023-01-05"},
      {"5-1-99", K::Either, "1999-01-05"},
      // Two-digit years by one window: 00-49 this century, 50-99 the last.
      {"31-12-85", K::DayFirst, "1985-12-31"},
      {"31-12-50", K::DayFirst, "1950-12-31"},
      {"31-12-49", K::DayFirst, "2049-12-31"},
      {"01-01-00", K::Either, "2000-01-01"},
      {"311285", K::DayFirst, "1985-12-31"},
      {"05012023", K::Either, "2023-01-05"},
      {"050123", K::Either, "2023-01-05"},
      {"31-12-2023", K::DayFirst, "2023-12-31"},
      {"31122023", K::DayFirst, "2023-12-31"},
      {"29-02-2024", K::DayFirst, "2024-02-29"},
      // Month first where only that is a date: stored as that date.
      {"01252023", K::MonthFirst, "2023-01-25"},
      {"01-25-2023", K::MonthFirst, "2023-01-25"},
      {"1-25-2023", K::MonthFirst, "2023-01-25"},
      {"12-31-23", K::MonthFirst, "2023-12-31"},
      {"01132023", K::MonthFirst, "2023-01-13"},
      // No day of the calendar either way, or another form.
      {"30-02-2023", K::NoDate, ""},
      {"29-02-2023", K::NoDate, ""},
      {"31-13-2023", K::NoDate, ""},
      {"00-00-0000", K::NoDate, ""},
      {"0000-00-00", K::NoDate, ""},
      {"2018-02-30", K::NoDate, ""},
      {"2018-13-01", K::NoDate, ""},
      {"5-1-202", K::NoDate, ""},
      {"0501202", K::NoDate, ""},
      {"05/01/2023", K::NoDate, ""},
      {"5--2023", K::NoDate, ""},
      {"\u00e95-01-2023", K::NoDate, ""},
      {"0501202\u00e9", K::NoDate, ""},
      {"5-\u20ac-2023", K::NoDate, ""},
  };
  for (const auto& c : cases) {
    const FileDate d = ReadFileDate(c.in);
    EXPECT_EQ(d.kind, c.kind) << c.in;
    EXPECT_EQ(d.stored, c.stored) << c.in;
  }
}

// The last separator is taken as the decimal one and earlier ones are dropped. A text without a
// separator counts cents, so 12345 gives 123,45 and 5 gives 0,05. Decimals that are there stay as
// they are: 1,5 is not filled up and 0,125 is not rounded. The twenty-digit row exceeds a signed
// 64-bit integer and the exact range of a double, so the digits have to be handled as text.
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
  // Widths count characters, not bytes: the euro sign takes three bytes but one position, so with
  // the 1 behind it one space fills width 3. CR and LF each become a space of their own, which
  // keeps the positions behind them in place.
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
    // The leading # shows that PutField appends to the record and leaves what is already in it
    // alone.
    std::string r = "#";
    PutField(r, c.text, c.width);
    EXPECT_EQ(r, "#" + c.out) << c.text;
  }
}

TEST(ClairText, LinesAreTakenApartByCharacters) {
  // Latin-1 and UTF-8 spellings of the same line give the same fields.
  const std::string utf8 = "AB\xC3\xA9" "CD" + std::string(1, '\0') + "EF";
  // The literal is split because a hex escape takes in as many hex digits as follow, and C and D
  // are hex digits.
  const std::string latin1 = "AB\xE9" "CD" + std::string(1, '\0') + "EF";
  for (const auto& [bytes, encoding] :
       {std::pair{utf8, TextEncoding::UTF8}, std::pair{latin1, TextEncoding::Windows1252}}) {
    // Both spellings hold eight characters, though the UTF-8 one has nine bytes. Positions count
    // from 1, and the NUL at position 6 comes out as a space.
    const FlatLine l(bytes, encoding);
    EXPECT_EQ(l.length(), 8u);
    EXPECT_EQ(l.chars(3, 1), "\xC3\xA9");
    EXPECT_EQ(l.field(Field{3, 3}), "\xC3\xA9" "CD");
    EXPECT_EQ(l.chars(6, 3), " EF");
    // Ten characters are asked for from position 7, but two are left: the field is cut at the end
    // of the line and not filled up. A start past the end gives an empty text.
    EXPECT_EQ(l.field(Field{7, 10}), "EF");
    EXPECT_EQ(l.field(Field{9, 2}), "");
    EXPECT_EQ(l.field(Field{40, 2}), "");
  }
}

// DateForm takes the stored form, with or without a time behind it, and refuses a date that is
// already in the file's form.
TEST(ClairText, DateAndAmountForms) {
  EXPECT_EQ(DateForm("2023-01-05").value_or("?"), "05-01-2023");
  EXPECT_EQ(DateForm("2023-12-31 10:00:00").value_or("?"), "31-12-2023");
  EXPECT_FALSE(DateForm("2023-13-01"));
  EXPECT_FALSE(DateForm("05-01-2023"));
  // The sign is dropped and halves round up as written: 1.005 lies just below that value in
  // binary, so plain formatting to two decimals would give 1,00. 1e13 gives 17 characters, one
  // more than an amount field holds, so the width has to be checked by the caller.
  const std::vector<std::pair<double, std::string>> amounts = {
      {1234.5, "1234,50"}, {0, "0,00"}, {-12.345, "12,35"}, {1.005, "1,01"}, {1e13, "10000000000000,00"}};
  for (const auto& [v, s] : amounts) EXPECT_EQ(AmountForm(v), s) << v;
}

// A line in the error report: as text, its NUL padding dropped; as base64
// only when it holds bytes that are not text.
TEST(ClairText, ReportedLinesAreTextAndBase64OnlyForOtherBytes) {
  const std::string padding(500, '\0');
  struct Case {
    std::string line;
    std::vector<std::string> rows;  // after the heading
  };
  // The base64 row covers the line without its padding: nine bytes give twelve characters, four
  // bytes give eight with == at the end. Control byte 1 is valid UTF-8 but still counts as no
  // text.
  const Case cases[] = {
      {"V    T1   1000" + padding, {"V    T1   1000", ""}},
      {"Caf\xC3\xA9 1000" + padding, {"Caf\xC3\xA9 1000", ""}},
      {"Caf\xE9 1000" + padding, {"Caf 1000", "", "Q2Fm6SAxMDAw", ""}},
      {std::string("AB\x01" "C") + padding, {"ABC", "", "QUIBQw==", ""}},
      {padding, {"", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows.front());
    ErrorModule::ResetERROR();
    // Rows that are there after the reset are counted first, so the checks look at what
    // AddLineRows adds: the heading and then the expected rows.
    const std::size_t before = ErrorModule::Rows().size();
    AddLineRows(c.line);
    const auto rows = ErrorModule::Rows();
    ASSERT_EQ(rows.size(), before + 1 + c.rows.size());
    EXPECT_EQ(rows[before], "Regel met fout leesbaar en als base64:");
    EXPECT_EQ(std::vector<std::string>(rows.begin() + static_cast<std::ptrdiff_t>(before) + 1, rows.end()), c.rows);
  }
}

}  // namespace
}  // namespace sorvex::clair
