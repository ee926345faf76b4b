// Elements of another namespace in every XML format: passed over with all
// they hold, named in the report, never a field, a record or a second
// header; and files whose content belongs to another format or version than
// their namespace says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "database/format_recognition.h"
#include "database/table_sets.h"
#include "formats/xml/import_notes.h"
#include "formats/payroll/xas_fixture.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using xmlimport::XmlImportOutcome;

// Both helpers below put their elements in this namespace, and the expected note spells it out
// again, so the two texts have to stay equal.
constexpr const char* kForeignVendor = "urn:vendor:ext";
constexpr const char* kForeignXaf32Ns = "http://www.auditfiles.nl/XAF/3.2";
constexpr const char* kForeignXaf40Ns =
    "http://www.odb.belastingdienst.nl/Belastingdienst/BCPP/1.1/structures/XmlauditfileXAF_4.0";
constexpr const char* kForeignXaaNs = "http://www.auditfiles.nl/XAA/3.2";
constexpr const char* kForeignXarNs = "http://www.auditfiles.nl/XAR/1.2";
// The count is 1 even for a foreign part with two foreign elements inside it: only the outermost
// element passed over is counted.
constexpr const char* kForeignNote = "1 elementen uit een andere namespace (urn:vendor:ext) zijn overgeslagen";

// An element of the vendor's namespace under a prefix of its own.
std::string Foreign(const std::string& local, const std::string& content) {
  // The prefix is declared on the element itself, so the result fits anywhere in any of the files,
  // also in those whose root has no namespace, and it can be nested in another one.
  return "<q:" + local + " xmlns:q=\"" + kForeignVendor + "\">" + content + "</q:" + local + ">";
}
// The same, with the vendor's namespace as the default one.
std::string ForeignDefault(const std::string& local, const std::string& content) {
  // Here the tag is written just like the format's own, so only the namespace in force tells them
  // apart; a check on the prefix alone would take it for a field.
  return "<" + local + " xmlns=\"" + kForeignVendor + "\">" + content + "</" + local + ">";
}

// `file` with each place "{X}" filled: `at` with `with`, every other one empty.
std::string Fill(std::string file, const std::string& at = "", const std::string& with = "") {
  // After each replacement the search goes on behind the inserted text, so a brace in that text is
  // not taken for a place. For "a{I}b{D}" with "X" at "D", the first round gives "ab{D}" and the
  // second "abX". A file must have no braces other than those of its places.
  for (std::size_t open = file.find('{'); open != std::string::npos; open = file.find('{', open)) {
    const std::size_t close = file.find('}', open);
    const std::string place = file.substr(open + 1, close - open - 1);
    const std::string put = place == at ? with : "";
    file.replace(open, close - open + 1, put);
    open += put.size();
  }
  return file;
}

// One foreign element and the place it goes to; `name` serves only to tell the cases apart in a
// failure message.
struct Variant {
  const char* name;
  const char* at;  // the place in the file
  std::string element;
};

// One format's round: `code` picks the reader, `tables` the set that is dumped and compared, and
// `expected` is the one row that `query` must give on the file without foreign elements.
struct Reader {
  const char* code;
  database::TableSetKind tables;
  std::string file;      // the file, with places for the foreign elements
  std::string query;     // what the file's own values give
  std::string expected;  // typed from the file
  std::vector<Variant> variants;
};

class ForeignNamespaceTest : public PayrollImportTest {
 protected:
  // Read as the format its root's name and namespace say.
  xmlimport::XmlImportResult importRecognised(const std::filesystem::path& file) {
    // `EXPECT_NE` and not `ASSERT_NE`, as the fatal form can only be used in a function that
    // returns void. An unrecognised file is therefore reported here and still handed on to the
    // import.
    const std::string code = database::RecogniseFile(file).code;
    EXPECT_NE(code, "00") << file;
    return importAs(code, {file});
  }
};

const std::string kForeignXaf20 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile>{R}\n<header>"
    "<auditfileVersion>CLAIR2.00.00</auditfileVersion><companyID>C1</companyID><companyName>Test BV</companyName>"
    "<fiscalYear>2023</fiscalYear><startDate>2023-01-01</startDate><endDate>2023-12-31</endDate>"
    "<currencyCode>EUR</currencyCode><dateCreated>2024-01-02</dateCreated><productID>Boekhouder</productID>"
    "<productVersion>2.1</productVersion></header>{H}\n<generalLedger><ledgerAccount><accountID>1000</accountID>"
    "<accountDesc>Kas</accountDesc><accountType>B</accountType></ledgerAccount></generalLedger>\n"
    "<transactions><numberEntries>1</numberEntries><journal><journalID>M1</journalID>{I}"
    "<description>Memoriaal</description>\n<transaction><transactionID>1</transactionID>"
    "<description>Eigen</description>{D}<transactionDate>2023-01-05</transactionDate>{T}\n"
    "<line><recordID>1</recordID><accountID>1000</accountID><debitAmount>500.00</debitAmount>{A}</line>"
    "<line><recordID>2</recordID><accountID>1000</accountID><creditAmount>500.00</creditAmount></line>"
    "</transaction></journal></transactions>{E}\n</auditfile>\n";

// The two versions differ here only in namespace and in the element that identifies the company,
// so both come from one text. An empty `companyId` leaves out the element that would tell the
// versions apart, which the test of swapped versions uses.
std::string Xaf3or4(const char* ns, const char* companyId) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"") + ns + "\">{R}\n<header>"
         "<fiscalYear>2023</fiscalYear><startDate>2023-01-01</startDate><endDate>2023-12-31</endDate>"
         "<curCode>EUR</curCode><dateCreated>2024-02-01</dateCreated><softwareDesc>Boekhouder</softwareDesc>"
         "<softwareVersion>7.1</softwareVersion></header>{H}\n<company>" + companyId +
         "<companyName>Test BV</companyName><taxRegistrationCountry>NL</taxRegistrationCountry>"
         "<taxRegIdent>NL001B01</taxRegIdent>\n<generalLedger><ledgerAccount><accID>1000</accID>"
         "<accDesc>Kas</accDesc><accTp>B</accTp></ledgerAccount></generalLedger>\n"
         "<transactions><linesCount>1</linesCount><totalDebit>500.00</totalDebit><totalCredit>0</totalCredit>"
         "<journal><jrnID>M</jrnID>{I}<desc>Memoriaal</desc><jrnTp>M</jrnTp>\n<transaction><nr>1</nr>"
         "<desc>Eigen</desc>{D}<trDt>2023-01-05</trDt>{T}\n<trLine><nr>1</nr><accID>1000</accID><docRef>B1</docRef>"
         "<effDate>2023-01-05</effDate><desc>Regel</desc><amnt>500.00</amnt>{A}<amntTp>D</amntTp></trLine>\n"
         "</transaction></journal></transactions>\n</company>{E}\n</auditfile>\n";
}

// The file's own elements have a prefix here, so the variant in a default namespace is the one
// without. H lies inside the header, after the company, and E between the header and the master
// files instead of at the end. A sits within the debit amount, behind the amount it could replace.
const std::string kForeignSaft =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<n1:AuditFile xmlns:n1=\"urn:StandardAuditFile-Taxation-Financial:NO\">{R}\n<n1:Header>"
    "<n1:AuditFileVersion>1.0</n1:AuditFileVersion><n1:AuditFileCountry>NO</n1:AuditFileCountry>"
    "<n1:AuditFileDateCreated>2024-01-15</n1:AuditFileDateCreated><n1:SoftwareID>Regn</n1:SoftwareID>"
    "<n1:Company><n1:RegistrationNumber>999999999</n1:RegistrationNumber><n1:Name>Selskapet AS</n1:Name>"
    "</n1:Company>{H}<n1:SelectionCriteria><n1:PeriodStart>1</n1:PeriodStart><n1:PeriodStartYear>2023"
    "</n1:PeriodStartYear><n1:PeriodEnd>12</n1:PeriodEnd><n1:PeriodEndYear>2023</n1:PeriodEndYear>"
    "</n1:SelectionCriteria></n1:Header>{E}\n<n1:MasterFiles><n1:GeneralLedgerAccounts><n1:Account>"
    "<n1:AccountID>1920</n1:AccountID><n1:AccountDescription>Bank</n1:AccountDescription>"
    "<n1:StandardAccountID>19</n1:StandardAccountID><n1:AccountType>GL</n1:AccountType></n1:Account></n1:GeneralLedgerAccounts></n1:MasterFiles>\n"
    "<n1:GeneralLedgerEntries><n1:NumberOfEntries>1</n1:NumberOfEntries><n1:Journal><n1:JournalID>A</n1:JournalID>{I}"
    "<n1:Description>Inngang</n1:Description><n1:Type>GL</n1:Type>\n<n1:Transaction>"
    "<n1:TransactionID>1</n1:TransactionID><n1:Period>1</n1:Period><n1:PeriodYear>2023</n1:PeriodYear>"
    "<n1:TransactionDate>2023-01-05</n1:TransactionDate>{T}<n1:Description>Eigen</n1:Description>{D}\n"
    "<n1:Line><n1:RecordID>1</n1:RecordID><n1:AccountID>1920</n1:AccountID><n1:Description>Regel</n1:Description>"
    "<n1:DebitAmount><n1:Amount>500.00</n1:Amount>{A}</n1:DebitAmount></n1:Line>"
    "<n1:Line><n1:RecordID>2</n1:RecordID><n1:AccountID>1920</n1:AccountID><n1:CreditAmount><n1:Amount>500.00"
    "</n1:Amount></n1:CreditAmount></n1:Line>\n"
    "</n1:Transaction></n1:Journal></n1:GeneralLedgerEntries>\n</n1:AuditFile>\n";

// No namespace and no header element: H follows the closing date inside the financial year. The
// debit and the credit have their own elements, so the side of a line follows from which one is
// present.
const std::string kForeignFec =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<comptabilite>{R}\n<exercice><DateCloture>2023-12-31</DateCloture>{H}"
    "<journal><JournalCode>VT</JournalCode>{I}<JournalLib>Ventes</JournalLib>\n<ecriture>"
    "<EcritureNum>1</EcritureNum><EcritureDate>2023-01-05</EcritureDate>{T}<EcritureLib>Eigen</EcritureLib>{D}\n"
    "<ligne><CompteNum>401</CompteNum><CompteLib>Fournisseurs</CompteLib><Debit>500.00</Debit>{A}</ligne>"
    "<ligne><CompteNum>401</CompteNum><Credit>500.00</Credit></ligne></ecriture></journal></exercice>{E}\n"
    "</comptabilite>\n";

// The payroll file: the amount sits several levels deep, in a wage component of one employee,
// while the id, name and date are the employee's own. H follows `BrAlg`, which takes the place of
// a header.
const std::string kForeignXas = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"") +
                         kXas2025Namespace + "\">{R}\n<BrAlg><Bljr>2025</Bljr></BrAlg>{H}\n"
                         "<Inhpl><Lncmp><IdLncmp>L1</IdLncmp></Lncmp></Inhpl><Wrknmr><SofiNr>111111110</SofiNr><Persnr>P1</Persnr>{I}<SignNm>Jansen</SignNm>{D}"
                         "<Gebdat>1980-01-05</Gebdat>{T}\n<InkVrhVst><NumIV>1</NumIV><Lntdvk><Prdnr>1</Prdnr>"
                         "<LnPrLncmp><IdLncmp>L1</IdLncmp><Bdr>500.00</Bdr>{A}</LnPrLncmp></Lntdvk></InkVrhVst>"
                         "</Wrknmr>{E}\n</auditfile>\n";

// The id, date and description belong to an article, the amount to a line of a cash transaction,
// so the foreign elements are tried in two separate branches of the tree.
const std::string kForeignXaa = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"") + kForeignXaaNs +
                         "\">{R}\n<header><fiscalYear>2024</fiscalYear><softwareDesc>Kassa</softwareDesc></header>{H}\n"
                         "<company><companyIdent>C1</companyIdent><companyName>Winkel BV</companyName>\n"
                         "<articles><article><artID>A1</artID>{I}<dateOfEntry>2024-01-05</dateOfEntry>{T}"
                         "<artGroupID>G</artGroupID><artDesc>Brood</artDesc>{D}</article></articles>\n"
                         "<location><name>Filiaal</name><cashregister><registerID>K1</registerID><cashtransaction>"
                         "<nr>12</nr><ctLine><nr>1</nr><lineAmntIn>500.00</lineAmntIn>{A}</ctLine></cashtransaction>"
                         "</cashregister></location>\n</company>{E}\n</auditfile>\n";

// All four kinds of field lie in one trip, and the description comes before the amount. The trip's
// own start has a time as well, while the foreign element put after it holds a bare date.
const std::string kForeignXar = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"") + kForeignXarNs +
                         "\">{R}\n<header><fileFormat>XAR</fileFormat></header>{H}\n"
                         "<drivers><driver><driverID>D</driverID></driver></drivers><trips><trip><tripID>R1</tripID>{I}"
                         "<vehicleID>V</vehicleID><driverID>D</driverID><tripDescription>Klant</tripDescription>{D}"
                         "<tripDistance>500.00</tripDistance>{A}<tripStartDateTime>2024-01-05T10:00:00"
                         "</tripStartDateTime>{T}</trip></trips>{E}\n</auditfile>\n";

// A foreign element beside each kind of field, and foreign parts under the
// root before and after the file's own.
std::vector<Variant> Beside(const std::string& id, const std::string& desc, const std::string& date,
                            const std::string& amount, const std::vector<std::string>& parts) {
  // The values occur nowhere in the files themselves, so if one were taken over it would show in
  // the dump. The amount comes twice, once with a prefix and once in a default namespace.
  std::vector<Variant> v = {
      {"id", "I", Foreign(id, "VREEMD")},
      {"description", "D", Foreign(desc, "Vreemd")},
      {"date", "T", Foreign(date, "1999-12-31")},
      {"amount", "A", Foreign(amount, "777777.77")},
      {"amount, default namespace", "A", ForeignDefault(amount, "777777.77")},
  };
  for (const std::string& part : parts) {
    // A foreign element with the name of a part the format knows, holding a foreign id and amount.
    // It goes in at three places, so a list of two parts gives 5 + 2 * 3 = 11 variants.
    const std::string inner = Foreign(part, Foreign(id, "VREEMD") + Foreign(amount, "777777.77"));
    v.push_back({"part before the file's own", "R", inner});
    v.push_back({"part after the file's own", "E", inner});
    v.push_back({"part after the header", "H", inner});
  }
  return v;
}

TEST_F(ForeignNamespaceTest, ElementsOfAnotherNamespaceNeverReplaceAValue) {
  using K = database::TableSetKind;
  // Each query reads the fields that have a foreign neighbour, and the arguments of `Beside` are
  // the element names of those same fields in that format. The expected amount is "500.0" and not
  // "500.00" because it is stored as a number.
  const std::vector<Reader> readers = {
      {"20", K::Financial, kForeignXaf20,
       "SELECT jrnID, Trnr, trDt, Trdesc, accID, amnt, amntTp FROM Transactieregels WHERE nr = '1'",
       "M1|1|2023-01-05|Eigen|1000|500.0|D",
       Beside("journalID", "description", "transactionDate", "debitAmount", {"header", "transactions"})},
      {"30", K::Financial, Xaf3or4(kForeignXaf32Ns, "<companyIdent>C1</companyIdent>"),
       "SELECT jrnID, Trnr, trDt, Trdesc, desc, accID, amnt, amntTp, companyIdent FROM Transactieregels",
       "M|1|2023-01-05|Eigen|Regel|1000|500.0|D|C1",
       Beside("jrnID", "desc", "trDt", "amnt", {"Header", "Company", "header", "company"})},
      {"40", K::Financial, Xaf3or4(kForeignXaf40Ns, "<Commercenr>C1</Commercenr>"),
       "SELECT jrnID, Trnr, trDt, Trdesc, desc, accID, amnt, amntTp, companyIdent FROM Transactieregels",
       "M|1|2023-01-05|Eigen|Regel|1000|500.0|D|C1",
       Beside("jrnID", "desc", "trDt", "amnt", {"Header", "company"})},
      {"saft", K::Financial, kForeignSaft,
       "SELECT jrnID, Trnr, trDt, Trdesc, desc, accID, amnt, amntTp FROM Transactieregels WHERE nr = '1'",
       "A|1|2023-01-05|Eigen|Regel|1920|500.0|D",
       Beside("JournalID", "Description", "TransactionDate", "Amount", {"Header", "Company"})},
      {"fecxml", K::Financial, kForeignFec,
       "SELECT t.jrnID, t.nr, t.trDt, t.desc, l.accID, l.amnt, l.amntTp FROM Transacties t, Transactieregels l "
       "WHERE l.rowid = 1",
       "VT|1|2023-01-05|Eigen|401|500.0|D", Beside("JournalCode", "EcritureLib", "EcritureDate", "Debit", {"exercice"})},
      {"XAS", K::Payroll, kForeignXas,
       "SELECT w.SofiNr, w.Persnr, w.SignNm, w.Gebdat, l.IdLncmp, l.Bdr FROM werknemer w, wknrLooncomponent l",
       "111111110|P1|Jansen|1980-01-05|L1|500.0", Beside("Persnr", "SignNm", "Gebdat", "Bdr", {"BrAlg", "Wrknmr"})},
      {"XAA", K::PointOfSale, kForeignXaa,
       "SELECT a.artID, a.dateOfEntry, a.artDesc, r.lineAmntIn FROM Artikelen a, Kassatransactieregels r",
       "A1|2024-01-05|Brood|500.0", Beside("artID", "artDesc", "dateOfEntry", "lineAmntIn", {"header", "company"})},
      {"XAR", K::Trips, kForeignXar, "SELECT tripID, tripDescription, tripDistance, tripStartDateTime FROM Ritten",
       "R1|Klant|500.0|2024-01-05T10:00:00",
       Beside("tripID", "tripDescription", "tripStartDateTime", "tripDistance", {"header", "trips"})},
  };
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.code);
    SetUp();
    newDatabase();
    // First the file with all places empty. Its outcome is asserted, for without a good first
    // reading there is nothing to compare the variants with.
    ASSERT_EQ(importAs(reader.code, {write("vreemd.xml", Fill(reader.file))}).outcome, XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    ASSERT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
    // The row is compared with values typed by hand before the dump becomes the measure. A fault
    // that spoils both readings alike would otherwise go unseen, as the two dumps would still
    // agree.
    ASSERT_EQ(one(reader.query), reader.expected);
    const std::vector<std::string> own = dumpSet(reader.tables);
    for (const Variant& v : reader.variants) {
      SCOPED_TRACE(v.name + std::string(": ") + v.element);
      SetUp();
      newDatabase();
      const std::string xml = Fill(reader.file, v.at, v.element);
      // Shows that the place occurs in this file. A letter missing from the file would leave the
      // text unchanged, and the comparison of the dumps would then prove nothing.
      ASSERT_NE(xml, Fill(reader.file));
      EXPECT_EQ(importAs(reader.code, {write("vreemd.xml", xml)}).outcome, XmlImportOutcome::Finished)
          << ErrorModule::ReportText();
      // Compares the whole table set and not just the queried row, so an extra record in another
      // table is found too. Both readings use the file name vreemd.xml, so a stored name cannot
      // make a difference.
      EXPECT_EQ(dumpSet(reader.tables), own);
      EXPECT_THAT(reportRows(), Contains(kForeignNote)) << ErrorModule::ReportText();
      EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("bestand vreemd.xml, regel ")) << ErrorModule::ReportText();
    }
  }
}

// The passed-over elements are counted per namespace, the first of each named.
TEST_F(ForeignNamespaceTest, OneNotePerNamespaceCountsItsElements) {
  // The foreign amounts 1 and 2 come right after the own amount 5.00, where a reader going by the
  // local name would overwrite it. `b:y` lies inside `b:x` and adds nothing to the count, so urn:b
  // ends at 1 and urn:a at 2.
  const std::string lines =
      "<trLine><nr>1</nr><accID>1000</accID><amnt>5.00</amnt><a:amnt xmlns:a=\"urn:a\">1</a:amnt>"
      "<amntTp>D</amntTp><b:x xmlns:b=\"urn:b\"><b:y/></b:x></trLine>"
      "<trLine><nr>2</nr><accID>1000</accID><amnt>5.00</amnt><a:amnt xmlns:a=\"urn:a\">2</a:amnt>"
      "<amntTp>C</amntTp></trLine>";
  std::string xml = Xaf3or4(kForeignXaf32Ns, "<companyIdent>C1</companyIdent>");
  // Everything from the first line up to the transaction's end tag is replaced. The inserted text
  // has no line breaks and starts on the eighth line of the file, which is the line number the
  // report must give.
  xml.replace(xml.find("<trLine>"), xml.find("</transaction>") - xml.find("<trLine>"), lines);
  ASSERT_EQ(importAs("30", {write("twee.xml", Fill(xml))}).outcome, XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  EXPECT_THAT(rows("SELECT nr, amnt, amntTp FROM Transactieregels ORDER BY rowid"),
              ::testing::ElementsAre("1|5.0|D", "2|5.0|C"));
  const auto report = reportRows();
  EXPECT_THAT(report, Contains("2 elementen uit een andere namespace (urn:a) zijn overgeslagen"));
  EXPECT_THAT(report, Contains("1 elementen uit een andere namespace (urn:b) zijn overgeslagen"));
  EXPECT_THAT(report, Contains("  het eerste: <a:amnt>, bestand twee.xml, regel 8"));
}

// A namespace on each element, each another one: the first namespaces met
// are named, the rest counted, with their elements, in one row.
TEST_F(ForeignNamespaceTest, ManyNamespacesNameTheFirstAndCountTheRest) {
  // Three more than the report lists by name, so the last row has something to sum up whatever
  // that limit is.
  const int kinds = static_cast<int>(xmlimport::kReportListed) + 3;
  std::string lines;
  for (int i = 1; i <= kinds; ++i) {
    const std::string uri = "urn:leverancier:" + std::to_string(i);
    // The last namespace twice, so the rest counts elements, not namespaces.
    const int times = i == kinds ? 2 : 1;
    for (int k = 0; k < times; ++k)
      lines += "<trLine><nr>" + std::to_string(i) + "</nr><accID>1000</accID><amnt>1.00</amnt><amntTp>D</amntTp>"
               "<v:x xmlns:v=\"" + uri + "\">" + std::to_string(i) + "</v:x></trLine>";
  }
  std::string xml = Xaf3or4(kForeignXaf32Ns, "<companyIdent>C1</companyIdent>");
  xml.replace(xml.find("<trLine>"), xml.find("</transaction>") - xml.find("<trLine>"), lines);
  ASSERT_EQ(importAs("30", {write("veel.xml", Fill(xml))}).outcome, XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  // One booking line for each namespace and one more for the last, which occurs twice: the foreign
  // element in a line does not cost the line itself.
  EXPECT_EQ(one("SELECT count(*) FROM Transactieregels"), std::to_string(kinds + 1));
  std::vector<std::string> named;
  // Keeps the rows about namespaces, in the order of the report; the rows that give the first
  // element of each do not hold these words and drop out.
  for (const std::string& row : reportRows())
    if (row.find("andere namespace") != std::string::npos) named.push_back(row);
  std::vector<std::string> expected;
  for (int i = 1; i <= static_cast<int>(xmlimport::kReportListed); ++i)
    expected.push_back("1 elementen uit een andere namespace (urn:leverancier:" + std::to_string(i) +
                       ") zijn overgeslagen");
  // The numbers are fixed because they do not depend on the limit: three namespaces are left over,
  // and since the last one occurs twice they hold 1 + 1 + 2 = 4 elements.
  expected.push_back("... en nog 3 andere namespaces, met samen 4 overgeslagen elementen");
  EXPECT_EQ(named, expected) << ErrorModule::ReportText();
}

// A foreign element holding the format's own names is no record either.
TEST_F(ForeignNamespaceTest, WhatAForeignElementHoldsIsPassedOver) {
  const std::string file = Xaf3or4(kForeignXaf32Ns, "<companyIdent>C1</companyIdent>");
  ASSERT_EQ(importAs("30", {write("vreemd.xml", Fill(file))}).outcome, XmlImportOutcome::Finished);
  const auto own = dump();
  // A complete line that would be stored if it were read. It has no prefix, and `Foreign` declares
  // only a prefix, so inside the extension these elements are still in the auditfile's own
  // namespace: it is their place within a foreign element that rules them out, not their own
  // names.
  const std::string line = "<trLine><nr>9</nr><accID>1000</accID><amnt>777777.77</amnt><amntTp>C</amntTp></trLine>";
  // In the last case the description's text goes on around the extension, and the stored value
  // must still be "Eigen". The 18 is the length of `<desc>Eigen</desc>`, and its position may be
  // looked up in a second filled copy because both copies have all places empty and so are equal.
  const struct {
    const char* name;
    std::string xml;
  } cases[] = {
      {"a line inside an extension", Fill(file, "T", Foreign("ext", line))},
      {"a transaction inside an extension",
       Fill(file, "T", "\n" + Foreign("transaction", "<nr>2</nr><desc>Vreemd</desc>" + line))},
      {"mixed text around an extension",
       Fill(file, "D", "")
           .replace(Fill(file).find("<desc>Eigen</desc>"), 18, "<desc>Eigen" + Foreign("x", "Vreemd") + "</desc>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    newDatabase();
    EXPECT_EQ(importAs("30", {write("vreemd.xml", c.xml)}).outcome, XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    EXPECT_EQ(dump(), own);
    EXPECT_THAT(reportRows(), Contains(HasSubstr("elementen uit een andere namespace (urn:vendor:ext)")));
  }
}

// An element whose prefix nothing declares has no known namespace.
TEST_F(ForeignNamespaceTest, AnUndeclaredPrefixStopsEveryFormat) {
  // Unlike a foreign element, which is passed over, this one ends the import. The third format has
  // no namespace at all, so the rule holds there too, and each element has the local name of an
  // amount the reader would otherwise take.
  const struct {
    const char* code;
    std::string xml;
  } cases[] = {
      {"30", Fill(Xaf3or4(kForeignXaf32Ns, "<companyIdent>C1</companyIdent>"), "A", "<x:amnt>777</x:amnt>")},
      {"XAR", Fill(kForeignXar, "A", "<x:tripDistance>777</x:tripDistance>")},
      {"fecxml", Fill(kForeignFec, "A", "<x:Debit>777</x:Debit>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    SetUp();
    newDatabase();
    EXPECT_EQ(importAs(c.code, {write("los.xml", c.xml)}).outcome, XmlImportOutcome::Failed);
    EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("gebruikt het voorvoegsel \"x\", maar het bestand declareert "
                                                     "dat voorvoegsel niet (xmlns:x)"));
  }
}

// Read in binary mode, so the bytes and line ends stay as they are in the sample. A file that
// cannot be opened gives an empty string, which is why the callers check for the sample first.
std::string ReadSample(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The quotes are part of the search, so only a whole attribute value matches and not the start of
// a longer one; the 2 counts those quotes. Only the first place is changed, and it must exist in
// double quotes, as `replace` throws on a position that was not found.
std::string WithNamespace(std::string xml, const std::string& from, const std::string& to) {
  xml.replace(xml.find("\"" + from + "\""), from.size() + 2, "\"" + to + "\"");
  return xml;
}

// XAF 3.x content under the 4.0 namespace and the reverse are refused as
// the other formats are, with what was found.
TEST_F(ForeignNamespaceTest, VersionsSwappedAreRefused) {
  const auto dir = std::filesystem::path(SORVEX_TESTDATA_DIR);
  const auto xaf32 = dir / "xaf32" / "banana_auditfile_v3.2_nl_20180101_20181231.xml";
  const auto xaf40 = dir / "xaf40" / "pyxaf_example_2024.xaf";
  SORVEX_NEED_TEST_DATA(xaf32);
  SORVEX_NEED_TEST_DATA(xaf40);
  // The part of the message that is the same for each file read as this version. The cases add
  // which element was found, where, and to which format it belongs, so the full sentence is
  // compared.
  const std::string intro4 = std::string("Het bestand is herkend als XAF 4.0-auditfile (met de namespace \"") +
                             kForeignXaf40Ns +
                             "\"), maar bevat geen onderdeel dat alleen een XAF 4.0-auditfile heeft (zoals "
                             "<Commercenr> in <company> of <RGSVersion> in <header>); wel ";
  const std::string intro3 = std::string("Het bestand is herkend als XAF 3-auditfile (met de namespace \"") +
                             kForeignXaf32Ns +
                             "\"), maar bevat geen onderdeel dat alleen een XAF 3.x-auditfile heeft (zoals "
                             "<opBalDate> in <openingBalance> of <subledgers> in <transactions>); wel ";
  // Two real samples and two small files. `companyIdent` occurs in both XAF 3.x and XAA, so that
  // message names both formats, while `opBalDate` points to 3.x alone. To reach `opBalDate` the
  // third file has no company id; its `replace` with length 0 inserts the opening balance before
  // the ledger and removes nothing.
  const struct {
    const char* name;
    std::string xml;
    std::string says;
  } cases[] = {
      {"the 3.2 sample under the 4.0 namespace", WithNamespace(ReadSample(xaf32), kForeignXaf32Ns, kForeignXaf40Ns),
       intro4 + "<companyIdent> in <company>, dat hoort bij een XAF 3.x- of XAA-auditfile. Namespace en inhoud "
                "spreken elkaar tegen: verwacht werd de inhoud van een XAF 4.0-auditfile, gevonden is de inhoud van "
                "een XAF 3.x- of XAA-auditfile."},
      {"the 4.0 sample under the 3.2 namespace", WithNamespace(ReadSample(xaf40), kForeignXaf40Ns, kForeignXaf32Ns),
       intro3 + "<RGSVersion> in <header>, dat hoort bij een XAF 4.0-auditfile. Namespace en inhoud spreken elkaar "
                "tegen: verwacht werd de inhoud van een XAF 3-auditfile, gevonden is de inhoud van een XAF "
                "4.0-auditfile."},
      {"an opening balance of 3.x under the 4.0 namespace",
       Fill(Xaf3or4(kForeignXaf40Ns, "")).replace(Fill(Xaf3or4(kForeignXaf40Ns, "")).find("<generalLedger>"), 0,
                    "<openingBalance><opBalDate>2023-01-01</opBalDate><linesCount>0</linesCount>"
                    "<totalDebit>0</totalDebit><totalCredit>0</totalCredit></openingBalance>"),
       intro4 + "<opBalDate> in <openingBalance>, dat hoort bij een XAF 3.x-auditfile. Namespace en inhoud spreken "
                "elkaar tegen: verwacht werd de inhoud van een XAF 4.0-auditfile, gevonden is de inhoud van een XAF "
                "3.x-auditfile."},
      {"a 4.0 company under the 3.2 namespace", Fill(Xaf3or4(kForeignXaf32Ns, "<Commercenr>C1</Commercenr>")),
       intro3 + "<Commercenr> in <company>, dat hoort bij een XAF 4.0-auditfile. Namespace en inhoud spreken elkaar "
                "tegen: verwacht werd de inhoud van een XAF 3-auditfile, gevonden is de inhoud van een XAF "
                "4.0-auditfile."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    newDatabase();
    // Goes through recognition, which looks at the root, so the file is taken for the version its
    // namespace claims. The refusal then has to come from the reader, on what the file holds.
    EXPECT_EQ(importRecognised(write("gewisseld.xaf", c.xml)).outcome, XmlImportOutcome::Failed);
    EXPECT_THAT(reportRows(), Contains(c.says)) << ErrorModule::ReportText();
    // A refused file leaves no rows behind, also when the contradiction is found after part of it
    // was read.
    EXPECT_TRUE(dump().empty());
  }
  // The samples under their own namespace read.
  for (const auto& file : {xaf32, xaf40}) {
    SCOPED_TRACE(file.filename().string());
    SetUp();
    newDatabase();
    // The counterpart of the cases above: the same samples with their namespace unchanged must
    // pass, so the check on the content does not turn away good files.
    EXPECT_EQ(importRecognised(file).outcome, XmlImportOutcome::Finished) << ErrorModule::ReportText();
  }
}

// A whole file of one format under the namespace of another: refused for
// what it holds, never called cut off.
TEST_F(ForeignNamespaceTest, AWholeFileOfAnotherFormatUnderEachNamespace) {
  const auto dir = std::filesystem::path(SORVEX_TESTDATA_DIR);
  // The namespace must be spelled exactly as in the sample's root, because `WithNamespace`
  // searches for that text.
  const struct {
    std::filesystem::path file;
    const char* ns;  // the namespace the sample's root has
  } samples[] = {
      {dir / "xaa" / "XmlAuditfileAfrekensystemen3.2_example.xml", kForeignXaaNs},
      {dir / "xar" / "XmlAuditfileEnvelopeRrs1.2_example.xml", kForeignXarNs},
      {dir / "xaf32" / "banana_auditfile_v3.2_nl_20180101_20181231.xml", kForeignXaf32Ns},
      {dir / "xaf40" / "pyxaf_example_2024.xaf", kForeignXaf40Ns},
      {dir / "saft-no" / "ExampleFile_SAF-T_Financial_999999999_20161125213512.xml",
       "urn:StandardAuditFile-Taxation-Financial:NO"},
  };
  // The Norwegian format is a sample but not a target. Five samples against four namespaces, less
  // the four pairs where a sample meets its own, leave 16 imports.
  const struct {
    const char* ns;
    const char* code;
  } targets[] = {{kForeignXaf32Ns, "30"}, {kForeignXaf40Ns, "40"}, {kForeignXaaNs, "XAA"}, {kForeignXarNs, "XAR"}};
  for (const auto& s : samples) {
    SORVEX_NEED_TEST_DATA(s.file);
    const std::string sample = ReadSample(s.file);
    for (const auto& t : targets) {
      // Turned into a string first, since comparing two `const char*` would compare addresses and
      // not text.
      if (std::string(s.ns) == t.ns) continue;
      SCOPED_TRACE(s.file.filename().string() + " as " + t.code);
      SetUp();
      newDatabase();
      // The code is given directly and recognition is left out, so each sample surely reaches the
      // reader of the namespace it was put under.
      EXPECT_EQ(importAs(t.code, {write("ander.xml", WithNamespace(sample, s.ns, t.ns))}).outcome,
                XmlImportOutcome::Failed);
      const std::string report = ErrorModule::ReportText();
      EXPECT_THAT(report, HasSubstr("Namespace en inhoud spreken elkaar tegen")) << report;
      EXPECT_THAT(report, Not(HasSubstr("afgekapt"))) << report;
    }
  }
}

// Transactions parsed on other threads meet the same rule: their events pass
// the namespaces in force where the reading thread stands.
TEST_F(ForeignNamespaceTest, SegmentsParsedApartPassOverTheSameElements) {
  // Sets an environment variable for as long as the object lives and then puts the old value back,
  // or removes the variable if there was none. The old value is copied because `setenv` may
  // invalidate what `getenv` returned. As a destructor does the restoring, it also happens when a
  // failed assertion leaves the test early.
  struct Env {
    const char* name;
    std::optional<std::string> before;
    Env(const char* n, const char* value) : name(n) {
      if (const char* v = std::getenv(n)) before = v;
      setenv(n, value, 1);
    }
    ~Env() {
      if (before)
        setenv(name, before->c_str(), 1);
      else
        unsetenv(name);
    }
  } workers("SORVEX_XML_SEGMENT_WORKERS", "2"), bytes("SORVEX_XML_SEGMENT_BYTES", "1");
  // Six transactions of one line each. `extra` goes in twice per transaction, once beside the
  // transaction's own fields and once inside the line, between the amount and its side.
  const auto transactions = [](const std::string& extra) {
    std::string out;
    for (int i = 1; i <= 6; ++i)
      out += "\n<transaction><nr>" + std::to_string(i) + "</nr><desc>T" + std::to_string(i) + "</desc>" + extra +
             "<trLine><nr>1</nr><accID>1000</accID><amnt>" + std::to_string(i) + ".00</amnt>" + extra +
             "<amntTp>D</amntTp></trLine></transaction>";
    return out + "\n";
  };
  std::string file = Fill(Xaf3or4(kForeignXaf32Ns, "<companyIdent>C1</companyIdent>"));
  const auto from = file.find("\n<transaction>");
  const auto to = file.find("</journal>");
  // Works on a copy, so `file` and the two positions in it stay valid for the second call. The
  // plain and the foreign file differ only in `extra` and in the declaration added to the root.
  const auto with = [&](const std::string& extra) {
    return std::string(file).replace(from, to - from, transactions(extra));
  };
  const auto plain = importAs("30", {write("vreemd.xml", with(""))});
  ASSERT_EQ(plain.outcome, XmlImportOutcome::Finished) << ErrorModule::ReportText();
  // Without this the test could pass on ordinary reading in one thread and say nothing about
  // segments; the same holds for the check after the second import.
  ASSERT_GT(plain.segmentsParsedApart, 0);
  const auto own = dump();
  ASSERT_EQ(count("Transactieregels"), 6);
  SetUp();
  newDatabase();
  // The prefix is declared on the root, outside every segment.
  std::string xml = with("<v:amnt>777777.77</v:amnt><v:desc>Vreemd</v:desc>");
  // The 11 is the length of "<auditfile " with its space. A segment by itself does not tell what
  // the prefix `v` stands for, so its elements can only be judged with the declarations of the
  // root at hand.
  xml.replace(xml.find("<auditfile "), 11, "<auditfile xmlns:v=\"urn:vendor:ext\" ");
  const auto foreign = importAs("30", {write("vreemd.xml", xml)});
  EXPECT_EQ(foreign.outcome, XmlImportOutcome::Finished) << ErrorModule::ReportText();
  EXPECT_GT(foreign.segmentsParsedApart, 0);
  EXPECT_EQ(dump(), own);
  // Two foreign elements, at two places, in six transactions: 2 * 2 * 6 = 24. The exact number
  // shows that the counts of the separate segments are added up, with none lost and none counted
  // twice.
  EXPECT_THAT(reportRows(), Contains("24 elementen uit een andere namespace (urn:vendor:ext) zijn overgeslagen"));
}

}  // namespace
}  // namespace sorvex::test
