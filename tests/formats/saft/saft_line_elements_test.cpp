// Where a SAF-T file writes its lines: under Line (OECD), TransactionLine
// (Romania) or Lines/DebitLine and CreditLine (Portugal). Every line of a
// known form reaches the ledger with the sums the file gives; an element of
// another name where lines stand is named with its count, and a file of such
// elements only is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <vector>
#include <string>

#include "database/format_recognition.h"
#include "formats/xml/import_fixture.h"

namespace sorvex::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds small audit files as strings, imports them, and compares the database and the error
// report with a second reading of the same text. The builders nest: lines go into a transaction,
// transactions into a whole file, and the OECD builders take the line's element name, so they can
// write both known and unknown lines. SaftReadOwnWay walks the XML with libxml2 and gives net
// cents per account; storedSums gives the same from the database, so the two maps can be compared
// directly. The test that imports several files clears the database and the error state before
// each.
constexpr const char* kSaftPtNs = "urn:OECD:StandardAuditFile-Tax:PT_1.04_01";
constexpr const char* kSaftNoNs = "urn:StandardAuditFile-Taxation-Financial:NO";
constexpr const char* kSaftRoNs = "mfp:anaf:dgti:d406:declaratie:v1";

// The accounts with the closing balances that the lines of
// kSaftPtTransactions give them, as a real file states them, and the
// customer its transactions name.
std::string SaftPtAccounts() {
  struct Closing {
    const char *id, *debit, *credit;
  };
  std::string out;
  // Worked out from the seven lines: account 11 is debited 1230.00 and credited 0.01, which leaves
  // 1229.99 in debit, and 211 is debited and credited 1230.00, which leaves zero. A change to
  // kSaftPtTransactions must be carried over here.
  for (const Closing& c : {Closing{"11", "1229.99", "0.00"}, Closing{"211", "0.00", "0.00"},
                           Closing{"2433", "0.00", "230.00"}, Closing{"62", "0.01", "0.00"},
                           Closing{"711", "0.00", "1000.00"}})
    out += std::string("<Account><AccountID>") + c.id + "</AccountID><AccountDescription>Conta " + c.id +
           "</AccountDescription><OpeningDebitBalance>0.00</OpeningDebitBalance><OpeningCreditBalance>0.00"
           "</OpeningCreditBalance><ClosingDebitBalance>" + c.debit + "</ClosingDebitBalance><ClosingCreditBalance>" +
           c.credit + "</ClosingCreditBalance><GroupingCategory>GM</GroupingCategory><GroupingCode>" +
           std::string(c.id).substr(0, 1) + "</GroupingCode><TaxonomyCode>1</TaxonomyCode></Account>";
  // Closes the GeneralLedgerAccounts element that SaftPtFile opens, so this text fits only there.
  // The Customer then stands directly in MasterFiles, and its C1 is the id that SaftPtTransaction
  // writes.
  return out + "</GeneralLedgerAccounts><Customer><CustomerID>C1</CustomerID><AccountID>211</AccountID>"
               "<CustomerTaxID>999999990</CustomerTaxID><CompanyName>Cliente</CompanyName><BillingAddress>"
               "<AddressDetail>Rua 2</AddressDetail><City>Porto</City><PostalCode>4000-001</PostalCode>"
               "<Country>PT</Country></BillingAddress><SelfBillingIndicator>0</SelfBillingIndicator></Customer>";
}

// A file laid out as the Portuguese accounting export writes it (schema
// order of the header and transaction fields).
std::string SaftPtFile(const std::string& transactions) {
  // The entry count of 3 and the zero totals are fixed text and do not follow the transactions
  // passed in; PortugueseLinesAreWholeRows expects no error although its debit lines add up to
  // 2460.01.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AuditFile xmlns=\"") + kSaftPtNs +
         "\">\n<Header><AuditFileVersion>1.04_01</AuditFileVersion><CompanyID>PT500000000</CompanyID>"
         "<TaxRegistrationNumber>500000000</TaxRegistrationNumber><TaxAccountingBasis>C</TaxAccountingBasis>"
         "<CompanyName>Empresa Lda</CompanyName><CompanyAddress><AddressDetail>Rua 1</AddressDetail>"
         "<City>Lisboa</City><PostalCode>1000-001</PostalCode><Country>PT</Country></CompanyAddress>"
         "<FiscalYear>2023</FiscalYear><StartDate>2023-01-01</StartDate><EndDate>2023-12-31</EndDate>"
         "<CurrencyCode>EUR</CurrencyCode><DateCreated>2024-02-01</DateCreated><TaxEntity>Global</TaxEntity>"
         "<ProductCompanyTaxID>999999990</ProductCompanyTaxID><SoftwareCertificateNumber>0"
         "</SoftwareCertificateNumber><ProductID>Contab/Soft</ProductID><ProductVersion>2.1</ProductVersion>"
         "</Header>\n<MasterFiles><GeneralLedgerAccounts><TaxonomyReference>S</TaxonomyReference>" +
         SaftPtAccounts() + "</MasterFiles>\n"
         "<GeneralLedgerEntries><NumberOfEntries>3</NumberOfEntries><TotalDebit>0.00</TotalDebit>"
         "<TotalCredit>0.00</TotalCredit><Journal><JournalID>1</JournalID><Description>Diario</Description>\n" +
         transactions + "</Journal></GeneralLedgerEntries>\n</AuditFile>\n";
}

std::string SaftPtTransaction(const std::string& id, const std::string& lines) {
  return "<Transaction><TransactionID>2023-01-05 1 " + id + "</TransactionID><Period>1</Period>"
         "<TransactionDate>2023-01-05</TransactionDate><SourceID>op</SourceID><Description>Venda " + id +
         "</Description><DocArchivalNumber>" + id + "</DocArchivalNumber><TransactionType>N</TransactionType>"
         "<GLPostingDate>2023-01-05</GLPostingDate><CustomerID>C1</CustomerID>\n<Lines>" + lines +
         "</Lines></Transaction>\n";
}

// `side` is Debit or Credit and names both the line element and its amount. The amount is the
// direct text of that element, whereas SaftOecdLine puts it in an inner Amount.
std::string SaftPtLine(const std::string& side, const std::string& nr, const std::string& account,
                       const std::string& amount) {
  return "<" + side + "Line><RecordID>" + nr + "</RecordID><AccountID>" + account +
         "</AccountID><SystemEntryDate>2023-01-05T10:00:00</SystemEntryDate><Description>Linha " + nr +
         "</Description><" + side + "Amount>" + amount + "</" + side + "Amount></" + side + "Line>\n";
}

// Each transaction balances: 1230.00 against 1000.00 plus 230.00, then 1230.00 and 0.01 each
// against the same amount. Record numbers run from 1 to 7 across the three, so each stored row can
// be told apart by its nr.
const std::string kSaftPtTransactions =
    SaftPtTransaction("1", SaftPtLine("Debit", "1", "211", "1230.00") + SaftPtLine("Credit", "2", "711", "1000.00") +
                               SaftPtLine("Credit", "3", "2433", "230.00")) +
    SaftPtTransaction("2", SaftPtLine("Credit", "4", "211", "1230.00") + SaftPtLine("Debit", "5", "11", "1230.00")) +
    SaftPtTransaction("3", SaftPtLine("Debit", "6", "62", "0.01") + SaftPtLine("Credit", "7", "11", "0.01"));

// An OECD (Norwegian) file whose transactions hold Line elements.
std::string SaftOecdFile(const std::string& ns, const std::string& transactions) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AuditFile xmlns=\"" + ns +
         "\"><Header><AuditFileVersion>1.30</AuditFileVersion><CompanyID>NO1</CompanyID>"
         "<SelectionCriteria><SelectionStartDate>2023-01-01</SelectionStartDate></SelectionCriteria></Header>"
         "<MasterFiles/><GeneralLedgerEntries><NumberOfEntries>2</NumberOfEntries><Journal><JournalID>GL"
         "</JournalID>\n" +
         transactions + "</Journal></GeneralLedgerEntries></AuditFile>\n";
}

std::string SaftOecdLine(const std::string& element, const std::string& nr, const std::string& account,
                         const std::string& side, const std::string& amount) {
  return "<" + element + "><RecordID>" + nr + "</RecordID><AccountID>" + account + "</AccountID><Description>R" +
         nr + "</Description><" + side + "Amount><Amount>" + amount + "</Amount></" + side + "Amount></" + element +
         ">\n";
}

std::string SaftOecdTransaction(const std::string& id, const std::string& lines) {
  return "<Transaction><TransactionID>" + id + "</TransactionID><Period>3</Period><TransactionDate>2023-03-01"
         "</TransactionDate><Description>Bilag " + id + "</Description>\n" + lines + "</Transaction>\n";
}

// Transactions whose lines stand under `element` (and, for the second, under
// `second`).
std::string SaftOecdTransactions(const std::string& element, const std::string& second) {
  // Three lines, 500.00 against 400.00 plus 100.00, then two of 75.50. Account 1920 occurs in both
  // transactions, so reading the second one's lines when their element is unknown would change its
  // sum.
  return SaftOecdTransaction("1", SaftOecdLine(element, "1", "1920", "Debit", "500.00") +
                                      SaftOecdLine(element, "2", "3000", "Credit", "400.00") +
                                      SaftOecdLine(element, "3", "2700", "Credit", "100.00")) +
         SaftOecdTransaction("2", SaftOecdLine(second, "4", "6300", "Debit", "75.50") +
                                      SaftOecdLine(second, "5", "1920", "Credit", "75.50"));
}

std::string SaftLocalName(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

std::string SaftNodeText(const xmlNode* n) {
  // libxml2 allocates this text and leaves it to the caller to free, so it is copied before
  // xmlFree. It joins the text of all descendants, which is why an inner Amount is looked for
  // first.
  xmlChar* t = xmlNodeGetContent(n);
  std::string s = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return s;
}

const xmlNode* SaftChild(const xmlNode* n, const std::string& name) {
  for (const xmlNode* c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && SaftLocalName(c) == name) return c;
  return nullptr;
}

// The test's own reading: per account, debit less credit in cents of every
// element named in `lineNames`, the amount being the text of its
// DebitAmount or CreditAmount (or of an Amount inside it); and how many
// elements of each name in `counted` the file holds.
struct SaftOwnReading {
  // An account whose lines cancel out keeps its entry with 0, as 211 does; storedSums returns such
  // an account too, so whole maps can be compared.
  std::map<std::string, std::int64_t> sums;
  std::map<std::string, std::int64_t> counts;
};

SaftOwnReading SaftReadOwnWay(const std::string& xml, const std::set<std::string>& lineNames,
                              const std::set<std::string>& counted) {
  SaftOwnReading out;
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "own.xml", nullptr, XML_PARSE_NONET);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
  // function that returns one; on failure the caller gets empty maps.
  EXPECT_NE(doc, nullptr);
  if (!doc) return out;
  std::vector<const xmlNode*> todo{xmlDocGetRootElement(doc)};
  while (!todo.empty()) {
    const xmlNode* n = todo.back();
    todo.pop_back();
    for (const xmlNode* c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) todo.push_back(c);
    const std::string name = SaftLocalName(n);
    // Counted before the line check, so a name that is in `counted` but not in `lineNames` is
    // tallied without adding to the sums.
    if (counted.count(name)) ++out.counts[name];
    if (!lineNames.count(name)) continue;
    const xmlNode* account = SaftChild(n, "AccountID");
    for (const char* side : {"DebitAmount", "CreditAmount"}) {
      const xmlNode* a = SaftChild(n, side);
      if (!a) continue;
      const xmlNode* inner = SaftChild(a, "Amount");
      const double v = std::stod(SaftNodeText(inner ? inner : a));
      // Rounds to whole cents, as a binary product can fall short: 0.29 * 100 comes out just below
      // 29, and a plain cast would give 28.
      const auto cents = static_cast<std::int64_t>(std::llround(v * 100));
      // Debit counts up and credit down, so the 1000.00 credited to 711 becomes -100000. A line
      // without an AccountID is summed under the empty key.
      out.sums[account ? SaftNodeText(account) : ""] += std::string(side) == "DebitAmount" ? cents : -cents;
    }
  }
  xmlFreeDoc(doc);
  return out;
}

class SaftLineElementsTest : public XmlImportTest {
 protected:
  xmlimport::XmlImportResult read(const std::string& xml) { return importAs("saft", {write("saft.xml", xml)}); }
  // Debit less credit in cents per account, as stored.
  std::map<std::string, std::int64_t> storedSums() const {
    std::map<std::string, std::int64_t> out;
    // SQLite's cast to INTEGER cuts off decimals, hence the round before it. An amntTp other than
    // D or C yields NULL in the CASE, which sum leaves out, so that row's amount would be missing
    // from the comparison with the test's own reading.
    for (const auto& r : rows("SELECT accID, CAST(round(sum(CASE amntTp WHEN 'D' THEN amnt WHEN 'C' THEN -amnt END)"
                              " * 100) AS INTEGER) FROM Transactieregels GROUP BY accID")) {
      const auto bar = r.find('|');
      out[r.substr(0, bar)] = std::stoll(r.substr(bar + 1));
    }
    return out;
  }
};

TEST_F(SaftLineElementsTest, EveryLineElementIsReadOrNamedWithItsCount) {
  struct SaftLinesCase {
    const char* what;
    std::string xml;
    std::set<std::string> lineNames;  // the elements the file's lines stand in
    std::string unread;               // an element where lines stand that is no line ("" for none)
    std::int64_t lines;               // lines stored
  };
  // The two OECD transactions give 3 + 2 = 5 lines, the Portuguese ones 3 + 2 + 2 = 7. With the
  // second transaction under JournalLine 3 remain, and the SummaryLine adds nothing to the 2 lines
  // beside it.
  const std::vector<SaftLinesCase> cases = {
      {"OECD Line", SaftOecdFile(kSaftNoNs, SaftOecdTransactions("Line", "Line")), {"Line"}, "", 5},
      {"Romanian TransactionLine", SaftOecdFile(kSaftRoNs, SaftOecdTransactions("TransactionLine", "TransactionLine")),
       {"TransactionLine"}, "", 5},
      {"Portuguese Lines/DebitLine and CreditLine", SaftPtFile(kSaftPtTransactions), {"DebitLine", "CreditLine"}, "",
       7},
      {"one transaction's lines as JournalLine", SaftOecdFile(kSaftNoNs, SaftOecdTransactions("Line", "JournalLine")),
       {"Line"}, "JournalLine", 3},
      {"an unknown element among Portuguese lines",
       SaftPtFile(SaftPtTransaction("1", SaftPtLine("Debit", "1", "211", "10.00") +
                                             SaftPtLine("Credit", "2", "711", "10.00") +
                                             "<SummaryLine><AccountID>711</AccountID><CreditAmount>10.00"
                                             "</CreditAmount></SummaryLine>")),
       {"DebitLine", "CreditLine"}, "SummaryLine", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Counts and sums cover the whole table and the report is shared by all imports, so each case
    // needs an empty database and a cleared error state.
    newDatabase();
    ErrorModule::ResetERROR();
    const std::string& xml = c.xml;
    const std::string& unread = c.unread;
    // Unread elements are counted but not summed: in the JournalLine case account 1920 stands at
    // 50000, and storing the 75.50 credit as well would make it 42450.
    const SaftOwnReading own = SaftReadOwnWay(xml, c.lineNames, {unread});
    // Finished is expected even with unread elements in the file, as long as other lines are
    // known. A failure here ends the whole test, not just this case.
    ASSERT_EQ(read(xml).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    EXPECT_EQ(count("Transactieregels"), c.lines);
    EXPECT_EQ(storedSums(), own.sums);
    const std::string report = ErrorModule::ReportText();
    if (unread.empty()) {
      EXPECT_THAT(report, Not(HasSubstr("niet als regel gelezen"))) << report;
    } else {
      // The 1u is about the key being present, not the number of elements; it keeps at() below
      // from throwing.
      ASSERT_EQ(own.counts.count(unread), 1u);
      EXPECT_TRUE(ErrorModule::bIsError.load());
      EXPECT_THAT(report, HasSubstr("<" + unread + ">: " + std::to_string(own.counts.at(unread)) + " keer"))
          << report;
    }
  }
}

// The Portuguese lines keep their side, their record and the transaction's
// values; the transaction's CustomerID and other fields are no line.
TEST_F(SaftLineElementsTest, PortugueseLinesAreWholeRows) {
  const auto file = write("saft_pt.xml", SaftPtFile(kSaftPtTransactions));
  EXPECT_EQ(database::RecogniseFile(file).code, "saft");
  ASSERT_EQ(importAs("saft", {file}).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  // Amounts come back as numbers, so 1230.00 reads 1230.0. Description, date and period come from
  // the transaction and must be repeated on each of its lines.
  EXPECT_THAT(rows("SELECT Trnr, jrnID, nr, accID, desc, amnt, amntTp, Trdesc, trDt, periodNumber FROM "
                   "Transactieregels ORDER BY rowid"),
              ::testing::ElementsAre("2023-01-05 1 1|1|1|211|Linha 1|1230.0|D|Venda 1|2023-01-05|1",
                                     "2023-01-05 1 1|1|2|711|Linha 2|1000.0|C|Venda 1|2023-01-05|1",
                                     "2023-01-05 1 1|1|3|2433|Linha 3|230.0|C|Venda 1|2023-01-05|1",
                                     "2023-01-05 1 2|1|4|211|Linha 4|1230.0|C|Venda 2|2023-01-05|1",
                                     "2023-01-05 1 2|1|5|11|Linha 5|1230.0|D|Venda 2|2023-01-05|1",
                                     "2023-01-05 1 3|1|6|62|Linha 6|0.01|D|Venda 3|2023-01-05|1",
                                     "2023-01-05 1 3|1|7|11|Linha 7|0.01|C|Venda 3|2023-01-05|1"));
  EXPECT_EQ(count("Transacties"), 3);
}

// A file whose every line stands under an element no rule reads would be a
// ledger without lines: refused, naming the element and its count; nothing
// is stored.
TEST_F(SaftLineElementsTest, AFileOfUnreadLineElementsOnlyIsRefused) {
  const std::string xml = SaftOecdFile(kSaftNoNs, SaftOecdTransactions("JournalLine", "JournalLine"));
  EXPECT_EQ(read(xml).outcome, xmlimport::XmlImportOutcome::Failed);
  const std::string report = ErrorModule::ReportText();
  EXPECT_THAT(report, HasSubstr("5 elementen op de plaats van boekingsregels (<JournalLine> 5 keer)")) << report;
  // Transactions are checked as well as lines: a refused import must not leave transactions behind
  // that have no lines.
  EXPECT_EQ(count("Transacties"), 0);
  EXPECT_EQ(count("Transactieregels"), 0);
}

}  // namespace
}  // namespace sorvex::test
