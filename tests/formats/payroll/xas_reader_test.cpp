// Payroll files (XAS) into the payroll tables: a full 2025 file, the rules
// of each record kind, the keys stamped on the rows below an employee and
// a pay period, and the ways a read fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>

#include "core/db.h"
#include "database/ravavide.h"
#include "database/table_sets.h"
#include "formats/payroll/xas_fixture.h"
#include "formats/xml/import_report.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Adds nothing to PayrollImportTest; the separate name keeps these tests apart from XasRepeatTest
// further down, which extends the same fixture with a helper.
class XasReaderTest : public PayrollImportTest {};

// The variable part of every pay period of the 2025 fixture, in file order;
// "{ln}" stands for the period's wage.
const std::vector<std::pair<std::string, std::string>> kVariableFields = {
    {"IndZW", "J"},         {"IndWW", "J"},           {"IndZvw", "J"},          {"IndWAO", "J"},
    {"CdZvw", "K"},         {"IndDeelnTijdspf", "N"}, {"IndVrvr", "N"},         {"IndLhKort", "J"},
    {"LbTab", "010"},       {"IndGembez", "N"},       {"Ind30Rgl", "N"},        {"IndStudSch", "N"},
    {"PrAofLg", "0.00"},    {"PrAofHg", "150.25"},    {"PrAofUit", "0.00"},     {"OpslWko", "0.00"},
    {"PrAwfLg", "80.10"},   {"PrAwfHg", "0.00"},      {"PrAwfHz", "0.00"},      {"PrAwfUit", "0.00"},
    {"PrUFO", "20.00"},     {"LnLbPh", "{ln}"},       {"LnSV", "{ln}"},         {"PrlnAofAnwLg", "0.00"},
    {"PrlnAofAnwHg", "{ln}"}, {"PrlnAofAnwUit", "0.00"}, {"PrlnWhkAnw", "{ln}"}, {"PrlnAwfAnwLg", "{ln}"},
    {"PrlnAwfAnwHg", "0.00"}, {"PrlnAwfAnwHz", "0.00"}, {"PrlnAwfAnwUit", "0.00"}, {"OpnAvwb", "0.00"},
    {"OpbAvwb", "0.00"},    {"LnInGld", "{ln}"},      {"AantVerlU", "160"},     {"BedrRntKstvPersl", "0.00"},
};

// Builds the VariabelDetailElement rows expected for one pay period. With keys
// "123456782|P001|1|1" and wage "3000.00" the LnLbPh entry becomes
// "123456782|P001|1|1|LnLbPh|3000.00". The wage must be given as the file writes it, with both
// decimals, because this table keeps the text of a value and not a number.
std::vector<std::string> VariableRows(const std::string& keys, const std::string& wage) {
  std::vector<std::string> out;
  // Only a value that is exactly "{ln}" is replaced; every other value is copied as it stands, so
  // the rows keep the order of kVariableFields.
  for (const auto& [name, value] : kVariableFields) out.push_back(keys + "|" + name + "|" + (value == "{ln}" ? wage : value));
  return out;
}

// Compares whole tables, so a column that is added, dropped or moved shows up here as well as a
// wrong value. In the expected rows "~" stands for NULL, while nothing between two bars is an
// empty text.
TEST_F(XasReaderTest, Payroll2025FileFillsEveryTableWithEveryValue) {
  const auto file = fixture("xas2025_payroll.xml");
  const auto result = importAs("XAS", {file});
  // Ends the test when the read fails, with the report as the message, since all the row checks
  // below would then fail for that one cause.
  ASSERT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  // Checked apart from the outcome, because a read can finish and still have put something in the
  // report, as the tests on repeated employees and amounts show.
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();

  // Amounts come back as numbers here: the header's wage reads 9000.5, without the closing zero
  // that a text column would keep.
  EXPECT_THAT(storedRows("SELECT * FROM Algemeen"), ElementsAre("00001|2026-01-15|2025|9000.5|3.0|01|1.0|xas2025_payroll.xml"));
  EXPECT_THAT(storedRows("SELECT * FROM Inhoudingsplichtige"),
              ElementsAre("Voorbeeld Loon BV|Vestiging Zuid|J|2025-01-01|~|N|~|~|~|10|B|~|1234AB|~|001234567L01|K123|"
                          "R42|EUR|Loonpakket|2025.1"));
  // Uses rows() and not storedRows() because the query names its columns and leaves out the
  // administration number that storedRows() expects at the end.
  EXPECT_THAT(rows("SELECT SoortHeffing, InhAmt FROM InhoudingsplichtigeHeffing ORDER BY rowid"),
              ElementsAre("EHPubUitk|125.5", "AVZeev|0.0"));
  EXPECT_THAT(storedRows("SELECT * FROM looncomponent ORDER BY rowid"),
              ElementsAre("L001|Salaris|03|B|J|01", "L002|Reiskosten|50|T|N|~", "L052|Nettoloon|52|B|N|~"));
  // The second employee has no citizen service number: its rows do not take
  // the first one's.
  EXPECT_THAT(storedRows("SELECT * FROM werknemer ORDER BY rowid"),
              ElementsAre("123456782|P001|1980-05-17|Jansen|J|van|1|0001", "~|P002|1999-12-31|Bakker|~|~|~|~"));
  EXPECT_THAT(storedRows("SELECT * FROM legitimatiebewijs ORDER BY rowid"),
              ElementsAre("123456782|P001|01|AB1234567|2020-01-01|2030-01-01|Utrecht",
                          "123456782|P001|02|NX7654321|~|2031-06-30|~"));
  EXPECT_THAT(storedRows("SELECT * FROM adressen ORDER BY rowid"),
              ElementsAre("123456782|P001|NL|2020-01-01|~|~|3511AB|Utrecht|Oudegracht|12|A|~|~|~",
                          "123456782|P001|BL|2025-06-01|~|Appartement|B-2000|Antwerpen|Meir|7b|~|Vlaanderen|BE|Belgie"));
  // The last row starts with an empty text where the werknemer row of the same employee has NULL:
  // the SofiNr stamped on rows below an employee is empty when the employee has none. The third
  // and fourth columns are the relation's running number within its employee and its own NumIV.
  EXPECT_THAT(storedRows("SELECT * FROM inkomstenverhoudingVast ORDER BY rowid"),
              ElementsAre("123456782|P001|1|1|2020-01-01|2025-02-28|~|01|~|~|15|Boekhouder|9999|~|~|45000.0",
                          "123456782|P001|2|2|2025-03-01|~|~|~|~|~|15|~|~|~|~|12000.0",
                          "|P002|1|1|2025-01-01|~|~|~|~|~|15|~|~|~|~|24000.0"));
  EXPECT_THAT(storedRows("SELECT * FROM sector"), ElementsAre("123456782|P001|1|2025-01-01|~|44"));
  EXPECT_THAT(storedRows("SELECT * FROM auto ORDER BY rowid"),
              ElementsAre("123456782|P001|1|2025-01-01|~|AB-123-C|NL|1|~|35000.0|22.0|641.67|0.0",
                          "123456782|P001|2|~|~|ZZ-999-Z|~|~|~|20000.0|~|~|~"));
  // The third column is the period number and the fourth the income relation it lies under, so
  // period 3 of P001 carries relation 2 and the first period of P002 starts again at relation 1.
  EXPECT_THAT(storedRows("SELECT * FROM loontijdvak ORDER BY rowid"),
              ElementsAre("123456782|P001|1|1|2025-01-01|2025-01-31|~", "123456782|P001|2|1|2025-02-01|2025-02-28|~",
                          "123456782|P001|3|2|2025-03-01|2025-03-31|~", "|P002|1|1|2025-01-01|2025-01-31|~"));
  EXPECT_THAT(storedRows("SELECT * FROM urenregistratie"), ElementsAre("123456782|P001|1|1|W|160.0|18.75|PRJ-7"));
  // Amounts may be negative and a component may return within one period: period 2 has L001 twice,
  // 3000.0 and -50.0, and both lines are kept.
  EXPECT_THAT(storedRows("SELECT * FROM wknrLooncomponent ORDER BY rowid"),
              ElementsAre("123456782|P001|1|1|L001|~|~|3000.0", "123456782|P001|1|1|L002|1|NL91ABNA0417164300|120.5",
                          "123456782|P001|1|1|L052|~|NL91ABNA0417164300|2100.0", "123456782|P001|2|1|L001|~|~|3000.0",
                          "123456782|P001|2|1|L001|1|~|-50.0", "123456782|P001|3|2|L001|~|~|1000.0",
                          "123456782|P001|3|2|L052|~|NL91ABNA0417164300|700.0", "|P002|1|1|L001|~|~|2000.5",
                          "|P002|1|1|L052|~|NL20INGB0001234567|1500.25"));

  // Four periods of 36 fields each give 144 expected rows, joined in file order to match the ORDER
  // BY rowid below.
  std::vector<std::string> variable;
  // Each pair holds the key columns of a period and its wage as text. P002 has no SofiNr, so its
  // keys start with a bar.
  for (const auto& [keys, wage] : std::vector<std::pair<std::string, std::string>>{
           {"123456782|P001|1|1", "3000.00"},
           {"123456782|P001|2|1", "3000.00"},
           {"123456782|P001|3|2", "1000.00"},
           {"|P002|1|1", "2000.50"}}) {
    const auto part = VariableRows(keys, wage);
    variable.insert(variable.end(), part.begin(), part.end());
  }
  EXPECT_THAT(storedRows("SELECT * FROM VariabelDetailElement ORDER BY rowid"), ElementsAreArray(variable));
  // Record kinds for which this file must leave no row; EachRecordTakesItsFieldsAndKeys covers the
  // first three with small files of their own.
  for (const char* empty : {"specPremieSectorfonds", "Basics", "wknrGrondslagPremieloon", "inkomstenverhoudingVariabel"})
    EXPECT_EQ(count(empty), 0) << empty;

  // The total is the header's wage (9000.50); the counter adds the period
  // amounts and drops the fraction after each one (3000 + 120.5 + 2100 +
  // 3000 - 50 + 1000 + 700 + 2000.5 + 1500.25). The count passes the wage,
  // so the total rises with it: the count never stands past the total.
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 13370);
  // Added without dropping anything the amounts come to 13371.25. The counter loses .5 at 120.5,
  // .5 at 2000.5 and .25 at 1500.25, which leaves 13370.
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 13370);
  EXPECT_EQ(DeclaratiesADF::sADFsoftware.get(), "Loonpakket 2025.1");
}

// Goes through RAVavide itself and not through importAs, so the test has to do the preparation:
// set the database and the input files, create the tables, and set the type and the done flag
// before ReadXAS.
TEST_F(XasReaderTest, TheEngineReadsPayrollFilesThroughItsOwnOperation) {
  RAVavide engine;
  engine.fDatabase = database();
  engine.fAuditfileIN = {fixture("xas2025_payroll.xml")};
  // The tables must exist before ReadXAS has anywhere to put its rows, so the test stops here when
  // they cannot be made.
  ASSERT_TRUE(engine.CreateDatabaseXAS());
  DeclaratiesADF::sADFtype.set("XAS");
  // Cleared first, so that the true found after the read can only have been set by the read.
  DeclaratiesADF::bADFklaar.store(false);
  EXPECT_TRUE(engine.ReadXAS()) << ErrorModule::ReportText();
  // The type is shared static state, so it is put back to empty before the remaining checks.
  DeclaratiesADF::sADFtype.set("");
  EXPECT_TRUE(DeclaratiesADF::bADFklaar.load());
  EXPECT_THAT(rows("SELECT Persnr FROM werknemer ORDER BY rowid"), ElementsAre("P001", "P002"));
}

// Each file of the pair holds an employee of its own, so the stored keys tell which file a wage
// line came from. Both lines must have relation number 1, which shows that the numbering starts
// again for the second file's employee.
TEST_F(XasReaderTest, BothFilesOfASplitPairAreRead) {
  DeclaratiesADF::bOPTIONmultiple = true;
  // Makes a complete file with header, employee, one period and one wage line, so that either half
  // of the pair can be read without the other.
  const auto part = [](const std::string& sofi, const std::string& pers) {
    return Xas("<BrAlg><Bljr>2025</Bljr></BrAlg>" +
               Employee(sofi, pers, "<Lntdvk><Prdnr>1</Prdnr><LnPrLncmp><IdLncmp>L1</IdLncmp><Bdr>10.00</Bdr>"
                                    "</LnPrLncmp></Lntdvk>"));
  };
  const auto result = importAs("XAS", {write("loon_1.xml", part("111111110", "A")), write("loon_2.xml", part("222222220", "B"))});
  ASSERT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  EXPECT_EQ(result.filesCommitted, 2);
  EXPECT_THAT(rows("SELECT Bljr, sourceFileName FROM Algemeen ORDER BY rowid"),
              ElementsAre("2025|loon_1.xml", "2025|loon_2.xml"));
  EXPECT_THAT(rows("SELECT SofiNr, Persnr, Prdnr, inkVnr, IdLncmp, Bdr FROM wknrLooncomponent ORDER BY rowid"),
              ElementsAre("111111110|A|1|1|L1|10.0", "222222220|B|1|1|L1|10.0"));
}

// Employees stand beside their employer, not in it: a file with a second
// Inhpl cannot tell whose they are. Both employers and every employee are
// kept as one administration, and the report names each employer.
TEST_F(XasReaderTest, ASecondEmployerInOneFileIsNamed) {
  // Builds one employer with a number, a name and one wage component, L1, the same component the
  // employee's wage line uses.
  const auto employer = [](const std::string& lhnr, const std::string& name) {
    return "<Inhpl><Nm>" + name + "</Nm><Lhnr>" + lhnr + "</Lhnr><Lncmp><IdLncmp>L1</IdLncmp><LncmpCd>1</LncmpCd>"
           "</Lncmp></Inhpl>";
  };
  const std::string employee =
      Employee("111111110", "A", "<Lntdvk><Prdnr>1</Prdnr><LnPrLncmp><IdLncmp>L1</IdLncmp><Bdr>10.00</Bdr>"
                                 "</LnPrLncmp></Lntdvk>");
  // The employers are the rows expected in file order, and named is the full report entry, which
  // lists number and name of each employer in that same order.
  struct XasEmployersCase {
    const char* what;
    std::string body;
    std::vector<std::string> employers;
    const char* named;  // the report's entry, or nullptr
  };
  // The second case puts an employee after each employer, so the file has the order employer,
  // employee, employer, employee.
  const std::vector<XasEmployersCase> cases = {
      {"one employer", "<BrAlg><Bljr>2025</Bljr></BrAlg>" + employer("123456789L01", "Een BV") + employee,
       {"123456789L01|Een BV"}, nullptr},
      {"two employers", "<BrAlg><Bljr>2025</Bljr></BrAlg>" + employer("123456789L01", "Een BV") + employee +
           employer("987654321L01", "Twee BV") + Employee("222222220", "B", ""),
       {"123456789L01|Een BV", "987654321L01|Twee BV"},
       "Bestand loon.xml: 2 werkgevers: loonheffingennummer \"123456789L01\" (Een BV), loonheffingennummer "
       "\"987654321L01\" (Twee BV)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Database and report outlive a single read, so both are renewed for each case; otherwise the
    // entry of one case could satisfy or break the checks of the next.
    newDatabase();
    ErrorModule::ResetERROR();
    ASSERT_EQ(importXas(Xas(c.body)).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    // Three columns are selected but the expected rows hold two, because storedRows() takes the
    // administration number off the end of each row. It therefore has to stay the last column of
    // the query.
    EXPECT_EQ(storedRows("SELECT Lhnr, Nm, administratie FROM Inhoudingsplichtige ORDER BY rowid"), c.employers);
    // Only the case with two employers brings a second employee, so its count also shows that the
    // employee after the second employer is kept.
    EXPECT_EQ(count("werknemer"), c.named ? 2 : 1);
    const std::string report = ErrorModule::ReportText();
    // The outcome is Finished in both cases: a second employer raises the error flag and gets a
    // report entry, but the rows stay stored.
    if (c.named) {
      EXPECT_TRUE(ErrorModule::bIsError.load());
      EXPECT_THAT(report, HasSubstr("meer dan één werkgever (<Inhpl>)")) << report;
      EXPECT_THAT(report, HasSubstr(c.named)) << report;
    } else {
      // Looks only for the employer entry, so this case does not say that the report is empty.
      EXPECT_THAT(report, Not(HasSubstr("werkgever (<Inhpl>)"))) << report;
    }
  }
}

// One small file, the query to run after reading it and the rows that query must give. A query
// that starts with "SELECT *" is read with storedRows(), any other with rows(), so the way the
// query is written decides whether the administration number is expected.
struct XasCase {
  const char* name;
  std::string file;
  std::string query;
  std::vector<std::string> stored;
};

TEST_F(XasReaderTest, EachRecordTakesItsFieldsAndKeys) {
  // Three periods that differ in where Prdnr stands: before the wage line, after all records, and
  // nowhere. Line A gets 6. Line B, the hours, the G row and the X detail come before their number
  // and must still get 7. Line C must get NULL, and not the 7 of the period before it.
  const std::string twoPeriods =
      "<Lntdvk><Prdnr>6</Prdnr><LnPrLncmp><IdLncmp>A</IdLncmp></LnPrLncmp></Lntdvk>"
      "<Lntdvk><Urnreg><SrtUrnCd>W</SrtUrnCd></Urnreg><LnPrLncmp><IdLncmp>B</IdLncmp></LnPrLncmp>"
      "<GrPrln><IdGrPrLn>G</IdGrPrLn><Bdr>5</Bdr></GrPrln><InkVrhVar><X>1</X></InkVrhVar><Prdnr>7</Prdnr></Lntdvk>"
      "<Lntdvk><LnPrLncmp><IdLncmp>C</IdLncmp></LnPrLncmp></Lntdvk>";
  // Queries over several tables join them with UNION ALL and start each part with a letter, so a
  // row shows its table; the expected rows follow the order of the parts. "~" is again NULL. In
  // the birth date case "20230105" becomes "2023-01-05", while "2023015", with seven digits, and
  // "abcdefgh" both become NULL.
  const std::vector<XasCase> cases = {
      {"a Message root reads like auditfile", Xas("<BrAlg><Bljr>2024</Bljr></BrAlg>", "Message"),
       "SELECT Bljr, ADFtype FROM Algemeen", {"2024|1.0"}},
      {"the namespace declared on the envelope names the type",
       "<?xml version=\"1.0\"?><e:auditfileEnvelope xmlns:e=\"urn:envelop\" xmlns=\"" + std::string(kXas2025Namespace) +
           "\"><auditfile><BrAlg><Bljr>2024</Bljr></BrAlg></auditfile></e:auditfileEnvelope>",
       "SELECT Bljr, ADFtype FROM Algemeen", {"2024|1.0"}},
      {"so does the prefix the envelope declares",
       "<?xml version=\"1.0\"?><e:auditfileEnvelope xmlns:e=\"urn:envelop\" xmlns:s=\"" +
           std::string(kXas2025Namespace) +
           "\"><s:auditfile><s:BrAlg><s:Bljr>2024</s:Bljr></s:BrAlg></s:auditfile></e:auditfileEnvelope>",
       "SELECT Bljr, ADFtype FROM Algemeen", {"2024|1.0"}},
      {"a header without children keeps its type and file name", Xas("<BrAlg/>"),
       "SELECT * FROM Algemeen", {"~|~|~|~|~|~|1.0|loon.xml"}},
      {"employer fields, whatever their case; Lbnr fills Lhnr",
       Xas("<Inhpl><Nm>X</Nm><Lbnr>LB1</Lbnr><StrAdrNl><PC>1000AA</PC><huisnr>5</huisnr></StrAdrNl></Inhpl>"),
       "SELECT Nm, postalCode, number, Lhnr FROM Inhoudingsplichtige", {"X|1000AA|5|LB1"}},
      {"the later of Lhnr and Lbnr wins", Xas("<Inhpl><Lhnr>A</Lhnr><Lbnr>B</Lbnr></Inhpl>"),
       "SELECT Lhnr FROM Inhoudingsplichtige", {"B"}},
      {"other employer leaves are levies; an empty one has no amount",
       Xas("<Inhpl><Nm>X</Nm><EHVUT>125.50</EHVUT><EHGebrAuto/><Groep><Nm>Y</Nm><BdrX>2</BdrX></Groep></Inhpl>"),
       "SELECT SoortHeffing, InhAmt, typeof(InhAmt) FROM InhoudingsplichtigeHeffing ORDER BY rowid",
       {"EHVUT|125.5|real", "EHGebrAuto|~|null", "BdrX|2.0|real"}},
      {"wage components, sector funds and basics of the employer",
       Xas("<Inhpl><Lncmp><IdLncmp>A</IdLncmp></Lncmp><Wgf><Sect>44</Sect><RisGrp>1</RisGrp><PrLnWgf>1000.00</PrLnWgf>"
           "<PrWgf>12.5</PrWgf></Wgf><basic><basicType>01</basicType><basicID>B1</basicID><basicDesc>T</basicDesc>"
           "</basic></Inhpl>"),
       "SELECT 'L', IdLncmp, '', '' FROM looncomponent UNION ALL SELECT 'W', Sect, RisGrp, PrLnWgf || '/' || PrWgf "
       "FROM specPremieSectorfonds UNION ALL SELECT 'B', basicType, basicID, basicDesc FROM Basics",
       {"L|A||", "W|44|1|1000.0/12.5", "B|01|B1|T"}},
      {"wage components outside the employer are passed over", Xas("<Lncmp><IdLncmp>A</IdLncmp></Lncmp>"),
       "SELECT count(*) FROM looncomponent", {"0"}},
      {"dates of birth of eight digits get separators; what is no date is stored empty",
       Xas("<Wrknmr><Gebdat>20230105</Gebdat></Wrknmr><Wrknmr><Gebdat>abcdefgh</Gebdat></Wrknmr>"
           "<Wrknmr><Gebdat>2023-01-05</Gebdat></Wrknmr><Wrknmr><Gebdat>2023015</Gebdat></Wrknmr>"),
       "SELECT Gebdat FROM werknemer ORDER BY rowid", {"2023-01-05", "~", "2023-01-05", "~"}},
      {"the second Nat of an employee wins", Xas("<Wrknmr><Nat>0001</Nat><Nat>0002</Nat></Wrknmr>"),
       "SELECT Nat FROM werknemer", {"0002"}},
      {"a car outside an income relation is no car and no employee field",
       Xas("<Wrknmr><SofiNr>1</SofiNr><Auto><Kenteken>X</Kenteken><Nat>0001</Nat></Auto></Wrknmr>"),
       "SELECT (SELECT count(*) FROM auto), SofiNr, Nat FROM werknemer", {"0|1|0001"}},
      {"income relations count per employee",
       Xas("<Wrknmr><SofiNr>1</SofiNr><InkVrhVst><Auto/></InkVrhVst><InkVrhVst><Auto/><Enddat>2025-05-31</Enddat>"
           "</InkVrhVst></Wrknmr><Wrknmr><SofiNr>2</SofiNr><InkVrhVst><Auto><Enddat>2025-01-31</Enddat></Auto>"
           "</InkVrhVst></Wrknmr>"),
       "SELECT 'A', SofiNr, inkVnr, Enddat FROM auto UNION ALL SELECT 'I', SofiNr, inkVnr, Enddat FROM "
       "inkomstenverhoudingVast",
       {"A|1|1|~", "A|1|2|~", "A|2|1|2025-01-31", "I|1|1|~", "I|1|2|2025-05-31", "I|2|1|~"}},
      {"an employee without numbers takes none of the previous one",
       Xas(Employee("111", "P1", "") + "<Wrknmr><InkVrhVst><Auto/></InkVrhVst></Wrknmr>"),
       "SELECT 'I', SofiNr, Persnr FROM inkomstenverhoudingVast UNION ALL SELECT 'A', SofiNr, Persnr FROM auto",
       {"I|111|P1", "I||", "A||"}},
      {"rows of a period take its own number, also before it is read; none without one",
       Xas(Employee("1", "P", twoPeriods)),
       "SELECT 'L', Prdnr, IdLncmp FROM wknrLooncomponent UNION ALL SELECT 'U', Prdnr, SrtUrnCd FROM urenregistratie "
       "UNION ALL SELECT 'G', Prdnr, IdGrPrLn || '/' || Bdr FROM wknrGrondslagPremieloon UNION ALL SELECT 'V', Prdnr, "
       "Element FROM VariabelDetailElement UNION ALL SELECT 'T', Prdnr, '' FROM loontijdvak",
       {"L|6|A", "L|7|B", "L|~|C", "U|7|W", "G|7|G/5.0", "V|7|X", "T|6|", "T|7|", "T|~|"}},
      {"sector periods", Xas(Employee("1", "P", "<Sector><DatAanvSect>2025-01-01</DatAanvSect><DatEindSect>2025-06-30"
                                                "</DatEindSect><Sect>44</Sect></Sector><Sector/>")),
       "SELECT * FROM sector", {"1|P|1|2025-01-01|2025-06-30|44", "1|P|1|~|~|~"}},
      {"Rknr fills IbanRknr; the later one wins",
       Xas(Employee("1", "P", "<Lntdvk><Prdnr>1</Prdnr><LnPrLncmp><Rknr>123</Rknr></LnPrLncmp><LnPrLncmp><IbanRknr>NL1"
                              "</IbanRknr><Rknr>456</Rknr></LnPrLncmp></Lntdvk>")),
       "SELECT IbanRknr FROM wknrLooncomponent ORDER BY rowid", {"123", "456"}},
      {"every leaf of a variable part is a detail row; an empty one is one row of its own",
       Xas(Employee("1", "P", "<Lntdvk><Prdnr>1</Prdnr><inkvrhvar><Groep><A>1</A><b>2</b></Groep><C>3</C></inkvrhvar>"
                              "</Lntdvk><Lntdvk><Prdnr>2</Prdnr><InkVrhVar/></Lntdvk>")),
       "SELECT * FROM VariabelDetailElement ORDER BY rowid",
       {"1|P|1|1|A|1", "1|P|1|1|b|2", "1|P|1|1|C|3", "1|P|2|1|InkVrhVar|"}},
      {"group names match in any case", Xas("<wrknmr><sofinr>5</sofinr><stradrnl><Pc>X</Pc></stradrnl></wrknmr>"),
       "SELECT SofiNr, SoortAdres, Pc FROM adressen", {"5|NL|X"}},
      {"a field holding an element sets nothing; text after a child is not kept",
       Xas("<Wrknmr><SignNm><i>x</i>rest</SignNm><Voorl>J</Voorl></Wrknmr>"),
       "SELECT SignNm, Voorl FROM werknemer", {"~|J"}},
      {"nothing before the root element is read", "<?xml version=\"1.0\"?><envelope><Wrknmr><SofiNr>1</SofiNr>"
                                                  "</Wrknmr><auditfile><BrAlg/><Wrknmr><SofiNr>2</SofiNr></Wrknmr>"
                                                  "</auditfile>"
                                                  "</envelope>",
       "SELECT SofiNr FROM werknemer", {"2"}},
  };
  for (const XasCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case reads into new tables and an empty report, so row counts and relation numbers do
    // not depend on the cases before it.
    newDatabase();
    ErrorModule::ResetERROR();
    const auto result = importXas(c.file);
    // Does not stop the test, so one failing record kind still lets the other cases run.
    EXPECT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    // A whole row ends with the administration number of the read.
    EXPECT_THAT(c.query.rfind("SELECT *", 0) == 0 ? storedRows(c.query) : rows(c.query), ElementsAreArray(c.stored));
  }
}

TEST_F(XasReaderTest, WithSpecialCharactersRemovedTheyBecomeSpaces) {
  // Must be set before the import, because the characters are replaced on the way to the parser.
  DeclaratiesADF::bDeleteSpecial = true;
  importXas(Xas("<Wrknmr><SignNm>a/b*c?d#e\\f&amp;g</SignNm><Voorv>\xC3\xA9</Voorv></Wrknmr>"));
  // "&" is taken out before parsing, so the entity's name stays.
  EXPECT_THAT(rows("SELECT SignNm, Voorv FROM werknemer"), ElementsAre("a b c d e f amp;g|  "));
}

// A comma is taken as the decimal sign, so "12,50" is stored as 12.5, while "twaalf" leaves NULL
// in a row that is kept. Neither stops the read, and both texts are found in the report.
TEST_F(XasReaderTest, AmountsThatAreNotNumbersAreNamedInTheReport) {
  const auto result = importXas(Xas(Employee(
      "1", "P", "<Lntdvk><Prdnr>1</Prdnr><LnPrLncmp><Bdr>12,50</Bdr></LnPrLncmp><LnPrLncmp><Bdr>twaalf</Bdr>"
                "</LnPrLncmp></Lntdvk>")));
  EXPECT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished);
  EXPECT_THAT(rows("SELECT Bdr FROM wknrLooncomponent ORDER BY rowid"), ElementsAre("12.5", "~"));
  // The flag is up although the outcome is Finished, so a caller that looks only at the outcome
  // misses these amounts.
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("twaalf"));
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("12,50"));
}

// The file is well-formed XML and even holds a Wrknmr, but its root is neither auditfile nor
// Message. The read must then fail and not finish quietly with empty tables.
TEST_F(XasReaderTest, AFileWithoutPayrollRootStoresNothingAndSaysSo) {
  const auto result = importXas("<?xml version=\"1.0\"?><loon><Wrknmr><SofiNr>1</SofiNr></Wrknmr></loon>");
  EXPECT_EQ(result.outcome, xmlimport::XmlImportOutcome::Failed);
  EXPECT_EQ(count("werknemer"), 0);
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("geen element <auditfile> of <Message>"));
}

TEST_F(XasReaderTest, AParseErrorKeepsNoRowAndMasksCitizenNumbersInTheReport) {
  // The first employee is complete and the second closes SofiNr with the wrong tag. The zero count
  // below therefore shows that rows read before the error are taken back too.
  const auto result = importXas(Xas("<Wrknmr><SofiNr>123456782</SofiNr></Wrknmr>"
                                    "<Wrknmr><SofiNr>987654321</Sofi></Wrknmr>"));
  EXPECT_EQ(result.outcome, xmlimport::XmlImportOutcome::Failed);
  EXPECT_EQ(count("werknemer"), 0);
  // Taken as separate rows besides the joined text, because the encoded line has no label of its
  // own and is found by its distance from a heading.
  const auto report = reportRows();
  const std::string text = ErrorModule::ReportText();
  EXPECT_THAT(text, HasSubstr("Foutcode / naam        : 7  --->  "));
  EXPECT_THAT(text, Not(HasSubstr("987654321")));
  EXPECT_THAT(text, Not(HasSubstr("123456782")));
  EXPECT_THAT(text, HasSubstr("*********"));
  // The base64 row encodes the masked bytes too.
  const auto at = std::find(report.begin(), report.end(), "Regel met fout leesbaar en als base64:");
  ASSERT_NE(at, report.end());
  // The encoded text stands three rows below the heading. This check comes before the dereference,
  // so a shorter report ends the test and does not read past the end.
  ASSERT_LT(at + 3, report.end());
  const std::string& encoded = *(at + 3);
  // Base64 turns four characters into three bytes, so a buffer as long as the encoded text is
  // always large enough.
  std::string decoded(encoded.size(), '\0');
  // EVP_DecodeBlock returns a negative number on malformed input, which the next check catches. It
  // counts padding as data, so up to two zero bytes can stand at the end; the checks below
  // therefore look for a part of the text and not for equality.
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                reinterpret_cast<const unsigned char*>(encoded.data()), static_cast<int>(encoded.size()));
  ASSERT_GT(n, 0);
  decoded.resize(static_cast<std::size_t>(n));
  EXPECT_THAT(decoded, HasSubstr("<SofiNr>*********</Sofi>"));
  EXPECT_THAT(decoded, Not(HasSubstr("987654321")));
}

// Shows that a refusal by the database halfway through a file ends the read, brings the database's
// own message into the report and leaves no row of the file behind.
TEST_F(XasReaderTest, ARowTheDatabaseRefusesEndsTheReadWithItsReport) {
  {
    // The tables are created ahead of the import because a trigger needs an existing table. The
    // block closes the engine and the connection before the import starts, so neither is still
    // open on the database during the read.
    RAVavide engine;
    engine.fDatabase = database();
    ASSERT_TRUE(engine.CreateDatabaseXAS());
    db::Connection c(database(), db::OpenMode::ReadWrite);
    // Refuses only period 2 and lets period 1 through, so the file fails after a row has already
    // been accepted.
    c.exec("CREATE TRIGGER weiger BEFORE INSERT ON loontijdvak WHEN NEW.Prdnr = '2' "
           "BEGIN SELECT RAISE(ABORT, 'periode 2 geweigerd'); END");
  }
  // Period 1 is inserted without trouble, yet the count below must be zero: the whole file is
  // undone, not just the row that was refused.
  const auto result = importXas(Xas(Employee("1", "P", "<Lntdvk><Prdnr>1</Prdnr></Lntdvk><Lntdvk><Prdnr>2</Prdnr>"
                                                       "</Lntdvk><Lntdvk><Prdnr>3</Prdnr></Lntdvk>")));
  EXPECT_EQ(result.outcome, xmlimport::XmlImportOutcome::Failed);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("periode 2 geweigerd"));
  EXPECT_EQ(count("loontijdvak"), 0);
  // The done flag may not be set by a failed read; compare the engine test above, where it is true
  // after a good one.
  EXPECT_FALSE(DeclaratiesADF::bADFklaar.load());
}

// A run of eight or more digits is replaced by as many asterisks, so the length of the text does
// not change; a run of seven stays readable. Dates and amounts stay too, because their dashes and
// points break them into short runs.
TEST(MaskedErrorWindowTest, LongDigitRunsAreMaskedAlsoWhereTheWindowCutsThem) {
  // The chunk is the text being parsed, p the position of the error in it, and window the masked
  // piece expected around that position.
  struct WindowCase {
    std::string chunk;
    std::int64_t p;
    std::string window;
  };
  // Forty characters on both sides put the number at positions 40 to 51 of a text of 92. With p at
  // 75 the window starts at 45, thirty before p, and shows seven of the twelve digits. Seven alone
  // would be under the limit, so the length of the run has to be measured in the whole chunk and
  // not in the window.
  const std::string pad(40, '.');
  const std::vector<WindowCase> cases = {
      {"<SofiNr>123456782</SofiNr>", 0, "<SofiNr>*********</SofiNr>"},
      {"<a>1234567</a><b>12345678</b>", 0, "<a>1234567</a><b>********</b>"},
      // The window starts inside the number: its visible digits are masked.
      {pad + "123456789012" + pad, 75, "*******" + pad},
      {"2025-01-31 12.50", 0, "2025-01-31 12.50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chunk);
    EXPECT_EQ(xmlimport::MaskedErrorWindow(c.chunk, c.p), c.window);
  }
}

}  // namespace
}  // namespace sorvex::test

namespace sorvex::test {
namespace {

// One pay period with its variable part and two wage lines.
std::string Period(const std::string& nr, const std::string& wage) {
  // Gives four rows below a relation: the period, one detail row for LnLbPh and the wage lines A
  // and B. The report counts in the tests below rest on that number. The start date puts a zero
  // before nr, so nr has to be a single digit from 1 to 9.
  return "<Lntdvk><Prdnr>" + nr + "</Prdnr><Ingdat>2025-0" + nr + "-01</Ingdat><InkVrhVar><LnLbPh>" + wage +
         "</LnLbPh></InkVrhVar><LnPrLncmp><IdLncmp>A</IdLncmp><Bdr>" + wage +
         "</Bdr></LnPrLncmp><LnPrLncmp><IdLncmp>B</IdLncmp><Bdr>-10.00</Bdr></LnPrLncmp></Lntdvk>";
}

std::string Relation(const std::string& num, const std::string& periods) {
  // Adds one row of its own, for the relation, to those of its periods. Only NumIV and the periods
  // vary, so two copies with the same number describe the same relation.
  return "<InkVrhVst><NumIV>" + num + "</NumIV><Ingdat>2020-01-01</Ingdat><SrtInkCd>15</SrtInkCd>" + periods +
         "</InkVrhVst>";
}

// An empty sofi or pers leaves the whole element out, which makes an employee without that number
// and not one with an empty number. Besides the employee itself it always gives one address row,
// which counts in the reported number of equal rows.
std::string Worker(const std::string& sofi, const std::string& pers, const std::string& relations,
                   const std::string& name = "Jansen") {
  return "<Wrknmr>" + (sofi.empty() ? "" : "<SofiNr>" + sofi + "</SofiNr>") +
         (pers.empty() ? "" : "<Persnr>" + pers + "</Persnr>") + "<SignNm>" + name +
         "</SignNm><StrAdrNl><Pc>1000AA</Pc></StrAdrNl>" + relations + "</Wrknmr>";
}

// Declares exactly the components A and B that Period() uses, so that files built from these
// helpers are not reported for undeclared components.
const std::string kEmployer =
    "<Inhpl><Nm>Werkgever</Nm><Lncmp><IdLncmp>A</IdLncmp><LncmpCd>03</LncmpCd></Lncmp><Lncmp><IdLncmp>B</IdLncmp>"
    "<LncmpCd>51</LncmpCd></Lncmp></Inhpl>";

// Compares files by what they leave in all payroll tables together. Copies of an employee can
// bring the same rows in another order, so the rows are sorted and only their content and number
// count.
class XasRepeatTest : public PayrollImportTest {
 protected:
  // Every row of the payroll tables, in any order.
  std::vector<std::string> rowsOf(const std::string& xml) {
    // Starts from an empty database and report on each call. What a test wants to know about one
    // read, it must therefore fetch before it calls this again.
    newDatabase();
    ErrorModule::ResetERROR();
    const auto result = importXas(xml);
    EXPECT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    auto all = dumpSet(database::TableSetKind::Payroll);
    std::sort(all.begin(), all.end());
    return all;
  }
};

// An employee that a file writes more than once is one employee: its rows
// are those of the file that writes it once with everything its copies
// hold, and each key that came back is named with its count.
TEST_F(XasRepeatTest, AnEmployeeTwiceInOneFileCountsOnce) {
  const std::string p1 = Period("1", "1000.00"), p2 = Period("2", "1100.00");
  // The file named twice must give the same tables as the one named once. When named is empty
  // there is nothing to compare, and once is left empty as well.
  struct RepeatCase {
    const char* name;
    std::string twice, once;
    std::string named;  // "" when nothing is to be named
  };
  // The counts follow from the helpers. A repeated employee with both periods brings an address, a
  // relation and two times four rows, so 10 equal rows; a further copy with one period adds 1 + 1
  // + 4 and makes 16. A copy with relation 2 shares only the address and brings 5 new rows. That
  // relation must get running number 2, as in the single copy, so counting goes on across copies.
  const std::vector<RepeatCase> cases = {
      {"the same employee written twice", Worker("111", "P1", Relation("1", p1 + p2)) + Worker("111", "P1", Relation("1", p1 + p2)),
       Worker("111", "P1", Relation("1", p1 + p2)),
       "werknemer met Persnr P1, 2 keer; 10 regels gelijk aan die van een eerder exemplaar niet nog eens opgeslagen"},
      {"three times, the last with one period less",
       Worker("111", "P1", Relation("1", p1 + p2)) + Worker("222", "P2", Relation("1", p1)) +
           Worker("111", "P1", Relation("1", p1 + p2)) + Worker("111", "P1", Relation("1", p1)),
       Worker("111", "P1", Relation("1", p1 + p2)) + Worker("222", "P2", Relation("1", p1)),
       "werknemer met Persnr P1, 3 keer; 16 regels gelijk"},
      {"each period in its own copy of the employee",
       Worker("111", "P1", Relation("1", p1)) + Worker("111", "P1", Relation("1", p2)),
       Worker("111", "P1", Relation("1", p1 + p2)),
       "werknemer met Persnr P1, 2 keer; 2 regels gelijk aan die van een eerder exemplaar niet nog eens opgeslagen, "
       "4 andere regels wel"},
      {"a second income relation in the second copy keeps its own number",
       Worker("111", "P1", Relation("1", p1)) + Worker("111", "P1", Relation("2", p2)),
       Worker("111", "P1", Relation("1", p1) + Relation("2", p2)), "1 regel gelijk aan die van een eerder exemplaar niet "
       "nog eens opgeslagen, 5 andere regels wel"},
      {"the first relation again after the second",
       Worker("111", "P1", Relation("1", p1) + Relation("2", p1)) + Worker("111", "P1", Relation("2", p1 + p2)),
       Worker("111", "P1", Relation("1", p1) + Relation("2", p1 + p2)), "2 keer"},
      {"without Persnr the SofiNr is the key", Worker("333", "", Relation("1", p1)) + Worker("333", "", Relation("1", p1)),
       Worker("333", "", Relation("1", p1)), "werknemer met SofiNr 333, 2 keer"},
      {"other data of the employee itself: the first copy's are kept",
       Worker("111", "P1", Relation("1", p1)) + Worker("111", "P1", Relation("1", p2), "Janssen"),
       Worker("111", "P1", Relation("1", p1 + p2)),
       "de gegevens van de werknemer zelf verschillen: die van het eerste exemplaar zijn opgeslagen"},
      {"employees without numbers are each their own", Worker("", "", Relation("1", p1)) + Worker("", "", Relation("1", p1)),
       "", ""},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto twice = rowsOf(Xas(kEmployer + c.twice));
    // Read here because the second rowsOf() at the end of the loop clears the report.
    const std::string report = ErrorModule::ReportText();
    // Employees without either number cannot be matched, so both stay, even with equal data, and
    // nothing is reported.
    if (c.named.empty()) {
      EXPECT_FALSE(ErrorModule::bIsError.load()) << report;
      EXPECT_EQ(count("werknemer"), 2);
      continue;
    }
    EXPECT_TRUE(ErrorModule::bIsError.load());
    EXPECT_THAT(report, HasSubstr("Werknemers die één bestand meer dan eens bevat"));
    EXPECT_THAT(report, HasSubstr("Bestand loon.xml: werknemer met "));
    EXPECT_THAT(report, HasSubstr(c.named));
    // Equality shows both that no row was stored twice and that nothing new in a later copy was
    // lost.
    EXPECT_EQ(twice, rowsOf(Xas(kEmployer + c.once)));
  }
}

// Generated files: employees whose relations and periods a file spreads
// over one to three copies, interleaved with the other employees, some
// parts written in more than one copy. Whatever the spread, the rows are
// those of the file that writes each employee once with everything.
TEST_F(XasRepeatTest, AnyEmployeeSpreadOverCopiesGivesTheRowsOfOneCopy) {
  // A fixed start value gives the same files on every run, so a round that fails can be repeated.
  std::uint32_t seed = 20261219;
  // Returns a number from 0 up to but not including n, so n may not be zero. The multiplication is
  // meant to wrap, which unsigned arithmetic allows, and the shift drops the low bits, which
  // repeat quickly in this kind of generator.
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // One appearance of an employee in the file, with the relations and periods that this
    // appearance writes.
    struct Copy {
      int employee;
      std::vector<std::pair<int, std::vector<int>>> relations;  // NumIV with its periods
    };
    std::vector<Copy> copies;
    // The contents of the single copy, gathered while the spread file is written. The order in
    // which relations are first met matters, because their running number in the tables comes from
    // it.
    std::vector<std::vector<std::pair<int, std::vector<int>>>> whole(3);  // per employee, relations in first-met order
    for (int e = 0; e < 3; ++e) {
      // One to three copies for each employee, so some employees are not repeated at all.
      const int count = 1 + static_cast<int>(next(3));
      for (int c = 0; c < count; ++c) {
        Copy copy{e, {}};
        for (int rel = 1; rel <= 2; ++rel) {
          std::vector<int> periods;
          // Every period is in or out by chance, so copies may overlap or miss parts. The last
          // copy always gets period 1 of relation 1, so no employee ends up without any period.
          for (int prd = 1; prd <= 3; ++prd)
            if (next(2) == 0 || (c == count - 1 && rel == 1 && prd == 1)) periods.push_back(prd);
          // A relation without periods is left out half of the time. In the other half it stays,
          // because an empty relation still gives a row of its own and has to be matched between
          // copies too.
          if (periods.empty() && next(2) == 0) continue;
          copy.relations.emplace_back(rel, periods);
        }
        copies.push_back(copy);
      }
    }
    // Copies of different employees interleave.
    for (std::size_t i = copies.size(); i > 1; --i) std::swap(copies[i - 1], copies[next(static_cast<std::uint32_t>(i))]);
    std::string twice;
    for (const Copy& c : copies) {
      std::string relations;
      for (const auto& [num, periods] : c.relations) {
        std::string body;
        // The wage depends only on employee, relation and period, so the same period is identical
        // in every copy and different from every other period. Employee 1, relation 2, period 3
        // gives 2000 + 20 + 3, so 2023.00.
        for (const int prd : periods) body += Period(std::to_string(prd), std::to_string(1000 * (c.employee + 1) + 10 * num + prd) + ".00");
        relations += Relation(std::to_string(num), body);
        auto& known = whole[static_cast<std::size_t>(c.employee)];
        auto it = std::find_if(known.begin(), known.end(), [&](const auto& r) { return r.first == num; });
        // The iterator is taken anew from insert(), because adding to the vector can make the old
        // one invalid.
        if (it == known.end()) it = known.insert(known.end(), {num, {}});
        // Adds a period only the first time it is met, so the single copy holds each period once
        // however many copies wrote it.
        for (const int prd : periods)
          if (std::find(it->second.begin(), it->second.end(), prd) == it->second.end()) it->second.push_back(prd);
      }
      twice += Worker("10" + std::to_string(c.employee), "P" + std::to_string(c.employee), relations);
    }
    std::string once;
    for (int e = 0; e < 3; ++e) {
      if (std::none_of(copies.begin(), copies.end(), [&](const Copy& c) { return c.employee == e; })) continue;
      std::string relations;
      for (const auto& [num, periods] : whole[static_cast<std::size_t>(e)]) {
        std::string body;
        // Must use the same formula for the wage as the spread file above; otherwise the two would
        // differ in their amounts and not because of the reader.
        for (const int prd : periods) body += Period(std::to_string(prd), std::to_string(1000 * (e + 1) + 10 * num + prd) + ".00");
        relations += Relation(std::to_string(num), body);
      }
      once += Worker("10" + std::to_string(e), "P" + std::to_string(e), relations);
    }
    // Kept in a variable because the next call to rowsOf() replaces the database it was read from.
    const auto spread = rowsOf(Xas(kEmployer + twice));
    EXPECT_EQ(spread, rowsOf(Xas(kEmployer + once)));
    EXPECT_EQ(spread, rowsOf(Xas(kEmployer + twice)));  // a second read gives the same
  }
}

struct NamedCase {
  const char* name;
  std::string file;
  std::vector<std::string> named;  // empty: the file reads without a word
};

// Checks the report of the most recent read, so it has to be called straight after the import. A
// case without names demands that the error flag is down, so an entry about something else fails
// it as well.
void ExpectNamed(const NamedCase& c) {
  const std::string report = ErrorModule::ReportText();
  if (c.named.empty()) {
    EXPECT_FALSE(ErrorModule::bIsError.load()) << report;
    return;
  }
  EXPECT_TRUE(ErrorModule::bIsError.load());
  for (const std::string& n : c.named) EXPECT_THAT(report, HasSubstr(n));
}

TEST_F(XasRepeatTest, HeaderTotalsAndComponentsTheLinesContradictAreNamed) {
  // The totals to compare with: 1000.00 + 1100.50 gives 2100.50 in LnLbPh, under one income
  // relation. The B lines of -10.00 do not count, because the sum is taken over LnLbPh and not
  // over the wage lines.
  const std::string lines = Worker("111", "P1", Relation("1", Period("1", "1000.00") + Period("2", "1100.50")));
  // Takes both totals as text, so a case can write 2100.5 as well as 2100.50 and show that the
  // values are compared, not their spelling.
  const auto header = [](const std::string& wage, const std::string& relations) {
    return "<BrAlg><Bljr>2025</Bljr><TotLnLbPh>" + wage + "</TotLnLbPh><TotAantInkVrhVast>" + relations +
           "</TotAantInkVrhVast></BrAlg>";
  };
  // A wage of 2200.50 in the header is 100.00 off. With the employee written twice the plain sum
  // over the file would be 4201.00 over two relations, yet 2100.50 and 1 agree, because the totals
  // are set against stored rows. The last case declares its components after the wage lines, so
  // lines can only be judged once the whole file has been read.
  const std::vector<NamedCase> cases = {
      {"totals that agree", Xas(header("2100.50", "1") + kEmployer + lines), {}},
      {"totals that agree once rounded to cents", Xas(header("2100.5", "1") + kEmployer + lines), {}},
      {"a wage total off its lines",
       Xas(header("2200.50", "1") + kEmployer + lines),
       {"Totalen in de kop (BrAlg) die niet overeenkomen met de opgeslagen regels",
        "Bestand loon.xml: TotLnLbPh 2200.50, de som van de opgeslagen LnLbPh is 2100.50 (verschil 100.00)"}},
      {"a count of income relations off the file",
       Xas(header("2100.50", "3") + kEmployer + lines),
       {"TotAantInkVrhVast 3, opgeslagen 1 inkomstenverhouding (InkVrhVst)"}},
      {"an employee twice is counted once in the totals",
       Xas(header("2100.50", "1") + kEmployer + lines + lines), {"werknemer met Persnr P1, 2 keer"}},
      {"a wage line of a component the employer does not declare",
       Xas(kEmployer + Worker("111", "P1", Relation("1", Period("1", "10") +
                                                           "<Lntdvk><Prdnr>2</Prdnr><LnPrLncmp><IdLncmp>X</IdLncmp>"
                                                           "</LnPrLncmp><LnPrLncmp><IdLncmp>X</IdLncmp></LnPrLncmp>"
                                                           "</Lntdvk>"))),
       {"Looncomponenten in de loonregels (LnPrLncmp) die de werkgever niet declareert",
        "Bestand loon.xml, regel 3: IdLncmp \"X\" (2 regels)"}},
      {"a component declared after the lines that use it",
       Xas(Worker("111", "P1", Relation("1", Period("1", "10"))) + kEmployer), {}},
  };
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.name);
    newDatabase();
    // The flag and the report keep what the last case left, and the cases that expect silence
    // would fail on it.
    ErrorModule::ResetERROR();
    EXPECT_EQ(importXas(c.file).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    ExpectNamed(c);
  }
}

}  // namespace
}  // namespace sorvex::test
