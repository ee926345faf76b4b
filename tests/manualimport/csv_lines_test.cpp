/*
 * Checks how the bytes of a CSV file become records: decoding, the choice of separator, quotes,
 * line numbers, and the bounds on width and record length. Tables of small cases first pin the
 * rules for one line and for a whole text. The file tests then require ReadCsvFileRecords, which
 * hands records to a callback while it reads in pieces, to reach the same results wherever a piece
 * ends.
 */
#include "manualimport/csv_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "support/temp_dir.h"

namespace {

using sorvex::manualimport::CsvBytesToUtf8;
using sorvex::manualimport::SplitCsvText;
using Records = std::vector<std::vector<std::string>>;

struct SplitCase {
  const char* name;
  std::string text;
  // The separator reported for the text as a whole. In these cases it is that of the first line
  // that has one, even where later lines use another, and '\0' where the text counts as a single
  // column.
  char separator;
  Records records;
};

struct LineCase {
  const char* name;
  std::string line;
  std::vector<std::string> fields;
};

// Every record of a file with the line it begins on, read in the pieces
// `bounds` sets.
sorvex::manualimport::CsvFileRead ReadRecords(const std::filesystem::path& file,
                                              const sorvex::manualimport::CsvReadBounds& bounds, Records& got,
                                              std::vector<std::int64_t>& lines) {
  return sorvex::manualimport::ReadCsvFileRecords(
      file,
      [&](std::vector<std::string>&& fields, std::int64_t line) {
        got.push_back(std::move(fields));
        // Filled in step with got, so lines[i] is the line on which got[i] begins.
        lines.push_back(line);
        // An empty answer lets the read go on; other text ends it and becomes the problem
        // reported.
        return std::string();
      },
      {}, bounds);
}

// One line, split by the separator it finds itself.
TEST(CsvLines, EachLineFindsItsOwnSeparatorAndQuotesGroupText) {
  // The first separator outside quotes decides for the line, so "a,b;c" splits at the comma and
  // keeps "b;c" whole. Quotes pair up from the left: in a"b;c"d;e"f;g the first two group "b;c",
  // while the third has no partner and stays as text.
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
  // A single line cannot show that its comma is a decimal sign, so 1.234,56 becomes two fields
  // here; SplitCsvText, which sees the other lines, keeps it as one.
  for (const LineCase& c : cases) EXPECT_EQ(sorvex::manualimport::SplitCsvLine(c.line), c.fields) << c.name;
}

TEST(CsvLines, SplitsTextLineByLine) {
  // Whether a comma is a decimal sign is settled over the whole text. Under the heading "Bedrag"
  // the line -7,50 stays one field, but under "Naam" the line "Jansen, P." makes it a comma file,
  // and 7,50 falls apart into 7 and 50.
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

// A line of n fields, with n - 1 separators: Fields(3) is "f;f;f". Below 1 it still gives one
// field.
std::string Fields(int n) {
  std::string line = "f";
  for (int i = 1; i < n; ++i) line += ";f";
  return line;
}

TEST(CsvLines, StopsAtALineWiderThanTheTableOrAnUnclosedQuote) {
  // 101 fields is the widest line accepted. The width is judged per line, so the single field
  // above it does not matter.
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
  // A lone \xE9 is no valid UTF-8, so those bytes are read as windows-1252, where \x80 is the euro
  // sign. The first literal is split after the mark because "\xBFcaf" would be read as one long
  // hexadecimal escape.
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
  // The s suffix keeps the zero bytes in the string; a plain literal would end at the first of
  // them. Without a mark, the zeros in every second place are what gives UTF-16 away.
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

// A file read piece by piece gives the records its whole text holds,
// wherever a piece ends: inside a CR LF, a quoted line end, a doubled
// quote, a character of two or three bytes, or a line of a file saved as
// windows-1252.
TEST(CsvFileRecords, EveryPieceBoundaryGivesTheRecordsOfTheWholeFile) {
  sorvex::test::TempDir dir;
  const auto file = dir.path() / "m.csv";
  struct Unit {
    const char* name;
    std::string bytes;  // one repeated stretch of the file
    Records records;    // what it holds
    bool bom;
    std::size_t lineStep;  // the file's lines it spans
  } units[] = {
      {"UTF-8", "1;\"Caf\xC3\xA9\r\n\"\"De Ster\"\"\";\xE2\x82\xAC 5,00\r\n\r\n2;Huur;-1\n",
       {{"1", "Caf\xC3\xA9\r\n\"De Ster\"", "\xE2\x82\xAC 5,00"}, {"2", "Huur", "-1"}}, true, 4},
      {"windows-1252", "1;\"Caf\xE9\r\n\"\"De Ster\"\"\";\x80 5,00\r\n2;Huur;-1\r",
       {{"1", "Caf\xC3\xA9\r\n\"De Ster\"", "\xE2\x82\xAC 5,00"}, {"2", "Huur", "-1"}}, false, 3},
      {"one column of comma amounts", "1.234,56\r\n-7,5\n", {{"1.234,56"}, {"-7,5"}}, false, 2},
  };
  for (const Unit& u : units) {
    // Each added 9 moves the units one byte further along the pieces of 61 bytes, so over all
    // shifts each byte of a unit comes to lie at a piece end.
    for (std::size_t shift = 0; shift < u.bytes.size() + 2; ++shift) {
      SCOPED_TRACE(std::string(u.name) + ", shifted by " + std::to_string(shift));
      std::string text = std::string(u.bom ? "\xEF\xBB\xBF" : "") + std::string(shift, '9') + "\n";
      Records expected = {{std::string(shift, '9')}};
      if (shift == 0) expected.clear();
      for (int i = 0; i < 40; ++i) {
        text += u.bytes;
        expected.insert(expected.end(), u.records.begin(), u.records.end());
      }
      // The temporary stream is closed at the end of this statement, so the file is complete on
      // disk before it is read.
      std::ofstream(file, std::ios::binary) << text;
      Records got;
      std::vector<std::int64_t> lines;
      // A record may take 4096 bytes here and the file is read 61 bytes at a time.
      const auto read = ReadRecords(file, {4096, 61}, got, lines);
      ASSERT_EQ(read.problem, "");
      // Counts the bytes of the file itself, mark included, and not those of the decoded text,
      // which is longer for windows-1252.
      EXPECT_EQ(read.bytes, text.size());
      ASSERT_EQ(got, expected);
      // Each stretch begins on the file's line its line ends give.
      for (std::size_t k = 0; k < 40; ++k)
        ASSERT_EQ(lines[(shift ? 1 : 0) + k * u.records.size()], static_cast<std::int64_t>(2 + k * u.lineStep)) << k;
    }
  }
}

// Generated texts of quotes, separators, line ends and characters of
// more bytes, read in small pieces: the records, their lines and the
// problem are those of the text read whole.
TEST(CsvFileRecords, SmallPiecesGiveWhatTheWholeTextGives) {
  sorvex::test::TempDir dir;
  const auto file = dir.path() / "m.csv";
  // One \xE9 makes the whole text invalid as UTF-8, so the generated files cover both encodings,
  // and a reader in pieces may learn this only late in the file.
  const std::string alphabet[] = {"a", "1", ",", ";", "\"", "\"\"", "\r", "\n", "\r\n", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xE9", "|", "\t"};
  // The fixed seed gives the same texts in each run. The numbers are reduced with % because the
  // results of the standard distributions differ between libraries, while those of mt19937 do not.
  std::mt19937 rng(20240131);
  for (int n = 0; n < 400; ++n) {
    std::string bytes;
    const int length = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < length; ++i) bytes += alphabet[rng() % std::size(alphabet)];
    if (n % 5 == 0) bytes = "\xEF\xBB\xBF" + bytes;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    const auto whole = SplitCsvText(CsvBytesToUtf8(bytes));
    for (const std::size_t piece : {4, 7, 13}) {
      SCOPED_TRACE(::testing::PrintToString(bytes) + " in pieces of " + std::to_string(piece));
      Records got;
      std::vector<std::int64_t> lines;
      // The record bound of 1 MB stays out of play: 60 parts of at most 3 bytes and a mark make no
      // more than 183 bytes.
      const auto read = ReadRecords(file, {1 << 20, piece}, got, lines);
      ASSERT_EQ(read.problem, whole.problem);
      // Once there is a problem only its text is compared, since the file reader may have handed
      // on earlier records before it met the problem.
      if (!whole.problem.empty()) continue;
      EXPECT_EQ(got, whole.records);
      EXPECT_EQ(lines, whole.lines);
      EXPECT_EQ(read.separator, whole.separator);
    }
  }
}

// Only a record and a piece are held: a record longer than its bound is
// refused naming its line, an open quote naming where it opened, without
// reading on to the end; a stop asked for ends the read.
TEST(CsvFileRecords, ARecordBeyondItsBoundIsRefusedNamingItsLine) {
  sorvex::test::TempDir dir;
  const auto file = dir.path() / "m.csv";
  const std::string rows = "a;b\r\nc;d\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string problem;
    std::size_t records;  // handed on before the refusal
  } cases[] = {
      {"a quote open from line 3", rows + "e;\"open\r\n" + std::string(100000, 'x'),
       "regel 3: het aanhalingsteken dat daar een veld opent, wordt binnen 8 kB niet gesloten", 2},
      {"a line without end", rows + std::string(100000, 'x'), "regel 3 is langer dan 8 kB", 2},
      {"a quote open to the end", rows + "e;\"open\r\nf;g\r\n",
       "regel 3: het aanhalingsteken dat daar een veld opent, wordt tot het einde van het bestand niet gesloten", 2},
      {"a long record that fits", rows + "e;\"" + std::string(8000, 'x') + "\"\r\n", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file, std::ios::binary) << c.text;
    std::size_t records = 0;
    std::uint64_t furthest = 0;
    const auto read = sorvex::manualimport::ReadCsvFileRecords(
        file, [&](std::vector<std::string>&&, std::int64_t) { return ++records, std::string(); },
        [&](std::uint64_t at) { return furthest = at, true; }, {8192, 1024});
    EXPECT_EQ(read.problem, c.problem);
    EXPECT_EQ(records, c.records);
    // For the long texts of about 100000 bytes this allows some 70000, which shows that the read
    // stopped well before the end. The short cases are left out, as they are read through.
    if (!c.problem.empty() && c.text.size() > 50000) EXPECT_LT(furthest, c.text.size() / 2 + 20000);
  }
  // A stop from the progress poll, and one from the sink.
  std::ofstream(file, std::ios::binary) << std::string(50000, 'x') + "\n" + rows;
  // The poll answers false the first time, so the read ends as cancelled although the first line,
  // 50000 bytes long, is also past the 8 kB bound.
  const auto stopped = sorvex::manualimport::ReadCsvFileRecords(
      file, [&](std::vector<std::string>&&, std::int64_t) { return std::string(); },
      [&](std::uint64_t) { return false; }, {8192, 1024});
  EXPECT_TRUE(stopped.cancelled);
  const auto refused = sorvex::manualimport::ReadCsvFileRecords(
      file, [&](std::vector<std::string>&&, std::int64_t line) { return line == 2 ? std::string("genoeg") : std::string(); },
      {}, {65536, 1024});
  EXPECT_EQ(refused.problem, "genoeg");
}

}  // namespace
