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

struct LineCase {
  const char* name;
  std::string line;
  std::vector<std::string> fields;
};

// One line, split by the separator it finds itself.
TEST(CsvLines, EachLineFindsItsOwnSeparatorAndQuotesGroupText) {
  const LineCase cases[] = {
      {"semicolon first", "a;b,c", {"a", "b,c"}},
      {"comma first", "a,b;c", {"a", "b;c"}},
      {"quoted separator", "\"x;y\";z", {"x;y", "z"}},
      {"quotes inside a field", "ab\"c;d\"e;f", {"abc;de", "f"}},
      {"doubled quote in quoted text is one quote", "\"a\"\"b\";c", {"a\"b", "c"}},
      {"separator at the end", "a;b;", {"a", "b", ""}},
      {"separator alone", ";", {"", ""}},
      {"blanks stay", " a ; b ", {" a ", " b "}},
      {"tab", "a\tb", {"a", "b"}},
      {"bar", "a|b;c", {"a", "b;c"}},
      {"inch mark", "02-01-2024;1000;Monitor 24\" breed;100,00", {"02-01-2024", "1000", "Monitor 24\" breed", "100,00"}},
      {"open quote at the start keeps the rest in its field", "\"a;b", {"a;b"}},
      {"two inch marks group, a third is text", "a\"b;c\"d;e\"f;g", {"ab;cd", "e\"f", "g"}},
      {"one comma column", "1.234,56", {"1.234", "56"}},
      {"no separator", "1234,56 EUR", {"1234", "56 EUR"}},
      {"quoted empty field", "\"\";x", {"", "x"}},
  };
  for (const LineCase& c : cases) EXPECT_EQ(sorvex::manualimport::SplitCsvLine(c.line), c.fields) << c.name;
}

TEST(CsvLines, SplitsTextLineByLine) {
  const SplitCase cases[] = {
      {"title line above a semicolon file", "Mutaties, export 2024\nDatum;Bedrag\n02-01-2024;1.210,50",
       ',', {{"Mutaties", " export 2024"}, {"Datum", "Bedrag"}, {"02-01-2024", "1.210,50"}}},
      {"one column of comma amounts", "Bedrag\n1.234,56\n-7,50\n\n12", '\0',
       {{"Bedrag"}, {"1.234,56"}, {"-7,50"}, {"12"}}},
      {"one amount without heading", "1.234,56", '\0', {{"1.234,56"}}},
      {"two columns of whole numbers stay two", "1,2\n3,4,5", ',', {{"1", "2"}, {"3", "4", "5"}}},
      {"a text with a comma makes it a comma file", "Naam\nJansen, P.\n7,50", ',',
       {{"Naam"}, {"Jansen", " P."}, {"7", "50"}}},
      {"unbalanced quotes do not merge lines",
       "Datum;Rekening;Omschrijving;Bedrag\n02-01-2024;1000;Monitor 24\" breed;100,00\n"
       "03-01-2024;1000;Kabel;12,00\n04-01-2024;1000;Scherm 27\" hoog;200,00",
       ';',
       {{"Datum", "Rekening", "Omschrijving", "Bedrag"},
        {"02-01-2024", "1000", "Monitor 24\" breed", "100,00"},
        {"03-01-2024", "1000", "Kabel", "12,00"},
        {"04-01-2024", "1000", "Scherm 27\" hoog", "200,00"}}},
      {"a quoted field runs over LF, CR LF and CR", "\"regel 1\nregel 2\r\nregel 3\rregel 4\";b\nc;d", ';',
       {{"regel 1\nregel 2\r\nregel 3\rregel 4", "b"}, {"c", "d"}}},
      {"separators and doubled quotes inside a quoted field", "a;\"x;\"\"y\"\"\n,z|\";c", ';', {{"a", "x;\"y\"\n,z|", "c"}}},
      {"an inch mark on one line of a quoted record", "\"a\nb\";24\" scherm;c", ';', {{"a\nb", "24\" scherm", "c"}}},
      {"separator per line", "a,b\nc;d,e", ',', {{"a", "b"}, {"c", "d,e"}}},
      {"CR LF and lone CR", "a;b\r\nc;d\re;f\r\n", ';', {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
      {"empty lines are left out", "\n\na;b\n\n\nc;d\n\n", ';', {{"a", "b"}, {"c", "d"}}},
      {"a line of blanks stays", "   \na;b", ';', {{"   "}, {"a", "b"}}},
      {"empty text", "", '\0', {}},
  };
  for (const SplitCase& c : cases) {
    const auto csv = SplitCsvText(c.text);
    EXPECT_EQ(csv.problem, "") << c.name;
    EXPECT_EQ(csv.separator, c.separator) << c.name;
    EXPECT_EQ(csv.records, c.records) << c.name;
  }
}

TEST(CsvLines, RecordsKeepTheirLineNumbersInTheFile) {
  const auto csv = SplitCsvText("kop;b\r\n\r\n\r\n1;2\n\n3;4\n");
  EXPECT_EQ(csv.lines, (std::vector<std::int64_t>{1, 4, 6}));
  // A record over three lines: the next one starts on the file's fourth.
  EXPECT_EQ(SplitCsvText("\"a\r\nb\nc\";1\r\nd;2\r\n").lines, (std::vector<std::int64_t>{1, 4}));
}

std::string Fields(int n) {
  std::string line = "f";
  for (int i = 1; i < n; ++i) line += ";f";
  return line;
}

TEST(CsvLines, StopsAtALineWiderThanTheTableOrAnUnclosedQuote) {
  const auto fits = SplitCsvText("a\n" + Fields(101));
  EXPECT_EQ(fits.problem, "");
  ASSERT_EQ(fits.records.size(), 2u);
  EXPECT_EQ(fits.records[1].size(), 101u);

  struct Case {
    std::string text;
    std::string problem;
  } cases[] = {
      {"a;b\n" + Fields(102), "regel 2 heeft meer dan 101 velden"},
      {"x\n\ny;1\n" + Fields(102) + "\nz", "regel 4 heeft meer dan 101 velden"},
      {"a;b\n\"c\nd\";e\nf;\"g;h\n", "regel 4: het aanhalingsteken dat daar een veld opent, wordt tot het einde van het bestand niet gesloten"},
      {"\"", "regel 1: het aanhalingsteken dat daar een veld opent, wordt tot het einde van het bestand niet gesloten"},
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

TEST(CsvLines, TellsUtf16FromOtherText) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    bool utf16;
  } cases[] = {
      {"\xFF\xFE" "D\0a\0t\0"s, true},  // Excel's "Unicode text"
      {"\xFE\xFF" "\0D\0a"s, true},
      {"D\0a\0t\0u\0"s, true},
      {"\0D\0a\0t"s, true},
      {"\xEF\xBB\xBF" "Datum;Bedrag", false},
      {"Datum;Bedrag", false},
      {"ab", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sorvex::manualimport::LooksLikeUtf16Text(c.bytes), c.utf16);
}

}  // namespace
