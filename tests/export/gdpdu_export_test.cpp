// The GDPdU archive written from a working database and read back entry by
// entry: the table files, the general information, the index (checked
// against the published DTD) and the failures.
#include "export/gdpdu_export.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "database/ravavide.h"
#include "database/table_sets.h"
#include "export/gdpdu_package.h"
#include "export/journal_line_table.h"
#include "support/csv_records.h"
#include "support/crlf_lines.h"
#include "support/export_job_fixture.h"
#include "support/file_size_limit.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/xlsx_cells.h"
#include "support/xml_check.h"
#include "support/zip_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Fills a small working database by hand, writes the archive and compares its entries with exact
// expected lines, including the messages left in the report. The fixture begins an export before
// each test; because the status and the report are state of the whole process, a test that writes
// again begins a new export first. Failures are provoked by renaming tables, limiting file sizes
// and giving paths that do not exist, and must leave an older archive as it was. The last test
// takes its yardstick from a public sample through SQL. The list below is also the expected order
// of the entries.
const std::vector<std::string> kEntries{"gdpdu-01-08-2002.dtd", "generalinfo.csv",  "chartsofaccounts.csv",
                                        "relationstable.csv",   "postaladres.csv",  "streetadres.csv",
                                        "journal.csv",          "transactions.csv", "index.xml"};

// Lists the names in the order of the archive, so a comparison with kEntries checks the order too.
// An archive that cannot be opened gives an empty list, which then fails that comparison. The
// names are copied into strings before the close, after which the library's pointers are no longer
// valid.
std::vector<std::string> ZipEntries(const fs::path& file) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
  if (!z) return {};
  std::vector<std::string> out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) out.push_back(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
  zip_close(z);
  return out;
}

std::string GdpduQuote(const fs::path& p) { return ShellQuote(p); }

// Keeps the database in a subfolder and the archive beside it, so that a test can look through
// both folders for files left behind. The failure test calls SetUp again by hand to start each
// attempt with a fresh export.
class GdpduExport : public ExportJobTest {
 protected:
  void SetUp() override { BeginExport("98"); }
  fs::path dataDir() const { return dir_ / "data"; }
  fs::path database() const override { return dataDir() / "data.sqlite"; }
  // Each table holds rows meant to be left out or changed. Relations K2 and K3 lack status C,
  // address **** belongs to no relation, and transaction T2 has no amount. T3 names a journal that
  // does not exist, and several texts contain semicolons and quotes. Exact lines and counts in the
  // first test depend on these rows, so a change here has to be followed there.
  void fill() const {
    exec(R"(
      INSERT INTO Algemeen (fiscalYear, startDate, endDate, curCode, dateCreated, softwareDesc, softwareVersion,
        companyIdent, companyName, taxRegistrationCountry, taxRegIdent) VALUES
        ('2023', '2023-01-01', '2023-12-31', 'EUR', '2024-02-01', 'Boek;"X"', '1.0', 'A1', 'A & B', 'NL', NULL),
        ('2024', '2024-01-01', '2024-12-31', 'EUR', '', '', '', 'A1', 'Tweede', '', '');
      INSERT INTO Grootboek (accID, accDesc, accTp, leadCode, leadDescription, leadReference, companyIdent, fiscalYear)
        VALUES ('200', 'Debiteuren', 'B', 'L1', 'Lead', 'BVor', 'A1', '2023'),
               ('1000', 'Kas; "klein"', 'B', NULL, NULL, NULL, 'A1', '2023'),
               ('8000', 'Omzet', 'P', '', '', 'WOmz', 'A1', '2023');
      INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, custSupTp, companyIdent, fiscalYear) VALUES
        ('K1', 'C', 'Klant', 'C', 'A1', '2023'), ('K2', 'O', 'Oud', 'S', 'A1', '2023'),
        ('K3', NULL, 'Geen', 'S', 'A1', '2023');
      INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, number, city, companyIdent, fiscalYear)
        VALUES ('****', 'S', 'C', 'Eigen', '1', 'Gouda', 'A1', '2023'),
               ('K1', 'P', 'C', 'Postbus', '9', 'Delft', 'A1', '2023'),
               ('K1', 'S', 'C', 'Kerkstraat', '12', 'Delft', 'A1', '2023'),
               ('K2', 'S', 'O', 'Weg', '3', 'Ede', 'A1', '2023');
      INSERT INTO Dagboek (jrnID, desc, jrnTp, offsetAccID, bankAccNr, companyIdent, fiscalYear) VALUES
        ('V', 'Verkoop', 'S', '', '', 'A1', '2023'), ('B', 'Bank', 'B', '1000', 'NL01', 'A1', '2023');
      INSERT INTO Transactieregels (jrnID, periodNumber, Trnr, Trdesc, trDt, accID, effDate, qntity, desc, amnt,
        amntTp, vatID, custSupID, companyIdent, fiscalYear) VALUES
        ('V', '1', 'T1', 'Factuur', '2023-01-05', '8000', '2023-01-06', 2.5, 'omzet; "a"', 1234.5, 'C', 'H', 'K1',
         'A1', '2023'),
        ('V', '1', 'T1', 'Factuur', '2023-01-05', '200', '', NULL, '', 1234.5, 'd', '', 'K1', 'A1', '2023'),
        ('B', '2', 'T2', '', '2023-02-01', '1000', '', NULL, '', NULL, '', '', '', 'A1', '2023'),
        ('X', '2', 'T3', '', '2023-02-01', '1000', '', NULL, '', 5, 'D', '', '', 'A1', '2023');
    )");
  }
  TempDir dir_;
  std::size_t headRows_ = 0;
};

TEST_F(GdpduExport, ArchiveWithEveryTableAndItsIndex) {
  fill();
  const fs::path out = dir_ / "GDPdU.ZIP";
  // An older file already stands at the target, so the write must replace it and not only create
  // one.
  WriteFile(out, "oud");
  ASSERT_TRUE(gdpdu::WriteGdpdu(database(), out)) << ErrorModule::ReportText();
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
  // The shared line rules: a lower-case side and a line without an amount
  // (left out) are named, as every audit-file writer names them.
  EXPECT_TRUE(ErrorModule::bIsError.load());
  // The messages are searched for one by one, since the report may hold other lines around them.
  const auto named = report();
  for (const std::string r :
       {"Foutcode / naam        : 5  --->  amntTp in kleine letter vervangen door hoofdletter: 1 regels",
        "Eerste                        : V/T1/",
        "Foutcode / naam        : 5  --->  amnt ontbrak (niet opgeslagen bij het inlezen): regel niet geschreven: 1 "
        "regels",
        "Eerste                        : B/T2/ (geen bedrag )"})
    EXPECT_NE(std::find(named.begin(), named.end(), r), named.end()) << r << "\n" << ErrorModule::ReportText();
  EXPECT_EQ(DeclaratiesADF::sADFstatus.get(), "TRAN");
  // Counts all four stored lines, including the one without an amount that never reaches
  // transactions.csv.
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 4);
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 4);
  EXPECT_EQ(ZipEntries(out), kEntries);
  EXPECT_EQ(ZipIntegrityErrors(out), "");
  const auto entry = [&](const std::string& name) { return ReadZipEntry(out, name); };

  // Accounts are sorted as text, not as numbers and not as inserted: 1000 comes before 200. The
  // description of 1000 shows the cleaning, in which the semicolon becomes a comma and the quotes
  // disappear.
  EXPECT_EQ(CrlfLines(entry("chartsofaccounts.csv")),
            (Lines{R"("accID";"accDesc";"accTp";"leadCode";"leadDescription")",
                   R"("1000";"Kas, klein";"B";"";"")", R"("200";"Debiteuren";"B";"L1";"Lead")",
                   R"("8000";"Omzet";"P";"";"")"}));
  // Only K1 remains: K2 has status O and K3 has none.
  EXPECT_EQ(CrlfLines(entry("relationstable.csv")),
            (Lines{R"("custSupID";"custSupName";"custSupTp";"contact";"telephone";"fax";"eMail";"website";)"
                   R"("commerceNr";"taxRegistrationCountry";"taxRegIdent")",
                   R"("K1";"Klant";"C";"";"";"";"";"";"";"";"")"}));
  const std::string addressHead =
      R"("custSupID";"streetname";"number";"numberExtension";"property";"city";"postalCode";"region";"country")";
  // The kind P or S decides which of the two address files gets the row. K1 has one of each, while
  // the row of **** and the one of K2 with status O appear in neither.
  EXPECT_EQ(CrlfLines(entry("postaladres.csv")), (Lines{addressHead, R"("K1";"Postbus";"9";"";"";"Delft";"";"";"")"}));
  EXPECT_EQ(CrlfLines(entry("streetadres.csv")),
            (Lines{addressHead, R"("K1";"Kerkstraat";"12";"";"";"Delft";"";"";"")"}));
  // Journals keep the order in which they were stored, V before B, unlike the sorted accounts.
  EXPECT_EQ(CrlfLines(entry("journal.csv")),
            (Lines{R"("jrnID";"desc";"jrnTp";"offsetAccID";"bankAccNr")", R"("V";"Verkoop";"S";"";"")",
                   R"("B";"Bank";"B";"1000";"NL01")"}));
  const auto lines = CrlfLines(entry("transactions.csv"));
  // The heading and three of the four stored lines; T2 is missing for want of an amount.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            R"("jrnID";"jrnIDdesc";"jrnTp";"periodNumber";"Trnr";"Trdesc";"trDt";"sourceID";"userID";"nr";"accID";)"
            R"("accDesc";"accTp";"leadCode";"leadReference";"effDate";"docRef";"costID";"projID";"prodID";"qntity";)"
            R"("TRANOMSCHR";"Debit";"Credit";"Amnt";"vatID";"curCode";"bankAccNr";"InvRef";"OrderRef";)"
            R"("ReceivingDocRef";"ShipDocRef";"custSupID")");
  // Credit, debit ("d") and the line of a journal that is not there, with
  // empty journal columns; the line without an amount is left out.
  EXPECT_EQ(lines[1], R"("V";"Verkoop";"S";"1";"T1";"Factuur";"2023-01-05";"";"";"";"8000";"Omzet";"P";"";"WOmz";)"
                      R"("2023-01-06";"";"";"";"";"2,5";"omzet, a";"0,00";"1234,50";"-1234,50";"H";"";"";"";"";"";"";"K1")");
  // The lower-case d counts as debit: 1234,50 stands under Debit and, with a positive sign, under
  // Amnt. For the credit line above, Amnt is negative. A quantity that is NULL stays an empty
  // cell, not a zero.
  EXPECT_EQ(lines[2], R"("V";"Verkoop";"S";"1";"T1";"Factuur";"2023-01-05";"";"";"";"200";"Debiteuren";"B";"L1";)"
                      R"("BVor";"";"";"";"";"";"";"";"1234,50";"0,00";"1234,50";"";"";"";"";"";"";"";"K1")");
  EXPECT_EQ(lines[3], R"("X";"";"";"2";"T3";"";"2023-02-01";"";"";"";"1000";"Kas, klein";"B";"";"";)"
                      R"("";"";"";"";"";"";"";"5,00";"0,00";"5,00";"";"";"";"";"";"";"";"")");
  // The 33 columns need 32 separators. Counting them is valid because a semicolon inside a text
  // has become a comma.
  for (const auto& l : lines) EXPECT_EQ(std::count(l.begin(), l.end(), ';'), 32) << l;

  // Two header rows are stored, but the file holds the first alone, and it ends without a line
  // break. The comparison of the whole text guards both.
  EXPECT_EQ(entry("generalinfo.csv"),
            "\"fiscalYear\";\"startDate\";\"endDate\";\"curCode\";\"dateCreated\";\"softwareDesc\";"
            "\"softwareVersion\";\"companyIdent\";\"companyName\";\"taxRegistrationCountry\";\"taxRegIdent\"\r\n"
            "\"2023\";\"2023-01-01\";\"2023-12-31\";\"EUR\";\"2024-02-01\";\"Boek,X\";\"1.0\";\"A1\";\"A & B\";"
            "\"NL\";\"\"");

  // Nothing of the data stays outside the archive.
  for (const fs::path& folder : {dataDir(), dir_.path()})
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_TRUE(e.path() == database() || e.path() == out || e.path() == dataDir()) << e.path();

  // The index is valid against the DTD in the archive and the published one.
  for (const char* name : {"index.xml", "gdpdu-01-08-2002.dtd"}) WriteFile(dir_ / name, entry(name));
  // Index and DTD were put side by side on disk just above, so that the checker can work on files.
  EXPECT_EQ(XmlDtdErrors(dir_ / "index.xml", dir_ / "gdpdu-01-08-2002.dtd"), "");
  const fs::path published = TestData("gdpdu/gdpdu-01-09-2004.dtd");
  if (fs::exists(published)) {
    EXPECT_EQ(XmlDtdErrors(dir_ / "index.xml", published), "");
  } else if (std::getenv("CI")) {
    // On the build server the missing published DTD counts as a failure, but the remaining checks
    // still run.
    ADD_FAILURE() << "test data missing";
  }
  const auto index = CrlfLines(entry("index.xml"));
  ASSERT_GT(index.size(), 20u);
  // The ampersand of the company name must be escaped here, whereas generalinfo.csv keeps it as it
  // is.
  EXPECT_EQ(index[5], "    <Name>A &amp; B</Name>");
  // Only the start is compared because the time of writing follows it. The literal is split before
  // berlassung since the b would otherwise be read as another hexadecimal digit of the byte before
  // it.
  EXPECT_EQ(index[7].rfind("    <Comment>Datentr\xC3\xA4ger\xC3\xBC" "berlassung nach GDPdU, generiert am ", 0), 0u);
  EXPECT_EQ(index[10], "    <Name>Sorvex</Name>");
  EXPECT_EQ(std::vector<std::string>(index.begin() + 11, index.begin() + 26),
            (Lines{"    <Table>", "      <URL>chartsofaccounts.csv</URL>",
                   "      <Name>Chart of accounts (Kontenplan)</Name>", "      <UTF8/>", "      <Range>",
                   "        <From>2</From>", "      </Range>", "      <VariableLength>",
                   "        <ColumnDelimiter>;</ColumnDelimiter>", "        <TextEncapsulator>\"</TextEncapsulator>",
                   "        <VariableColumn>", "          <Name>accID</Name>",
                   "          <Description>Kontonummer</Description>", "          <AlphaNumeric/>",
                   "        </VariableColumn>"}));
  const std::string whole = entry("index.xml");
  // Seven tables for the seven CSV files; the index itself and the DTD are not described as
  // tables.
  EXPECT_EQ(std::count(index.begin(), index.end(), "    <Table>"), 7);
  EXPECT_NE(whole.find("          <Name>trDt</Name>\r\n          <Date>\r\n                <Format>YYYY-MM-DD</Format>"
                       "\r\n          </Date>"),
            std::string::npos);
  EXPECT_NE(whole.find("          <Name>qntity</Name>\r\n          <Numeric/>"), std::string::npos);
  EXPECT_NE(whole.find("      <URL>generalinfo.csv</URL>\r\n      <Name>General info</Name>"), std::string::npos);
  EXPECT_EQ(index.back(), "</DataSet>");
}

// The general table's dates are written as their day, as the index declares
// them: a time after the date is named, a text that is no date is left out
// and named.
TEST_F(GdpduExport, HeaderDatesAreWrittenAsTheirDay) {
  // The three dates cover a time of midnight, another time and a word. The first two must keep
  // their day and the word must become an empty cell.
  exec(R"(
    INSERT INTO Algemeen (fiscalYear, startDate, endDate, curCode, dateCreated, softwareDesc, companyIdent,
      companyName) VALUES ('2024', '2024-01-01T00:00:00', '2024-12-31T23:59:59', 'EUR', 'gisteren', 'Pakket', 'A1',
      'Bedrijf');
  )");
  const fs::path out = dir_ / "GDPdU.ZIP";
  ASSERT_TRUE(gdpdu::WriteGdpdu(database(), out)) << ErrorModule::ReportText();
  const std::string general = ReadZipEntry(out, "generalinfo.csv");
  // Cuts off the heading at the first line break, which leaves the one data row for an exact
  // comparison.
  EXPECT_EQ(general.substr(general.find("\r\n") + 2),
            R"("2024";"2024-01-01";"2024-12-31";"EUR";"";"Pakket";"";"A1";"Bedrijf";"";"")");
  // What the index says of them.
  const std::string index = ReadZipEntry(out, "index.xml");
  // The columns stay declared as dates, and that is why a value that is no date may not be written
  // into them.
  for (const char* column : {"startDate", "endDate", "dateCreated"})
    EXPECT_NE(index.find(std::string("<Name>") + column + "</Name>\r\n          <Date>"), std::string::npos) << column;
  EXPECT_TRUE(ErrorModule::bIsError.load());
  const auto named = report();
  for (const std::string r :
       {"Foutcode / naam        : 5  --->  endDate met een tijd: alleen de dag geschreven: 1 waarde",
        "Eerste                        : endDate (2024-12-31T23:59:59)",
        "Foutcode / naam        : 5  --->  dateCreated is geen geldige datum (jjjj-mm-dd): leeg geschreven: 1 "
        "waarde",
        "Eerste                        : dateCreated (gisteren)"})
    EXPECT_NE(std::find(named.begin(), named.end(), r), named.end()) << r << "\n" << ErrorModule::ReportText();
}

TEST_F(GdpduExport, EmptyTablesGiveHeaderOnlyFiles) {
  ASSERT_TRUE(gdpdu::WriteGdpdu(database(), dir_ / "a.zip")) << ErrorModule::ReportText();
  EXPECT_EQ(ZipEntries(dir_ / "a.zip"), kEntries);
  // Positions 2 to 7 of kEntries are the six table files, from the accounts to the transactions.
  // Position 1, the general information, is checked separately and positions 0 and 8 are no
  // tables, so this range has to follow any change in the order of that list.
  for (std::size_t i = 2; i < 8; ++i) {
    const auto l = CrlfLines(ReadZipEntry(dir_ / "a.zip", kEntries[i]));
    EXPECT_EQ(l.size(), 1u) << kEntries[i];
  }
  // No header row: the general information holds its names only.
  EXPECT_EQ(CrlfLines(ReadZipEntry(dir_ / "a.zip", "generalinfo.csv")).size(), 1u);
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 0);
}

// The index declares UTF-8 and numbers: stored bytes that are no UTF-8 are
// read as windows-1252, a text in a Numeric column is left out; both named.
TEST_F(GdpduExport, TextIsUtf8AndNumericColumnsHoldNumbers) {
  // T1 has a quantity that is no number and must keep its line, while T3 has such an amount and
  // must lose it. The bytes F6 and E9 are ö and é in windows-1252 and are no valid UTF-8 in these
  // places.
  exec("INSERT INTO Dagboek (jrnID, desc, companyIdent, fiscalYear) VALUES ('V', 'Verk\xF6op', 'A1', '2023');"
       "INSERT INTO Transactieregels (jrnID, Trnr, accID, qntity, desc, amnt, amntTp, companyIdent, fiscalYear) "
       "VALUES ('V', 'T1', '8000', 'x1', 'Caf\xE9', 4, 'C', 'A1', '2023'),"
       "       ('V', 'T2', '8000', 3, 'goed', 7, 'D', 'A1', '2023'),"
       "       ('V', 'T3', '8000', NULL, 'fout', 'abc', 'C', 'A1', '2023');"
       "UPDATE Transactieregels SET trDt = '2023-01-05';");
  DeclaratiesADF::sADFsoftware = std::string("Boekhouding");
  const fs::path out = dir_ / "a.zip";
  ASSERT_TRUE(gdpdu::WriteGdpdu(database(), out)) << ErrorModule::ReportText();
  // The single byte F6 has become the two bytes C3 B6, the same letter in UTF-8.
  EXPECT_EQ(CrlfLines(ReadZipEntry(out, "journal.csv"))[1], "\"V\";\"Verk\xC3\xB6op\";\"\";\"\";\"\"");
  // An amount that is no number leaves its line out, as in every audit
  // file: never an empty amount cell.
  const auto lines = CrlfLines(ReadZipEntry(out, "transactions.csv"));
  // The heading, T1 and T2. Two lines are written although three are stored.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], R"("V";"Verk)" "\xC3\xB6" R"(op";"";"";"T1";"";"2023-01-05";"";"";"";"8000";"";"";"";"";)"
                      R"("";"";"";"";"";"";"Caf)" "\xC3\xA9" R"(";"0,00";"4,00";"-4,00";"";"";"";"";"";"";"";"")");
  // The quantity 3 is written as 3,0 while amounts get two decimals.
  EXPECT_EQ(lines[2], R"("V";"Verk)" "\xC3\xB6" R"(op";"";"";"T2";"";"2023-01-05";"";"";"";"8000";"";"";"";"";)"
                      R"("";"";"";"";"";"3,0";"goed";"7,00";"0,00";"7,00";"";"";"";"";"";"";"";"")");
  EXPECT_EQ(report(), (Lines{"GDPdU: tekst die geen geldige UTF-8 was, gelezen als windows-1252: 4 waarden (eerste: "
                         "journal.csv regel 2 kolom desc; transactions.csv regel 2 kolom jrnIDdesc; "
                         "transactions.csv regel 2 kolom TRANOMSCHR)",
                         "GDPdU: geen getal in een Numeric-kolom, leeg gelaten: 1 waarde (eerste: "
                         "transactions.csv regel 2 kolom qntity: \"x1\")",
                         "WRITE, ADFTYPE : 98",
                         "Software pakket. : Boekhouding",
                         "",
                         "Foutcode / naam        : 5  --->  amnt is geen getal: regel niet geschreven: 1 regels",
                         "Eerste                        : V/T3/ (abc C)",
                         "",
                         std::string(78, '-')}));
  EXPECT_TRUE(ErrorModule::bIsError.load());
}

// The table files have no column for the administration and write ";" as
// "," and no double quotes: two transactions that come to one journal and
// number in transactions.csv (two years numbering from 1, numbers that the
// cleaning makes equal) are named, as is every value the cleaning changes.
// Written twice, the second run names the same; a source without such
// values names nothing.
TEST_F(GdpduExport, TransactionsOneNumberInTheArchiveAndCleanedValuesAreNamed) {
  // Each clash is a pair of transactions with two lines each: number 1 in 2023 and 2024, T;2 and
  // T,2, and Café once as UTF-8 and once as windows-1252. T3 has no partner and must not be named.
  // The raw text is interrupted around the é because an escape for a byte has no meaning inside a
  // raw string.
  exec(R"(
    INSERT INTO Algemeen (fiscalYear, companyIdent, companyName) VALUES ('2023', 'A1', 'Jansen; "Zn"'),
      ('2024', 'A1', 'Jansen; "Zn"');
    INSERT INTO Grootboek (accID, accDesc, accTp, companyIdent, fiscalYear) VALUES
      ('1000', 'Kas', 'B', 'A1', '2023'), ('1000', 'Kas', 'B', 'A1', '2024');
    INSERT INTO Transactieregels (jrnID, periodNumber, Trnr, trDt, accID, desc, amnt, amntTp, companyIdent,
      fiscalYear) VALUES
      ('M', '1', '1', '2023-01-05', '1000', 'a', 10, 'D', 'A1', '2023'),
      ('M', '1', '1', '2023-01-05', '1000', 'b', 10, 'C', 'A1', '2023'),
      ('M', '1', '1', '2024-01-07', '1000', 'c', 20, 'D', 'A1', '2024'),
      ('M', '1', '1', '2024-01-07', '1000', 'd', 20, 'C', 'A1', '2024'),
      ('M', '2', 'T;2', '2023-02-01', '1000', 'e', 5, 'D', 'A1', '2023'),
      ('M', '2', 'T;2', '2023-02-01', '1000', 'f', 5, 'C', 'A1', '2023'),
      ('M', '2', 'T,2', '2023-02-03', '1000', 'g', 7, 'D', 'A1', '2023'),
      ('M', '2', 'T,2', '2023-02-03', '1000', 'h', 7, 'C', 'A1', '2023'),
      ('M', '3', 'T3', '2023-03-01', '1000', 'i', 1, 'D', 'A1', '2023'),
      ('M', '3', 'T3', '2023-03-01', '1000', 'j', 1, 'C', 'A1', '2023'),
      ('M', '4', 'Caf)" "\xC3\xA9" R"(', '2023-04-01', '1000', 'k', 3, 'D', 'A1', '2023'),
      ('M', '4', 'Caf)" "\xC3\xA9" R"(', '2023-04-01', '1000', 'l', 3, 'C', 'A1', '2023'),
      ('M', '4', 'Caf)" "\xE9" R"(', '2023-04-02', '1000', 'm', 4, 'D', 'A1', '2023'),
      ('M', '4', 'Caf)" "\xE9" R"(', '2023-04-02', '1000', 'n', 4, 'C', 'A1', '2023');
  )");
  DeclaratiesADF::sADFsoftware = std::string("Boekhouding");
  const Lines expected{
      "GDPdU: tekst die geen geldige UTF-8 was, gelezen als windows-1252: 2 waarden (eerste: transactions.csv regel "
      "14 kolom Trnr; transactions.csv regel 15 kolom Trnr)",
      "GDPdU: tekst met \";\" of aanhalingstekens: \";\" als \",\" geschreven, aanhalingstekens weggelaten: 3 "
      "waarden (eerste: transactions.csv regel 6 kolom Trnr; transactions.csv regel 7 kolom Trnr; generalinfo.csv)",
      "WRITE, ADFTYPE : 98",
      "Software pakket. : Boekhouding",
      "",
      "Foutcode / naam        : 5  --->  transactienummer staat in het archief ook voor een andere transactie (van "
      "een andere administratie, of een nummer dat zoals geschreven gelijk is): de regels staan onder "
      "\xC3\xA9\xC3\xA9n nummer: 6 regels",
      "Eerste                        : M/1/ (A1 2024), M/1/ (A1 2024), M/T,2/ (A1 2023), ...",
      "",
      std::string(78, '-')};
  for (int run = 0; run < 2; ++run) {
    // SetUp has already begun the first export; the second run needs a new one, or the messages of
    // the first could still be in the report.
    if (run) BeginExport("98");
    const fs::path out = dir_ / "a.zip";
    ASSERT_TRUE(gdpdu::WriteGdpdu(database(), out)) << ErrorModule::ReportText();
    EXPECT_EQ(report(), expected) << "run " << run;
    EXPECT_TRUE(ErrorModule::bIsError.load());
    // The lines themselves as stored, in their order.
    const auto lines = CrlfLines(ReadZipEntry(out, "transactions.csv"));
    ASSERT_EQ(lines.size(), 15u);
    Lines numbers;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::string rest = lines[i];
      // Removes the four fields before the transaction number, so that the text up to the next
      // semicolon is that number with its quotes. For the first line this leaves a quoted 1.
      for (int field = 0; field < 4; ++field) rest.erase(0, rest.find(';') + 1);
      numbers.push_back(rest.substr(0, rest.find(';')));
    }
    EXPECT_EQ(numbers, (Lines{"\"1\"", "\"1\"", "\"1\"", "\"1\"", "\"T,2\"", "\"T,2\"", "\"T,2\"", "\"T,2\"",
                              "\"T3\"", "\"T3\"", "\"Caf\xC3\xA9\"", "\"Caf\xC3\xA9\"", "\"Caf\xC3\xA9\"",
                              "\"Caf\xC3\xA9\""}));
  }
  // Without the second year and the cleaned values: nothing named.
  exec("DELETE FROM Transactieregels WHERE fiscalYear = '2024' OR Trnr LIKE 'T_2' OR periodNumber = '4';"
       "UPDATE Algemeen SET companyName = 'Jansen'");
  // What remains is number 1 of 2023 and T3. The underscore in the deletion stands for any one
  // character, so it took both T;2 and T,2 but not the shorter T3.
  BeginExport("98");
  ASSERT_TRUE(gdpdu::WriteGdpdu(database(), dir_ / "b.zip")) << ErrorModule::ReportText();
  EXPECT_EQ(report(), Lines{});
  EXPECT_FALSE(ErrorModule::bIsError.load());
}

// The export code "98" of the job runner and the menu writes the archive.
TEST_F(GdpduExport, TheExportCodeWritesTheArchive) {
  fill();
  // Goes through the engine instead of calling the archive writer directly. Database and target
  // are fields of the engine and must be set before WriteFormat, which receives just the code.
  RAVavide e;
  e.fDatabase = database();
  e.fAuditfileOUT = dir_ / "GDPdU.ZIP";
  ASSERT_TRUE(e.WriteFormat("98")) << ErrorModule::ReportText();
  EXPECT_EQ(ZipEntries(dir_ / "GDPdU.ZIP"), kEntries);
}

// Checks the form of the DTD text itself, without a database or an archive, so it needs no
// fixture.
TEST(GdpduDtd, DeclarationsAndLayout) {
  const std::string dtd = gdpdu::GDPdUreadwrite().GDPDUmaakDTDfile();
  EXPECT_EQ(dtd.substr(0, 5), "<?xml");
  EXPECT_EQ(dtd.find('\t'), std::string::npos);
  const auto lines = CrlfLines(dtd);
  EXPECT_EQ(lines.back(), "<!-- End Complex Types -->");
  EXPECT_EQ(lines[1], "<!--Versions available:");
  int elements = 0;
  for (const auto& l : lines) {
    // After splitting at CR LF, a CR or LF that is still inside a line would be a line ending of
    // another kind.
    EXPECT_EQ(l.find('\r'), std::string::npos);
    EXPECT_EQ(l.find('\n'), std::string::npos);
    if (!l.empty()) {
      EXPECT_NE(l.front(), ' ') << l;
      EXPECT_NE(l.back(), ' ') << l;
    }
    if (l.rfind("<!ELEMENT ", 0) == 0) ++elements;
    // The text has to declare elements only, without attribute lists.
    EXPECT_EQ(l.find("<!ATTLIST"), std::string::npos);
  }
  EXPECT_EQ(elements, 46);
  // Compares each line with the one before it, hence the start at 1: single empty lines are
  // allowed, two in a row are not.
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_FALSE(lines[i].empty() && lines[i - 1].empty()) << i;
}

TEST_F(GdpduExport, FailuresEndWithTheirBlockAndNoArchive) {
  fill();
  const fs::path out = dir_ / "GDPdU.ZIP";
  // Held by a pointer outside the cases so that one function can set the limit and another can
  // lift it again.
  std::unique_ptr<FileSizeLimit> full;
  // A case breaks something, expects the write to fail and repairs it. The number of report rows
  // tells which kind of message block is due: the 11-row block also names the last query, the
  // 9-row block has none, so its query stays empty here.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> undo;
    std::size_t rows;
    std::string query;  // "Laatste SQL opvraag" of an 11-row block
  };
  const Case cases[] = {
      {"table file cannot be written", [&] { full = std::make_unique<FileSizeLimit>(0); }, [&] { full.reset(); }, 9,
       ""},
      {"missing journal table", [&] { exec("ALTER TABLE Dagboek RENAME TO Weg"); },
       [&] { exec("ALTER TABLE Weg RENAME TO Dagboek"); }, 11,
       "SELECT jrnID, desc, jrnTp, offsetAccID, bankAccNr FROM Dagboek ORDER BY rowid"},
      {"no header table", [&] { exec("ALTER TABLE Algemeen RENAME TO Weg"); },
       [&] { exec("ALTER TABLE Weg RENAME TO Algemeen"); }, 11, "SELECT * FROM Algemeen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before the case is arranged, because with a file size limit of 0 this file could
    // not be written either.
    WriteFile(out, "oud");
    SetUp();
    c.arrange();
    EXPECT_FALSE(gdpdu::WriteGdpdu(database(), out));
    // Undone before the first assertion that can end the test, so that a failing check does not
    // leave the limit or a renamed table behind.
    c.undo();
    const auto r = report();
    ASSERT_EQ(r.size(), c.rows) << ErrorModule::ReportText();
    EXPECT_EQ(r[0], "WRITE, ADFTYPE : 98");
    EXPECT_EQ(r.back(), std::string(78, '-'));
    if (c.rows == 11) {
      EXPECT_EQ(r[5], "Laatste SQL opvraag   : " + c.query);
    }
    EXPECT_TRUE(ErrorModule::bIsError.load());
    EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
    // A failed write must not touch the archive already there. The old text would be gone if the
    // target were opened before the new archive is complete.
    EXPECT_EQ(ReadFile(out), "oud");
  }

  // A full disk while the journal lines are written.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
       "INSERT INTO Transactieregels (jrnID, accID, Trnr, trDt, desc, amnt, amntTp, companyIdent, fiscalYear) "
       "SELECT 'V', '8000', i, '2023-03-01', 'een omschrijving die ruimte kost', i, 'D', 'A1', '2023' FROM n;");
  // Starts a new export, so the report read below belongs to this attempt alone.
  SetUp();
  {
    // The 4000 added lines of 33 columns each need far more than 64 KiB, so the write gets under
    // way and breaks off between the lines, unlike the case with limit 0. The block ends the limit
    // before the steps that follow.
    FileSizeLimit limit(64 * 1024);
    EXPECT_FALSE(gdpdu::WriteGdpdu(database(), out));
  }
  auto r = report();
  ASSERT_EQ(r.size(), 9u) << ErrorModule::ReportText();
  EXPECT_EQ(r[3].rfind("Foutcode / naam        : 27  --->  ", 0), 0u) << r[3];
  // A line number other than 0 shows that the failure was met while lines were being written.
  EXPECT_NE(r[4], "Regel                             : 0");
  EXPECT_EQ(ReadFile(out), "oud");

  // A working database that is not there, and an archive folder that is not there.
  SetUp();
  // The missing database gives the longer block of 11 rows, the missing folder further down the
  // one of 9.
  EXPECT_FALSE(gdpdu::WriteGdpdu(dataDir() / "weg.sqlite", out));
  EXPECT_EQ(report().size(), 11u);
  SetUp();
  EXPECT_FALSE(gdpdu::WriteGdpdu(database(), dir_ / "geen map" / "a.zip"));
  r = report();
  ASSERT_EQ(r.size(), 9u);
  // The folder of the target must exist beforehand; a failed write may not create it.
  EXPECT_FALSE(fs::exists(dir_ / "geen map"));
  EXPECT_EQ(ReadFile(out), "oud");
  // After all these failures the folder may hold the old archive and the data folder, nothing
  // else, so a temporary file left by any attempt shows up here. Sorting is needed because a
  // directory is listed in no fixed order.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"GDPdU.ZIP", "data"}));
}

// A public sample read by the program and exported: every line, the totals.
TEST(GdpduSample, EveryLineAndTheTotals) {
  const auto in = TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  if (!fs::exists(in)) {
    if (std::getenv("CI")) FAIL() << "test data missing";
    GTEST_SKIP() << "test data missing";
  }
  TempDir dir;
  fs::create_directories(dir / "data");
  // The program itself makes the database, so the archive is compared with what a real import
  // stored.
  ASSERT_EQ(RunProgram(dir.path(), GdpduQuote(in) + " -e DBASE -o data/data.sqlite"), 0) << ReadFile(dir / "err.txt");
  const fs::path db = dir / "data" / "data.sqlite";
  std::int64_t count = 0, relations = 0, accounts = 0, journals = 0, postal = 0, street = 0;
  double signedTotal = 0;
  {
    db::Connection c(db, db::OpenMode::ReadOnly);
    count = c.queryInt(flat::kSelectionCount);
    relations = c.queryInt("SELECT count(*) FROM Relaties WHERE CUSTstatus = 'C'");
    accounts = c.queryInt("SELECT count(*) FROM Grootboek");
    journals = c.queryInt("SELECT count(*) FROM Dagboek");
    // IS NOT also keeps addresses whose relation code is NULL, which an ordinary unequal sign
    // would drop. The parameter selects the postal or the street addresses.
    const char* address = "SELECT count(*) FROM Adressen WHERE ADRESstatus = 'C' AND ADRESsoort = ? AND custSupID IS NOT '****'";
    postal = c.queryInt(address, "P");
    street = c.queryInt(address, "S");
    // Debit counts as positive and everything else as negative, each line rounded to cents first.
    // This matches the sign of the Amnt column that is added up below.
    signedTotal = c.queryDouble(
        "SELECT total(CASE WHEN t.amntTp IN ('D', 'd') THEN round(t.amnt, 2) ELSE -round(t.amnt, 2) END) "
        "FROM Transactieregels t JOIN Dagboek d ON d.jrnID = t.jrnID AND d.companyIdent = t.companyIdent AND "
        "d.fiscalYear = t.fiscalYear JOIN Grootboek g ON g.accID = t.accID AND g.companyIdent = t.companyIdent AND "
        "g.fiscalYear = t.fiscalYear");
  }
  ASSERT_GT(count, 100);
  // This test has no fixture to begin an export, so it clears the messages of earlier tests
  // itself.
  ErrorModule::ResetERROR();
  const fs::path out = dir / "GDPdU.ZIP";
  ASSERT_TRUE(gdpdu::WriteGdpdu(db, out)) << ErrorModule::ReportText();
  EXPECT_EQ(ZipIntegrityErrors(out), "");
  EXPECT_EQ(ZipEntries(out), kEntries);
  WriteFile(dir / "index.xml", ReadZipEntry(out, "index.xml"));
  const fs::path published = TestData("gdpdu/gdpdu-01-09-2004.dtd");
  EXPECT_EQ(XmlDtdErrors(dir / "index.xml", published), "");

  const auto records = [&](const std::string& name) {
    std::string text = ReadZipEntry(out, name);
    // Turning the separators into commas lets the same parser serve that reads the ordinary CSV
    // export. The size of the result is the number of rows and the heading.
    for (char& ch : text)
      if (ch == ';') ch = ',';  // the parser splits on commas; no field holds either
    return ParseCsv(text);
  };
  EXPECT_EQ(records("chartsofaccounts.csv").size(), static_cast<std::size_t>(accounts) + 1);
  EXPECT_EQ(records("relationstable.csv").size(), static_cast<std::size_t>(relations) + 1);
  EXPECT_EQ(records("journal.csv").size(), static_cast<std::size_t>(journals) + 1);
  EXPECT_EQ(records("postaladres.csv").size(), static_cast<std::size_t>(postal) + 1);
  EXPECT_EQ(records("streetadres.csv").size(), static_cast<std::size_t>(street) + 1);
  EXPECT_GT(relations, 0);
  const auto lines = CrlfLines(ReadZipEntry(out, "transactions.csv"));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(count) + 1);
  double sum = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> f;
    std::size_t at = 0;
    for (;;) {
      const auto end = lines[i].find(';', at);
      // Here at points to the opening quote of a field, and the length leaves out both quotes. In
      // "V";"B" the first field starts at 0 and its separator is at 3, which gives one character
      // from position 1. The last field has no separator behind it and runs to the end of the
      // line.
      f.push_back(lines[i].substr(at + 1, (end == std::string::npos ? lines[i].size() : end) - at - 2));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    ASSERT_EQ(f.size(), 33u) << lines[i];
    // Index 24 is Amnt, the column with the sign, so debit and credit cancel out in the sum. The
    // text -1234,50 needs its comma changed to a point before it can be read.
    std::string amount = f[24];
    std::replace(amount.begin(), amount.end(), ',', '.');
    sum += ReadNumber(amount);
  }
  // Half a cent is allowed for the rounding of binary fractions; a difference of one whole cent
  // would fail.
  EXPECT_NEAR(sum, signedTotal, 0.005);
}

}  // namespace
}  // namespace sorvex::test
