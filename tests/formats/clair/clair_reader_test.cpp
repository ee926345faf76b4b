// Reading flat audit files into the working database.
#include "formats/clair/clair_reader.h"

#include <gtest/gtest.h>

#include "core/text_utilities.h"
#include "formats/clair/clair_fixture.h"
#include "formats/xml/import_report.h"
#include "support/file_checksum.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

namespace H = clair::header;
namespace L = clair::line;
using clair::ReadFlatFile;

const std::string kHeader = HeaderRecord({{H::kSoftware, "Boekhouding"},
                                          {H::kCompanyIdent, "ADM1"},
                                          {H::kFiscalYear, "2023"},
                                          {H::kTaxRegIdent, "NL001B01"},
                                          {H::kCompanyName, "Firma"},
                                          {H::kLineCount, "3"},
                                          {H::kDateCreated, "15-01-2024"}});

class ClairReader : public ClairTest {
 protected:
  bool read(const std::vector<std::string>& lines, bool addRelationType = false) {
    return ReadFlatFile(database(), write("in.adf", File(lines)), addRelationType).ok;
  }
  // Transactieregels as the reader fills them, in file order.
  std::vector<std::string> lines() const {
    return rows("SELECT jrnID, Trnr, periodNumber, trDt, nr, accID, effDate, docRef, costID, prodID, desc, curCode, "
                "vatID, custSupID, amnt, amntTp, amntOriginalSign, sourceID, userID, companyIdent, fiscalYear "
                "FROM Transactieregels ORDER BY rowid");
  }
};

TEST_F(ClairReader, SampleFileImportsWithItsLinesAndTotals) {
  const auto file = TestData("clair/synthetic_CLAIR1.00.00.adf");
  SORVEX_NEED_TEST_DATA(file);
  const auto r = ReadFlatFile(database(), file, false);
  ASSERT_TRUE(r.ok) << ErrorModule::ReportText();
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
  EXPECT_EQ(DeclaratiesADF::sADFsoftware.get(), "Sorvex-synthetic fixture");
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 4);
  EXPECT_EQ(one("SELECT count(*), sum(CASE amntTp WHEN 'D' THEN amnt END), sum(CASE amntTp WHEN 'C' THEN amnt END) "
                "FROM Transactieregels"),
            "4|1210.0|1210.0");
  EXPECT_EQ(one("SELECT ADFtype, sourceFileName, softwareDesc, companyIdent, fiscalYear, startDate, endDate, "
                "taxRegIdent, companyName, dateCreated, curCode FROM Algemeen"),
            "1.0|synthetic_CLAIR1.00.00.adf|Sorvex-synthetic fixture|ADM01|2024|2024-01-01|2024-12-31|"
            "NL001234567B01|Voorbeeld Handel B.V.|2025-01-15|EUR");
  EXPECT_EQ(rows("SELECT custSupID, ADRESsoort, ADRESstatus, streetname, city, country, companyIdent, fiscalYear "
                 "FROM Adressen ORDER BY rowid"),
            (std::vector<std::string>{"****|S|C|Hoofdstraat 1|Utrecht|~|ADM01|2024",
                                      "D001|S|C|Kerkstraat 2|Amsterdam|NL|ADM01|2024"}));
  const auto l = lines();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "VRK|1|01|2024-01-05|1|1300|2024-01-05|F2024-001|||Factuur F2024-001|EUR||D001|1210.0|D|P|||ADM01|2024");
  EXPECT_EQ(l[1], "VRK|1|01|2024-01-05|2|8000|2024-01-05|F2024-001|KP01||Factuur F2024-001|EUR|H21|D001|1000.0|C|P|||ADM01|2024");
  EXPECT_EQ(l[3], "MEM|2|00|2024-01-01|1|1100|2024-01-01|BEGIN|||Beginbalans|EUR|||0.0|D|P|||ADM01|2024");
  EXPECT_EQ(rows("SELECT jrnID, desc, jrnTp FROM Dagboek ORDER BY rowid"),
            (std::vector<std::string>{"VRK|Verkoopboek|S", "MEM|Memoriaal|M"}));
  EXPECT_EQ(rows("SELECT accID, accDesc, accTp, leadCode FROM Grootboek ORDER BY rowid"),
            (std::vector<std::string>{"1300|Debiteuren|B|130", "8000|Omzet hoog|P|800", "1800|Te betalen btw|B|180",
                                      "1100|Bank|B|110"}));
  EXPECT_EQ(one("SELECT custSupID, CUSTstatus, custSupName, taxRegIdent, custSupTp FROM Relaties"),
            "D001|C|Klant Een|NL999999999B01|C");
}

TEST_F(ClairReader, WhatIsNoFlatAuditFileIsAFailureAndStoresNothing) {
  struct Case {
    std::string name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"eleven characters", "CLAIR1.00.0\r\n" + LineRecord({})},
      {"other version", "CLAIR2.00.00" + kHeader.substr(12) + "\r\n" + LineRecord({})},
      {"xml", "<?xml version=\"1.0\"?>\r\n<auditfile/>\r\n"},
  };
  for (const auto& c : cases) {
    SetUp();
    const auto r = ReadFlatFile(database(), write("x.adf", c.bytes), false);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_TRUE(ErrorModule::bIsError.load()) << c.name;
    EXPECT_TRUE(job::AbortRequested()) << c.name;
    EXPECT_FALSE(DeclaratiesADF::bADFklaar.load()) << c.name;
    EXPECT_EQ(one("SELECT (SELECT count(*) FROM Algemeen) + (SELECT count(*) FROM Transactieregels)"), "0") << c.name;
  }
  SetUp();
  EXPECT_FALSE(ReadFlatFile(database(), dir_ / "missing.adf", false).ok);
  EXPECT_TRUE(reportHas("Het bestand bestaat niet of is geen bestand. Er is niets ingelezen."));
  SetUp();
  EXPECT_FALSE(ReadFlatFile(dir_ / "nothing" / "data.sqlite", write("in.adf", File({kHeader})), false).ok);
  EXPECT_TRUE(reportHas("De werkdatabase kon niet worden geopend. Er is niets ingelezen."));
}

TEST_F(ClairReader, LowerCaseMarkAndHeaderOnly) {
  std::string header = kHeader;
  header.replace(0, 5, "clair");
  ASSERT_TRUE(read({header}));
  EXPECT_EQ(one("SELECT count(*) FROM Algemeen"), "1");
  EXPECT_EQ(one("SELECT count(*) FROM Transactieregels"), "0");
  EXPECT_EQ(one("SELECT (SELECT count(*) FROM Grootboek) + (SELECT count(*) FROM Dagboek) + (SELECT count(*) FROM "
                "Relaties) + (SELECT count(*) FROM Adressen)"),
            "0");
  EXPECT_FALSE(ErrorModule::bIsError.load());
}

TEST_F(ClairReader, CompanyIdentAndFiscalYear) {
  struct Case {
    std::string ident, year;
    bool unique;
    std::string company, fiscal;
  };
  const std::vector<Case> cases = {
      {"ADM1", "2023", false, "ADM1", "2023|2023-01-01|2023-12-31"},
      {"ADM1", "2023/2024", false, "ADM1", "2023|2023-01-01|2023-12-31"},
      {"ADM1", "FY23", false, "ADM1", "~|~|~"},
      {"", "2023", false, "ONB", "2023|2023-01-01|2023-12-31"},
      {"ADM1", "2023", true, "0001", "2023|2023-01-01|2023-12-31"},
  };
  for (const auto& c : cases) {
    SetUp();
    DeclaratiesADF::bUniekeCompanyID = c.unique;
    ASSERT_TRUE(read({HeaderRecord({{H::kCompanyIdent, c.ident}, {H::kFiscalYear, c.year}}),
                      LineRecord({{L::kAccount, "1000"}})}));
    EXPECT_EQ(one("SELECT companyIdent FROM Algemeen"), c.company) << c.ident;
    EXPECT_EQ(one("SELECT fiscalYear, startDate, endDate FROM Algemeen"), c.fiscal) << c.year;
    EXPECT_EQ(one("SELECT companyIdent FROM Transactieregels"), c.company);
    if (c.unique) EXPECT_EQ(DeclaratiesADF::iUniekeCompID.load(), 2);
  }
  DeclaratiesADF::bUniekeCompanyID = false;
}

TEST_F(ClairReader, AmountsAndSides) {
  struct Case {
    std::string debit, credit, amnt, tp;
  };
  const std::vector<Case> cases = {
      {"1.234,56", "0,00", "1234.56", "D"}, {"0,00", "1,234.56", "1234.56", "C"},
      {"12345", "", "123.45", "D"},         {"0,125", "0,00", "0.125", "D"},      {"", "", "0.0", "D"},
      {"-10,00", "0,00", "10.0", "C"},      {"0,00", "0,00", "0.0", "D"},
      // The transaction's balance.
      {"0,00", "113,575", "113.575", "C"},
  };
  std::vector<std::string> records{kHeader};
  for (const auto& c : cases)
    records.push_back(LineRecord({{L::kAccount, "1000"}, {L::kDebit, c.debit}, {L::kCredit, c.credit}}));
  ASSERT_TRUE(read(records));
  const auto got = rows("SELECT amnt, amntTp FROM Transactieregels ORDER BY rowid");
  ASSERT_EQ(got.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(got[i], cases[i].amnt + "|" + cases[i].tp) << cases[i].debit << " / " << cases[i].credit;
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
}

// A two-digit year is read by one stated window, and every such date is named.
TEST_F(ClairReader, TwoDigitYearsAreReadByAWindowAndNamed) {
  ASSERT_TRUE(read({kHeader, LineRecord({{L::kDate, "31-12-85"}, {L::kEffDate, "01-01-2024"}, {L::kDebit, "1,00"}}),
                    LineRecord({{L::kDate, "15-06-49"}, {L::kDebit, "1,00"}}),
                    LineRecord({{L::kDate, "150650"}, {L::kDebit, "1,00"}})}));
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "UNKNOWN||00|1985-12-31|||2024-01-01||||||||1.0|D|P|||ADM1|2023",
                         "UNKNOWN||00|2049-06-15|||||||||||1.0|D|P|||ADM1|2023",
                         "UNKNOWN||00|1950-06-15|||||||||||1.0|D|P|||ADM1|2023"}));
  const std::string report = ErrorModule::ReportText();
  EXPECT_TRUE(reportHas("Datums met een jaartal van twee cijfers: 00 tot en met 49 is gelezen als 2000 tot en met "
                        "2049, 50 tot en met 99 als 1950 tot en met 1999. Aantal: 3"))
      << report;
  EXPECT_TRUE(reportHas("  Bestand in.adf, regel 2, transactiedatum: \"31-12-85\" jaar 1985")) << report;
  EXPECT_TRUE(reportHas("  Bestand in.adf, regel 3, transactiedatum: \"15-06-49\" jaar 2049")) << report;
  EXPECT_TRUE(reportHas("  Bestand in.adf, regel 4, transactiedatum: \"150650\" jaar 1950")) << report;
}

// Bytes that are no UTF-8 are read as windows-1252, and that is said once,
// with the first line that needed it.
TEST_F(ClairReader, Windows1252LinesAreNamedOnce) {
  ASSERT_TRUE(read({kHeader, LineRecord({{L::kDescription, "Koffie"}, {L::kDebit, "1,00"}}),
                    LineRecord({{L::kDescription, "Caf\xE9"}, {L::kDebit, "1,00"}}),
                    LineRecord({{L::kDescription, "\x80 10"}, {L::kDebit, "1,00"}})}));
  EXPECT_EQ(rows("SELECT desc FROM Transactieregels ORDER BY rowid"),
            (std::vector<std::string>{"Koffie", "Caf\u00e9", "\u20ac 10"}));
  EXPECT_TRUE(reportHas("De tekst van dit bestand is geen UTF-8. Het hele bestand is gelezen als Windows-1252."))
      << ErrorModule::ReportText();
  EXPECT_TRUE(reportHas("Voor het eerst op regel 3: \"Caf\u00e9\"."));
}

TEST_F(ClairReader, AnAmountThatIsNoNumberIsNamedNotTakenAsZero) {
  ASSERT_TRUE(read({kHeader, LineRecord({{L::kDebit, "12,3x"}}), LineRecord({{L::kDebit, "5,00"}})}));
  EXPECT_EQ(rows("SELECT amnt, amntTp FROM Transactieregels ORDER BY rowid"),
            (std::vector<std::string>{"~|D", "5.0|D"}));
  EXPECT_TRUE(ErrorModule::bIsError.load());
  const auto text = ErrorModule::ReportText();
  EXPECT_NE(text.find("regel 2, kolom 286, debetbedrag: \"12,3x\""), std::string::npos) << text;
}

// A side field that is neither a number nor blank beside a side that holds
// an amount: the line keeps that amount and the field is named; the header's
// totals are checked against what is stored, so the trial balance is the
// file's. Without any amount beside it the line is stored without one, and
// the header's totals then name the field with its line and column.
TEST_F(ClairReader, ASideThatIsNoAmountKeepsTheOtherSidesAmount) {
  struct Case {
    const char* what;
    std::string debit;        // of the credit line of 1000,00
    std::string credit;
    bool read;
    std::vector<std::string> lines;  // accID|amnt|amntTp
    std::string named;               // a report row (or part of one)
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"a dash", "-", "1000,00", true, {"1000|1210.0|D", "1300|210.0|C", "8000|1000.0|C"},
       "regel 4, debetbedrag: \"-\" is geen bedrag"},
      {"a letter O for a zero", "0,0O", "1000,00", true, {"1000|1210.0|D", "1300|210.0|C", "8000|1000.0|C"},
       "regel 4, debetbedrag: \"0,0O\" is geen bedrag"},
      // A NUL is read as a blank: an empty debit.
      {"a NUL", nul, "1000,00", true, {"1000|1210.0|D", "1300|210.0|C", "8000|1000.0|C"},
       "regel 4, kolom 286 (debetbedrag): 1 NUL-teken"},
      // Stored without an amount, named with its line and column; the
      // header's credit total then differs from the lines and is named too.
      {"the amount itself unreadable, the other side zero", "0,00", "1000,0O", true,
       {"1000|1210.0|D", "1300|210.0|C", "8000|0.0|D"}, "regel 4, kolom 302, creditbedrag: \"1000,0O\" (geen getal)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::string bytes = HeaderRecord({{H::kCompanyIdent, "ADM1"},
                                      {H::kFiscalYear, "2023"},
                                      {H::kLineCount, "3"},
                                      {H::kDebitTotal, "1210,00"},
                                      {H::kCreditTotal, "1210,00"}}) +
                        "\r\n";
    bytes += LineRecord({{L::kAccount, "1000"}, {L::kDebit, "1210,00"}, {L::kCredit, "0,00"}}) + "\r\n";
    bytes += LineRecord({{L::kAccount, "1300"}, {L::kDebit, "0,00"}, {L::kCredit, "210,00"}}) + "\r\n";
    std::string line = LineRecord({{L::kAccount, "8000"}, {L::kDebit, c.debit}, {L::kCredit, c.credit}});
    bytes += line + "\r\n";
    const auto r = ReadFlatFile(database(), write("in.adf", bytes), false);
    const std::string report = ErrorModule::ReportText();
    EXPECT_EQ(r.ok, c.read) << report;
    EXPECT_NE(report.find(c.named), std::string::npos) << report;
    if (!c.read) continue;
    // Grouped per account, as a trial balance shows it.
    EXPECT_EQ(rows("SELECT accID, total(amnt), amntTp FROM Transactieregels GROUP BY accID, amntTp ORDER BY accID"),
              c.lines);
  }
}

// A line's amount is stored as the file writes it, every decimal of it;
// a line with an amount on both sides books their difference and says so.
TEST_F(ClairReader, AmountsAreStoredExactlyAndBothSidesBookTheirDifference) {
  struct Case {
    std::string debit, credit;
    std::string stored;  // amnt|amntTp, as text
    std::string named;   // the report's row, or empty
  };
  const Case cases[] = {
      {"0,33333", "0,00", "0.33333|D", ""},
      {"0,00", "0,00005", "0.00005|C", ""},
      {"-12,34567", "", "12.34567|C", ""},
      {"5,00", "3,00", "2.00|D",
       "  Bestand in.adf, regel 2, debetbedrag en creditbedrag: \"5,00\" en \"3,00\" (beide met een bedrag): het "
       "verschil opgeslagen, debet 2.00"},
      {"0,1", "0,3", "0.2|C",
       "  Bestand in.adf, regel 2, debetbedrag en creditbedrag: \"0,1\" en \"0,3\" (beide met een bedrag): het "
       "verschil opgeslagen, credit 0.2"},
      {"0,00", "0,00", "0.00|D", ""},
      {"100,00", "100,00", "0.00|D",
       "  Bestand in.adf, regel 2, debetbedrag en creditbedrag: \"100,00\" en \"100,00\" (beide met een bedrag): "
       "het verschil opgeslagen, debet 0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.debit + " / " + c.credit);
    SetUp();
    ASSERT_TRUE(read({HeaderRecord({{H::kCompanyIdent, "ADM1"}, {H::kFiscalYear, "2023"}, {H::kLineCount, "1"}}),
                      LineRecord({{L::kAccount, "1000"}, {L::kDebit, c.debit}, {L::kCredit, c.credit}})}))
        << ErrorModule::ReportText();
    // The stored number is the file's decimal number, not one rounded to fewer decimals.
    const std::string amount = c.stored.substr(0, c.stored.find('|')), side = c.stored.substr(c.stored.find('|') + 1);
    EXPECT_EQ(one("SELECT (amnt = " + amount + ") || '|' || amntTp FROM Transactieregels"), "1|" + side);
    if (c.named.empty())
      EXPECT_EQ(ErrorModule::ReportText().find("het verschil opgeslagen"), std::string::npos);
    else
      EXPECT_TRUE(reportHas(c.named)) << ErrorModule::ReportText();
  }
}

TEST_F(ClairReader, MasterDataComesFromTheFirstLineOfEachKey) {
  ASSERT_TRUE(read(
      {kHeader,
       LineRecord({{L::kJournalDesc, ""}, {L::kAccount, "1000"}, {L::kAccountType, "Balan"}, {L::kAccountDesc, "Kas"},
                   {L::kRelation, "100"}, {L::kRelationKind, "D"}, {L::kRelationTax, "NL12.34.567 B01"},
                   {L::kRelationName, "Klant"}, {L::kRelationCountry, "Nederland"}}),
       LineRecord({{L::kJournalDesc, "Memoriaal"}, {L::kAccount, "1000"}, {L::kAccountType, "W&V"},
                   {L::kAccountDesc, "Anders"}, {L::kRelation, "100"}, {L::kRelationKind, "C"},
                   {L::kRelationName, "Ander"}}),
       LineRecord({{L::kJournal, "ING1"}, {L::kJournalDesc, "ING zakelijk"}, {L::kAccount, "8000"},
                   {L::kAccountType, "X"}, {L::kRelation, "200"}, {L::kRelationCountry, "Atlantis"}}),
       LineRecord({{L::kJournal, "ing1"}, {L::kJournalDesc, "Kas"}, {L::kAccount, ""}}),
       LineRecord({{L::kJournal, "B23"}, {L::kJournalDesc, "Beginbalans 2023"}, {L::kAccount, ""}})},
      true));
  EXPECT_EQ(rows("SELECT jrnID, desc, jrnTp FROM Dagboek ORDER BY rowid"),
            (std::vector<std::string>{"UNKNOWN|Onbekend / geen dagboek omschrijving|Z", "ING1|ING zakelijk|B",
                                      "B23|Beginbalans 2023|O"}));
  EXPECT_EQ(rows("SELECT accID, accDesc, accTp FROM Grootboek ORDER BY rowid"),
            (std::vector<std::string>{"1000|Kas|B", "8000||X", "||"}));
  EXPECT_EQ(rows("SELECT custSupID, custSupName, taxRegIdent, custSupTp FROM Relaties ORDER BY rowid"),
            (std::vector<std::string>{"C100|Klant|NL1234567B01|C", "B200|||B"}));
  EXPECT_EQ(rows("SELECT custSupID, country FROM Adressen WHERE custSupID <> '****' ORDER BY rowid"),
            (std::vector<std::string>{"C100|NL", "B200|Atlantis"}));
  EXPECT_EQ(rows("SELECT jrnID, custSupID FROM Transactieregels ORDER BY rowid"),
            (std::vector<std::string>{"UNKNOWN|C100", "UNKNOWN|S100", "ING1|B200", "ing1|", "B23|"}));
}

TEST_F(ClairReader, ShortLinesAreStoredAndNamedInAWarning) {
  std::vector<std::string> records{kHeader};
  for (int n = 2; n <= 10; ++n) {
    // Four debits and four credits: the transaction balances.
    const bool credit = n == 3 || n == 5 || n == 7 || n == 10;
    std::string r = LineRecord({{L::kAccount, "1000"}, {credit ? L::kCredit : L::kDebit, "1,00"}});
    if (n == 7) r.resize(clair::kShortLine - 1);
    if (n == 8) r.resize(clair::kShortLine);
    if (n == 9) r.clear();
    records.push_back(r);
  }
  ASSERT_TRUE(read(records));
  // The empty line 9 is no journal line.
  EXPECT_EQ(one("SELECT count(*) FROM Transactieregels"), "8");
  EXPECT_EQ(rows("SELECT jrnID, amnt, amntTp FROM Transactieregels WHERE accID = ''"), std::vector<std::string>{});
  EXPECT_EQ(report(), (std::vector<std::string>{
                          "READ, ADFTYPE : 10", "Software pakket. : Boekhouding", "",
                          "Er zijn regels in de auditfile die minder lang zijn dan. verwacht. Mogelijk",
                          "kunnen er fouten in de auditfile zitten.", "",
                          "De volgende regel(s) zijn mogelijk onjuist      : ", "7 | ", "",
                          std::string(78, '-')}));
}

TEST_F(ClairReader, MonthFirstDatesAreSwappedOnThisFilesLinesOnly) {
  // The header's creation date is one of the file's dates: here it reads
  // month first only.
  std::string usHeader = kHeader;
  usHeader.replace(H::kDateCreated.start - 1, H::kDateCreated.width, "01-15-2024");
  ASSERT_TRUE(read({kHeader, LineRecord({{L::kDate, "01-05-2023"}, {L::kEffDate, "01-05-2023"}})}));
  EXPECT_FALSE(ErrorModule::bIsError.load());
  ASSERT_TRUE(ReadFlatFile(database(),
                           write("us.adf", File({usHeader, LineRecord({{L::kDate, "01252023"}, {L::kEffDate, "02-01-2023"}}),
                                                 LineRecord({{L::kDate, ""}, {L::kEffDate, "03-04-2023"}})})),
                           false)
                  .monthFirst);
  EXPECT_EQ(report(), (std::vector<std::string>{
                          "READ, ADFTYPE : 10", "Software pakket. : Boekhouding", "",
                          "De datums in dit bestand staan met de maand voor de dag: regel 1, aanmaakdatum "
                          "\"01-15-2024\" bestaat alleen zo, en geen datum bestaat alleen met de dag voor de maand.",
                          "Dag en maand zijn daarom in alle datums van dit bestand omgewisseld.",
                          "", "Bestand               : us.adf", std::string(78, '-')}));
  // The dashed form decides as well.
  ASSERT_TRUE(ReadFlatFile(database(),
                           write("streep.adf", File({usHeader, LineRecord({{L::kDate, "01-25-2023"}, {L::kEffDate, "05-01-2024"}})})),
                           false)
                  .monthFirst);
  EXPECT_EQ(rows("SELECT trDt, effDate FROM Transactieregels ORDER BY rowid"),
            (std::vector<std::string>{"2023-05-01|2023-05-01", "2023-01-25|2023-02-01", "2023-03-04|2023-03-04",
                                      "2023-01-25|2024-05-01"}));
  EXPECT_EQ(rows("SELECT sourceFileName, dateCreated FROM Algemeen ORDER BY rowid"),
            (std::vector<std::string>{"in.adf|2024-01-15", "us.adf|2024-01-15", "streep.adf|2024-01-15"}));
}

// The order of day and month is one for the whole file: a date that reads one
// way only decides it. A file that needs both orders keeps every date as it
// reads and names those that read month first.
TEST_F(ClairReader, DateOrderIsDecidedFromTheWholeFile) {
  const std::string heading = "READ, ADFTYPE : 10";
  const std::string software = "Software pakket. : Boekhouding";
  const std::string dashes(78, '-');
  struct Case {
    const char* name;
    std::vector<std::string> dates;  // transaction dates, lines 2 onwards
    std::vector<std::string> stored;
    bool monthFirst;
    std::vector<std::string> report;
  };
  const std::vector<Case> cases = {
      {"day first",
       {"31-12-2024", "05-06-2024", "5-6-24"},
       {"2024-12-31", "2024-06-05", "2024-06-05"},
       false,
       {heading, software, "",
        "Datums met een jaartal van twee cijfers: 00 tot en met 49 is gelezen als 2000 tot en met 2049, 50 tot en "
        "met 99 als 1950 tot en met 1999. Aantal: 1",
        "  Bestand in.adf, regel 4, transactiedatum: \"5-6-24\" jaar 2024", "", dashes}},
      {"both ways only", {"05-06-2024", "01-02-2024"}, {"2024-06-05", "2024-02-01"}, false, {}},
      {"month first",
       {"05-06-2024", "12-31-2024", "01-02-2024"},
       {"2024-05-06", "2024-12-31", "2024-01-02"},
       true,
       {heading, software, "",
        "De datums in dit bestand staan met de maand voor de dag: regel 3, transactiedatum \"12-31-2024\" bestaat "
        "alleen zo, en geen datum bestaat alleen met de dag voor de maand.",
        "Dag en maand zijn daarom in alle datums van dit bestand omgewisseld.", "",
        "Bestand               : in.adf", dashes}},
      {"both orders",
       {"31-12-2024", "05-06-2024", "12-30-2024", "13-01-2024", "01-13-2024"},
       {"2024-12-31", "2024-06-05", "2024-12-30", "2024-01-13", "2024-01-13"},
       false,
       {heading, software, "",
        "Datums in twee volgordes: sommige datums bestaan alleen met de dag voor de maand (regel 2, transactiedatum "
        "\"31-12-2024\"), andere alleen met de maand voor de dag.",
        "Elke datum is gelezen met de dag voor de maand, behalve deze, die alleen met de maand voor de dag bestaan. "
        "Aantal: 2",
        "  Bestand in.adf, regel 4, transactiedatum: \"12-30-2024\" gelezen als 2024-12-30",
        "  Bestand in.adf, regel 6, transactiedatum: \"01-13-2024\" gelezen als 2024-01-13", "", dashes}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::vector<std::string> records{HeaderRecord({{H::kSoftware, "Boekhouding"}})};
    for (const auto& d : c.dates) records.push_back(LineRecord({{L::kDate, d}, {L::kEffDate, "01-01-2024"}}));
    const auto r = ReadFlatFile(database(), write("in.adf", File(records)), false);
    ASSERT_TRUE(r.ok) << ErrorModule::ReportText();
    EXPECT_EQ(r.monthFirst, c.monthFirst);
    EXPECT_EQ(rows("SELECT trDt FROM Transactieregels ORDER BY rowid"), c.stored);
    EXPECT_EQ(rows("SELECT DISTINCT effDate FROM Transactieregels"), std::vector<std::string>{"2024-01-01"});
    EXPECT_EQ(report(), c.report);
  }
}

// Whole files, files cut off or padded at their end, and files that disagree
// with their header: what is stored, or the message of the refusal (and the
// working database stays as it was).
TEST_F(ClairReader, WholeCutAndPaddedFiles) {
  const auto line = [](const std::string& nr, const std::string& account, const std::string& debit,
                       const std::string& credit, const std::string& relation) {
    return LineRecord({{L::kJournal, "MEM"}, {L::kJournalDesc, "Memoriaal"}, {L::kTransaction, "1"},
                       {L::kLineNumber, nr}, {L::kDate, "05-01-2023"}, {L::kAccount, account}, {L::kDebit, debit},
                       {L::kCredit, credit}, {L::kCurrency, "EUR"}, {L::kRelation, relation},
                       {L::kRelationName, relation.empty() ? "" : "Klant"}});
  };
  const std::string l2 = line("1", "1000", "10,00", "0,00", "");
  const std::string l3 = line("2", "8000", "0,00", "10,00", "100");
  const std::string l4 = line("3", "9999", "0,00", "0,00", "");
  const auto joined = [](std::vector<std::string> lines, bool announce = true) {
    if (announce) Announce(lines);
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
  };
  const std::string whole = joined({kHeader, l2, l3});
  const std::string unclosed = whole.substr(0, whole.size() - 2);
  const std::size_t lastStart = kHeader.size() + 2 + l2.size() + 2;
  const std::vector<std::string> wholeRows = {"1|1000|10.0|D|EUR|", "2|8000|10.0|C|EUR|100"};
  const auto cut = [](int column) {
    return "Het bestand is afgekapt: regel 3 houdt op bij kolom " + std::to_string(column) +
           ", zonder regeleinde (een volledige boekingsregel telt 496 tekens). Een onvolledig bestand wordt niet "
           "ingelezen.";
  };
  // A line that stops before its amounts, whatever ends it.
  const auto cutShort = [](int line, int column) {
    return "Het bestand is afgekapt: regel " + std::to_string(line) + " houdt op bij kolom " + std::to_string(column) +
           ", voor de bedragen (een volledige boekingsregel telt 496 tekens). Een onvolledig bestand wordt niet "
           "ingelezen.";
  };
  const std::string nul(200, '\0');
  std::vector<std::string> fewer = {kHeader, l2, l3, l4};
  Announce(fewer);
  fewer.pop_back();
  std::vector<std::string> more = {kHeader, l2, l3};
  Announce(more);
  more.push_back(l4);

  struct Case {
    std::string name;
    std::string bytes;
    std::vector<std::string> stored;  // when read
    std::string refusal;              // when refused
  };
  const std::vector<Case> cases = {
      {"whole", whole, wholeRows, ""},
      {"last line without its line end", unclosed, wholeRows, ""},
      {"an empty line after the last", whole + "\r\n", wholeRows, ""},
      {"a line of spaces after the last", whole + "      \r\n", wholeRows, ""},
      {"spaces without a line end after the last", whole + "   ", wholeRows, ""},
      {"a line of spaces between lines", joined({kHeader, l2, std::string(20, ' '), l3}), wholeRows, ""},
      {"Ctrl-Z after the last line end", whole + "\x1A", wholeRows, ""},
      {"Ctrl-Z right after the last record", unclosed + "\x1A", wholeRows, ""},
      // What DOS software leaves at the end: Ctrl-Z, then line ends or NUL bytes.
      {"Ctrl-Z and CR LF after the last line end", whole + "\x1A\r\n", wholeRows, ""},
      {"Ctrl-Z and NUL padding after the last line end", whole + "\x1A" + nul, wholeRows, ""},
      {"Ctrl-Z, CR LF and NUL padding", whole + "\x1A\r\n" + nul, wholeRows, ""},
      {"Ctrl-Z and CR LF right after the last record", unclosed + "\x1A\r\n", wholeRows, ""},
      {"Ctrl-Z and NUL padding right after the last record", unclosed + "\x1A" + nul, wholeRows, ""},
      {"two Ctrl-Z and line ends", whole + "\x1A\x1A\r\n\r\n", wholeRows, ""},
      {"a line of tabs and spaces between lines", joined({kHeader, l2, "\t \t", l3}), wholeRows, ""},
      {"a tab-only line after the last", whole + "\t\r\n", wholeRows, ""},
      {"the last line cut short with its line end", whole.substr(0, lastStart + 99) + "\r\n", {}, cutShort(3, 100)},
      {"the last line cut short before Ctrl-Z", whole.substr(0, lastStart + 99) + "\x1A", {}, cutShort(3, 100)},
      {"a line cut short between lines", joined({kHeader, l2.substr(0, 90), l3}), {}, cutShort(2, 91)},
      {"cut at column 100", whole.substr(0, lastStart + 99), {}, cut(100)},
      {"cut at column 316", whole.substr(0, lastStart + 315), {}, cut(316)},
      {"cut at column 317", whole.substr(0, lastStart + 316), {}, cut(317)},
      {"cut inside the currency", whole.substr(0, lastStart + 324), {}, cut(325)},
      {"cut inside the relation", whole.substr(0, lastStart + 400), {}, cut(401)},
      {"cut at the last column", whole.substr(0, lastStart + 495), {}, cut(496)},
      {"one line too many", joined(more, false), {},
       "De kopregel noemt 2 boekingsregels, maar het bestand bevat er 3: meer regels dan de kopregel noemt (de "
       "laatste boekingsregel is regel 4). Het bestand wordt niet ingelezen."},
      {"one line too few", joined(fewer, false), {},
       "De kopregel noemt 3 boekingsregels, maar het bestand bevat er 2: minder regels dan de kopregel noemt; het "
       "bestand houdt op bij regel 3. Een onvolledig bestand wordt niet ingelezen."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // An administration read before stays as it was after a refusal.
    ASSERT_TRUE(ReadFlatFile(database(), write("eerder.adf", whole), false).ok);
    ErrorModule::ResetERROR();
    headRows_ = ErrorModule::Rows().size();
    const std::string before = FileChecksum(database());
    const auto r = ReadFlatFile(database(), write("in.adf", c.bytes), false);
    const std::string query =
        "SELECT nr, accID, amnt, amntTp, curCode, custSupID FROM Transactieregels WHERE rowid > 2 ORDER BY rowid";
    if (c.refusal.empty()) {
      EXPECT_TRUE(r.ok) << ErrorModule::ReportText();
      EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
      EXPECT_EQ(rows(query), c.stored);
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_TRUE(reportHas(c.refusal)) << ErrorModule::ReportText();
      EXPECT_EQ(FileChecksum(database()), before);
    }
  }
}

// The header's totals are held against the lines' amounts added as written,
// each rounded to the cent half away from zero, and named where they differ:
// a binary sum of 0,125 and 0,880 lands just under 1,005 and would round the
// other way.
TEST_F(ClairReader, HeaderTotalsAgainstTheExactSumOfTheLines) {
  const auto times = [](const std::string& amount, std::size_t n) { return std::vector<std::string>(n, amount); };
  const auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const auto differ = [](const std::string& side, const std::string& header, const std::string& lines) {
    const bool debit = side == "debettotaal";
    return std::string("  Bestand in.adf, regel 1, kolom ") + (debit ? "243, " : "259, ") + side + " \"" + header +
           "\": de " + (debit ? "debetbedragen" : "creditbedragen") + " van de boekingsregels tellen op tot " + lines;
  };
  struct Case {
    std::string name;
    std::vector<std::string> debits, credits;  // one line per amount, debits first
    std::string headerDebit, headerCredit;
    std::string named;  // the report's entry; empty: the totals agree
  };
  const std::vector<Case> cases = {
      {"debits to 1,005, header rounded up", {"0,125", "0,880"}, {}, "1,01", "0,00", ""},
      {"debits to 1,005, header rounded down", {"0,125", "0,880"}, {}, "1,00", "0,00",
       differ("debettotaal", "1,00", "1,01")},
      {"credits to 1,005, header rounded up", {}, {"0,500", "0,505"}, "0,00", "1,01", ""},
      {"credits to 1,005, header rounded down", {}, {"0,500", "0,505"}, "0,00", "1,00",
       differ("credittotaal", "1,00", "1,01")},
      {"both sides to 1,005", {"1,000", "0,005"}, {"0,001", "1,004"}, "1,01", "1,01", ""},
      {"negative debits to -1,005", {"-0,125", "-0,880"}, {}, "-1,01", "0,00", ""},
      {"negative debits, header rounded toward zero", {"-0,125", "-0,880"}, {}, "-1,00", "0,00",
       differ("debettotaal", "-1,00", "-1,01")},
      {"negative credits to -1,005", {}, {"-0,500", "-0,505"}, "0,00", "-1,01", ""},
      {"signs mixed on one side to 1,005", {"2,000", "-0,995"}, {}, "1,01", "0,00", ""},
      {"signs mixed on one side to -1,005", {}, {"-2,000", "0,995"}, "0,00", "-1,01", ""},
      {"just under a half cent rounds down", {"0,004999", "1,000"}, {}, "1,00", "0,00", ""},
      {"just under a half cent, header rounded up", {"0,004999", "1,000"}, {}, "1,01", "0,00",
       differ("debettotaal", "1,01", "1,00")},
      {"a negative half cent", {"0,005", "-0,010"}, {}, "-0,01", "0,00", ""},
      {"hundred lines of 0,10", times("0,10", 100), {}, "10,00", "0,00", ""},
      {"hundred lines of 0,10, header a cent short", times("0,10", 100), {}, "9,99", "0,00",
       differ("debettotaal", "9,99", "10,00")},
      {"hundred credits of 0,10 and a half cent", {}, plus(times("0,10", 100), {"0,005"}), "0,00", "10,01", ""},
      {"hundred credits of 0,10 and a half cent, header rounded down", {}, plus(times("0,10", 100), {"0,005"}), "0,00",
       "10,00", differ("credittotaal", "10,00", "10,01")},
      {"fourteen decimals", {"1.00499999999999", "0.00000000000001"}, {}, "1,01", "0,00", ""},
      {"fourteen decimals, header rounded down", {"1.00499999999999", "0.00000000000001"}, {}, "1,00", "0,00",
       differ("debettotaal", "1,00", "1,01")},
      {"exponent form", {"1.005E0"}, {}, "1,01", "0,00", ""},
      {"header with three decimals", {"1,01"}, {}, "1,005", "0,00", ""},
      {"header with three decimals, lines a cent less", {"1,00"}, {}, "1,005", "0,00",
       differ("debettotaal", "1,005", "1,00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::string bytes = HeaderRecord({{H::kCompanyIdent, "ADM1"},
                                      {H::kFiscalYear, "2023"},
                                      {H::kLineCount, std::to_string(c.debits.size() + c.credits.size())},
                                      {H::kDebitTotal, c.headerDebit},
                                      {H::kCreditTotal, c.headerCredit}}) +
                        "\r\n";
    for (const auto& d : c.debits) bytes += LineRecord({{L::kAccount, "1000"}, {L::kDebit, d}}) + "\r\n";
    for (const auto& k : c.credits) bytes += LineRecord({{L::kAccount, "8000"}, {L::kCredit, k}}) + "\r\n";
    // Read whatever the totals say.
    ASSERT_TRUE(ReadFlatFile(database(), write("in.adf", bytes), false).ok) << ErrorModule::ReportText();
    EXPECT_EQ(one("SELECT count(*) FROM Transactieregels"), std::to_string(c.debits.size() + c.credits.size()));
    const std::string text = ErrorModule::ReportText();
    if (c.named.empty())
      EXPECT_EQ(text.find("Totalen in de kopregel"), std::string::npos) << text;
    else
      EXPECT_TRUE(reportHas(c.named)) << text;
  }
}

// Header totals that are blank, left off a closed header or wrong never
// refuse the file: blank ones say nothing, wrong ones are named with their
// column, and the lines are stored as the file gives them.
TEST_F(ClairReader, HeaderTotalsAreNamedNeverARefusal) {
  const std::string d = LineRecord({{L::kJournal, "MEM"}, {L::kTransaction, "1"}, {L::kAccount, "1000"},
                                    {L::kDebit, "10,00"}, {L::kCredit, "0,00"}});
  const std::string c = LineRecord({{L::kJournal, "MEM"}, {L::kTransaction, "1"}, {L::kAccount, "8000"},
                                    {L::kDebit, "0,00"}, {L::kCredit, "10,00"}});
  std::string nan = d;
  nan.replace(L::kDebit.start - 1, 5, "NaN  ");
  // The same lines with their minus after the amount, and grouped by a space.
  const std::string dMinus = LineRecord({{L::kJournal, "MEM"}, {L::kTransaction, "1"}, {L::kAccount, "1000"},
                                         {L::kDebit, "10,00-"}, {L::kCredit, "0,00"}});
  const std::string cMinus = LineRecord({{L::kJournal, "MEM"}, {L::kTransaction, "1"}, {L::kAccount, "8000"},
                                         {L::kDebit, "0,00"}, {L::kCredit, "10,00-"}});
  const std::string dSpaced = LineRecord({{L::kJournal, "MEM"}, {L::kTransaction, "1"}, {L::kAccount, "1000"},
                                          {L::kDebit, "1 010,00"}, {L::kCredit, "0,00"}});
  const std::string cSpaced = LineRecord({{L::kJournal, "MEM"}, {L::kTransaction, "1"}, {L::kAccount, "8000"},
                                          {L::kDebit, "0,00"}, {L::kCredit, "1 010,00"}});
  const auto header = [](const std::string& debit, const std::string& credit) {
    return HeaderRecord({{H::kSoftware, "Boekhouding"},
                         {H::kCompanyIdent, "ADM1"},
                         {H::kFiscalYear, "2023"},
                         {H::kLineCount, "2"},
                         {H::kDateCreated, "15-01-2024"},
                         {H::kDebitTotal, debit},
                         {H::kCreditTotal, credit}});
  };
  const auto file = [](const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
  };
  const std::string trimmed = Trim(header("", ""));  // closed, ends after the creation date
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<std::string> stored;  // accID|amnt|amntTp; empty: refused
    std::vector<std::string> named;   // report rows; none: no warning at all
  };
  const std::string heading =
      "Totalen in de kopregel die niet gelijk zijn aan de som van de boekingsregels: de boekingsregels zijn "
      "opgeslagen zoals het bestand ze geeft. Aantal: ";
  const std::vector<std::string> both = {"1000|10.0|D", "8000|10.0|C"};
  const std::vector<Case> cases = {
      {"totals that agree", file({header("10,00", "10,00"), d, c}), both, {}},
      {"blank totals", file({header("", ""), d, c}), both, {}},
      {"one blank total", file({header("", "10,00"), d, c}), both, {}},
      {"totals left off a closed header", file({trimmed, d, c}), both, {}},
      {"a debit total off by a cent", file({header("10,01", "10,00"), d, c}), both,
       {heading + "1",
        "  Bestand in.adf, regel 1, kolom 243, debettotaal \"10,01\": de debetbedragen van de boekingsregels tellen "
        "op tot 10,00"}},
      {"both totals zero", file({header("0,00", "0,00"), d, c}), both,
       {heading + "2",
        "  Bestand in.adf, regel 1, kolom 243, debettotaal \"0,00\": de debetbedragen van de boekingsregels tellen op "
        "tot 10,00",
        "  Bestand in.adf, regel 1, kolom 259, credittotaal \"0,00\": de creditbedragen van de boekingsregels tellen "
        "op tot 10,00"}},
      {"a total that is no amount", file({header("tien", "10,00"), d, c}), both,
       {heading + "1",
        "  Bestand in.adf, regel 1, kolom 243, debettotaal \"tien\": geen bedrag; de debetbedragen van de "
        "boekingsregels tellen op tot 10,00"}},
      {"an amount that is no number under a total", file({header("10,00", "10,00"), nan, c}),
       {"1000|~|D", "8000|10.0|C"},
       {"  Bestand in.adf, regel 2, kolom 286, debetbedrag: \"NaN\" (geen getal)",
        "  Bestand in.adf, regel 1, kolom 243, debettotaal \"10,00\": de debetbedragen van de boekingsregels tellen "
        "op tot 0,00 zonder 1 debetbedrag dat geen bedrag is (het eerste: regel 2, kolom 286, \"NaN\")"}},
      // Totals written as the lines write their amounts are read as those.
      {"totals with their minus after them", file({header("10,00-", "10,00-"), dMinus, cMinus}),
       {"1000|10.0|C", "8000|10.0|D"},
       {"  Bestand in.adf, regel 1, kolom 243, debettotaal: \"10,00-\" (minteken achter het bedrag): gelezen als "
        "-10.00",
        "  Bestand in.adf, regel 1, kolom 259, credittotaal: \"10,00-\" (minteken achter het bedrag): gelezen als "
        "-10.00"}},
      {"a total with its minus after it that differs", file({header("10,00-", "10,00"), d, c}), both,
       {heading + "1",
        "  Bestand in.adf, regel 1, kolom 243, debettotaal \"10,00-\": de debetbedragen van de boekingsregels "
        "tellen op tot 10,00"}},
      {"totals grouped by spaces", file({header("1 010,00", "1 010,00"), dSpaced, cSpaced}),
       {"1000|1010.0|D", "8000|1010.0|C"},
       {"  Bestand in.adf, regel 1, kolom 243, debettotaal: \"1 010,00\" (spaties tussen de duizendtallen): gelezen "
        "als 1010.00",
        "  Bestand in.adf, regel 2, kolom 286, debetbedrag: \"1 010,00\" (spaties tussen de duizendtallen): gelezen "
        "als 1010.00"}},
      // A header the file ends in, without its line end, was cut off.
      {"a header cut off inside its totals", header("10,00", "10,00").substr(0, 250), {},
       {"De kopregel is afgekapt: hij houdt op bij kolom 251 en mist (een deel van) het aantal regels of de totalen "
        "(een volledige kopregel telt 274 tekens). Een onvolledig bestand wordt niet ingelezen."}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    const auto r = ReadFlatFile(database(), write("in.adf", k.bytes), false);
    const std::string text = ErrorModule::ReportText();
    EXPECT_EQ(r.ok, !k.stored.empty()) << text;
    EXPECT_EQ(rows("SELECT accID, amnt, amntTp FROM Transactieregels ORDER BY rowid"), k.stored);
    EXPECT_EQ(ErrorModule::bIsError.load(), !k.named.empty()) << text;
    for (const auto& n : k.named) EXPECT_TRUE(reportHas(n)) << n << "\n" << text;
  }
}

// Dutch software writes a negative amount with its minus after it: read as
// the negative it means, on the other side, and named; one that is still no
// amount is named with its line and column.
TEST_F(ClairReader, AMinusAfterTheAmountIsReadAsANegative) {
  struct Case {
    std::string debit, credit;
    std::string stored;  // amnt|amntTp
    std::string named;   // a report row
  };
  const std::vector<Case> cases = {
      {"0,00", "1000,00-", "1000.0|D",
       "  Bestand in.adf, regel 2, kolom 302, creditbedrag: \"1000,00-\" (minteken achter het bedrag): gelezen als "
       "-1000.00"},
      {"1.234,56-", "0,00", "1234.56|C",
       "  Bestand in.adf, regel 2, kolom 286, debetbedrag: \"1.234,56-\" (minteken achter het bedrag): gelezen als "
       "-1234.56"},
      {"12345-", "", "123.45|C",
       "  Bestand in.adf, regel 2, kolom 286, debetbedrag: \"12345-\" (minteken achter het bedrag): gelezen als "
       "-123.45"},
      {"5,00 -", "0,00", "5.0|C",
       "  Bestand in.adf, regel 2, kolom 286, debetbedrag: \"5,00 -\" (minteken achter het bedrag): gelezen als "
       "-5.00"},
      {"0,00", "10x-", "~", "  Bestand in.adf, regel 2, kolom 302, creditbedrag: \"10x-\" (geen getal)"},
      {"-5,00-", "0,00", "~", "  Bestand in.adf, regel 2, kolom 286, debetbedrag: \"-5,00-\" (geen getal)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.debit + " / " + c.credit);
    SetUp();
    // Blank totals: the header says nothing of the amounts.
    const std::string bytes =
        HeaderRecord({{H::kCompanyIdent, "ADM1"}, {H::kFiscalYear, "2023"}, {H::kLineCount, "1"}}) + "\r\n" +
        LineRecord({{L::kAccount, "1000"}, {L::kDebit, c.debit}, {L::kCredit, c.credit}}) + "\r\n";
    ASSERT_TRUE(ReadFlatFile(database(), write("in.adf", bytes), false).ok) << ErrorModule::ReportText();
    EXPECT_EQ(one("SELECT ifnull(CAST(amnt AS TEXT), '~') || CASE WHEN amnt IS NULL THEN '' ELSE '|' || amntTp END "
                  "FROM Transactieregels"),
              c.stored);
    EXPECT_TRUE(reportHas(c.named)) << ErrorModule::ReportText();
    // The header is never named for a line's amount.
    EXPECT_EQ(ErrorModule::ReportText().find("regel 1,"), std::string::npos) << ErrorModule::ReportText();
  }
}

// Every transaction (journal and number) whose lines, as stored, do not
// balance is named once with its difference and lines, wherever in the file
// its lines stand.
TEST_F(ClairReader, TransactionsThatDoNotBalanceAreNamed) {
  const auto line = [](const std::string& journal, const std::string& nr, const std::string& account,
                       const std::string& debit, const std::string& credit) {
    return LineRecord({{L::kJournal, journal}, {L::kTransaction, nr}, {L::kAccount, account},
                       {L::kDebit, debit}, {L::kCredit, credit}});
  };
  const std::string heading =
      "Boekingen die zoals gelezen niet in evenwicht zijn (debet min credit), zo opgeslagen. Aantal: ";
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    std::vector<std::string> named;  // the entries; none: no warning
  };
  const std::vector<Case> cases = {
      {"balanced", {line("MEM", "1", "1000", "10,00", "0,00"), line("MEM", "1", "8000", "0,00", "10,00")}, {}},
      {"a cent short",
       {line("MEM", "1", "1000", "10,00", "0,00"), line("MEM", "1", "8000", "0,00", "9,99")},
       {"Bestand in.adf, regel 2: dagboek MEM, boeking 1: 0.01; regels: 2: 1000 D 10.00; 3: 8000 C 9.99"}},
      {"balanced through a line written apart",
       {line("MEM", "1", "1000", "10,00", "0,00"), line("MEM", "2", "1000", "5,00", "0,00"),
        line("MEM", "2", "8000", "0,00", "5,00"), line("MEM", "1", "8000", "0,00", "10,00")},
       {}},
      {"unbalanced with a line written apart",
       {line("MEM", "1", "1000", "10,00", "0,00"), line("MEM", "2", "1000", "5,00", "0,00"),
        line("MEM", "2", "8000", "0,00", "5,00"), line("MEM", "1", "8000", "0,00", "12,50")},
       {"Bestand in.adf, regel 2: dagboek MEM, boeking 1: -2.50; regels: 2: 1000 D 10.00; 5: 8000 C 12.50"}},
      {"the same number in two journals",
       {line("MEM", "1", "1000", "10,00", "0,00"), line("KAS", "1", "8000", "0,00", "10,00")},
       {"Bestand in.adf, regel 2: dagboek MEM, boeking 1: 10.00; regels: 2: 1000 D 10.00",
        "Bestand in.adf, regel 3: dagboek KAS, boeking 1: -10.00; regels: 3: 8000 C 10.00"}},
      {"a line without an amount, exact decimals",
       {line("MEM", "1", "1000", "0,125", "0,00"), line("MEM", "1", "8000", "0,00", "1O,00")},
       {"Bestand in.adf, regel 2: dagboek MEM, boeking 1: 0.125; regels: 2: 1000 D 0.125; 3: 8000 D (geen bedrag)"}},
      {"no number",
       {line("", "", "1000", "1,00", "0,00"), line("", "", "8000", "0,00", "1,00"), line("", "", "1300", "2,00", "")},
       {"Bestand in.adf, regel 2: dagboek UNKNOWN, boeking (geen nummer): 2.00; regels: 2: 1000 D 1.00; 3: 8000 C "
        "1.00; 4: 1300 D 2.00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::vector<std::string> records{kHeader};
    records.insert(records.end(), c.lines.begin(), c.lines.end());
    ASSERT_TRUE(read(records)) << ErrorModule::ReportText();
    EXPECT_EQ(one("SELECT count(*) FROM Transactieregels"), std::to_string(c.lines.size()));
    if (c.named.empty()) {
      EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
      continue;
    }
    EXPECT_TRUE(reportHas(heading + std::to_string(c.named.size()))) << ErrorModule::ReportText();
    for (const auto& n : c.named) EXPECT_TRUE(reportHas("  " + n)) << n << "\n" << ErrorModule::ReportText();
  }
}

// A relation's details come from the first line that gives them, whatever
// the order of its lines; a line that gives other details is named.
TEST_F(ClairReader, RelationDetailsComeFromTheFirstLineThatGivesThem) {
  const auto line = [](const FieldValues& relation) {
    FieldValues v = {{L::kAccount, "1300"}, {L::kRelation, "100"}};
    v.insert(v.end(), relation.begin(), relation.end());
    return LineRecord(v);
  };
  const std::string bare = line({});
  const std::string full = line({{L::kRelationKind, "D"}, {L::kRelationTax, "NL12.34.56 B01"},
                                 {L::kRelationName, "Klant"}, {L::kRelationStreet, "Kerkstraat 2"},
                                 {L::kRelationPostal, "1000 AA"}, {L::kRelationCity, "Amsterdam"},
                                 {L::kRelationCountry, "Nederland"}});
  const std::string nameOnly = line({{L::kRelationName, "Klant"}, {L::kRelationCountry, "NL"}});
  const std::string other = line({{L::kRelationName, "Ander"}, {L::kRelationCity, "Utrecht"}});
  const char* relations = "SELECT custSupID, custSupName, taxRegIdent, custSupTp FROM Relaties";
  const char* addresses =
      "SELECT custSupID, streetname, postalCode, city, country FROM Adressen WHERE custSupID <> '****'";
  for (const auto& order : std::vector<std::vector<std::string>>{{full, bare, nameOnly, bare},
                                                                 {bare, bare, nameOnly, full},
                                                                 {nameOnly, bare, full, bare}}) {
    SetUp();
    std::vector<std::string> records{kHeader};
    records.insert(records.end(), order.begin(), order.end());
    ASSERT_TRUE(read(records));
    EXPECT_EQ(rows(relations), std::vector<std::string>{"100|Klant|NL123456B01|C"});
    EXPECT_EQ(rows(addresses), std::vector<std::string>{"100|Kerkstraat 2|1000 AA|Amsterdam|NL"});
    EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  }
  SetUp();
  ASSERT_TRUE(read({kHeader, bare, full, other}));
  EXPECT_EQ(rows(relations), std::vector<std::string>{"100|Klant|NL123456B01|C"});
  EXPECT_EQ(report(), (std::vector<std::string>{
                          "READ, ADFTYPE : 10", "Software pakket. : Boekhouding", "",
                          "Relaties met verschillende gegevens op verschillende regels: van elk gegeven is de eerst "
                          "gegeven waarde opgeslagen. Aantal: 2",
                          "  Bestand in.adf, regel 4, relatie 100, naam: \"Ander\" (opgeslagen: \"Klant\")",
                          "  Bestand in.adf, regel 4, relatie 100, plaats: \"Utrecht\" (opgeslagen: \"Amsterdam\")",
                          "", std::string(78, '-')}));
}

TEST_F(ClairReader, PeriodsAndNulPadding) {
  const std::vector<std::pair<std::string, std::string>> periods = {{"P3", "03"}, {"3", "03"}, {"", "00"}, {"012", "012"}};
  std::vector<std::string> records{kHeader + std::string(236, '\0')};
  for (const auto& [in, out] : periods)
    records.push_back(LineRecord({{L::kPeriod, in}, {L::kRelation, "R1"}, {L::kRelationCountry, "BE"}}) +
                      std::string(14, '\0'));
  ASSERT_TRUE(read(records));
  const auto got = rows("SELECT periodNumber, custSupID FROM Transactieregels ORDER BY rowid");
  for (std::size_t i = 0; i < periods.size(); ++i) EXPECT_EQ(got.at(i), periods[i].second + "|R1");
  EXPECT_EQ(one("SELECT country FROM Adressen WHERE custSupID = 'R1'"), "BE");
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
}

// A NUL byte inside a record stands where a character of a field belongs:
// it reads as a space, and every field holding one is named with its line,
// columns and the value stored. NULs after the record are padding.
TEST_F(ClairReader, NulInsideARecordIsNamedWithLineAndColumn) {
  const std::string nul(1, '\0');
  const auto withNuls = [&](std::string record, std::size_t column, std::size_t count) {
    record.replace(column - 1, count, std::string(count, '\0'));
    return record;
  };
  const std::string plain = LineRecord({{L::kJournal, "MEM"},
                                        {L::kTransaction, "7"},
                                        {L::kAccount, "10000"},
                                        {L::kDescription, "Factuur"},
                                        {L::kDebit, "0,00"}});
  // jrnID, Trnr, accID, desc, amnt, amntTp of the stored line.
  const char* query = "SELECT jrnID, Trnr, accID, desc, amnt, amntTp FROM Transactieregels ORDER BY rowid";
  struct Case {
    const char* name;
    std::vector<std::string> records;
    std::vector<std::string> stored;
    std::vector<std::string> ledger;  // accID of Grootboek
    std::vector<std::string> named;   // the listed entries, in order
  };
  const std::string block = "Velden met NUL-tekens binnen de regel (geen opvulling na de regel): elk NUL-teken is als "
                            "spatie gelezen; een veld van alleen NUL-tekens is leeg opgeslagen.";
  const std::vector<Case> cases = {
      {"five NULs fill the account field",
       {kHeader, withNuls(plain, 101, 5)},
       {"MEM|7||Factuur|0.0|D"},
       {""},
       {"Bestand in.adf, regel 2, kolom 101-105 (rekeningnummer): 5 NUL-tekens, gelezen als spatie; het veld is "
        "opgeslagen als \"\""}},
      {"one NUL inside a description",
       {kHeader, withNuls(plain, 259, 1)},
       {"MEM|7|10000|Fac uur|0.0|D"},
       {"10000"},
       {"Bestand in.adf, regel 2, kolom 259 (omschrijving): 1 NUL-teken, gelezen als spatie; het veld is opgeslagen "
        "als \"Fac uur\""}},
      {"two fields on one line and a NUL in the header",
       {withNuls(kHeader, 113, 2), withNuls(withNuls(plain, 56, 1), 103, 3)},
       {"MEM||10|Factuur|0.0|D"},
       {"10"},
       {"Bestand in.adf, regel 1, kolom 113-114 (bedrijfsnaam): 2 NUL-tekens, gelezen als spatie; het veld is "
        "opgeslagen als \"rma\"",
        "Bestand in.adf, regel 2, kolom 56 (boekingsnummer): 1 NUL-teken, gelezen als spatie; het veld is "
        "opgeslagen als \"\"",
        "Bestand in.adf, regel 2, kolom 103-105 (rekeningnummer): 3 NUL-tekens, gelezen als spatie; het veld is "
        "opgeslagen als \"10\""}},
      {"NUL padding after the record is no part of it",
       {kHeader + std::string(236, '\0'), plain + std::string(14, '\0'), withNuls(plain, 400, 97)},
       {"MEM|7|10000|Factuur|0.0|D", "MEM|7|10000|Factuur|0.0|D"},
       {"10000"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newDatabase();
    ErrorModule::ResetERROR();
    headRows_ = ErrorModule::Rows().size();
    ASSERT_TRUE(read(c.records)) << ErrorModule::ReportText();
    EXPECT_EQ(rows(query), c.stored);
    EXPECT_EQ(rows("SELECT accID FROM Grootboek ORDER BY rowid"), c.ledger);
    if (c.named.empty()) {
      EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
      continue;
    }
    EXPECT_TRUE(ErrorModule::bIsError.load());
    std::vector<std::string> expected = {"READ, ADFTYPE : 10", "Software pakket. : Boekhouding", "",
                                         block + " Aantal: " + std::to_string(c.named.size())};
    for (const auto& e : c.named) expected.push_back("  " + e);
    expected.push_back("");
    expected.push_back(std::string(78, '-'));
    EXPECT_EQ(report(), expected);
  }
}

// The header's line count is the progress total. A header declaring fewer
// lines than follow (a file refused once read) has its total raised while it
// is read, so the count never passes it.
TEST_F(ClairReader, ProgressNeverPassesTheDeclaredLineCount) {
  const std::string line = LineRecord({{L::kJournal, "MEM"}, {L::kAccount, "1000"}, {L::kDebit, "1,00"}});
  const struct {
    const char* declared;
    int lines;
    bool read;
    std::int64_t current, total;
  } cases[] = {{"3", 3, true, 3, 3}, {"3", 5, false, 5, 5}, {"9", 2, false, 2, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.declared) + " declared, " + std::to_string(c.lines) + " lines");
    newDatabase();
    std::string bytes = HeaderRecord({{H::kSoftware, "Boekhouding"},
                                      {H::kCompanyIdent, "ADM1"},
                                      {H::kFiscalYear, "2023"},
                                      {H::kLineCount, c.declared},
                                      {H::kDateCreated, "15-01-2024"},
                                      {H::kDebitTotal, std::to_string(c.lines) + ",00"},
                                      {H::kCreditTotal, "0,00"}}) + "\r\n";
    for (int i = 0; i < c.lines; ++i) bytes += line + "\r\n";
    EXPECT_EQ(ReadFlatFile(database(), write("in.adf", bytes), false).ok, c.read) << ErrorModule::ReportText();
    EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), c.current);
    EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), c.total);
  }
}

TEST_F(ClairReader, AFailureWhileReadingStoresNothingOfTheFile) {
  {
    db::Connection c(database());
    c.exec("CREATE TRIGGER refuse BEFORE INSERT ON Transactieregels WHEN NEW.Trnr = 'BAD' "
           "BEGIN SELECT RAISE(ABORT, 'geweigerd'); END");
  }
  std::vector<std::string> records{kHeader};
  for (int n = 2; n <= 6; ++n) records.push_back(LineRecord({{L::kTransaction, n == 5 ? "BAD" : "OK"}}));
  EXPECT_FALSE(read(records));
  EXPECT_TRUE(job::AbortRequested());
  EXPECT_EQ(one("SELECT (SELECT count(*) FROM Algemeen) + (SELECT count(*) FROM Transactieregels)"), "0");
  const auto r = report();
  // A line of text is shown as text alone: no base64 of it.
  ASSERT_EQ(r.size(), 10u) << ErrorModule::ReportText();
  EXPECT_EQ(r[0], "READ, ADFTYPE : 10");
  EXPECT_EQ(r[3].rfind("Foutcode / naam        : ", 0), 0u);
  EXPECT_NE(r[3].find("  --->  geweigerd"), std::string::npos);
  EXPECT_EQ(r[4], "Regel                             : 5");
  EXPECT_EQ(r[6], "Regel met fout leesbaar en als base64:");
  EXPECT_EQ(r[7], records[4]);
  EXPECT_EQ(r[8], "");
  EXPECT_EQ(r[9], std::string(78, '-'));
}

TEST_F(ClairReader, ACancelledReadStoresNothing) {
  std::vector<std::string> records{kHeader};
  for (int n = 0; n < 5000; ++n) records.push_back(LineRecord({{L::kAccount, "1000"}, {L::kDebit, "1,00"}}));
  job::RequestCancel();
  EXPECT_FALSE(read(records));
  EXPECT_FALSE(DeclaratiesADF::bADFklaar.load());
  EXPECT_TRUE(reportHas("De import is afgebroken door de gebruiker; de gegevens van dit bestand zijn niet opgeslagen."));
  EXPECT_EQ(one("SELECT (SELECT count(*) FROM Algemeen) + (SELECT count(*) FROM Transactieregels)"), "0");
}

}  // namespace
}  // namespace sorvex::test
