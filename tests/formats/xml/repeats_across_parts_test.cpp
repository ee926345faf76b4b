// What two parts of one set both hold is stored once, as what one file holds
// twice: payroll, point-of-sale and trip files read as the parts of one
// administration (as "Opgedeelde auditfiles samenvoegen" reads a file with
// its corrected version). Every table is compared whole with the read of
// the file the parts were cut from; a repeat with other values is named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/index_build.h"
#include "core/module_state.h"
#include "formats/payroll/xas_fixture.h"
#include "jobs/job_worker.h"
#include "support/dataset_lines.h"
#include "support/window_read.h"

namespace sorvex::test {
namespace {

using ::testing::HasSubstr;

std::string PayrollFixture() { return ReadFile(std::filesystem::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml"); }

// Replaces the first occurrence only, so a value that appears more often changes in one place. A
// text without `from` fails the test and comes back unchanged; otherwise a case meant to differ
// would quietly compare two equal files. It uses EXPECT because gtest's ASSERT macros need a
// function that returns void.
std::string Swapped(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The fixture without its second employee, and its first employee's block.
std::string WithoutSecondEmployee() {
  // Keeps everything before the second <Wrknmr> and continues at the closing tag, so the result is
  // again a complete file. It relies on the fixture holding at least two <Wrknmr> blocks and
  // dropping all that stands between the second one and </auditfile>.
  const std::string all = PayrollFixture();
  const auto first = all.find("<Wrknmr>"), second = all.find("<Wrknmr>", first + 1);
  return all.substr(0, second) + all.substr(all.find("</auditfile>"));
}
// Cuts from the first <Wrknmr> up to the second, which gives one whole block that can be put in
// front of </auditfile> to repeat the employee.
std::string FirstEmployee() {
  const std::string all = PayrollFixture();
  const auto first = all.find("<Wrknmr>"), second = all.find("<Wrknmr>", first + 1);
  return all.substr(first, second - first);
}

// A shop's day as point-of-sale software writes it (sales credit).
std::string Shop(const std::string& cashiers, const std::string& transactions) {
  // Location "Winkel" and register "1" are fixed, so any two files made here share their register
  // even when their sales differ. The test relies on this: a shared register with different sales
  // is not to be reported as a repeat.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\">"
         "<header><fiscalYear>2025</fiscalYear><startDate>2025-03-01</startDate><endDate>2025-03-02</endDate>"
         "<curCode>EUR</curCode><dateCreated>2025-03-03</dateCreated><softwareDesc>Kassa</softwareDesc>"
         "<softwareVersion>1</softwareVersion></header><company><companyIdent>K1</companyIdent><companyName>Bakkerij"
         "</companyName><employees>" + cashiers + "</employees><location><name>Winkel</name><cashregister>"
         "<registerID>1</registerID><regDesc>Kassa</regDesc>" + transactions +
         "</cashregister></location></company></auditfile>\n";
}
// The empID is always E1 and only the surname varies, so two calls with different surnames
// describe one cashier with conflicting data.
std::string Cashier(const std::string& surname) {
  return "<employee><empID>E1</empID><firstName>Anna</firstName><surname>" + surname + "</surname></employee>";
}
// The number also makes the transID, so Sale("1", ...) is X1 in every file, and the same arguments
// give an identical transaction. Its one line carries the full amount, and both refer to cashier
// E1.
std::string Sale(const std::string& nr, const std::string& day, const std::string& amount) {
  return "<cashtransaction><nr>" + nr + "</nr><transID>X" + nr + "</transID><transType>V</transType><transAmntIn>" +
         amount + "</transAmntIn><amntTp>C</amntTp><empID>E1</empID><transDate>" + day + "</transDate><transTime>"
         "09:00:00</transTime><ctLine><nr>1</nr><lineID>1</lineID><artID>A1</artID><qnt>1</qnt><lineAmntIn>" +
         amount + "</lineAmntIn><lineAmntEx>" + amount + "</lineAmntEx><amntTp>C</amntTp><empID>E1</empID>"
         "</ctLine></cashtransaction>";
}

// Employer and driver are the same in every file, so two parts differ only in the trips passed in.
std::string TripFile(const std::string& trips) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAR/1.2\">"
         "<header><fileFormat>XAR</fileFormat></header><employer><employerName>Vervoer BV</employerName>"
         "<registrationNr>R1</registrationNr></employer><drivers><driver><driverID>D</driverID></driver></drivers>"
         "<trips>" + trips + "</trips></auditfile>\n";
}
// Times and positions of the three points are fixed, so the same id and day give the same trip
// point for point. That is where the "3 punten gelijk" in the expected reports comes from.
std::string Trip(const std::string& id, const std::string& day) {
  const auto point = [&](const std::string& time, const std::string& lat) {
    return "<point><pointDateTime>" + day + "T" + time + "</pointDateTime><lat>" + lat + "</lat><lon>5.1</lon></point>";
  };
  return "<trip><tripID>" + id + "</tripID><vehicleID>V</vehicleID><driverID>D</driverID>" +
         point("08:00:00", "52.1") + point("08:30:00", "52.2") + point("09:00:00", "52.3") + "</trip>";
}

// One scenario, read twice: `alone` by itself gives the expected tables, then `parts` must give
// the same rows plus those in `extra`.
struct Case {
  const char* name;
  std::string code;                 // XAS, XAA, XAR
  std::vector<std::string> parts;   // read as the parts of one set
  std::string alone;                // the one file whose tables the read must equal
  std::vector<std::string> tables;  // compared whole
  std::vector<std::string> named;   // in the report; empty: read without a word
  // Must match the text that tablesNow makes of a row, table name included, since the rows are
  // compared as strings.
  std::vector<std::string> extra;   // rows stored beside those of `alone`, as "table: row"
};

class RepeatsAcrossParts : public PayrollImportTest {
 protected:
  // The files as the parts of one administration.
  xmlimport::XmlImportResult importParts(const std::string& code, const std::vector<std::filesystem::path>& files) {
    // A single part is read as an ordinary file, so a case can also test a repeat inside one file.
    // The option is switched off again after the read, because the next case starts with a plain
    // importAs of its whole file.
    DeclaratiesADF::bOPTIONmultiple = files.size() > 1;
    DeclaratiesADF::bMultipleOpgedeeld = true;
    auto result = importAs(code, files);
    DeclaratiesADF::bOPTIONmultiple = false;
    return result;
  }
  // Turns the tables into one sorted list of "table: row" texts. Sorting leaves out the order in
  // which rows were stored, which may differ between one file and several parts, while a row
  // stored twice still appears twice and breaks the comparison.
  std::vector<std::string> tablesNow(const std::vector<std::string>& tables) {
    std::vector<std::string> out;
    for (const auto& t : tables)
      for (auto& r : rows("SELECT * FROM " + t)) out.push_back(t + ": " + r);
    std::sort(out.begin(), out.end());
    return out;
  }
};

// The cases show different outcomes for a repeat with other values. A wage line with another
// amount is stored beside the first one, while a cashier with another surname keeps the data read
// first and adds no row. Identical repeats add nothing in either case.
TEST_F(RepeatsAcrossParts, WhatTwoPartsBothHoldIsStoredOnce) {
  const std::vector<std::string> payroll = {"werknemer",   "legitimatiebewijs", "adressen", "inkomstenverhoudingVast",
                                            "sector",      "auto",              "loontijdvak", "urenregistratie",
                                            "VariabelDetailElement", "wknrLooncomponent", "wknrGrondslagPremieloon",
                                            "looncomponent"};
  const std::vector<std::string> pos = {"Medewerkers", "Kassaregisters", "Kassatransacties", "Kassatransactieregels"};
  const std::vector<std::string> trips = {"Ritten", "Ritdetailpunten"};
  const std::string whole = PayrollFixture();
  // The repeated block goes in as the last thing before the closing tag, so it is read after both
  // employees of the fixture.
  const std::string employeeTwice = Swapped(whole, "</auditfile>", FirstEmployee() + "</auditfile>");
  // In the case with the corrected version, the first 1000.00 becomes 1100.00 in the second part.
  // The original line stays, so the expected table is that of the whole file plus the one `extra`
  // row with 1100.0, and the report names period 3, inkomstenverhouding 2 and component L001. That
  // case compares only wknrLooncomponent.
  const std::vector<Case> cases = {
      {"a set whose parts both hold the first employee, every period of it",
       "XAS",
       {WithoutSecondEmployee(), whole},
       whole,
       payroll,
       {"Bestanden deel_1.xml, deel_2.xml: werknemer met Persnr P001, 2 keer; "},
       {}},
      {"a file read with its corrected version: the period that differs is named",
       "XAS",
       {whole, Swapped(whole, "<Bdr>1000.00</Bdr>", "<Bdr>1100.00</Bdr>")},
       whole,
       {"wknrLooncomponent"},
       {"Werknemers die meer dan één deel van de set bevat met dezelfde perioden",
        "werknemer met Persnr P001, 2 keer;", "1 andere regel wel, waarvan 1 in een periode die een eerder deel ook bevat (periode 3, "
        "inkomstenverhouding 2, looncomponent L001)"},
       {"wknrLooncomponent: 123456782|P001|3|2|L001|~|~|1100.0|1"}},
      {"an employee block a file holds twice",
       "XAS",
       {employeeTwice},
       whole,
       payroll,
       {"Bestand deel_1.xml: werknemer met Persnr P001, 2 keer; "},
       {}},
      {"a shop's day in both parts",
       "XAA",
       {Shop(Cashier("Aa"), Sale("1", "2025-03-01", "10.00")),
        Shop(Cashier("Aa"), Sale("1", "2025-03-01", "10.00") + Sale("2", "2025-03-02", "7.50"))},
       Shop(Cashier("Aa"), Sale("1", "2025-03-01", "10.00") + Sale("2", "2025-03-02", "7.50")),
       pos,
       {"Bestanden deel_1.xml, deel_2.xml: kassaregister met registerID \"1\" in locatie \"Winkel\", 2 keer; "},
       {}},
      {"two days in two parts: nothing repeated, nothing named",
       "XAA",
       {Shop(Cashier("Aa"), Sale("1", "2025-03-01", "10.00")), Shop(Cashier("Aa"), Sale("2", "2025-03-02", "7.50"))},
       Shop(Cashier("Aa"), Sale("1", "2025-03-01", "10.00") + Sale("2", "2025-03-02", "7.50")),
       pos,
       {},
       {}},
      {"a cashier written twice with other values",
       "XAA",
       {Shop(Cashier("Aa") + Cashier("Aa-Bee"), Sale("1", "2025-03-01", "10.00"))},
       Shop(Cashier("Aa"), Sale("1", "2025-03-01", "10.00")),
       pos,
       {"Medewerkers die één bestand meer dan eens bevat (zelfde empID)",
        "medewerker met empID \"E1\", 2 keer; met andere gegevens: die van het eerste zijn opgeslagen"},
       {}},
      {"a cashier of two parts with other values",
       "XAA",
       {Shop(Cashier("Aa"), Sale("1", "2025-03-01", "10.00")), Shop(Cashier("Aa-Bee"), Sale("2", "2025-03-02", "7.50"))},
       Shop(Cashier("Aa"), Sale("1", "2025-03-01", "10.00") + Sale("2", "2025-03-02", "7.50")),
       pos,
       {"Locaties, artikelen en medewerkers die meer dan één deel van de set met andere gegevens bevat",
        "Bestanden deel_1.xml, deel_2.xml: medewerker met empID \"E1\", 2 keer; met andere gegevens"},
       {}},
      {"a trip written twice in one file",
       "XAR",
       {TripFile(Trip("R1", "2024-05-01") + Trip("R2", "2024-05-02") + Trip("R1", "2024-05-01"))},
       TripFile(Trip("R1", "2024-05-01") + Trip("R2", "2024-05-02")),
       trips,
       {"Ritten die één bestand meer dan eens bevat (zelfde tripID)",
        "rit met tripID \"R1\", 2 keer; 3 punten gelijk aan die van een eerder exemplaar niet nog eens opgeslagen"},
       {}},
      {"a trip in two parts",
       "XAR",
       {TripFile(Trip("R1", "2024-05-01")), TripFile(Trip("R1", "2024-05-01") + Trip("R2", "2024-05-02"))},
       TripFile(Trip("R1", "2024-05-01") + Trip("R2", "2024-05-02")),
       trips,
       {"Ritten die meer dan één deel van de set bevat (zelfde tripID)",
        "Bestanden deel_1.xml, deel_2.xml: rit met tripID \"R1\", 2 keer; 3 punten gelijk"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newDatabase();
    ErrorModule::ResetERROR();
    // Read through importAs and not importParts, so the expected rows come from a plain read of
    // one file.
    ASSERT_EQ(importAs(c.code, {write("heel.xml", c.alone)}).outcome, xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    std::vector<std::string> expected = tablesNow(c.tables);
    for (const auto& e : c.extra) expected.push_back(e);
    // The extra rows were added behind a sorted list, so it is sorted again to line up with what
    // tablesNow returns.
    std::sort(expected.begin(), expected.end());

    // A new database and a reset report keep the first read out of the second: rows left over
    // would hide a part that was not stored, and messages left over could satisfy or break the
    // checks on the report.
    newDatabase();
    ErrorModule::ResetERROR();
    std::vector<std::filesystem::path> files;
    // The names count from 1 in the order of the parts, because the expected messages speak of
    // deel_1.xml and deel_2.xml.
    for (std::size_t i = 0; i < c.parts.size(); ++i)
      files.push_back(write("deel_" + std::to_string(i + 1) + ".xml", c.parts[i]));
    ASSERT_EQ(importParts(c.code, files).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    EXPECT_EQ(tablesNow(c.tables), expected);
    const std::string report = ErrorModule::ReportText();
    for (const auto& n : c.named) EXPECT_THAT(report, HasSubstr(n));
    // Each non-empty `named` list above has a text with "keer" in it, so its absence shows that no
    // repeat was counted. Other messages in the report do not fail the case.
    if (c.named.empty()) EXPECT_EQ(report.find("keer"), std::string::npos) << report;
  }
}

// An employee block that a file holds twice, the second time with another
// SofiNr: one employee, with the first SofiNr on every row, and named.
TEST_F(RepeatsAcrossParts, AnEmployeeRepeatedWithAnotherSofiNrIsOne) {
  const std::string whole = PayrollFixture();
  // Only the SofiNr changes; the Persnr stays P001, and it is the number by which the report names
  // the repeated employee.
  const std::string other = Swapped(FirstEmployee(), "<SofiNr>123456782</SofiNr>", "<SofiNr>999999990</SofiNr>");
  ASSERT_EQ(importXas(whole, "heel.xml").outcome, xmlimport::XmlImportOutcome::Finished);
  // Ordered by rowid and not sorted by content, so the second read must store the same rows in the
  // same order. They are kept in memory because the next step replaces the database.
  const auto lines = rows("SELECT * FROM wknrLooncomponent ORDER BY rowid");
  const auto employees = rows("SELECT * FROM werknemer ORDER BY rowid");
  newDatabase();
  ErrorModule::ResetERROR();
  // The changed block stands at the end of the file, so the first SofiNr has been read before the
  // other one turns up.
  ASSERT_EQ(importXas(Swapped(whole, "</auditfile>", other + "</auditfile>"), "twee.xml").outcome,
            xmlimport::XmlImportOutcome::Finished);
  EXPECT_EQ(rows("SELECT * FROM wknrLooncomponent ORDER BY rowid"), lines);
  EXPECT_EQ(rows("SELECT * FROM werknemer ORDER BY rowid"), employees);
  // Given as a number because no address rows were kept from the first read. A third row would
  // mean that the repeated block had stored an address of its own.
  EXPECT_EQ(count("adressen"), 2);
  EXPECT_THAT(ErrorModule::ReportText(),
              HasSubstr("Bestand twee.xml: werknemer met Persnr P001, 2 keer; "));
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("de gegevens van de werknemer zelf verschillen"));
}

// Through the window's job, as "Opgedeelde auditfiles samenvoegen" reads
// them: parts that overlap give the overviews of the whole file, and a file
// with its corrected version is read, the period that differs named.
TEST_F(RepeatsAcrossParts, TheJobReadsOverlappingPartsAsTheWholeFile) {
  const auto read = [&](std::vector<std::filesystem::path> files) {
    // Worked out before the call, since std::move may leave `files` empty and the order in which
    // arguments are evaluated is not fixed.
    const bool several = files.size() > 1;
    const auto end = ReadAsTheWindow(std::move(files), database(), true, several);
    DeclaratiesADF::bOPTIONmultiple = false;
    return end;
  };
  // Collects the four analyses as plain text, each from a new ADFanalyse on the current database,
  // so the result can still be compared after a later read has changed the tables.
  const auto overviews = [&] {
    std::vector<std::vector<std::string>> out;
    for (const std::int64_t n : {1, 2, 4, 21}) {
      ADFanalyse a;
      a.fDatabase = database();
      out.push_back(Lines(a.DSanalyseXAS(n)));
    }
    return out;
  };
  const std::string whole = PayrollFixture();
  // The whole file must end as Completed, since its overviews and line count are the measure for
  // both reads that follow. They are taken at once, as the test itself calls no newDatabase
  // between the three reads.
  ASSERT_EQ(read({write("heel.xml", whole)}), jobs::JobEnd::Completed) << ErrorModule::ReportText();
  const auto alone = overviews();
  const auto lines = count("wknrLooncomponent");

  // Accepts any end but Failed, which is looser than the Completed asked of the whole file,
  // because this read has repeats to report. What it stored is judged by the overviews.
  ASSERT_NE(read({write("deel_1.xml", WithoutSecondEmployee()), write("deel_2.xml", whole)}),
            jobs::JobEnd::Failed)
      << ErrorModule::ReportText();
  EXPECT_EQ(overviews(), alone);
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("Bestanden deel_1.xml, deel_2.xml: werknemer met Persnr P001"));

  ASSERT_NE(read({write("origineel.xml", whole),
                  write("correctie.xml", Swapped(whole, "<Bdr>1000.00</Bdr>", "<Bdr>1100.00</Bdr>"))}),
            jobs::JobEnd::Failed)
      << ErrorModule::ReportText();
  // One amount differs between the two files, so exactly one line is added: the original 1000.00
  // stays and 1100.00 comes beside it. Storing every line of the second file again would give far
  // more, and overwriting would give no increase.
  EXPECT_EQ(count("wknrLooncomponent"), lines + 1);
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("waarvan 1 in een periode die een eerder deel ook bevat"));
  // Comes after the last query, so that index building is stopped before the fixture and its
  // database are torn down.
  analysis::StopIndexBuild();
}

}  // namespace
}  // namespace sorvex::test
