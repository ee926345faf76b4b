// SAF-T files read into the financial tables: prefixed and plain names, the
// header's year, relations with their addresses and bank accounts, lines
// with their amounts and tax information, and files that are no SAF-T file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "formats/xml/import_fixture.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;

// A SAF-T file with the given master files and entries; every element name
// gets `prefix` (with its colon) when one is given.
std::string Saft(const std::string& master, const std::string& entries, const std::string& prefix = "",
                 const std::string& header =
                     "<AuditFileVersion>2.00</AuditFileVersion><CompanyID>ABC</CompanyID>"
                     "<SelectionCriteria><SelectionStartDate>2023-01-01</SelectionStartDate></SelectionCriteria>"
                     "<Company><Name>Firma</Name><Address><StreetName>Veien</StreetName><Number>1</Number>"
                     "<City>Oslo</City><Country>NO</Country></Address></Company>") {
  std::string body = "<AuditFile><Header>" + header + "</Header><MasterFiles>" + master +
                     "</MasterFiles><GeneralLedgerEntries>" + entries + "</GeneralLedgerEntries></AuditFile>";
  // Opening and closing tags are both caught, since a letter must follow the < or </: with "n1:"
  // <Name> becomes <n1:Name> and </Name> becomes </n1:Name>.
  if (!prefix.empty()) body = std::regex_replace(body, std::regex("<(/?)([A-Za-z])"), "<$1" + prefix + "$2");
  const std::string ns = "urn:StandardAuditFile-Taxation-Financial:NO";
  // A namespace declaration takes the prefix without its colon, so "n1:" gives xmlns:n1=; without
  // a prefix the default namespace is declared instead.
  const std::string decl = prefix.empty() ? " xmlns=\"" + ns + "\"" : " xmlns:" + prefix.substr(0, prefix.size() - 1) + "=\"" + ns + "\"";
  // The first AuditFile in the text is the root's start tag, and 9 is the length of that name, so
  // the declaration lands just behind it, with or without a prefix.
  body.insert(body.find("AuditFile") + 9, decl);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
}

// NumberOfEntries has a decimal part and does not follow the transactions passed in;
// EveryTableOfAPlainFile expects the total to come out as 12.
std::string Entries(const std::string& transactions) {
  return "<NumberOfEntries>12.9</NumberOfEntries><Journal><JournalID>A</JournalID><Description>Inngang</Description>"
         "<Type>GL</Type>" + transactions + "</Journal>";
}

class SaftReaderTest : public XmlImportTest {
 protected:
  // The report rows expected by ALineWithBothAmountsBooksTheirDifference quote this file name, so
  // the two must change together.
  xmlimport::XmlImportResult read(const std::string& xml) { return importAs("saft", {write("saft.xml", xml)}); }
};

// The customer's id comes last, after its addresses and bank account, and has spaces round it, so
// rows read earlier must still end up under the trimmed id. The supplier has the same 1001; only
// the C or S put before it in the tables keeps the two apart.
const std::string kMaster =
    "<GeneralLedgerAccounts><Account><AccountID>1920</AccountID><AccountDescription>Bank</AccountDescription>"
    "<AccountType>GL</AccountType></Account></GeneralLedgerAccounts>"
    "<Customers><Customer><Name>Kunde</Name>"
    "<Address><StreetName>Gate 1</StreetName><AddressType>StreetAddress</AddressType></Address>"
    "<Address><StreetName>Postboks 2</StreetName><AddressType>PostalAddress</AddressType></Address>"
    "<Contact><ContactPerson><FirstName>Ola</FirstName></ContactPerson></Contact>"
    "<BankAccount><IBANNumber>NO1</IBANNumber><BIC>B1</BIC></BankAccount>"
    "<CustomerID> 1001 </CustomerID></Customer></Customers>"
    "<Suppliers><Supplier><SupplierID>1001</SupplierID><Name>Lev</Name>"
    "<Address><City>Bergen</City></Address><BankAccount><BankAccountNumber>123</BankAccountNumber></BankAccount>"
    "</Supplier></Suppliers>"
    "<TaxTable><TaxTableEntry><TaxType>MVA</TaxType><TaxCodeDetails><TaxCode>3</TaxCode><TaxPercentage>25"
    "</TaxPercentage><Description>Utgaende</Description></TaxCodeDetails></TaxTableEntry></TaxTable>";

// Covers the forms a line can take: an amount in an inner Amount or as direct text, a zero, a
// negative debit, and tax with and without its type and percentage. T2 gives nothing but its id,
// so values left over from T1 would show. Over both transactions the amounts balance: 100.00 -
// 40.00 - 60.00 = 0.
const std::string kTransactions =
    "<Transaction><TransactionID>T1</TransactionID><Period>10</Period><TransactionDate>2023-10-31"
    "</TransactionDate><SourceID>u</SourceID><Description>Faktura</Description>"
    "<Line><RecordID>1</RecordID><AccountID>3000</AccountID><CustomerID>1001</CustomerID>"
    "<DebitAmount><Amount>100.00</Amount></DebitAmount>"
    "<TaxInformation><TaxType>MVA</TaxType><TaxCode>3</TaxCode><TaxPercentage>25</TaxPercentage>"
    "<TaxAmount><Amount>25.00</Amount></TaxAmount></TaxInformation></Line>"
    "<Line><RecordID>2</RecordID><AccountID>1920</AccountID><CreditAmount>0.00</CreditAmount></Line>"
    "<Line><RecordID>3</RecordID><AccountID>1920</AccountID><DebitAmount><Amount>-40.00</Amount></DebitAmount>"
    "<TaxInformation><TaxCode>3</TaxCode><TaxAmount><Amount>-10.00</Amount></TaxAmount></TaxInformation></Line>"
    "</Transaction>"
    "<Transaction><TransactionID>T2</TransactionID>"
    "<Line><RecordID>4</RecordID><AccountID>1920</AccountID><CreditAmount>60.00</CreditAmount></Line>"
    "</Transaction>";

TEST_F(SaftReaderTest, EveryTableOfAPlainFile) {
  ASSERT_EQ(read(Saft(kMaster, Entries(kTransactions))).outcome, xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  // The header has no FiscalYear, so 2023 comes from the SelectionStartDate. The type is the
  // file's version with SAFT behind it.
  EXPECT_EQ(one("SELECT ADFtype, companyIdent, companyName, fiscalYear, startDate FROM Algemeen"),
            "2.00SAFT|ABC|Firma|2023|2023-01-01");
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 12);
  // The company's own address goes under **** instead of a relation's id. StreetAddress gives S
  // and PostalAddress P; the supplier's address names no type and is stored as S.
  EXPECT_THAT(rows("SELECT custSupID, ADRESsoort, streetname, number, city, country, companyIdent, fiscalYear "
                   "FROM Adressen ORDER BY rowid"),
              ElementsAre("****|S|Veien|1|Oslo|NO|ABC|2023",
                          // Both addresses read before the customer's id, under that id.
                          "C1001|S|Gate 1|~|~|~|ABC|2023", "C1001|P|Postboks 2|~|~|~|ABC|2023",
                          "S1001|S|~|~|Bergen|~|ABC|2023"));
  EXPECT_THAT(rows("SELECT custSupID, bankAccNr, bankIdCd, fiscalYear FROM Bankrekeningen ORDER BY rowid"),
              ElementsAre("C1001|NO1|B1|2023", "S1001|123|~|2023"));
  EXPECT_THAT(rows("SELECT custSupID, custSupTp, custSupName, contact, fiscalYear FROM Relaties ORDER BY rowid"),
              ElementsAre("C1001|C|Kunde|Ola|2023", "S1001|S|Lev||2023"));
  EXPECT_EQ(one("SELECT accID, accDesc, companyIdent, fiscalYear FROM Grootboek"), "1920|Bank|ABC|2023");
  EXPECT_EQ(one("SELECT vatID, vatDesc, fiscalYear FROM BTWcodes"), "3|Utgaende|2023");
  EXPECT_EQ(one("SELECT jrnID, desc, jrnTp, fiscalYear FROM Dagboek"), "A|Inngang|Z|2023");
  // T2 shows ~ for the values it lacks, while the same gaps on its line below are empty fields.
  // The expected texts keep the two apart, so one cannot be swapped for the other.
  EXPECT_THAT(rows("SELECT nr, jrnID, periodNumber, trDt, sourceID, desc FROM Transacties ORDER BY rowid"),
              ElementsAre("T1|A|10|2023-10-31|u|Faktura", "T2|A|~|~|~|~"));
  // A debit of -40.00 is stored as 40.0 on the credit side, and its tax of -10.00 moves along as
  // 10.0 C. The zero line is kept as a row with its side C, but its amount shows as ~.
  EXPECT_THAT(rows("SELECT Trnr, jrnID, periodNumber, trDt, Trdesc, sourceID, nr, custSupID, amnt, amntTp, vatID, "
                   "vatPerc, vatAmnt, vatAmntTp FROM Transactieregels ORDER BY rowid"),
              ElementsAre("T1|A|10|2023-10-31|Faktura|u|1|C1001|100.0|D|3|25.0|25.0|D",
                          "T1|A|10|2023-10-31|Faktura|u|2|~|~|C|~|~|~|~",
                          // A negative line: its tax on the corrected side.
                          "T1|A|10|2023-10-31|Faktura|u|3|~|40.0|C|3|~|10.0|C",
                          // Nothing of the transaction before it.
                          "T2|A|||||4|~|60.0|C|~|~|~|~"));
  // Only the two lines with TaxInformation give a row here. The third line names no TaxType and
  // gets T as its Soort.
  EXPECT_THAT(rows("SELECT Trnr, jrnID, nr, Soort, vatID, vatPerc, vatAmnt, vatAmntTp, fiscalYear FROM BTWdetails "
                   "ORDER BY rowid"),
              ElementsAre("T1|A|1|MVA|3|25|25.0|D|2023", "T1|A|3|T|3|~|10.0|C|2023"));
}

TEST_F(SaftReaderTest, PrefixedNamesReadLikePlainOnes) {
  read(Saft(kMaster, Entries(kTransactions)));
  const auto plain = dump();
  newDatabase();
  read(Saft(kMaster, Entries(kTransactions), "n1:"));
  EXPECT_EQ(dump(), plain);
  // Two empty dumps would be equal as well, so this makes sure that the first import stored
  // something to compare.
  EXPECT_GT(plain.size(), 15u);
}

// A file that names its lines TransactionLine, as the Romanian one does, in
// that file's namespace: every line read as under Line, none lost.
TEST_F(SaftReaderTest, TransactionLinesReadAsLines) {
  read(Saft(kMaster, Entries(kTransactions)));
  const auto asLine = dump();
  // The closing > in the pattern limits the change to elements named exactly Line; both tags are
  // renamed, so the file stays well formed.
  std::string ro = std::regex_replace(Saft(kMaster, Entries(kTransactions)), std::regex("<(/?)Line>"), "<$1TransactionLine>");
  ro = std::regex_replace(ro, std::regex("urn:StandardAuditFile-Taxation-Financial:NO"), "mfp:anaf:dgti:d406:declaratie:v1");
  // Had the replacement matched nothing, the file would still hold Line elements and the
  // comparison would say nothing about TransactionLine.
  ASSERT_NE(ro.find("<TransactionLine>"), std::string::npos);
  newDatabase();
  ErrorModule::ResetERROR();
  read(ro);
  EXPECT_EQ(rows("SELECT count(*) FROM Transactieregels"), std::vector<std::string>{"4"});
  // The account's kind comes from the Romanian chart (class 1: the balance
  // sheet), where the Norwegian file names none.
  EXPECT_EQ(one("SELECT accTp FROM Grootboek WHERE accID = '1920'"), "B");
  // The dump puts the table's name before each row. The row of account 1920 is taken out on both
  // sides because its accTp differs between the two files, as checked just above; everything else
  // must match.
  const auto withoutLedger = [](std::vector<std::string> d) {
    std::erase_if(d, [](const std::string& row) { return row.starts_with("Grootboek: 1920|"); });
    return d;
  };
  EXPECT_EQ(withoutLedger(dump()), withoutLedger(asLine));
}

TEST_F(SaftReaderTest, CompanyIdentOfTheHeader) {
  struct Case {
    const char* header;
    const char* ident;  // of the header row, then of the account
  };
  // A CompanyID of blanks counts as none and gives ONB too. The last case has no FiscalYear, so
  // the year is taken from its start date: 2021-07-01 gives 2021.
  const Case cases[] = {
      {"<CompanyID>ABC</CompanyID><FiscalYear>2022</FiscalYear>", "ABC|2022;ABC|2022"},
      {"<CompanyID>   </CompanyID><FiscalYear>2022</FiscalYear>", "ONB|2022;ONB|2022"},
      // No CompanyID: the generated identifier, as other formats get it.
      {"<FiscalYear>2022</FiscalYear>", "ONB|2022;ONB|2022"},
      {"<StartDate>2021-07-01</StartDate>", "ONB|2021;ONB|2021"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    newDatabase();
    // The Account stands directly in MasterFiles, without GeneralLedgerAccounts round it, and must
    // still be stored. Its row shows that the header's values reach the other tables as well.
    read(Saft("<Account><AccountID>1</AccountID></Account>", "", "", c.header));
    EXPECT_EQ(one("SELECT companyIdent, fiscalYear FROM Algemeen") + ";" +
                  one("SELECT companyIdent, fiscalYear FROM Grootboek"),
              c.ident);
  }
}

TEST_F(SaftReaderTest, ASelectionByPeriodsGivesTheHeaderItsDates) {
  struct Case {
    const char* selection;
    const char* dates;  // startDate|endDate|fiscalYear
  };
  // The start becomes the first day of its month and the end the last day, so period 2 of 2024
  // ends on 29 February. Without a PeriodEndYear the start year serves for both. A selection
  // across two years takes the year it starts in: 7/2023 to 6/2024 gives 2023. In the last case 13
  // is no month, so the end date stays ~.
  const Case cases[] = {
      {"<PeriodStart>1</PeriodStart><PeriodStartYear>2015</PeriodStartYear><PeriodEnd>12</PeriodEnd>"
       "<PeriodEndYear>2015</PeriodEndYear>",
       "2015-01-01|2015-12-31|2015"},
      {"<PeriodStart>2</PeriodStart><PeriodStartYear>2024</PeriodStartYear><PeriodEnd>2</PeriodEnd>",
       "2024-02-01|2024-02-29|2024"},
      {"<PeriodStart>7</PeriodStart><PeriodStartYear>2023</PeriodStartYear><PeriodEnd>6</PeriodEnd>"
       "<PeriodEndYear>2024</PeriodEndYear>",
       "2023-07-01|2024-06-30|2023"},
      // Dates in the file win; periods that are no months give none.
      {"<SelectionStartDate>2023-03-15</SelectionStartDate><PeriodStart>1</PeriodStart>"
       "<PeriodStartYear>2023</PeriodStartYear><PeriodEnd>13</PeriodEnd>",
       "2023-03-15|~|2023"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    newDatabase();
    read(Saft("", "", "", std::string("<CompanyID>A</CompanyID><SelectionCriteria>") + c.selection +
                              "</SelectionCriteria>"));
    EXPECT_EQ(one("SELECT startDate, endDate, fiscalYear FROM Algemeen"), c.dates);
  }
}

TEST_F(SaftReaderTest, AFileInNoNamespaceIsReportedNotRead) {
  std::string xml = Saft(kMaster, Entries(kTransactions));
  // The length is taken from the same attribute that Saft writes; if the namespace there changes,
  // this text must change with it, or the cut falls in the wrong place.
  xml.erase(xml.find(" xmlns="), std::string(" xmlns=\"urn:StandardAuditFile-Taxation-Financial:NO\"").size());
  const auto r = read(xml);
  EXPECT_NE(r.outcome, xmlimport::XmlImportOutcome::Finished);
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_NE(ErrorModule::ReportText().find("namespace"), std::string::npos) << ErrorModule::ReportText();
  EXPECT_EQ(count("Transactieregels"), 0);
}

TEST_F(SaftReaderTest, AnotherRootIsReportedNotRead) {
  // The root has a namespace of its own, so the refusal here must come from the root's name, which
  // the report has to quote, and not from a missing namespace as in the test before.
  const auto r = read("<?xml version=\"1.0\"?><Invoice xmlns=\"urn:x\"><Header/></Invoice>");
  EXPECT_NE(r.outcome, xmlimport::XmlImportOutcome::Finished);
  EXPECT_NE(ErrorModule::ReportText().find("<Invoice>"), std::string::npos) << ErrorModule::ReportText();
}

}  // namespace
}  // namespace sorvex::test

namespace sorvex::test {
namespace {

// A line with an amount under both DebitAmount and CreditAmount books their
// difference, each on its own side, and says so; a zero beside an amount
// changes nothing and is not named.
TEST_F(SaftReaderTest, ALineWithBothAmountsBooksTheirDifference) {
  struct Case {
    const char* what;
    std::string amounts;  // the line's amount elements
    std::string stored;   // amnt|amntTp
    std::string named;    // the report's row, or empty
  };
  const std::string d = "<DebitAmount><Amount>", dEnd = "</Amount></DebitAmount>";
  const std::string c = "<CreditAmount><Amount>", cEnd = "</Amount></CreditAmount>";
  // The stored amount is debit less credit, and a result below zero goes to the credit side:
  // -40.00 - 10.00 = -50.00 becomes 50.0 C. The report names the two amounts in file order and as
  // written, so 2.5 stays 2.5. 12.505 - 2.5 = 10.005 shows that a third decimal is not rounded
  // away.
  const Case cases[] = {
      {"debit then credit", d + "100.00" + dEnd + c + "30.00" + cEnd, "70.0|D",
       "  Bestand saft.xml, regel 3, DebitAmount en CreditAmount: \"debet 100.00, credit 30.00\" (beide met een "
       "bedrag): het verschil opgeslagen, debet 70.00"},
      {"credit then debit", c + "100.00" + cEnd + d + "30.00" + dEnd, "70.0|C",
       "  Bestand saft.xml, regel 3, DebitAmount en CreditAmount: \"credit 100.00, debet 30.00\" (beide met een "
       "bedrag): het verschil opgeslagen, credit 70.00"},
      {"a minus in the debit", d + "-40.00" + dEnd + c + "10.00" + cEnd, "50.0|C",
       "  Bestand saft.xml, regel 3, DebitAmount en CreditAmount: \"debet -40.00, credit 10.00\" (beide met een "
       "bedrag): het verschil opgeslagen, credit 50.00"},
      {"plain amounts with three decimals", "<DebitAmount>12.505</DebitAmount><CreditAmount>2.5</CreditAmount>",
       "10.005|D",
       "  Bestand saft.xml, regel 3, DebitAmount en CreditAmount: \"debet 12.505, credit 2.5\" (beide met een "
       "bedrag): het verschil opgeslagen, debet 10.005"},
      {"a zero credit beside a debit", d + "100.00" + dEnd + c + "0.00" + cEnd, "100.0|D", ""},
      {"a zero debit before a credit", d + "0" + dEnd + c + "25.00" + cEnd, "25.0|C", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    newDatabase();
    // Without this reset, a message from an earlier case would still be in the report, and the
    // zero cases, which expect none, would fail.
    ErrorModule::ResetERROR();
    const std::string entries = Entries("<Transaction><TransactionID>T1</TransactionID><Line><RecordID>1</RecordID>"
                                        "<AccountID>3000</AccountID>" + k.amounts + "</Line></Transaction>");
    // The line on a line of its own, so the report names it.
    std::string xml = Saft(kMaster, entries);
    xml.insert(xml.find("<Line>"), "\n");
    ASSERT_EQ(read(xml).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    EXPECT_EQ(one("SELECT amnt || '|' || amntTp FROM Transactieregels"), k.stored);
    const auto report = reportRows();
    const std::string text = ErrorModule::ReportText();
    // With no row expected, only the absence of the message is checked. Otherwise the full row
    // must match exactly, including its two leading spaces, not just a part of it.
    if (k.named.empty())
      EXPECT_EQ(text.find("het verschil opgeslagen"), std::string::npos) << text;
    else
      EXPECT_NE(std::find(report.begin(), report.end(), k.named), report.end()) << text;
  }
}

}  // namespace
}  // namespace sorvex::test
