// The progress of a read counts the unit of the total the file declares for
// the section at hand, and never stands past that total.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/payroll/xas_fixture.h"

namespace sorvex::test {
namespace {

using xmlimport::XmlImportOutcome;

// Writes n balanced transactions, each with one debit and one credit line of 1.00, so n
// transactions hold 2n lines: three of them give the six lines that a matching XAF 3 linesCount
// declares. Numbers run from 1 with `journal` put in front; an empty prefix leaves the plain
// numbers that the subledger lines refer to.
std::string ProgressLines(int n, const std::string& journal) {
  std::string out;
  for (int i = 1; i <= n; ++i)
    out += "<transaction><nr>" + journal + std::to_string(i) + "</nr><desc>T</desc><trDt>2023-01-05</trDt>"
           "<trLine><nr>1</nr><accID>1000</accID><amnt>1.00</amnt><amntTp>D</amntTp></trLine>"
           "<trLine><nr>2</nr><accID>1000</accID><amnt>1.00</amnt><amntTp>C</amntTp></trLine></transaction>\n";
  return out;
}

// The linesCount says `declared` whatever the journal really holds, which is 2 * `transactions`
// lines. The subledgers follow the journal inside the transactions element, so they come last in
// the file and the counters end on them; with the default empty text they end on the journal's own
// lines.
std::string Xaf3Transactions(int declared, int transactions, const std::string& subledgers = "") {
  return Xaf32("<generalLedger><ledgerAccount><accID>1000</accID><accDesc>Kas</accDesc><accTp>B</accTp>"
               "</ledgerAccount></generalLedger>\n<transactions><linesCount>" + std::to_string(declared) +
               "</linesCount><totalDebit>0</totalDebit><totalCredit>0</totalCredit><journal><jrnID>M</jrnID>"
               "<desc>Memoriaal</desc><jrnTp>M</jrnTp>\n" + ProgressLines(transactions, "") + "</journal>" + subledgers +
               "</transactions>");
}

// Has a linesCount of its own, apart from that of the transactions around it. Line i refers to
// transaction i of journal M, so the file needs at least `lines` transactions for each reference
// to have a target; the cases below use at most three lines with three transactions.
std::string Subledger(int declared, int lines) {
  std::string out = "<subledgers><subledger><sbType>CS</sbType><sbDesc>Debiteuren</sbDesc><linesCount>" +
                    std::to_string(declared) + "</linesCount><totalDebit>0</totalDebit><totalCredit>0</totalCredit>";
  for (int i = 1; i <= lines; ++i)
    out += "<sbLine><nr>" + std::to_string(i) + "</nr><jrnID>M</jrnID><trNr>" + std::to_string(i) +
           "</trNr><amnt>1.00</amnt><amntTp>D</amntTp></sbLine>";
  return out + "</subledger></subledgers>";
}

// Each transaction has two lines, so Xaf2(4, 4) holds eight lines and the expected end of 4 can
// only come from counting transactions.
std::string Xaf2(int declared, int transactions) {
  std::string body;
  for (int i = 1; i <= transactions; ++i)
    body += "<transaction><transactionID>" + std::to_string(i) + "</transactionID><description>T</description>"
            "<transactionDate>2023-01-05</transactionDate>"
            "<line><recordID>1</recordID><accountID>1000</accountID><debitAmount>1.00</debitAmount></line>"
            "<line><recordID>2</recordID><accountID>1000</accountID><creditAmount>1.00</creditAmount></line>"
            "</transaction>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile><header>"
         "<auditfileVersion>CLAIR2.00.00</auditfileVersion><companyID>C1</companyID><companyName>Test BV"
         "</companyName><fiscalYear>2023</fiscalYear><startDate>2023-01-01</startDate><endDate>2023-12-31"
         "</endDate><currencyCode>EUR</currencyCode><dateCreated>2024-01-02</dateCreated><productID>B</productID>"
         "<productVersion>2.1</productVersion></header>\n<generalLedger><ledgerAccount><accountID>1000</accountID>"
         "<accountDesc>Kas</accountDesc><accountType>B</accountType></ledgerAccount></generalLedger>\n"
         "<transactions><numberEntries>" + std::to_string(declared) + "</numberEntries><journal><journalID>M1"
         "</journalID><description>Memoriaal</description>\n" + body + "</journal></transactions>\n</auditfile>\n";
}

// Built like Xaf2, with two lines to a transaction. Saft(2, 4) declares two entries and holds four
// transactions with eight lines, so an end of 4 shows that the total rises with the transactions
// and not with the lines.
std::string Saft(int declared, int transactions) {
  std::string body;
  for (int i = 1; i <= transactions; ++i)
    body += "<Transaction><TransactionID>" + std::to_string(i) + "</TransactionID><Period>1</Period>"
            "<PeriodYear>2023</PeriodYear><TransactionDate>2023-01-05</TransactionDate><Description>T</Description>"
            "<Line><RecordID>1</RecordID><AccountID>1920</AccountID><DebitAmount><Amount>1.00</Amount>"
            "</DebitAmount></Line><Line><RecordID>2</RecordID><AccountID>1920</AccountID><CreditAmount>"
            "<Amount>1.00</Amount></CreditAmount></Line></Transaction>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<AuditFile xmlns=\"urn:StandardAuditFile-Taxation-Financial:NO\"><Header>"
         "<AuditFileVersion>1.0</AuditFileVersion><AuditFileCountry>NO</AuditFileCountry>"
         "<AuditFileDateCreated>2024-01-15</AuditFileDateCreated><SoftwareID>Regn</SoftwareID>"
         "<Company><RegistrationNumber>999999999</RegistrationNumber><Name>Selskapet AS</Name></Company>"
         "<SelectionCriteria><PeriodStart>1</PeriodStart><PeriodStartYear>2023</PeriodStartYear><PeriodEnd>12"
         "</PeriodEnd><PeriodEndYear>2023</PeriodEndYear></SelectionCriteria></Header>\n<MasterFiles>"
         "<GeneralLedgerAccounts><Account><AccountID>1920</AccountID><AccountDescription>Bank</AccountDescription>"
         "<AccountType>GL</AccountType></Account></GeneralLedgerAccounts></MasterFiles>\n<GeneralLedgerEntries>"
         "<NumberOfEntries>" + std::to_string(declared) + "</NumberOfEntries><Journal><JournalID>A</JournalID>"
         "<Description>Inngang</Description><Type>GL</Type>\n" + body +
         "</Journal></GeneralLedgerEntries>\n</AuditFile>\n";
}

// A payroll file declaring `declared` as its total wages, with one wage
// component per amount; its progress counts the amounts.
std::string Payroll(const std::string& declared, const std::vector<std::string>& amounts) {
  std::string components;
  // The components are numbered from L1, so amounts of one call never share an id and cannot be
  // taken for repeats of each other.
  for (std::size_t i = 0; i < amounts.size(); ++i)
    components += "<LnPrLncmp><IdLncmp>L" + std::to_string(i + 1) + "</IdLncmp><Bdr>" + amounts[i] + "</Bdr></LnPrLncmp>";
  // All components sit in a single period of a single employee. The declared total goes in as
  // text, independent of the amounts, so that the two can be made to disagree.
  return Xas("<BrAlg><Bljr>2025</Bljr><TotLnLbPh>" + declared + "</TotLnLbPh></BrAlg>" +
             Employee("111111110", "P1", "<Lntdvk><Prdnr>1</Prdnr>" + components + "</Lntdvk>"));
}

// The payroll fixture also serves the XAF and SAF-T cases, since the code given to importAs says
// which format is read.
class ReadProgressTest : public PayrollImportTest {};

// After the read the counter shows the last section: what it counted
// against what the file declared for it.
TEST_F(ReadProgressTest, TheCountNeverPassesTheTotal) {
  const struct {
    const char* name;
    const char* code;
    std::string xml;
    // Expected iADFcurrent and iADFtotal after the read. With less declared than held both end at
    // what was counted; with more declared the total stays as declared, as 6 against 9. Payroll
    // amounts show in whole units: 10.00 + 20.50 = 30.50 is expected as 30 in both.
    std::int64_t current, total;
  } cases[] = {
      {"XAF 3: transaction lines as declared", "30", Xaf3Transactions(6, 3), 6, 6},
      // The subledger's lines count against the subledger's own number.
      {"XAF 3: a subledger after the transactions", "30", Xaf3Transactions(6, 3, Subledger(2, 2)), 2, 2},
      // A file declaring fewer than it holds: the total rises with the count.
      {"XAF 3: fewer lines declared than held", "30", Xaf3Transactions(4, 3), 6, 6},
      {"XAF 3: fewer subledger lines declared", "30", Xaf3Transactions(6, 3, Subledger(1, 3)), 3, 3},
      {"XAF 3: more lines declared than held", "30", Xaf3Transactions(9, 3), 6, 9},
      // numberEntries and NumberOfEntries count transactions, not lines.
      {"XAF 2.0: transactions", "20", Xaf2(4, 4), 4, 4},
      {"XAF 2.0: fewer declared", "20", Xaf2(1, 3), 3, 3},
      {"SAF-T: transactions", "saft", Saft(5, 5), 5, 5},
      {"SAF-T: fewer declared", "saft", Saft(2, 4), 4, 4},
      // The payroll's progress adds its wage amounts up against the total wages.
      {"XAS: wages as declared", "XAS", Payroll("30.00", {"10.00", "20.00"}), 30, 30},
      {"XAS: more wages than declared", "XAS", Payroll("10.00", {"10.00", "20.50"}), 30, 30},
      {"XAS: fewer wages than declared", "XAS", Payroll("90.00", {"10.00"}), 10, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // gtest calls SetUp once for the whole test, so each case calls it again and takes a new
    // database, to start without what the case before it left.
    SetUp();
    newDatabase();
    // A read that does not finish ends the test here, because its counters would stand wherever it
    // stopped. The two checks after it let the remaining cases run on when one fails.
    ASSERT_EQ(importAs(c.code, {write("voortgang.xml", c.xml)}).outcome, XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), c.current);
    EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), c.total);
  }
}

// Two files read as one administration, the second declaring fewer lines
// than the first: each starts its count over against its own total.
TEST_F(ReadProgressTest, EachFileCountsAgainstItsOwnTotal) {
  // Set before importAs, so that the two files are read together as one administration.
  DeclaratiesADF::bOPTIONmultiple = true;
  // Four transactions make the eight lines declared here, and one makes the two of the second
  // file, so neither total has to rise during the read.
  const auto first = write("deel_1.xml", Xaf3Transactions(8, 4));
  const auto second = write("deel_2.xml", Xaf3Transactions(2, 1));
  ASSERT_EQ(importAs("30", {first, second}).outcome, XmlImportOutcome::Finished) << ErrorModule::ReportText();
  // Both values are those of the second file, the last one read. A count carried over from the
  // first file would end at 8 + 2 = 10, and a total kept from it would still be 8.
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 2);
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 2);
}

}  // namespace
}  // namespace sorvex::test
