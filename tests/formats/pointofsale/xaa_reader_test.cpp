// Point-of-sale files (XAA) into the point-of-sale tables: the published
// example, the company with its relations and master lists, and the
// locations with their registers, events and cash transactions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/payroll/xas_fixture.h"
#include "database/format_recognition.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Builds a whole audit file around the elements a test cares about: company goes in after
// companyName, so it becomes a run of children of the company element. The default year has a
// blank on either side, so a case that expects 2024 also checks that the reader trims it. Adjacent
// literals join before any + applies, so each sum has a std::string on one side.
std::string Xaa(const std::string& company, const std::string& ident = "C1", const std::string& year = " 2024 ") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\">"
         "<header><fiscalYear>" + year + "</fiscalYear><softwareDesc>Kassa</softwareDesc>"
         "<softwareVersion>9</softwareVersion></header><company><companyIdent>" + ident +
         "</companyIdent><companyName>Winkel BV</companyName>" + company + "</company></auditfile>\n";
}

// Gives the tests one call from XML text to import result: importXaa writes the text to a file and
// hands that file to the importer under the code XAA. The file name matters to callers, because
// the report quotes it, as in "Bestand kassa.xml: ...".
class XaaReaderTest : public PayrollImportTest {
 protected:
  xmlimport::XmlImportResult importXaa(const std::string& xml, const std::string& name = "kassa.xml") {
    return importAs("XAA", {write(name, xml)});
  }
};

// Compares the tables row by row with literals. ElementsAre fixes the number and order of the rows
// as well as their content, so a record stored twice or sent to another table fails here. In the
// expected rows a ~ stands for NULL.
TEST_F(XaaReaderTest, PublishedExampleFillsEveryTable) {
  const auto sample = std::filesystem::path(SORVEX_TESTDATA_DIR) / "xaa" / "XmlAuditfileAfrekensystemen3.2_example.xml";
  SORVEX_NEED_TEST_DATA(sample);
  const auto result = importAs("XAA", {sample});
  ASSERT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  const std::string d = "1967-08-13", t = "14:20:00-05:00";
  // The last column is the name of the file that was read, so this row changes when the sample is
  // renamed.
  EXPECT_THAT(storedRows("SELECT * FROM Algemeen"),
              ElementsAre("String|" + d + "|" + d + "|AED|" + d +
                          "|String|String|String|3.2|String|String|AD|String|XmlAuditfileAfrekensystemen3.2_example.xml"));
  // The eight address columns, shared by the expected rows of Adressen and Locaties, since both
  // tables store an address in the same order.
  const std::string address = "String|String|String|String|String|String|String|AD";
  // The company's own addresses have no relation to belong to and are stored under the id ****,
  // with a NULL year in the last column. S marks a row from streetAddress and P one from
  // postalAddress, so two address elements on the company and two on the relation make four rows.
  EXPECT_THAT(storedRows("SELECT * FROM Adressen ORDER BY rowid"),
              ElementsAre("****|S|C|" + address + "|String|~", "****|P|C|" + address + "|String|~",
                          "String|S|C|" + address + "|String|String", "String|P|C|" + address + "|String|String"));
  EXPECT_THAT(storedRows("SELECT * FROM Relaties"),
              ElementsAre("String|C|~|String|String|String|token|token|~|AD|String|B|~|~|~|~|String|String"));
  EXPECT_THAT(storedRows("SELECT * FROM Grootboek"), ElementsAre("String|String|B|String|String|String|String|String"));
  // One basic in the ledger, one in the location.
  EXPECT_THAT(storedRows("SELECT * FROM Basics"),
              ElementsAre("02|String|String|16001|String|String", "02|String|String|16001|String|String"));
  EXPECT_THAT(storedRows("SELECT * FROM BTWcodes"), ElementsAre("String|String|String|String|~|~|String|String"));
  // The period number is kept here as text of two characters, 01, while the transaction and line
  // rows below hold the number 1. A query that joins the two has to allow for that.
  EXPECT_THAT(storedRows("SELECT * FROM Perioden"), ElementsAre("01|String|" + d + "|" + t + "|" + d + "|" + t + "|String|String"));
  EXPECT_THAT(storedRows("SELECT * FROM Medewerkers"), ElementsAre("String|" + d + "|" + t + "|String|String|String|String|String"));
  EXPECT_THAT(storedRows("SELECT * FROM Artikelen"), ElementsAre("String|" + d + "|String|String|String|String"));
  EXPECT_THAT(storedRows("SELECT * FROM Locaties"), ElementsAre("String|" + address + "|String|String"));
  EXPECT_THAT(storedRows("SELECT * FROM Kassaregisters"), ElementsAre("String|String|String|~|~|String|String"));
  EXPECT_THAT(storedRows("SELECT * FROM Events"),
              ElementsAre("String|String|String|String|String|String|" + d + "|" + t + "|String|String|String"));
  EXPECT_THAT(storedRows("SELECT * FROM Kassatransacties"),
              ElementsAre("String|String|String|3.14|3.14|~|~|~|~|C|String|String|String|1|" + d + "|" + t + "|" + d +
                          "|" + t + "|String|String|String|String|String|String|String"));
  EXPECT_THAT(storedRows("SELECT * FROM Kassatransactieregels"),
              ElementsAre("String|String|String|String|String|String|String|String|0.0|3.14|3.14|~|~|C|0.0|3.14|"
                          "String|String|String|String|String|String|String|String|" + d + "|" + t +
                          "|String|String|1|" + d + "|" + t + "|" + d + "|" + t +
                          "|String|String|String|String|String|0|3.14|C|3.14|~|~|String|String|String|String"));
  EXPECT_THAT(storedRows("SELECT * FROM BTWdetails"), ElementsAre("String|String|String|T|String|0|3.14|C|3.14|String|String"));
  // Without an opening balance the reader makes no journal. The opening balance case further down
  // shows the one journal it does create, *BB*.
  EXPECT_EQ(count("Dagboek"), 0);
}

// The published example inside an envelope that declares its namespaces:
// the root declares none of its own, and is read as before.
TEST_F(XaaReaderTest, NamespaceOnTheEnvelopeReadsAsOnTheRoot) {
  const auto sample = std::filesystem::path(SORVEX_TESTDATA_DIR) / "xaa" / "XmlAuditfileAfrekensystemen3.2_example.xml";
  SORVEX_NEED_TEST_DATA(sample);
  // The first import supplies the expected result, so the test needs no second list of literals:
  // whatever the plain file stores, the enveloped one must store too.
  ASSERT_EQ(importAs("XAA", {sample}).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  // The rewritten file gets the same name as the sample. Algemeen stores the file name, so under
  // another name the two dumps would differ in that row even when everything else agreed.
  const std::string published = "XmlAuditfileAfrekensystemen3.2_example.xml";
  const auto asPublished = dumpSet(database::TableSetKind::PointOfSale);
  // Two empty dumps would compare equal at the end, so the first one must hold rows for the
  // comparison to prove anything.
  ASSERT_FALSE(asPublished.empty());

  std::string xml = ReadFile(sample);
  // Has to match the sample's text exactly, including the leading blank and the order of the two
  // declarations. The assertion below stops the test when the sample no longer contains it, before
  // erase is called with npos.
  const std::string declarations =
      " xmlns=\"http://www.auditfiles.nl/XAA/3.2\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
  const auto own = xml.find(declarations);
  ASSERT_NE(own, std::string::npos);
  xml.erase(own, declarations.size());
  // Looked up after the erase, then used as the insertion point, so an XML declaration before the
  // root stays in front. The envelope takes the prefix e for itself and declares the auditfile
  // namespace as the default, which the unprefixed root inside then inherits.
  const auto root = xml.find("<auditfile");
  xml.insert(root, "<e:auditfileEnvelope xmlns:e=\"http://www.auditfiles.nl/XmlAuditfileEnvelope/Rrs/1.2\"" +
                       declarations + ">");
  xml += "</e:auditfileEnvelope>";
  const auto file = write(published, xml);
  // The rewritten file must fill an empty database and start with a clear report; otherwise rows
  // or errors of the first import would be counted as its own.
  newDatabase();
  ErrorModule::ResetERROR();
  // Recognition runs apart from the import, which is told the code outright, so the envelope has
  // to be checked on both paths.
  ASSERT_EQ(database::RecogniseFile(file).code, "XAA");
  ASSERT_EQ(importAs("XAA", {file}).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  EXPECT_EQ(dumpSet(database::TableSetKind::PointOfSale), asPublished);
}

// One file, one query and the rows it must give, each row's columns joined by a bar. The rows are
// compared in order, so queries that join tables with UNION ALL list them in the order the
// expected rows take.
struct XaaCase {
  const char* name;
  std::string file;
  std::string query;
  std::vector<std::string> stored;
};

TEST_F(XaaReaderTest, EachRecordTakesItsFieldsAndStamps) {
  // R1 has its address before its custSupID, so the trimmed id must still reach an address that
  // was read earlier. It states no custSupTp and becomes B, while R2 keeps its own S. The country
  // name turns into NL on the relation's address but stays Nederland on the company's. R2 has
  // neither relationshipID nor credit limit, and joining NULL with || gives NULL, hence its ~.
  const std::string relations =
      "<customersSuppliers><customerSupplier><streetAddress><city>Gouda</city><country>Nederland</country>"
      "</streetAddress><custSupID> R1 </custSupID><custSupName>Klant</custSupName><relationshipID>X</relationshipID>"
      "<custCreditLimit>100.50</custCreditLimit></customerSupplier><customerSupplier><custSupID>R2</custSupID>"
      "<custSupTp>S</custSupTp><postalAddress><city>Delft</city></postalAddress></customerSupplier>"
      "</customersSuppliers><streetAddress><city>Utrecht</city><country>Nederland</country></streetAddress>";
  // Full of values that must not end up in the wrong place. The payment's E9 and the discount's E8
  // are not the employee of the transaction or the line, and the header's VAT id X makes no
  // BTWdetails row. Transaction 13 has almost nothing, so anything left over from 12 would show in
  // it. K2 holds the event to prove the register changes, and the second location has no name.
  const std::string sales =
      "<location><name>Filiaal 1</name><cashregister><registerID>K1</registerID><cashtransaction><nr>12</nr>"
      "<transID>T-12</transID><desc>Contant</desc><empID>E1</empID><invoiceID>F1</invoiceID>"
      "<periodNumber>P3</periodNumber><payment><empID>E9</empID><paidAmnt>5</paidAmnt></payment>"
      "<vat><vatID>X</vatID></vat>"
      "<ctLine><nr>1</nr><empID>E7</empID><lineAmntIn>12.50</lineAmntIn><vat><vatID>H</vatID><vatPerc>21</vatPerc>"
      "<vatAmnt>2.17</vatAmnt></vat><vat><vatID>L</vatID><vatAmnt>0.50</vatAmnt></vat><discount><empID>E8</empID>"
      "</discount></ctLine><ctLine><nr>2</nr><currency><curCode>USD</curCode><curAmnt>3.00</curAmnt></currency>"
      "</ctLine></cashtransaction><cashtransaction><nr>13</nr><ctLine><nr>1</nr></ctLine></cashtransaction>"
      "</cashregister><cashregister><registerID>K2</registerID><event><eventID>EV</eventID></event></cashregister>"
      "</location><location><cashregister><registerID>K3</registerID></cashregister></location>";
  // Some rules are visible only in the expected rows. An ident of one blank trims to nothing and
  // becomes ONB. An account id is trimmed but a description keeps its blanks. Period P3 is stored
  // as 03 in Perioden and as the integer 3 on transactions and lines. An article listed among the
  // employees goes to Artikelen, since the element decides and not its list. A line with VAT
  // blocks H and L holds L, the last one, while BTWdetails gets a row for each.
  const std::vector<XaaCase> cases = {
      {"relations: trimmed id on the relation and its addresses, type B by default, names of countries coded",
       Xaa(relations),
       "SELECT 'R', custSupID, custSupTp, relationshipID || '/' || custCreditLimit, companyIdent || '/' || fiscalYear "
       "FROM Relaties UNION ALL SELECT 'A', custSupID, ADRESsoort, city || '/' || ifnull(country, ''), "
       "companyIdent || '/' || ifnull(fiscalYear, '-') FROM Adressen",
       {"R|R1|B|X/100.5|C1/2024", "R|R2|S|~|C1/2024", "A|R1|S|Gouda/NL|C1/2024", "A|R2|P|Delft/|C1/2024",
        "A|****|S|Utrecht/Nederland|C1/-"}},
      {"the header gives year and software", Xaa(""),
       "SELECT fiscalYear, softwareDesc, softwareVersion, companyIdent, ADFtype FROM Algemeen",
       {"2024|Kassa|9|C1|3.2"}},
      {"an empty company ident is ONB", Xaa("", " "), "SELECT companyIdent FROM Algemeen", {"ONB"}},
      {"ledger: trimmed id, accDesct, other kinds' fields left out, change info passed over, lists in lists",
       Xaa("<generalLedger><ledgerAccount><accID> 8000 </accID><accDesct> Omzet </accDesct><changeInfo><accTp>X"
           "</accTp><userID>u</userID></changeInfo><accTp>P</accTp><dateOfEntry>2024-01-01</dateOfEntry>"
           "</ledgerAccount><basics><basic><basicID>B</basicID><accID>9</accID></basic></basics><ledgerAccount>"
           "<accID>8100</accID></ledgerAccount></generalLedger>"),
       "SELECT 'G', accID, accDesc, accTp FROM Grootboek UNION ALL SELECT 'B', basicID, companyIdent, fiscalYear FROM "
       "Basics",
       {"G|8000| Omzet |P", "G|8100|~|~", "B|B|C1|2024"}},
      {"master items go to their own tables; a vatCode field is the VAT id",
       Xaa("<vatCodes><vatCodeDetail><vatCode>21</vatCode><vatDesc>Hoog</vatDesc></vatCodeDetail><vatCode><vatCode>9"
           "</vatCode></vatCode></vatCodes><periods><period><periodNumber>P3</periodNumber></period><period>"
           "<periodNumber>12</periodNumber></period></periods><employees><article><artID>A</artID><timeOfEntry>1"
           "</timeOfEntry></article><employee><empID>E</empID><employeeRole><roleType>K</roleType></employeeRole>"
           "</employee></employees>"),
       "SELECT 'V', vatID, vatDesc FROM BTWcodes UNION ALL SELECT 'P', periodNumber, '' FROM Perioden UNION ALL "
       "SELECT 'A', artID, '' FROM Artikelen UNION ALL SELECT 'E', empID, roleType FROM Medewerkers",
       {"V|21|Hoog", "V|9|~", "P|03|", "P|12|", "A|A|", "E|E|K"}},
      {"an opening balance is passed over; what follows is read", Xaa("<openingBalance><obLine><accID>1</accID>"
                                                                       "</obLine><location><name>X</name></location>"
                                                                       "</openingBalance><location><name>Y</name>"
                                                                       "</location>"),
       "SELECT 'L', name, '' FROM Locaties UNION ALL SELECT 'J', jrnID, desc FROM Dagboek UNION ALL SELECT 'H', "
       "companyName, '' FROM Algemeen",
       {"L|Y|", "J|*BB*|*Beginbalans*", "H|Winkel BV|"}},
      {"registers, events and transactions carry their location and register", Xaa(sales),
       "SELECT 'R', registerID, ifnull(locationName, '-') FROM Kassaregisters UNION ALL SELECT 'E', eventID, "
       "locationName || '/' || registerID FROM Events UNION ALL SELECT 'T', nr, locationName || '/' || registerID "
       "FROM Kassatransacties UNION ALL SELECT 'L', name, ifnull(fiscalYear, '') FROM Locaties",
       {"R|K1|Filiaal 1", "R|K2|Filiaal 1", "R|K3|", "E|EV|Filiaal 1/K2", "T|12|Filiaal 1/K1", "T|13|Filiaal 1/K1",
        "L|Filiaal 1|2024", "L|~|2024"}},
      {"lines repeat their own transaction's header; their own empID wins", Xaa(sales),
       "SELECT Trnr, nr, transID, desc, ifnull(invoiceID, '-'), empID, periodNumber, typeof(periodNumber), "
       "ifnull(lineAmntIn, '-'), ifnull(vatID, '-'), ifnull(curCode || ' ' || curAmnt, '-') FROM "
       "Kassatransactieregels",
       {"12|1|T-12|Contant|F1|E7|3|integer|12.5|L|-", "12|2|T-12|Contant|F1|E1|3|integer|-|-|USD 3.0",
        "13|1|~|~|-|~|~|null|-|-|-"}},
      {"one VAT row per VAT block of a line", Xaa(sales), "SELECT Trnr, nr, Soort, vatID, vatPerc, vatAmnt FROM BTWdetails",
       {"12|1|T|H|21|2.17", "12|1|T|L|~|0.5"}},
      {"a VAT block before its line's nr still takes the line's nr and journal",
       Xaa("<location><cashregister><registerID>K1</registerID><cashtransaction><nr>20</nr><ctLine><vat>"
           "<vatID>H</vatID><vatAmnt>1.00</vatAmnt></vat><nr>3</nr></ctLine></cashtransaction></cashregister>"
           "</location>"),
       "SELECT Trnr, nr, Soort, vatID, vatAmnt FROM BTWdetails", {"20|3|T|H|1.0"}},
      {"the header keeps its own empID", Xaa(sales), "SELECT nr, empID, periodNumber FROM Kassatransacties",
       {"12|E1|3", "13|~|~"}},
  };
  // Each case starts from a new database and a cleared report, so the cases can be reordered or
  // extended freely. The trace adds the case's name to a failure, which the shared expectations
  // below would not show.
  for (const XaaCase& c : cases) {
    SCOPED_TRACE(c.name);
    newDatabase();
    ErrorModule::ResetERROR();
    const auto result = importXaa(c.file);
    EXPECT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    // A whole row ends with the administration number of the read.
    EXPECT_THAT(c.query.rfind("SELECT *", 0) == 0 ? storedRows(c.query) : rows(c.query), ElementsAreArray(c.stored));
  }
}

// Both companies use account 8000 in 2024, so account and year alone do not tell the rows apart;
// the company ident has to count as well. The option is set so that the two files are read into
// one database.
TEST_F(XaaReaderTest, CompaniesOfTheSameYearKeepAllTheirAccounts) {
  DeclaratiesADF::bOPTIONmultiple = true;
  const auto ledger = "<generalLedger><ledgerAccount><accID>8000</accID></ledgerAccount></generalLedger>";
  importAs("XAA", {write("a.xml", Xaa(ledger, "A")), write("b.xml", Xaa(ledger, "B"))});
  EXPECT_THAT(rows("SELECT accID, companyIdent, fiscalYear FROM Grootboek ORDER BY rowid"),
              ElementsAre("8000|A|2024", "8000|B|2024"));
}

// The first description stays and the second is not written over it. The counter still ends at 2
// for the two accounts read, although one row is stored, and the report names the table where the
// other was refused.
TEST_F(XaaReaderTest, ARepeatedAccountIsCountedAndNamedInTheReport) {
  importXaa(Xaa("<generalLedger><ledgerAccount><accID>8000</accID><accDesc>Omzet</accDesc></ledgerAccount>"
                "<ledgerAccount><accID>8000</accID><accDesc>Anders</accDesc></ledgerAccount></generalLedger>"));
  EXPECT_THAT(rows("SELECT accID, accDesc FROM Grootboek"), ElementsAre("8000|Omzet"));
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 2);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("Grootboek"));
}

// The import finishes and still raises the error flag: the balance lines are lost, but the
// location after them is read. The two obLine elements give the "2 regels" in the message.
TEST_F(XaaReaderTest, OpeningBalanceLinesThatCannotBeStoredAreNamedInTheReport) {
  const auto result = importXaa(Xaa("<openingBalance><obLine><accID>1</accID></obLine><obLine><accID>2</accID>"
                                    "</obLine></openingBalance><location><name>Y</name></location>"));
  EXPECT_EQ(result.outcome, xmlimport::XmlImportOutcome::Finished);
  EXPECT_THAT(rows("SELECT name FROM Locaties"), ElementsAre("Y"));
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("De beginbalans (2 regels) is niet opgeslagen"));
}

// The header comes before the point where the missing company can be known, so the empty Algemeen
// shows that a refused file leaves no header row behind.
TEST_F(XaaReaderTest, AFileWithoutCompanyIsRefused) {
  const auto result = importXaa("<?xml version=\"1.0\"?><auditfile><header><fiscalYear>2024</fiscalYear></header>"
                                "</auditfile>");
  EXPECT_EQ(result.outcome, xmlimport::XmlImportOutcome::Failed);
  EXPECT_EQ(count("Algemeen"), 0);
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("geen <company>"));
}

// Recognition alone does not mean the file can be read: it answers saft, and the import under that
// code then fails with a message that names the cash register variant. Nothing may be stored on
// the way.
TEST_F(XaaReaderTest, NorwegianCashRegisterFileIsTakenForSaftAndRefusedWithItsReason) {
  const auto sample = std::filesystem::path(SORVEX_TESTDATA_DIR) / "saft-no" /
                      "ExampleFile_SAF-T_Cash_Register_999999999_20210330104000.xml";
  SORVEX_NEED_TEST_DATA(sample);
  EXPECT_EQ(database::RecogniseFile(sample).code, "saft");
  const auto result = importAs("saft", {sample});
  EXPECT_EQ(result.outcome, xmlimport::XmlImportOutcome::Failed);
  EXPECT_EQ(count("Algemeen"), 0);
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("SAF-T-kassabestand"));
}

// A location with one register holding `inside`.
std::string Register(const std::string& id, const std::string& inside, const std::string& location = "L") {
  // An empty id leaves the registerID element out, while an id of one blank writes an element with
  // only a blank in it; the tests need both forms. The description is the same in each register
  // built here, so a test that wants another one writes its XML out.
  return "<location><name>" + location + "</name><cashregister>" + (id.empty() ? "" : "<registerID>" + id + "</registerID>") +
         "<regDesc>Kassa</regDesc>" + inside + "</cashregister></location>";
}

// The transID follows from the number, 7 giving T7, so two sales with the same number and the same
// lines are equal in every field.
std::string Sale(const std::string& nr, const std::string& lines) {
  return "<cashtransaction><nr>" + nr + "</nr><transID>T" + nr + "</transID><amntTp>C</amntTp>" + lines +
         "</cashtransaction>";
}

// The VAT blocks go last in the line, after its nr and amount. The opposite order, a block before
// the nr, has its own case in the field test above.
std::string XaaLine(const std::string& nr, const std::string& qnt, const std::string& amount, const std::string& vat = "") {
  return "<ctLine><nr>" + nr + "</nr><artID>A1</artID><qnt>" + qnt + "</qnt><lineAmntIn>" + amount +
         "</lineAmntIn><amntTp>C</amntTp>" + vat + "</ctLine>";
}

// The percentage is 9 whatever the id, so blocks differ only in id, amount and side. The side is
// passed through as written, which lets a case use a lower-case c.
std::string Vat(const std::string& id, const std::string& amount, const std::string& side) {
  return "<vat><vatID>" + id + "</vatID><vatPerc>9</vatPerc><vatAmnt>" + amount + "</vatAmnt><vatAmntTp>" + side +
         "</vatAmntTp></vat>";
}

std::string Articles(const std::string& items) { return "<articles>" + items + "</articles>"; }
std::string Article(const std::string& id, const std::string& desc) {
  return "<article><artID>" + id + "</artID><artDesc>" + desc + "</artDesc></article>";
}

// An empty list is the strict case: the import may not have raised an error at all. With entries,
// the error flag must be set and each fragment must occur somewhere in the report; other text in
// the report is allowed.
void ExpectXaaNamed(const std::vector<std::string>& named) {
  const std::string report = ErrorModule::ReportText();
  if (named.empty()) {
    EXPECT_FALSE(ErrorModule::bIsError.load()) << report;
    return;
  }
  EXPECT_TRUE(ErrorModule::bIsError.load());
  for (const std::string& n : named) EXPECT_THAT(report, HasSubstr(n));
}

// The import finishes in each of these cases and keeps the rows. What changes is the report, which
// has to say where a stored value is not the one the file gave.
TEST_F(XaaReaderTest, ValuesTheTablesCannotHoldAsTheyStandAreNamed) {
  struct NamedCase {
    const char* name;
    std::string file, query;
    std::vector<std::string> stored, named;
  };
  // Quantities 3 and 4 and amounts 12 and 24 give the 7.0 and 36.0 in the expected rows, so a lost
  // line shows in the count and in both sums.
  const std::string lines = XaaLine("1", "3", "12.00") + XaaLine("2", "4", "24.00");
  // In SQL a NULL never equals a NULL, so a register stored with a NULL id would join no lines and
  // count 0. The expected row starts with an empty text and counts 2, which proves that both the
  // register and its lines hold an empty registerID; a NULL would print as the word NULL.
  const std::string registerLines =
      "SELECT ifnull(R.registerID, 'NULL'), count(K.nr), sum(K.qnt), sum(K.lineAmntIn) FROM Kassaregisters R LEFT "
      "JOIN Kassatransactieregels K ON K.registerID = R.registerID GROUP BY R.rowid";
  // Sets the line's single VAT amount beside the blocks it was made from: L rows come from the
  // line, B rows from BTWdetails.
  const std::string lineVat =
      "SELECT 'L', nr, vatID, vatAmnt, vatAmntTp FROM Kassatransactieregels UNION ALL SELECT 'B', nr, vatID, vatAmnt, "
      "vatAmntTp FROM BTWdetails";
  // The first block sets the side of the line's amount. Blocks of 1.00 C, 0.25 D and 0.10 c give
  // 1.00 - 0.25 + 0.10 = 0.85 on side C, the lower-case c counting as C. BTWdetails keeps each
  // block as written, including that c. With blocks L and L2 the line takes the id of the last,
  // L2, and the sum 0.90 + 0.90 = 1.80.
  const std::vector<NamedCase> cases = {
      {"a register with its id", Xaa(Register("K1", Sale("1", lines))), registerLines, {"K1|2|7.0|36.0"}, {}},
      {"a register without an id keeps its lines",
       Xaa(Register("", Sale("1", lines))),
       registerLines,
       {"|2|7.0|36.0"},
       {"Kassaregisters zonder registerID: opgeslagen met een lege registerID",
        "kassaregister in locatie \"L\" (1 transactie, 2 regels)"}},
      {"an empty registerID element is no id either", Xaa(Register(" ", Sale("1", lines))), registerLines,
       {"|2|7.0|36.0"}, {"kassaregister in locatie \"L\" (1 transactie, 2 regels)"}},
      {"one VAT block", Xaa(Register("K1", Sale("1", XaaLine("1", "1", "10.90", Vat("L", "0.90", "C"))))), lineVat,
       {"L|1|L|0.9|C", "B|1|L|0.9|C"}, {}},
      {"two VAT blocks of one side: the line keeps their sum",
       Xaa(Register("K1", Sale("7", XaaLine("1", "1", "21.80", Vat("L", "0.90", "C") + Vat("L2", "0.90", "C"))))), lineVat,
       {"L|1|L2|1.8|C", "B|1|L|0.9|C", "B|1|L2|0.9|C"},
       {"Kassaregels met meer dan één btw-blok: de regel houdt de som van de btw-bedragen",
        "regel \"1\" van transactie \"7\", 2 btw-blokken (0.90 C + 0.90 C): vatAmnt 1.80 C; vatID en vatPerc van "
        "het laatste blok"}},
      {"blocks of the other side count against the first",
       Xaa(Register("K1", Sale("7", XaaLine("1", "1", "10", Vat("H", "1.00", "C") + Vat("H", "0.25", "D") +
                                                          Vat("H", "0.10", "c"))))),
       lineVat, {"L|1|H|0.85|C", "B|1|H|1.0|C", "B|1|H|0.25|D", "B|1|H|0.1|c"},
       {"3 btw-blokken (1.00 C + 0.25 D + 0.10 c): vatAmnt 0.85 C, de blokken van de andere zijde in mindering"}},
  };
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.name);
    newDatabase();
    ErrorModule::ResetERROR();
    EXPECT_EQ(importXaa(c.file).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    EXPECT_THAT(rows(c.query), ElementsAreArray(c.stored));
    ExpectXaaNamed(c.named);
  }
}

// A register or article that a file writes more than once counts once: the
// tables equal those of the file that writes it once with all its copies
// hold, and each is named with its key and count.
TEST_F(XaaReaderTest, ARegisterOrArticleTwiceInOneFileCountsOnce) {
  // The file with the repetition, the file that should give the same tables, and what the report
  // must name. An empty once means there is no single-copy file to compare with.
  struct RepeatCase {
    const char* name;
    std::string twice, once;
    std::vector<std::string> named;
  };
  // With the event, one copy of this day makes four rows under the register: the event, the
  // transaction, its line and the VAT block. That is the 4 in the first case's message when the
  // copy comes again.
  const std::string day1 = Sale("1", XaaLine("1", "3", "12.00", Vat("L", "0.99", "C")));
  // Makes three rows, one transaction and two lines without VAT, which is the "3 andere rijen" of
  // the second case: a repeated register still adds what the first copy did not hold.
  const std::string day2 = Sale("2", XaaLine("1", "1", "5.00") + XaaLine("2", "2", "8.00"));
  const std::string event = "<event><eventID>E1</eventID><eventType>open</eventType></event>";
  // A register is the same one only when its location's name matches too, so K1 in L and K1 in M
  // stay apart and nothing is reported. Where copies disagree about the register or article
  // itself, the first copy's data stay and the report says that they differ.
  const std::vector<RepeatCase> cases = {
      {"the same register written twice", Register("K1", event + day1) + Register("K1", event + day1),
       Register("K1", event + day1),
       {"Kassaregisters die één bestand meer dan eens bevat",
        "Bestand kassa.xml: kassaregister met registerID \"K1\" in locatie \"L\", 2 keer; 4 rijen gelijk aan die "
        "van een eerder exemplaar niet nog eens opgeslagen",
        "Locaties die één bestand meer dan eens bevat (zelfde naam): één keer opgeslagen",
        "Bestand kassa.xml: locatie met naam \"L\", 2 keer"}},
      {"each day in its own copy of the register", Register("K1", event + day1) + Register("K1", day2),
       Register("K1", event + day1 + day2), {"2 keer; 0 rijen gelijk aan die van een eerder exemplaar niet nog eens "
                                             "opgeslagen, 3 andere rijen wel"}},
      {"the same id in another location is another register", Register("K1", day1) + Register("K1", day2, "M"),
       "", {}},
      {"another description: the first copy's is kept",
       Register("K1", day1) + "<location><name>L</name><cashregister><registerID>K1</registerID><regDesc>Oud"
                              "</regDesc>" + day2 + "</cashregister></location>",
       Register("K1", day1 + day2), {"de gegevens van het register zelf verschillen"}},
      {"an article twice", Articles(Article("A1", "Brood") + Article("A2", "Melk") + Article("A1", "Brood")),
       Articles(Article("A1", "Brood") + Article("A2", "Melk")),
       {"Artikelen die één bestand meer dan eens bevat (zelfde artID): één keer opgeslagen",
        "Bestand kassa.xml: artikel met artID \"A1\", 2 keer"}},
      {"an article twice with other data", Articles(Article("A1", "Brood") + Article("A1", "Bruin brood")),
       Articles(Article("A1", "Brood")), {"artikel met artID \"A1\", 2 keer; met andere gegevens: die van het eerste zijn "
                                          "opgeslagen"}},
  };
  // Imports into an empty database and returns the rows sorted, because the comparison is about
  // which rows are stored and not about the order in which two differently built files deliver
  // them.
  const auto tables = [&](const std::string& company) {
    newDatabase();
    ErrorModule::ResetERROR();
    EXPECT_EQ(importXaa(Xaa(company)).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    auto all = dumpSet(database::TableSetKind::PointOfSale);
    std::sort(all.begin(), all.end());
    return all;
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto twice = tables(c.twice);
    // Checked before the single-copy file is read, as tables() clears the report on each call.
    // Swapping this with the next line would test the wrong import's report.
    ExpectXaaNamed(c.named);
    if (!c.once.empty()) EXPECT_EQ(twice, tables(c.once));
  }
}

}  // namespace
}  // namespace sorvex::test
