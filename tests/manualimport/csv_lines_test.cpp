#include "manualimport/csv_lines.h"

#include <gtest/gtest.h>

namespace {

using sorvex::manualimport::CsvBytesToUtf8;
using sorvex::manualimport::SplitCsvText;
using Records = std::vector<std::vector<std::string>>;

struct SplitCase {
  const char* name;
  std::string text;
  char separator;
  Records records;
};

TEST(CsvLines, SplitsByTheSeparatorOfTheFile) {
  const SplitCase cases[] = {
      {"semicolon first", "a;b,c", ';', {{"a", "b,c"}}},
      {"comma first", "a,b;c", ',', {{"a", "b;c"}}},
      {"quoted separator", "\"x;y\";z", ';', {{"x;y", "z"}}},
      {"quotes inside a field", "ab\"c;d\"e;f", ';', {{"abc;de", "f"}}},
      {"doubled quote is one quote", "\"a\"\"b\";c", ';', {{"a\"b", "c"}}},
      {"separator at the end", "a;b;", ';', {{"a", "b", ""}}},
      {"separator alone", ";", ';', {{"", ""}}},
      {"blanks stay", " a ; b ", ';', {{" a ", " b "}}},
      {"tab", "a\tb", '\t', {{"a", "b"}}},
      {"bar", "a|b;c", '|', {{"a", "b;c"}}},
      {"found once per file", "Naam;Bedrag\nJansen, P.;100,00", ';', {{"Naam", "Bedrag"}, {"Jansen, P.", "100,00"}}},
      {"a later line keeps the file's separator", "a,b\nc;d,e", ',', {{"a", "b"}, {"c;d", "e"}}},
      {"line end inside quotes", "\"regel 1\nregel 2\";b\nc;d", ';', {{"regel 1\nregel 2", "b"}, {"c", "d"}}},
      {"CR LF and lone CR", "a;b\r\nc;d\re;f\r\n", ';', {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
      {"empty lines are left out", "\n\na;b\n\n\nc;d\n\n", ';', {{"a", "b"}, {"c", "d"}}},
      {"blank first line does not choose", "   \na;b", ';', {{"   "}, {"a", "b"}}},
      {"a first line of one field does not choose", "kop\n1|2,3", '|', {{"kop"}, {"1", "2,3"}}},
      {"no separator: one column", "abc\ndef", '\0', {{"abc"}, {"def"}}},
      {"quoted empty field", "\"\";x", ';', {{"", "x"}}},
      {"empty text", "", '\0', {}},
  };
  for (const SplitCase& c : cases) {
    const auto csv = SplitCsvText(c.text);
    EXPECT_EQ(csv.problem, "") << c.name;
    EXPECT_EQ(csv.separator, c.separator) << c.name;
    EXPECT_EQ(csv.records, c.records) << c.name;
  }
}

std::string Fields(int n) {
  std::string line = "f";
  for (int i = 1; i < n; ++i) line += ";f";
  return line;
}

TEST(CsvLines, StopsAtALineWiderThanTheTableOrAnOpenQuote) {
  const auto fits = SplitCsvText("a\n" + Fields(101));
  EXPECT_EQ(fits.problem, "");
  ASSERT_EQ(fits.records.size(), 2u);
  EXPECT_EQ(fits.records[1].size(), 101u);

  struct Case {
    std::string text;
    std::string problem;
  } cases[] = {
      {"a;b\n" + Fields(102), "regel 2 heeft meer dan 101 velden"},
      {"\"x\ny\";1\n" + Fields(102) + "\nz", "regel 3 heeft meer dan 101 velden"},
      {"a;\"b\nc;d", "het aanhalingsteken op regel 1 wordt niet gesloten"},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCsvText(c.text).problem, c.problem) << c.text;
}

TEST(CsvLines, ReadsUtf8WithOrWithoutMarkAndWindows1252) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"\xEF\xBB\xBF" "caf\xC3\xA9;1", "caf\xC3\xA9;1"},
      {"caf\xC3\xA9;1", "caf\xC3\xA9;1"},
      {"caf\xE9;\x80", "caf\xC3\xA9;\xE2\x82\xAC"},
      {"\x81", "\xC2\x81"},  // open in windows-1252: taken as ISO-8859-1
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvBytesToUtf8(c.bytes), c.text);
}

}  // namespace
