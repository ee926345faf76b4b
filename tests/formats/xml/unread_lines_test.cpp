// In every XML reader, an element that stands where lines stand and that no
// rule reads as a line is named with its count, and what it holds is not
// taken for the transaction's fields; a file whose line places hold only
// such elements is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formats/xaf4/xaf4_fixture.h"
#include "formats/xml/import_fixture.h"
#include "formats/xml/import_notes.h"
#include "formats/xml/unread_lines.h"

namespace sorvex::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The first line is a readable trLine and the second takes the element name given, so "trLine"
// gives two lines and another name gives one line and one unread element. The second carries a
// desc of its own, the same tag the transaction uses: a reader that took its children for the
// transaction's fields would replace "Boeking" by "Niet de boeking", and the test queries for that
// text.
std::string UnreadXaf3Transaction(const std::string& second) {
  return "<transaction><nr>1</nr><desc>Boeking</desc><trDt>2023-01-05</trDt>"
         "<trLine><nr>1</nr><accID>1000</accID><amnt>5.00</amnt><amntTp>D</amntTp></trLine>"
         "<" + second + "><nr>2</nr><accID>8000</accID><desc>Niet de boeking</desc><amnt>5.00</amnt>"
         "<amntTp>C</amntTp></" + second + "></transaction>";
}

// One transaction with two lines, whose element names the caller picks separately. The side
// becomes part of the amount's tag, so "debit" gives debitAmount, and the two lines balance at
// 5.00.
std::string UnreadXaf2File(const std::string& first, const std::string& second) {
  const auto line = [](const std::string& element, const std::string& account, const std::string& side) {
    return "<" + element + "><recordID>1</recordID><accountID>" + account + "</accountID><description>Regel"
           "</description><" + side + "Amount>5.00</" + side + "Amount></" + element + ">";
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile>\n<header>"
         "<auditfileVersion>CLAIR2.00.00</auditfileVersion><companyID>T2</companyID><fiscalYear>2018</fiscalYear>"
         "<startDate>2018-01-01</startDate><endDate>2018-12-31</endDate><currencyCode>EUR</currencyCode>"
         "<productID>Boekhouder</productID></header>\n<transactions><numberEntries>1</numberEntries><journal>"
         "<journalID>M</journalID><description>Memoriaal</description>\n<transaction><transactionID>1"
         "</transactionID><description>Boeking</description><period>1</period><transactionDate>2018-01-05"
         "</transactionDate>" +
         line(first, "1000", "debit") + line(second, "8000", "credit") +
         "</transaction></journal></transactions>\n</auditfile>\n";
}

std::string UnreadFecFile(const std::string& first, const std::string& second) {
  const auto line = [](const std::string& element, const std::string& account, const std::string& side) {
    return "<" + element + "><CompteNum>" + account + "</CompteNum><CompteLib>Compte</CompteLib><" + side +
           ">5.00</" + side + "></" + element + ">";
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<comptabilite><exercice><DateCloture>2023-12-31"
         "</DateCloture>\n<journal><JournalCode>VT</JournalCode><ecriture><EcritureNum>1</EcritureNum>"
         "<EcritureLib>Vente</EcritureLib><EcritureDate>2023-03-01</EcritureDate><ValidDate>2023-03-01</ValidDate>" +
         line(first, "411", "Debit") + line(second, "706", "Credit") + "</ecriture></journal></exercice></comptabilite>\n";
}

class UnreadLinesTest : public XmlImportTest {};

// The table holds files whose elements are all readable and files where one element is unknown. At
// least one line is read in each, so the import finishes; the unknown element then shows as an
// error and a note.
TEST_F(UnreadLinesTest, AnElementWhereLinesStandIsReadOrNamed) {
  struct UnreadLinesCase {
    const char* what;
    const char* code;
    std::string file;
    std::string named;    // the element named, "" for none
    std::int64_t lines;   // lines stored
  };
  // An opening balance has line elements of its own. Its obLine is stored in Transactieregels like
  // a journal line, so the case expects 1 there, while obLineExtra is named.
  const std::string xaf3Opening =
      "<openingBalance><opBalDate>2023-01-01</opBalDate><obLine><nr>1</nr><accID>0100</accID><amnt>7.00</amnt>"
      "<amntTp>D</amntTp></obLine><obLineExtra><nr>2</nr><accID>0500</accID><amnt>7.00</amnt><amntTp>C</amntTp>"
      "</obLineExtra></openingBalance>";
  const std::vector<UnreadLinesCase> cases = {
      {"XAF 3 trLine", "30", Xaf32(Journal("M", UnreadXaf3Transaction("trLine"))), "", 2},
      {"XAF 3 other element", "30", Xaf32(Journal("M", UnreadXaf3Transaction("trLineExtra"))), "trLineExtra", 1},
      {"XAF 3 opening balance", "30", Xaf32(xaf3Opening), "obLineExtra", 1},
      {"XAF 4.0 other element", "40", Xaf40(Journal4("M", UnreadXaf3Transaction("journalLine"))), "journalLine", 1},
      {"XAF 2.0 line", "20", UnreadXaf2File("line", "line"), "", 2},
      {"XAF 2.0 other element", "20", UnreadXaf2File("line", "entryLine"), "entryLine", 1},
      {"FEC ligne", "fecxml", UnreadFecFile("ligne", "ligne"), "", 2},
      {"FEC other element", "fecxml", UnreadFecFile("ligne", "ligneAnalytique"), "ligneAnalytique", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The report and the error flag are static state of ErrorModule, so they start anew for each
    // case, like the database; a note left from one case would fail the next that expects none.
    newDatabase();
    ErrorModule::ResetERROR();
    ASSERT_EQ(importAs(c.code, {write("regels.xml", c.file)}).outcome, xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    EXPECT_EQ(count("Transactieregels"), c.lines);
    const std::string report = ErrorModule::ReportText();
    if (c.named.empty()) {
      EXPECT_THAT(report, ::testing::Not(HasSubstr("niet als regel gelezen"))) << report;
      continue;
    }
    EXPECT_TRUE(ErrorModule::bIsError.load());
    EXPECT_THAT(report, HasSubstr("<" + c.named + ">: 1 keer, bestand regels.xml")) << report;
    // Its fields are not the transaction's.
    EXPECT_EQ(rows("SELECT count(*) FROM Transacties WHERE desc = 'Niet de boeking'"),
              std::vector<std::string>{"0"});
  }
}

// Both lines of the transaction carry the unknown name, so no line at all is read. That turns the
// outcome from Finished, as with one readable line beside it, into Failed. The refusal gives the
// total and the count per name, both 2 here.
TEST_F(UnreadLinesTest, AFileWhoseLinesAreAllUnreadIsRefused) {
  const std::string xml = UnreadXaf2File("entryLine", "entryLine");
  EXPECT_EQ(importAs("20", {write("regels.xml", xml)}).outcome, xmlimport::XmlImportOutcome::Failed);
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("2 elementen op de plaats van boekingsregels (<entryLine> 2 keer)"));
  EXPECT_EQ(count("Transactieregels"), 0);
}

// --- Lines outside a transaction -------------------------------------------

std::string NodeName(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// Gives the text of the node and all below it. xmlNodeGetContent hands over a buffer the caller
// must release, so it is copied into the string before xmlFree. A null node gives an empty string,
// which lets callers pass on the result of ChildNamed unchecked.
std::string NodeText(const xmlNode* n) {
  xmlChar* t = xmlNodeGetContent(n);
  std::string s = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return s;
}

// Looks at direct children alone and returns the first match, or null. libxml2 keeps the local
// name apart from the namespace, so names match in the SAF-T file, which has a default namespace,
// as well as in files without one.
const xmlNode* ChildNamed(const xmlNode* n, const std::string& name) {
  for (const xmlNode* c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && NodeName(c) == name) return c;
  return nullptr;
}

// An absent element counts as 0, so a line with one side can be subtracted as if it had both. The
// rounding matters: 0.29 * 100 comes out just below 29 in floating point, and a plain cast would
// make it 28. Text that is no number makes stod throw.
std::int64_t Cents(const xmlNode* n) {
  return n ? static_cast<std::int64_t>(std::llround(std::stod(NodeText(n)) * 100)) : 0;
}

// How a format writes its lines, as this test reads them itself.
struct LineLayout {
  std::string line, transaction, account;
  std::function<std::int64_t(const xmlNode*)> debitLessCredit;  // of one line, in cents
};

// XAF 3 and 4.0 write one amount with its side beside it: 7.25 with C gives -725, 120.00 with D
// gives 12000. Debit is positive here as in the SQL sum this is compared with.
const LineLayout kXaf3Layout{"trLine", "transaction", "accID", [](const xmlNode* l) {
                               const std::int64_t c = Cents(ChildNamed(l, "amnt"));
                               return NodeText(ChildNamed(l, "amntTp")) == "C" ? -c : c;
                             }};
const LineLayout kXaf2Layout{"line", "transaction", "accountID", [](const xmlNode* l) {
                               return Cents(ChildNamed(l, "debitAmount")) - Cents(ChildNamed(l, "creditAmount"));
                             }};
// The amount may stand in an Amount element inside the side or directly in the side itself; both
// are read. The zero is written as std::int64_t so that the lambda's two returns deduce the same
// type.
const LineLayout kSaftLayout{"Line", "Transaction", "AccountID", [](const xmlNode* l) {
                               const auto side = [&](const char* name) {
                                 const xmlNode* a = ChildNamed(l, name);
                                 if (!a) return std::int64_t{0};
                                 const xmlNode* inner = ChildNamed(a, "Amount");
                                 return Cents(inner ? inner : a);
                               };
                               return side("DebitAmount") - side("CreditAmount");
                             }};
const LineLayout kFecLayout{"ligne", "ecriture", "CompteNum", [](const xmlNode* l) {
                              return Cents(ChildNamed(l, "Debit")) - Cents(ChildNamed(l, "Credit"));
                            }};

// The test's own reading: debit less credit per account of the lines inside
// a transaction, and how many lines stand outside one.
struct OwnLines {
  std::map<std::string, std::int64_t> sums;
  std::int64_t inside = 0, outside = 0;
};

// Parses the file into a libxml2 tree and walks it, so the expected sums come by another route
// than the import under test. Lines are not descended into, and below a transaction all deeper
// elements count as inside.
OwnLines ReadLinesOwnWay(const std::string& xml, const LineLayout& layout) {
  OwnLines out;
  // own.xml is just the name used in messages, the null encoding leaves the choice to the XML
  // declaration, and NONET keeps the parser off the network.
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "own.xml", nullptr, XML_PARSE_NONET);
  // ASSERT cannot be used in a function that returns a value, so the failure is recorded here and
  // an empty result is returned by hand.
  EXPECT_NE(doc, nullptr);
  if (!doc) return out;
  // A lambda has no name for itself, so the recursion goes through a std::function that it
  // captures by reference.
  std::function<void(const xmlNode*, bool)> walk = [&](const xmlNode* n, bool inTransaction) {
    for (const xmlNode* c = n->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      const std::string name = NodeName(c);
      if (name == layout.line) {
        // A line outside is counted but enters no sum, so the stored sums must come out without
        // it.
        if (!inTransaction) {
          ++out.outside;
          continue;
        }
        ++out.inside;
        // Lines on one account add up over the transactions: in the XAF 3 cases account 1000 gets
        // 12000 from the first and -725 from the second, so 11275.
        out.sums[NodeText(ChildNamed(c, layout.account))] += layout.debitLessCredit(c);
        continue;
      }
      // A wrapper such as Lines under a journal is walked through with the flag unchanged, so the
      // lines in it still count as outside.
      walk(c, inTransaction || name == layout.transaction);
    }
  };
  walk(xmlDocGetRootElement(doc), false);
  xmlFreeDoc(doc);
  return out;
}

std::string Xaf3Line(int nr, const std::string& account, const std::string& amount, const std::string& side) {
  return "<trLine><nr>" + std::to_string(nr) + "</nr><accID>" + account + "</accID><desc>Regel</desc><amnt>" +
         amount + "</amnt><amntTp>" + side + "</amntTp></trLine>\n";
}

std::string Xaf3Transaction(int nr, const std::string& lines) {
  return "<transaction><nr>" + std::to_string(nr) + "</nr><desc>Boeking</desc><trDt>2023-01-05</trDt>\n" + lines +
         "</transaction>\n";
}

std::string Xaf2Line(int nr, const std::string& account, const std::string& amount, const std::string& side) {
  return "<line><recordID>" + std::to_string(nr) + "</recordID><accountID>" + account +
         "</accountID><description>Regel</description><" + side + "Amount>" + amount + "</" + side +
         "Amount></line>\n";
}

std::string Xaf2File(const std::string& journal) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile>\n<header>"
         "<auditfileVersion>CLAIR2.00.00</auditfileVersion><companyID>T2</companyID><fiscalYear>2018</fiscalYear>"
         "<startDate>2018-01-01</startDate><endDate>2018-12-31</endDate><currencyCode>EUR</currencyCode>"
         "<productID>Boekhouder</productID></header>\n<transactions><numberEntries>1</numberEntries><journal>"
         "<journalID>M</journalID><description>Memoriaal</description>\n" +
         journal + "</journal></transactions>\n</auditfile>\n";
}

std::string Xaf2Transaction(int nr, const std::string& lines) {
  return "<transaction><transactionID>" + std::to_string(nr) + "</transactionID><description>Boeking</description>"
         "<period>1</period><transactionDate>2018-01-05</transactionDate>\n" + lines + "</transaction>\n";
}

std::string SaftLine(int nr, const std::string& account, const std::string& amount, const std::string& side) {
  return "<Line><RecordID>" + std::to_string(nr) + "</RecordID><AccountID>" + account +
         "</AccountID><Description>R</Description><" + side + "Amount><Amount>" + amount + "</Amount></" + side +
         "Amount></Line>\n";
}

std::string SaftTransaction(int nr, const std::string& lines) {
  return "<Transaction><TransactionID>" + std::to_string(nr) + "</TransactionID><Period>3</Period>"
         "<TransactionDate>2023-03-01</TransactionDate><Description>Bilag</Description>\n" + lines +
         "</Transaction>\n";
}

// `entries` stands in the ledger entries before the journal, `journal` in it.
std::string SaftFile(const std::string& entries, const std::string& journal) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AuditFile xmlns=\"urn:StandardAuditFile-Taxation-"
         "Financial:NO\"><Header><AuditFileVersion>1.30</AuditFileVersion><CompanyID>NO1</CompanyID>"
         "<SelectionCriteria><SelectionStartDate>2023-01-01</SelectionStartDate></SelectionCriteria></Header>"
         "<MasterFiles/><GeneralLedgerEntries><NumberOfEntries>2</NumberOfEntries>\n" +
         entries + "<Journal><JournalID>GL</JournalID>\n" + journal + "</Journal></GeneralLedgerEntries></AuditFile>\n";
}

std::string FecLine(const std::string& account, const std::string& amount, const std::string& side) {
  return "<ligne><CompteNum>" + account + "</CompteNum><CompteLib>Compte</CompteLib><" + side + ">" + amount +
         "</" + side + "></ligne>\n";
}

std::string FecFile(const std::string& journal) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<comptabilite><exercice><DateCloture>2023-12-31"
         "</DateCloture>\n<journal><JournalCode>VT</JournalCode>" + journal + "</journal></exercice></comptabilite>\n";
}

std::string FecEntry(int nr, const std::string& lines) {
  return "<ecriture><EcritureNum>" + std::to_string(nr) + "</EcritureNum><EcritureLib>Vente</EcritureLib>"
         "<EcritureDate>2023-03-01</EcritureDate><ValidDate>2023-03-01</ValidDate>\n" + lines + "</ecriture>\n";
}

// Debit less credit in cents per account, as stored.
std::map<std::string, std::int64_t> StoredSums(const std::vector<std::string>& rows) {
  std::map<std::string, std::int64_t> out;
  for (const auto& r : rows) {
    // A row holds its columns joined by a bar, such as 1000|11275: the account stands before the
    // first bar, the cents behind it.
    const auto bar = r.find('|');
    out[r.substr(0, bar)] = std::stoll(r.substr(bar + 1));
  }
  return out;
}

// A line under a journal, under the ledger entries or under the transactions
// part, outside any transaction, has no transaction number or date of its
// own in these formats: the lines inside transactions are stored with their
// sums, those outside named with their count, under the heading of elements
// whose amounts are missing.
TEST_F(UnreadLinesTest, LinesOutsideATransactionAreNamedWithTheirCount) {
  struct OutsideCase {
    const char* what;
    const char* code;
    std::string file;
    const LineLayout* layout;
  };
  const std::string xaf3Inside =
      Xaf3Transaction(1, Xaf3Line(1, "1000", "120.00", "D") + Xaf3Line(2, "8000", "100.00", "C") +
                             Xaf3Line(3, "1500", "20.00", "C")) +
      Xaf3Transaction(2, Xaf3Line(4, "4000", "7.25", "D") + Xaf3Line(5, "1000", "7.25", "C"));
  // These three lines use accounts that also occur in the five lines inside, so one stored by
  // mistake would show in a sum: 4000 would come to 5725 instead of 725. They do not balance
  // either, with 50.00 debit against 50.01 credit.
  const std::string xaf3Outside = Xaf3Line(6, "4000", "50.00", "D") + Xaf3Line(7, "1000", "50.00", "C") +
                                  Xaf3Line(8, "8000", "0.01", "C");
  const std::string xaf2Inside =
      Xaf2Transaction(1, Xaf2Line(1, "1000", "30.00", "debit") + Xaf2Line(2, "8000", "30.00", "credit"));
  const std::string saftInside =
      SaftTransaction(1, SaftLine(1, "1920", "500.00", "Debit") + SaftLine(2, "3000", "400.00", "Credit") +
                             SaftLine(3, "2700", "100.00", "Credit"));
  // Account 1920 is debited 500.00 inside and credited 75.50 outside, so it must stay at 50000
  // cents and not drop to 42450.
  const std::string saftOutside = SaftLine(4, "6300", "75.50", "Debit") + SaftLine(5, "1920", "75.50", "Credit");
  // The outside lines stand after the transactions, before them, on both sides or in a wrapper,
  // under the journal or a level higher, as the order of elements must not decide what counts as
  // outside.
  const std::vector<OutsideCase> cases = {
      {"XAF 3.2 trLine under the journal", "30",
       Xaf32("<transactions><linesCount>8</linesCount><journal><jrnID>M</jrnID><desc>Memoriaal</desc>" + xaf3Inside +
             xaf3Outside + "</journal></transactions>"),
       &kXaf3Layout},
      {"XAF 3.2 trLine under the transactions", "30",
       Xaf32("<transactions><linesCount>8</linesCount>" + xaf3Outside + "<journal><jrnID>M</jrnID>" + xaf3Inside +
             "</journal></transactions>"),
       &kXaf3Layout},
      {"XAF 4.0 trLine under the journal", "40", Xaf40(Journal4("M", xaf3Outside + xaf3Inside)), &kXaf3Layout},
      {"XAF 2.0 line under the journal", "20",
       Xaf2File(Xaf2Line(3, "4000", "9.99", "debit") + xaf2Inside + Xaf2Line(4, "1000", "9.99", "credit")),
       &kXaf2Layout},
      {"SAF-T Journal/Lines/Line", "saft", SaftFile("", saftInside + "<Lines>" + saftOutside + "</Lines>"),
       &kSaftLayout},
      {"SAF-T Line under the journal", "saft", SaftFile("", saftOutside + saftInside), &kSaftLayout},
      {"SAF-T Line under the ledger entries", "saft", SaftFile(saftOutside, saftInside), &kSaftLayout},
      {"FEC ligne under the journal", "fecxml",
       FecFile(FecEntry(1, FecLine("411", "12.00", "Debit") + FecLine("706", "12.00", "Credit")) +
               FecLine("512", "3.00", "Debit")),
       &kFecLayout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    newDatabase();
    ErrorModule::ResetERROR();
    const OwnLines own = ReadLinesOwnWay(c.file, *c.layout);
    ASSERT_GT(own.outside, 0);
    ASSERT_EQ(importAs(c.code, {write("regels.xml", c.file)}).outcome, xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    EXPECT_EQ(count("Transactieregels"), own.inside);
    // D counts up and C down, and the sum is rounded to whole cents before the cast, which would
    // otherwise cut off a fraction left by floating point.
    EXPECT_EQ(StoredSums(rows("SELECT accID, CAST(round(sum(CASE amntTp WHEN 'D' THEN amnt WHEN 'C' THEN "
                                     "-amnt END) * 100) AS INTEGER) FROM Transactieregels GROUP BY accID")),
              own.sums);
    EXPECT_TRUE(ErrorModule::bIsError.load());
    const std::vector<std::string> report = reportRows();
    // The number behind the heading counts the notes under it, not the elements: three stray lines
    // of one name make one note, and their own count stands in the row that follows.
    const auto heading = std::find(report.begin(), report.end(),
                                   std::string(xmlimport::UnreadLineElements::kHeading) + " Aantal: 1");
    ASSERT_NE(heading, report.end()) << ErrorModule::ReportText();
    ASSERT_NE(heading + 1, report.end());
    EXPECT_THAT(*(heading + 1), HasSubstr("<" + c.layout->line + ">: " + std::to_string(own.outside) +
                                          " keer, bestand regels.xml, het eerste op regel "))
        << ErrorModule::ReportText();
  }
}

// The note says what the element held: amounts that are missing from the
// administration, or none.
TEST_F(UnreadLinesTest, AnUnreadElementIsNamedForWhetherItHeldAnAmount) {
  using xmlimport::UnreadLineElements;
  struct HeldCase {
    const char* what;
    const char* code;
    std::string file;
    std::string element;
    std::string_view heading;
  };
  const std::string trLine = Xaf3Line(1, "1000", "5.00", "D") + Xaf3Line(2, "8000", "5.00", "C");
  const std::string saftLines = SaftLine(1, "1920", "5.00", "Debit") + SaftLine(2, "3000", "5.00", "Credit");
  // What decides the heading is whether an amount element stands somewhere inside the unread one:
  // directly, or deeper down as vatAmnt in part. The empty Line holds nothing, so it goes under
  // the heading without amounts although its name is that of a line.
  const std::vector<HeldCase> cases = {
      {"XAF 3 block of codes", "30",
       Xaf32(Journal("M", Xaf3Transaction(1, trLine + "<lineExtra><code>K1</code><ref>A</ref></lineExtra>"))),
       "lineExtra", UnreadLineElements::kHeadingWithoutAmounts},
      {"XAF 3 block with an amount", "30",
       Xaf32(Journal("M", Xaf3Transaction(1, trLine + "<lineExtra><code>K1</code><amnt>5.00</amnt></lineExtra>"))),
       "lineExtra", UnreadLineElements::kHeading},
      {"XAF 3 block with an amount deeper down", "30",
       Xaf32(Journal("M", Xaf3Transaction(1, trLine + "<lineExtra><part><vatAmnt>1.05</vatAmnt></part></lineExtra>"))),
       "lineExtra", UnreadLineElements::kHeading},
      {"SAF-T block of notes", "saft",
       SaftFile("", SaftTransaction(1, saftLines + "<Extension><Note>n</Note><Code>7</Code></Extension>")),
       "Extension", UnreadLineElements::kHeadingWithoutAmounts},
      {"SAF-T block with an amount", "saft",
       SaftFile("", SaftTransaction(1, saftLines + "<Extension><DebitAmount><Amount>5.00</Amount></DebitAmount>"
                                                   "</Extension>")),
       "Extension", UnreadLineElements::kHeading},
      {"SAF-T empty line outside a transaction", "saft", SaftFile("<Line/>", SaftTransaction(1, saftLines)), "Line",
       UnreadLineElements::kHeadingWithoutAmounts},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    newDatabase();
    ErrorModule::ResetERROR();
    ASSERT_EQ(importAs(c.code, {write("regels.xml", c.file)}).outcome, xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    EXPECT_EQ(count("Transactieregels"), 2);
    const std::vector<std::string> report = reportRows();
    const auto heading = std::find(report.begin(), report.end(), std::string(c.heading) + " Aantal: 1");
    ASSERT_NE(heading, report.end()) << ErrorModule::ReportText();
    ASSERT_NE(heading + 1, report.end());
    EXPECT_THAT(*(heading + 1), HasSubstr("<" + c.element + ">: 1 keer")) << ErrorModule::ReportText();
    // Under one heading only.
    const std::string_view other = c.heading == UnreadLineElements::kHeading
                                       ? UnreadLineElements::kHeadingWithoutAmounts
                                       : UnreadLineElements::kHeading;
    EXPECT_THAT(ErrorModule::ReportText(), Not(HasSubstr(std::string(other)))) << ErrorModule::ReportText();
  }
}

// Each element is counted under its name however many names a file holds;
// the report and the refusal list the first names and count the rest.
TEST(UnreadLineElementsCount, ManyDistinctNamesAreCountedAndListedBounded) {
  using xmlimport::UnreadLineElements;
  constexpr int kNames = 5000;
  UnreadLineElements unread;
  for (int i = 0; i < kNames; ++i) {
    unread.candidate("extra" + std::to_string(i), true);
    // No child was opened, so passEnd answers for the candidate itself and returns false.
    EXPECT_FALSE(unread.passEnd());
  }
  // One name met again counts under its entry, with or without amounts.
  unread.candidate("extra7", false);
  // Inside extra7 an Amount opens and closes, and the first passEnd is true for it; the second
  // closes extra7 and is false. Having held an amount, this occurrence goes under the other
  // heading.
  EXPECT_TRUE(unread.passStart("Amount"));
  EXPECT_TRUE(unread.passEnd());
  EXPECT_FALSE(unread.passEnd());
  EXPECT_EQ(unread.count(), kNames + 1);
  xmlimport::ImportNotes notes;
  unread.report(notes, "veel.xml");
  // extra7 stands under both headings, as its first occurrence held no amount and its second did.
  // That makes 5000 notes under one and 1 under the other, which is also the 5001 of count().
  EXPECT_EQ(notes.namedCount(UnreadLineElements::kHeadingWithoutAmounts), kNames);
  EXPECT_EQ(notes.namedCount(UnreadLineElements::kHeading), 1);
  // The refusal does not split by amounts, so extra7 counts 2 in it. It spells out ten names,
  // extra0 to extra9, and sums up the other 5000 - 10 = 4990.
  const std::string refusal = unread.refusal();
  EXPECT_THAT(refusal, HasSubstr("Het bestand bevat 5001 elementen op de plaats van boekingsregels (<extra0> 1 keer, "
                                 "<extra1> 1 keer,"));
  EXPECT_THAT(refusal, HasSubstr("<extra7> 2 keer"));
  EXPECT_THAT(refusal, HasSubstr("<extra9> 1 keer en 4990 andere namen)"));
  EXPECT_THAT(refusal, Not(HasSubstr("<extra10>")));
  // One line read is enough to make the refusal an empty string, which stands for no refusal.
  unread.lineRead();
  EXPECT_EQ(unread.refusal(), "");
}

// Case does not matter and a namespace prefix is passed over, as creditAmount, CREDIT and
// ns:Amount show. Containing a known word is not enough: Debit counts and DebitLine does not, and
// amnt counts while amntTp, which tells the side, does not.
TEST(UnreadLineElementsCount, AmountElementsAreKnownByName) {
  for (const char* name : {"amnt", "curAmnt", "vatAmnt", "Amount", "ns:Amount", "DebitAmount", "creditAmount",
                           "TaxAmount", "Debit", "CREDIT", "Montant", "MontantDevise", "bedrag", "BedragExcl"})
    EXPECT_TRUE(xmlimport::UnreadLineElements::IsAmountName(name)) << name;
  // A side or a kind of amount is no amount.
  for (const char* name : {"accID", "Description", "code", "DebitLine", "CreditLine", "Line", "nr", "amntTp",
                           "vatAmntTp", "AmountType"})
    EXPECT_FALSE(xmlimport::UnreadLineElements::IsAmountName(name)) << name;
}

}  // namespace
}  // namespace sorvex::test
