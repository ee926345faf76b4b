// Writing the working database as a flat audit file, and reading it back.
#include "formats/clair/clair_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "formats/clair/clair_fixture.h"
#include "formats/clair/clair_reader.h"
#include "support/crlf_lines.h"
#include "support/file_size_limit.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// The end of each of the last `count` lines of a CR LF file, in bytes.
std::vector<std::uint64_t> LastLineEnds(const std::string& text, std::size_t count) {
  // An end is the offset just past a CR LF, which is also the file's size if it stopped there.
  // Asking for fewer lines than the file has leaves out the header; count may not exceed the
  // number of lines, or the start iterator would lie before the vector.
  std::vector<std::uint64_t> ends;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ends.push_back(at + 2);
  return std::vector<std::uint64_t>(ends.end() - static_cast<std::ptrdiff_t>(count), ends.end());
}

// The width is in bytes and s may not be longer: the subtraction is unsigned and would wrap to a
// huge count. For a text with multi-byte characters the caller adds the extra bytes to the width.
std::string pad(const std::string& s, std::size_t width) { return s + std::string(width - s.size(), ' '); }

class ClairWriter : public ClairTest {
 protected:
  // The path is set before the write, so a test can check after a failure that no file was left
  // there. Tests that need another path set out_ themselves and call WriteFlatFile directly.
  bool writeFile() {
    out_ = dir_ / "out.adf";
    return clair::WriteFlatFile(database(), out_);
  }
  // The file's lines without CR LF; a line without them is marked.
  std::vector<std::string> fileLines() const { return CrlfLines(ReadFile(out_)); }
  fs::path out_;
};

TEST_F(ClairWriter, RecordsAreLaidOutFieldByField) {
  // The rows are chosen for their differences: two company addresses, of which the S one goes in
  // the header; relation R3 with status X, whose details are not used; and R1x, which begins like
  // the existing R1 but must not match it.
  exec(R"(
    INSERT INTO Algemeen (softwareDesc, softwareVersion, companyIdent, fiscalYear, taxRegIdent, companyName, dateCreated)
      VALUES ('Boekhouding', '', 'ADM1', '2023', 'NL001B01', 'Firma', '2023-01-05');
    INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, city) VALUES
      ('****', 'P', 'C', 'Postbus', 'Elders'), ('****', 'S', 'C', 'Hoofdstraat', 'Utrecht');
    INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, taxRegIdent, custSupTp) VALUES
      ('R1', 'C', 'Leverancier', 'BE0123', 'S'), ('R2', 'C', 'Klant', '', 'c'), ('R3', 'X', 'Weg', '', 'S');
    INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, number, numberExtension, postalCode, city, country)
      VALUES ('R1', 'S', 'C', 'Kerkstraat', '12', 'a', '1234AB', 'Gent', 'BE');
    INSERT INTO Dagboek (jrnID, desc) VALUES ('V', 'Verkoop');
    INSERT INTO Grootboek (accID, accDesc, accTp) VALUES ('1000', 'Kas', 'B'), ('8000', 'Omzet', 'P');
    INSERT INTO Transactieregels (jrnID, periodNumber, Trnr, nr, trDt, accID, effDate, docRef, desc, amnt, amntTp,
      curCode, curAmnt, custSupID) VALUES
      ('V', '1', 'T1', '1', '2023-01-05', '1000', '', 'F1', 'twee' || char(13, 10) || 'regels', 1234.5, 'D', 'EUR', NULL, 'R1'),
      ('V', '1', 'T1', '2', '2023-01-05', '8000', ' - - ', 'F1', 'los' || char(10) || 'lf', 100, 'C', 'USD', 110, 'R2'),
      ('V', '1', 'T1', '3', '', '8000', '2023-02-01', 'F1', '', 1134.5, 'd', '', 0, 'R3'),
      ('V', '1', 'T1', '4', '2023-01-05', '8000', '', '', '', 0, 'D', '', -5, 'R1x');
  )");
  ASSERT_TRUE(writeFile()) << ErrorModule::ReportText();
  // Line 3's lower-case side and missing trDt are named.
  const auto named = ErrorModule::Rows();
  // Both repairs are made on the same journal line, yet each has its own row with its own count.
  for (const std::string row :
       {"Foutcode / naam        : 5  --->  amntTp in kleine letter vervangen door hoofdletter: 1 regels",
        "Foutcode / naam        : 5  --->  trDt ontbrak of is geen geldige datum: de boekdatum (effDate) geschreven: "
        "1 regels"})
    EXPECT_NE(std::find(named.begin(), named.end(), row), named.end()) << row << ErrorModule::ReportText();
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
  const std::string bytes = ReadFile(out_);
  // A record is 510 positions plus CR LF. With plain ASCII data that is 512 bytes, for the header
  // and four journal lines.
  ASSERT_EQ(bytes.size(), 5u * 512);
  for (std::size_t n = 0; n < 5; ++n) EXPECT_EQ(bytes.substr(n * 512 + 510, 2), "\r\n") << n;
  const auto l = fileLines();
  ASSERT_EQ(l.size(), 5u);
  // The debit total is 1234.50 + 1134.50 + 0 = 2369,00, so the line with the lower-case d counts
  // as debit here too. The fields take 274 positions and NULs fill the other 236.
  EXPECT_EQ(l[0], "CLAIR1.00.00" + pad("Boekhouding ", 50) + pad("ADM1", 20) + pad("2023", 15) + pad("NL001B01", 15) +
                      pad("Firma", 50) + pad("Hoofdstraat", 30) + pad("Utrecht", 30) + pad("4", 10) + "05-01-2023" +
                      pad("2369,00", 16) + pad("100,00", 16) + std::string(236, '\0'));
  // The relation's kind is translated: S is written as C, and the lower-case c of R2 as D. CR LF
  // inside the description becomes one space. Without a currency amount the rate is 1,000000. The
  // fields end at 496, which leaves 14 NULs.
  EXPECT_EQ(l[1], pad("V", 20) + pad("Verkoop", 30) + pad("1", 5) + pad("T1", 10) + pad("1", 5) + pad("", 20) +
                      "05-01-2023" + pad("1000", 15) + pad("B", 5) + pad("", 15) + pad("Kas", 30) + pad("", 10) +
                      pad("F1", 15) + pad("", 20) + pad("", 45) + pad("twee regels", 30) + pad("1234,50", 16) +
                      pad("0,00", 16) + pad("", 5) + pad("EUR", 10) + pad("1,000000", 13) + pad("R1", 15) +
                      pad("C", 5) + pad("BE0123", 16) + pad("Leverancier", 30) + pad("Kerkstraat 12a", 30) +
                      pad("1234AB", 10) + pad("Gent", 30) + pad("BE", 15) + std::string(14, '\0'));
  // Line 2: blank effective date, a lone line feed, credit side, rate, the
  // relation's kind and empty address.
  EXPECT_EQ(l[2].substr(165, 10), pad("", 10));
  EXPECT_EQ(l[2].substr(255, 30), pad("los lf", 30));
  EXPECT_EQ(l[2].substr(285, 32), pad("0,00", 16) + pad("100,00", 16));
  // The rate is the currency amount divided by the amount: 110 / 100 = 1,10.
  EXPECT_EQ(l[2].substr(332, 13), pad("1,10", 13));
  EXPECT_EQ(l[2].substr(360, 136), pad("D", 5) + pad("", 16) + pad("Klant", 30) + pad("", 85));
  // Line 3: "d" is debit; an empty trDt takes the effDate; a relation not
  // kept gives spaces.
  EXPECT_EQ(l[3].substr(90, 10), "01-02-2023");
  // The date at offset 90 was filled from this one, so the record holds the same date twice.
  EXPECT_EQ(l[3].substr(165, 10), "01-02-2023");
  EXPECT_EQ(l[3].substr(285, 32), pad("1134,50", 16) + pad("0,00", 16));
  EXPECT_EQ(l[3].substr(345, 151), pad("R3", 15) + pad("", 136));
  // Line 4: a zero amount; an unknown relation.
  EXPECT_EQ(l[4].substr(285, 32), pad("0,00", 16) + pad("0,00", 16));
  EXPECT_EQ(l[4].substr(345, 151), pad("R1x", 15) + pad("", 136));
}

TEST_F(ClairWriter, CharactersOutsideAsciiKeepEveryPosition) {
  // The raw string is broken off around the hex escapes, since escapes are not read inside a raw
  // string. The UPDATE at the end gives the lines a valid trDt, so that no missing date is
  // reported.
  exec(R"(
    INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, custSupTp) VALUES ('R1', 'C', 'Caf)" "\xC3\xA9" R"( Noir', 'C');
    INSERT INTO Dagboek (jrnID, desc) VALUES ('V', 'Verkoop');
    INSERT INTO Grootboek (accID, accDesc) VALUES ('1000', 'Kas');
    INSERT INTO Transactieregels (jrnID, accID, amnt, amntTp, custSupID, desc) VALUES
      ('V', '1000', 1, 'D', 'R1', ''), ('V', '1000', 1, 'C', '', 'Gr)" "\xC3\xBC\xC3\x9F" R"(e aus K)" "\xC3\xB6" R"(ln');
    UPDATE Transactieregels SET trDt = '2023-01-05';
  )");
  ASSERT_TRUE(writeFile()) << ErrorModule::ReportText();
  const auto l = fileLines();
  ASSERT_EQ(l.size(), 3u);
  // The record stays 510 bytes long because the NUL padding gives way to the extra bytes. The é
  // costs one byte, so the fields end at 497 and 13 NULs are left; ü, ß and ö cost three, which
  // leaves 11.
  EXPECT_EQ(l[1].size(), 510u);
  EXPECT_EQ(l[1].substr(497), std::string(13, '\0'));
  // The name field has 30 positions, and the two-byte é makes that 31 bytes.
  EXPECT_EQ(l[1].substr(381, 31), pad("Caf\xC3\xA9 Noir", 31));
  EXPECT_EQ(l[2].substr(499), std::string(11, '\0'));
  EXPECT_EQ(l[2].substr(255, 33), pad("Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln", 33));

  // Read back, every field lands where it was written.
  newDatabase(dir_ / "back.sqlite");
  // Reading back shows that the reader counts characters as the writer does. Were it to count
  // bytes, the fields behind the é or the ü would start one place too early.
  ASSERT_TRUE(clair::ReadFlatFile(dir_ / "back.sqlite", out_, false).ok) << ErrorModule::ReportText();
  EXPECT_EQ(rows("SELECT custSupName FROM Relaties", dir_ / "back.sqlite"),
            (std::vector<std::string>{"Caf\xC3\xA9 Noir"}));
  EXPECT_EQ(rows("SELECT desc, amnt, amntTp FROM Transactieregels ORDER BY rowid", dir_ / "back.sqlite"),
            (std::vector<std::string>{"|1.0|D", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln|1.0|C"}));
}

TEST_F(ClairWriter, AnAmountTooWideForItsFieldIsReportedNotCut) {
  // An amount field has 16 positions. 9999999999999.99 needs 13 digits, a comma and two decimals,
  // exactly 16; 10000000000000 becomes 10000000000000,00 and needs 17.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"9999999999999.99", true}, {"10000000000000", false}, {"99999999999999.99", false}};
  for (const auto& [amount, fits] : cases) {
    // The fixture is set up again within the test, since an amount of an earlier case would
    // otherwise count in the header's total.
    SetUp();
    // An output file left by an earlier case would make the exists check below pass or fail for
    // the wrong reason.
    fs::remove(dir_ / "out.adf");
    exec("INSERT INTO Transactieregels (jrnID, accID, trDt, amnt, amntTp) VALUES ('V', '1', '2023-01-05', " + amount +
         ", 'C')");
    EXPECT_EQ(writeFile(), fits) << amount;
    EXPECT_EQ(fs::exists(out_), fits) << amount;
    if (fits) {
      // Offset 301 is the credit column, which this amount fills to its last position.
      EXPECT_EQ(fileLines().at(1).substr(301, 16), "9999999999999,99");
      continue;
    }
    const auto r = report();
    // The record as far as it was laid down, as text: no base64 of it or of
    // its padding.
    ASSERT_EQ(r.size(), 10u) << ErrorModule::ReportText();
    EXPECT_EQ(r[0], "WRITE, ADFTYPE : 10");
    // The row names the width in characters, so the user can see why the amount is refused.
    // Cutting it would have put another amount in the file.
    EXPECT_NE(r[3].find("breder dan het veld (16 tekens)"), std::string::npos) << r[3];
    EXPECT_EQ(r[6], "Regel met fout leesbaar en als base64:");
    EXPECT_EQ(r[7].rfind("CLAIR1.00.00", 0), 0u) << r[7];  // the header whose total does not fit
    EXPECT_EQ(r[7].find('\0'), std::string::npos);
    EXPECT_EQ(r[8], "");
    EXPECT_EQ(r[9], std::string(78, '-'));
  }
}

// A plain join on journal and account would write the first line four times, as V and 1000 are
// each there for companies A and B. The writer has to pick one row of each, first by the line's
// own company and year.
TEST_F(ClairWriter, EveryLineOnceWhateverItsMasterData) {
  exec(R"(
    INSERT INTO Dagboek (jrnID, desc, companyIdent, fiscalYear) VALUES ('V', 'Verkoop A', 'A', '2023'),
      ('V', 'Verkoop B', 'B', '2023');
    INSERT INTO Grootboek (accID, accDesc, companyIdent, fiscalYear) VALUES ('1000', 'Kas A', 'A', '2023'),
      ('1000', 'Kas B', 'B', '2023');
    INSERT INTO Transactieregels (jrnID, accID, amnt, amntTp, companyIdent, fiscalYear) VALUES
      ('V', '1000', 1, 'D', 'B', '2023'), ('V', '1000', 2, 'D', 'A', '2023'), ('X', '1000', 3, 'D', 'A', '2023'),
      ('V', '9999', 4, 'C', 'A', '2023'), ('V', '1000', 5, 'C', 'C', '2023');
    UPDATE Transactieregels SET trDt = '2023-01-05';
  )");
  ASSERT_TRUE(writeFile()) << ErrorModule::ReportText();
  const auto l = fileLines();
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0].substr(222, 10), pad("5", 10));
  // The journal lines keep the order in which they were inserted. X and 9999 have no master data
  // and get an empty name. The last line belongs to company C, which has none of its own: it gets
  // Verkoop A and Kas A, the first ones stored.
  const std::vector<std::string> expected = {"V|Verkoop B|1000|Kas B", "V|Verkoop A|1000|Kas A", "X||1000|Kas A",
                                             "V|Verkoop A|9999|", "V|Verkoop A|1000|Kas A"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& r = l[i + 1];
    // For a field of nothing but spaces find_last_not_of gives npos, and npos + 1 wraps to 0, so
    // the whole text is erased.
    const auto trim = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
    EXPECT_EQ(trim(r.substr(0, 20)) + "|" + trim(r.substr(20, 30)) + "|" + trim(r.substr(100, 15)) + "|" +
                  trim(r.substr(135, 30)),
              expected[i]);
  }
}

TEST_F(ClairWriter, EmptyDatabaseGivesTheHeaderAlone) {
  ASSERT_TRUE(writeFile()) << ErrorModule::ReportText();
  const auto l = fileLines();
  ASSERT_EQ(l.size(), 1u);
  // Without journal lines the header still has its count and both totals as zeros; the texts and
  // the date are spaces.
  EXPECT_EQ(l[0].substr(0, 274), "CLAIR1.00.00" + pad(" ", 50) + pad("", 20 + 15 + 15 + 50 + 30 + 30) + pad("0", 10) +
                                     pad("", 10) + pad("0,00", 16) + pad("0,00", 16));
}

TEST_F(ClairWriter, FailuresEndTheWriteWithTheirBlock) {
  // SQLite keeps the text veel in the amount column, so the writer meets it only when it lays down
  // the second line. By then the header and one good line have been made, and the whole file still
  // has to go.
  exec("INSERT INTO Transactieregels (jrnID, accID, trDt, amnt, amntTp, curAmnt) VALUES "
       "('V', '1', '2023-01-05', 1, 'D', 1), ('V', '1', '2023-01-05', 1, 'D', 'veel')");
  EXPECT_FALSE(writeFile());
  EXPECT_FALSE(fs::exists(out_));
  auto r = report();
  ASSERT_EQ(r.size(), 10u) << ErrorModule::ReportText();
  EXPECT_NE(r[3].find("Het valutabedrag is geen getal: veel"), std::string::npos) << r[3];
  // The count is of completed journal lines: the failing second line and the header are not in it.
  EXPECT_EQ(r[4], "Regel                             : 1");
  // The record so far as text, without its padding and without base64.
  EXPECT_EQ(r[7].substr(0, 20), "V" + std::string(19, ' '));
  EXPECT_EQ(r[7].find('\0'), std::string::npos);
  EXPECT_EQ(r[9], std::string(78, '-'));

  SetUp();
  // The folder does not exist, so the file cannot be opened. The path is passed directly because
  // writeFile would set out_ back. No record was begun, hence nine rows without a line and a count
  // of 0.
  out_ = dir_ / "no folder" / "out.adf";
  EXPECT_FALSE(clair::WriteFlatFile(database(), out_));
  EXPECT_FALSE(fs::exists(out_));
  r = report();
  ASSERT_EQ(r.size(), 9u) << ErrorModule::ReportText();
  EXPECT_EQ(r[4], "Regel                             : 0");
  EXPECT_EQ(r[6].rfind("Er is een fout ontstaan bij het schrijven naar het outputbestand.", 0), 0u);

  SetUp();
  // A missing source database must end in an error and not in a file with an empty header.
  EXPECT_FALSE(clair::WriteFlatFile(dir_ / "none.sqlite", dir_ / "out.adf"));
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_FALSE(fs::exists(dir_ / "out.adf"));
}

TEST_F(ClairWriter, ACancelledWriteLeavesNoFile) {
  // Five thousand lines make the write long enough to pass the writer's checks for a cancel.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
       "INSERT INTO Transactieregels (jrnID, accID, trDt, amnt, amntTp) SELECT 'V', '1', '2023-01-05', i, 'D' FROM n");
  // The request is made before the write starts, so the writer may not clear it at its own start.
  // The half-made file is removed and the ready flag stays off.
  job::RequestCancel();
  EXPECT_FALSE(writeFile());
  EXPECT_FALSE(fs::exists(out_));
  EXPECT_FALSE(DeclaratiesADF::bADFklaar.load());
}

TEST_F(ClairWriter, SampleFileReadsBackTheSame) {
  const auto file = TestData("clair/synthetic_CLAIR1.00.00.adf");
  SORVEX_NEED_TEST_DATA(file);
  // The sample is read, written and read again into a second database; the two databases are then
  // compared, not the files, so differences in padding do not count.
  ASSERT_TRUE(clair::ReadFlatFile(database(), file, false).ok);
  ASSERT_TRUE(writeFile()) << ErrorModule::ReportText();
  const fs::path back = dir_ / "back.sqlite";
  newDatabase(back);
  ASSERT_TRUE(clair::ReadFlatFile(back, out_, false).ok) << ErrorModule::ReportText();
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  // Sorting by rowid makes the order of the rows part of the comparison. Of Algemeen just the
  // named columns are compared.
  for (const std::string sql :
       {"SELECT * FROM Transactieregels ORDER BY rowid", "SELECT * FROM Grootboek ORDER BY rowid",
        "SELECT * FROM Dagboek ORDER BY rowid", "SELECT * FROM Relaties ORDER BY rowid",
        "SELECT * FROM Adressen ORDER BY rowid",
        "SELECT softwareDesc, companyIdent, fiscalYear, taxRegIdent, companyName, dateCreated FROM Algemeen"}) {
    const auto before = rows(sql);
    EXPECT_EQ(rows(sql, back), before) << sql;
    // Two empty tables would be equal as well, so each query must give rows for the comparison to
    // prove something.
    EXPECT_FALSE(before.empty()) << sql;
  }
  // The written header carries the file's count and totals.
  EXPECT_EQ(fileLines().at(0).substr(222, 52), pad("4", 10) + "15-01-2025" + pad("1210,00", 16) + pad("1210,00", 16));
}

// A disk that fills up: the report counts the lines the file holds, not
// those still waiting in the output buffer.
TEST_F(ClairWriter, AFullDiskCountsTheLinesThatReachedIt) {
  // Two thousand records come to about a megabyte, so the output goes to disk in many parts and a
  // failure can fall in the middle of the file.
  exec("INSERT INTO Dagboek (jrnID, desc) VALUES ('V', 'Verkoop');"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
       "INSERT INTO Transactieregels (jrnID, Trnr, trDt, accID, desc, amnt, amntTp) "
       "SELECT 'V', 'T' || i, '2023-01-01', '1000', 'Boekstuk ' || i, i, 'D' FROM n");
  // A first write without a limit gives the offsets at which the lines end; the limits below are
  // taken from those.
  ASSERT_TRUE(writeFile()) << ErrorModule::ReportText();
  const std::string whole = ReadFile(out_);
  // The header is the one line left out, so ends[0] is the end of the first journal line. With
  // records of 512 bytes that is 1024.
  const auto ends = LastLineEnds(whole, 2000);
  fs::remove(out_);
  // The limits lie on and next to line ends. At 1023 bytes no journal line is whole, at 1024 one
  // is; ends[499] and one byte more both hold 500, and one byte short of the full file holds 1999.
  for (const std::uint64_t limit : {ends[0] - 1, ends[0], ends[499], ends[499] + 1, ends[1998], ends[1999] - 1}) {
    // upper_bound also counts an end that equals the limit, since a line that ends exactly there
    // is whole in the file.
    const auto holds = static_cast<std::int64_t>(std::upper_bound(ends.begin(), ends.end(), limit) - ends.begin());
    SCOPED_TRACE("limit " + std::to_string(limit) + ", " + std::to_string(holds) + " lines");
    ErrorModule::ResetERROR();
    // The fixture's start row is taken again after the reset, so that the row numbers below count
    // from this write's own block.
    headRows_ = ErrorModule::Rows().size();
    {
      // The limit has a block of its own, so that it covers the write and is gone before the
      // checks and their output.
      FileSizeLimit full(limit);
      EXPECT_FALSE(writeFile());
    }
    const auto r = report();
    ASSERT_EQ(r.size(), 9u) << ErrorModule::ReportText();
    EXPECT_EQ(r[3].rfind("Foutcode / naam        : " + std::to_string(EFBIG) + "  --->  ", 0), 0u) << r[3];
    // The cause in Dutch, never the system's English text.
    EXPECT_NE(r[3].find("het bestand wordt groter dan toegestaan"), std::string::npos) << r[3];
    // This is the point of the test: lines handed to the stream but still in its buffer when the
    // write fails may not be counted.
    EXPECT_EQ(r[4], "Regel                             : " + std::to_string(holds));
    EXPECT_FALSE(fs::exists(out_));
  }
}

}  // namespace
}  // namespace sorvex::test
