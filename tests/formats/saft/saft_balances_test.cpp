// What a SAF-T file states of its accounts beside the lines: the opening
// balance reaches the trial balance and every writer as the opening entry,
// the closing balance is checked against the opening balance and the lines
// (each account that does not meet it named with both figures), and a
// Portuguese transaction's customer or supplier reaches its lines. The
// expected figures come from the test's own reading of the XML.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "formats/xaf3/xaf3_writer.h"
#include "formats/xml/import_fixture.h"
#include "support/ledger_fixture.h"
#include "support/test_data.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// libxml2 keeps the prefix apart from the name, so n1:Account and Account both give Account and
// the same reading serves the Norwegian, Portuguese and Romanian files.
std::string LocalNameOf(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// Accepts a null node: libxml2 then returns no content and the result is an empty text, which is
// why callers can pass the result of ChildOf on without a test. The content is a copy the caller
// has to release, so it is moved into a std::string first and freed before trimming.
std::string TextOf(const xmlNode* n) {
  xmlChar* t = xmlNodeGetContent(n);
  std::string s = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  const auto b = s.find_first_not_of(" \t\r\n");
  return b == std::string::npos ? "" : s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Looks at direct children only and returns the first match. White space between elements forms
// text nodes, which the type test skips. The node still belongs to its document, so the pointer
// must not be used after xmlFreeDoc.
const xmlNode* ChildOf(const xmlNode* n, const std::string& name) {
  for (const xmlNode* c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && LocalNameOf(c) == name) return c;
  return nullptr;
}

// "-1234.5" in cents; amounts of more than two decimals are not expected.
std::int64_t Cents(const std::string& text) {
  // Works in whole numbers so that no binary rounding enters the expected figures. "-1234.5" gives
  // whole 1234 and fraction 5 with one decimal; the padding turns 5 into 50, and the result is
  // -(1234 * 100 + 50) = -123450. An empty text gives 0. Apart from a leading sign and a point,
  // the characters must be digits.
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) ++i;
  std::int64_t whole = 0, fraction = 0;
  int decimals = 0;
  bool afterPoint = false;
  for (; i < text.size(); ++i) {
    if (text[i] == '.') {
      afterPoint = true;
    } else if (afterPoint) {
      // A third decimal would make the fraction count for more than 99 cents, so it fails the test
      // with the amount shown.
      EXPECT_LT(decimals, 2) << text;
      fraction = fraction * 10 + (text[i] - '0');
      ++decimals;
    } else {
      whole = whole * 10 + (text[i] - '0');
    }
  }
  for (; decimals < 2; ++decimals) fraction *= 10;
  const std::int64_t v = whole * 100 + fraction;
  return negative ? -v : v;
}

// Cents as the import report writes a signed figure: "debet 12.50",
// "credit 3.00", "0.00".
std::string Sided(std::int64_t cents) {
  // Zero has no side and is written bare; the other results start with the side and a blank. The
  // remainder is padded to two digits: 1205 gives 12 and "5", which becomes "debet 12.05" and not
  // "12.5". Callers compare this text with the report letter by letter.
  if (cents == 0) return "0.00";
  const std::int64_t a = cents < 0 ? -cents : cents;
  std::string rest = std::to_string(a % 100);
  if (rest.size() < 2) rest.insert(0, 1, '0');
  return std::string(cents > 0 ? "debet " : "credit ") + std::to_string(a / 100) + "." + rest;
}

// The test's own reading of a SAF-T file: per account its stated balances
// (debit less credit, in cents) and the sum of its lines; per line (in file
// order) its account and relation, the line's own CustomerID or SupplierID,
// else its transaction's.
struct OwnReading {
  // Balances are signed, debit positive and credit negative, so one number holds both the side and
  // the amount.
  struct Account {
    std::int64_t opening = 0, closing = 0;
    // Tells a closing balance of 0.00 in the file apart from none at all, since both leave closing
    // at 0.
    bool closingStated = false;
    std::string category;  // GroupingCategory
  };
  std::map<std::string, Account> accounts;
  // Kept apart from accounts because lines may use an account that the file does not list; its sum
  // must still appear in the trial balance.
  std::map<std::string, std::int64_t> lines;  // debit less credit per account
  // Document order is part of the value: the Portuguese test compares this list as a whole with
  // the stored lines in rowid order.
  std::vector<std::string> lineRelations;     // "account|relation" ("~" for none)
};

// The letter in front keeps customer 1 and supplier 1 apart and is also how the importer stores
// them, so CustomerID C1 becomes CC1. A node with both is taken as a customer.
std::string RelationOf(const xmlNode* n) {
  if (const xmlNode* c = ChildOf(n, "CustomerID")) return "C" + TextOf(c);
  if (const xmlNode* s = ChildOf(n, "SupplierID")) return "S" + TextOf(s);
  return "";
}

// Walks the tree and carries the relation of the enclosing transaction down to the lines. Accounts
// and lines are not searched further; other elements are only passed through, which also covers
// the Lines element that Portuguese files put between a transaction and its lines.
void ReadOwnWay(const xmlNode* n, OwnReading& out, const std::string& transactionRelation) {
  for (const xmlNode* c = n->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const std::string name = LocalNameOf(c);
    // The parent is checked as well, so an element called Account elsewhere in the file does not
    // add an entry.
    if (name == "Account" && n && LocalNameOf(n) == "GeneralLedgerAccounts") {
      OwnReading::Account& a = out.accounts[TextOf(ChildOf(c, "AccountID"))];
      // A file may state both sides of one balance, as the Portuguese accounts below do with one
      // of them at 0.00. Adding debit and subtracting credit gives the right figure whether one
      // side or both are present.
      for (const char* side : {"Debit", "Credit"}) {
        const int sign = std::string(side) == "Debit" ? 1 : -1;
        if (const xmlNode* o = ChildOf(c, std::string("Opening") + side + "Balance")) a.opening += sign * Cents(TextOf(o));
        if (const xmlNode* k = ChildOf(c, std::string("Closing") + side + "Balance")) {
          a.closing += sign * Cents(TextOf(k));
          a.closingStated = true;
        }
      }
      if (const xmlNode* g = ChildOf(c, "GroupingCategory")) a.category = TextOf(g);
    } else if (name == "Transaction") {
      // Passes on this transaction's relation even when it is empty, so a transaction without one
      // does not inherit that of the transaction before it.
      ReadOwnWay(c, out, RelationOf(c));
    } else if (name == "Line" || name == "DebitLine" || name == "CreditLine") {
      const std::string account = TextOf(ChildOf(c, "AccountID"));
      for (const char* side : {"DebitAmount", "CreditAmount"}) {
        const xmlNode* amount = ChildOf(c, side);
        if (!amount) continue;
        // Norwegian files put the figure in an Amount element inside DebitAmount or CreditAmount,
        // Portuguese files write it there directly. Taking the text of the outer element in the
        // first form would run its children's texts together.
        const xmlNode* inner = ChildOf(amount, "Amount");
        const std::int64_t cents = Cents(TextOf(inner ? inner : amount));
        out.lines[account] += std::string(side) == "DebitAmount" ? cents : -cents;
      }
      // The line's own customer or supplier wins; the transaction's fills in only where the line
      // has none, and ~ marks a line left with neither.
      const std::string own = RelationOf(c);
      const std::string relation = own.empty() ? transactionRelation : own;
      out.lineRelations.push_back(account + "|" + (relation.empty() ? "~" : relation));
    } else {
      ReadOwnWay(c, out, transactionRelation);
    }
  }
}

// Parses the text, starts the walk at the root with no relation and frees the document once
// everything has been copied into out. A failed EXPECT does not leave the function, hence the
// separate return for a document that could not be parsed.
OwnReading ReadOwnWay(const std::string& xml) {
  OwnReading out;
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "own.xml", nullptr, XML_PARSE_NONET);
  EXPECT_NE(doc, nullptr);
  if (!doc) return out;
  ReadOwnWay(xmlDocGetRootElement(doc), out, "");
  xmlFreeDoc(doc);
  return out;
}

// The sample with every closing balance set to what its opening balance and
// lines give, and one more account that holds an opening balance only.
std::string WithClosingBalancesThatFit(const std::string& xml, const OwnReading& own) {
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "own.xml", nullptr, XML_PARSE_NONET);
  EXPECT_NE(doc, nullptr);
  if (!doc) return {};
  std::vector<xmlNode*> todo{xmlDocGetRootElement(doc)};
  xmlNode* list = nullptr;
  while (!todo.empty()) {
    xmlNode* n = todo.back();
    todo.pop_back();
    for (xmlNode* c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) todo.push_back(c);
    if (LocalNameOf(n) == "GeneralLedgerAccounts") list = n;
    if (LocalNameOf(n) != "Account" || !n->parent || LocalNameOf(n->parent) != "GeneralLedgerAccounts") continue;
    const std::string id = TextOf(ChildOf(n, "AccountID"));
    for (const char* old : {"ClosingDebitBalance", "ClosingCreditBalance"})
      if (xmlNode* k = const_cast<xmlNode*>(ChildOf(n, old))) {
        xmlUnlinkNode(k);
        xmlFreeNode(k);
      }
    // Accounts without lines close at their opening balance. The lookup with at() throws when the
    // reading passed in was made from another file that lacks this account, so own must come from
    // the same XML.
    const std::int64_t closing = own.accounts.at(id).opening + (own.lines.count(id) ? own.lines.at(id) : 0);
    // Takes the figure behind the last blank: "credit 3.00" gives 3.00. For zero there is no
    // blank, find_last_of returns npos, and npos + 1 wraps to 0, so the whole "0.00" is kept.
    const std::string amount = Sided(closing).substr(Sided(closing).find_last_of(' ') + 1);
    // The side is in the element's name and the amount has no sign; zero goes to the debit
    // element. The new element takes the account's namespace, and with it the n1 prefix the rest
    // of the file uses.
    xmlNewTextChild(n, n->ns, BAD_CAST(closing < 0 ? "ClosingCreditBalance" : "ClosingDebitBalance"),
                    BAD_CAST amount.c_str());
  }
  EXPECT_NE(list, nullptr);
  // Account 2050 opens and closes at 500.00 credit and has no lines, so it can reach the trial
  // balance only through the opening entry. Its children are appended in the order listed, and the
  // caller checks the result against the schema.
  xmlNode* only = xmlNewChild(list, list->ns, BAD_CAST "Account", nullptr);
  for (const auto& [name, value] :
       std::vector<std::pair<const char*, const char*>>{{"AccountID", "2050"}, {"AccountDescription", "Annen egenkapital"},
                                                         {"StandardAccountID", "20"}, {"AccountType", "GL"},
                                                         {"OpeningCreditBalance", "500.00"},
                                                         {"ClosingCreditBalance", "500.00"}})
    xmlNewTextChild(only, list->ns, BAD_CAST name, BAD_CAST value);
  // libxml2 allocates the buffer and reports its length. The text is copied with that length,
  // after which buffer and document are both released.
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc, &bytes, &size, "UTF-8");
  std::string out(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  xmlFree(bytes);
  xmlFreeDoc(doc);
  return out;
}

// Adds the trial balance in cents to the import fixture, so that a test can compare the program's
// own result with figures it worked out itself.
class SaftBalancesTest : public XmlImportTest {
 protected:
  // Saldo of the trial balance per account, in cents.
  std::map<std::string, std::int64_t> trialBalance() const {
    // The filters are global state, so they are cleared and applied first; a filter left on one
    // company or year would hide rows from the balance.
    DeclaratiesADF::sFILTERentity = "";
    DeclaratiesADF::sFILTERyear = "";
    DeclaratiesADF::FilterUPDATE();
    ADFanalyse a;
    a.fDatabase = database();
    std::map<std::string, std::int64_t> out;
    // Saldo comes back as a floating-point number, and 0.29 * 100 lands just under 29, so it is
    // rounded and not cut off. Debit is positive, as in OwnReading.
    for (const auto& row : RowMaps(a.DSanalyse(1))) out[row.at("accID")] = std::llround(Num(row.at("Saldo")) * 100);
    return out;
  }
};

TEST_F(SaftBalancesTest, TheNorwegianTrialBalanceMeetsTheClosingBalancesOrNamesEachAccount) {
  const auto sample = TestData("saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml");
  const auto schema = TestData("saft-no/Norwegian_SAF-T_Financial_Schema_v_1.10.xsd");
  SORVEX_NEED_TEST_DATA(sample);
  SORVEX_NEED_TEST_DATA(schema);
  const std::string published = ReadFile(sample);
  // The closing balances are set from the test's own reading and not from the importer's result,
  // so an error in the importer cannot hide in its own test data.
  const std::string fitting = WithClosingBalancesThatFit(published, ReadOwnWay(published));
  // Shows that the edited sample is still a valid file, so a failure later on comes from reading
  // the balances and not from a badly placed element.
  ASSERT_EQ(XmlSchemaErrors(write("fitting.xml", fitting), schema), "");
  // The master files after the entries, as no schema allows but a reader
  // meets: the check does not depend on the order.
  std::string masterLast = fitting;
  {
    // Cuts the whole MasterFiles element out, end tag included, and puts it behind the entries.
    // The insertion point is looked up after the erase, because the cut moves everything that
    // follows it.
    const auto from = masterLast.find("<n1:MasterFiles>");
    const auto to = masterLast.find("</n1:MasterFiles>") + std::string("</n1:MasterFiles>").size();
    ASSERT_NE(from, std::string::npos);
    const std::string master = masterLast.substr(from, to - from);
    masterLast.erase(from, to - from);
    masterLast.insert(masterLast.find("</n1:GeneralLedgerEntries>") + std::string("</n1:GeneralLedgerEntries>").size(),
                      master);
  }
  struct Case {
    const char* what;
    std::string xml;
  };
  // The published sample has closing balances that do not fit its lines, so it tests the naming;
  // the other two must leave the accounts unnamed. The last one makes the reader meet the lines
  // before it knows any opening or closing balance.
  for (const Case& c : {Case{"as published (placeholder balances)", published},
                        Case{"closing balances that fit, an account with an opening balance only", fitting},
                        Case{"the same with the master files after the entries", masterLast}}) {
    SCOPED_TRACE(c.what);
    newDatabase();
    ErrorModule::ResetERROR();
    // Read again for each variant, since the edited files have one account more and other closing
    // balances than the published one.
    const OwnReading own = ReadOwnWay(c.xml);
    ASSERT_GE(own.accounts.size(), 4u);
    ASSERT_EQ(importAs("saft", {write("ExampleFile.xml", c.xml)}).outcome, xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    const std::string report = ErrorModule::ReportText();
    // Every account with an opening balance or lines stands in the trial
    // balance with the two together; each whose closing balance differs is
    // named with both figures, the others are not named.
    std::map<std::string, std::int64_t> expected;
    for (const auto& [id, a] : own.accounts) {
      SCOPED_TRACE(id);
      const std::int64_t lines = own.lines.count(id) ? own.lines.at(id) : 0;
      // An account whose lines cancel out still has an entry, at 0. One with neither an opening
      // balance nor lines is not expected in the trial balance at all.
      if (a.opening != 0 || own.lines.count(id)) expected[id] = a.opening + lines;
      // The complete sentence of the report, so both sides and the difference are checked too. The
      // difference is the stated closing balance less the computed one: 130.00 stated against
      // 150.00 computed gives "verschil credit 20.00".
      const std::string named = "rekening " + id + ": beginsaldo " + Sided(a.opening) + " plus regels " +
                                Sided(lines) + " geeft " + Sided(a.opening + lines) +
                                "; het bestand vermeldt als eindsaldo " + Sided(a.closing) + " (verschil " +
                                Sided(a.closing - a.opening - lines) + ")";
      // Without this an account that states no closing balance would be compared as if it had
      // stated zero.
      ASSERT_TRUE(a.closingStated);
      if (a.closing == a.opening + lines)
        EXPECT_THAT(report, Not(HasSubstr("rekening " + id + ": beginsaldo")));
      else
        EXPECT_THAT(report, HasSubstr(named));
    }
    // emplace leaves an entry that is already there alone, so the listed accounts keep opening
    // plus lines and only unlisted ones are added with their lines alone.
    for (const auto& [id, sum] : own.lines) expected.emplace(id, sum);  // lines on accounts the file does not list
    EXPECT_EQ(trialBalance(), expected);
    EXPECT_TRUE(ErrorModule::bIsError.load());  // the sample's opening balance does not balance either
  }
}

// The XAF 3.2 written from the Norwegian sample is valid under the official
// schema and holds the sample's opening balance, account by account.
TEST_F(SaftBalancesTest, TheXaf32WrittenFromTheNorwegianSampleHoldsItsOpeningBalance) {
  const auto sample = TestData("saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml");
  const auto schema = TestData("xaf32/XmlAuditfileFinancieel3.2.xsd");
  SORVEX_NEED_TEST_DATA(sample);
  SORVEX_NEED_TEST_DATA(schema);
  const OwnReading own = ReadOwnWay(ReadFile(sample));
  std::map<std::string, std::int64_t> opening;
  for (const auto& [id, a] : own.accounts)
    if (a.opening != 0) opening[id] = a.opening;
  // Fixes the number of opening balances in the sample, so that an empty reading cannot match an
  // empty opening journal further down.
  ASSERT_EQ(opening.size(), 3u);
  ASSERT_EQ(importAs("saft", {sample}).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  // The import's own messages are dropped before writing, so the text shown when the writer fails
  // is the writer's.
  ErrorModule::ResetERROR();
  job::BeginJob();
  const auto out = database().parent_path() / "written.xaf";
  ASSERT_TRUE(xaf3::WriteXAF3(database(), out, "32")) << ErrorModule::ReportText();
  EXPECT_EQ(XmlSchemaErrors(out, schema), "");
  // The lines of the opening journal, read back from the written file.
  std::map<std::string, std::int64_t> written;
  xmlDoc* doc = xmlReadFile(out.c_str(), nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  std::vector<const xmlNode*> todo{xmlDocGetRootElement(doc)};
  while (!todo.empty()) {
    const xmlNode* n = todo.back();
    todo.pop_back();
    for (const xmlNode* c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) todo.push_back(c);
    // Climbs from the line to its transaction and on to the journal, whose jrnID tells the opening
    // entry from the ordinary ones. The name is tested first, so the two steps up are taken for
    // lines only.
    if (LocalNameOf(n) != "trLine" || TextOf(ChildOf(n->parent->parent, "jrnID")) != "*BB*") continue;
    const std::int64_t cents = Cents(TextOf(ChildOf(n, "amnt")));
    // Amounts in the written file have no sign; amntTp C marks credit. With that turned into a
    // minus the sums compare directly with the opening balances read from the SAF-T file, and an
    // account too many or too few fails as well as a wrong amount.
    written[TextOf(ChildOf(n, "accID"))] += TextOf(ChildOf(n, "amntTp")) == "C" ? -cents : cents;
  }
  xmlFreeDoc(doc);
  EXPECT_EQ(written, opening);
}

// A Portuguese file names the customer or supplier on the transaction: each
// of its lines takes it, a line's own wins, and a transaction without one
// hands none on. Its accounts take their kind from the national chart's
// classes; an account that adds up others keeps no balance of its own.
TEST_F(SaftBalancesTest, PortugueseTransactionsHandTheirRelationToTheirLines) {
  // A GR account has no GroupingCode, as nothing stands above it, and only GM accounts carry a
  // TaxonomyCode. The four balances are passed as written in the file, with 0.00 on the unused
  // side.
  const auto account = [](const char* id, const char* category, const char* openD, const char* openC,
                          const char* closeD, const char* closeC) {
    return std::string("<Account><AccountID>") + id + "</AccountID><AccountDescription>Conta " + id +
           "</AccountDescription><OpeningDebitBalance>" + openD + "</OpeningDebitBalance><OpeningCreditBalance>" +
           openC + "</OpeningCreditBalance><ClosingDebitBalance>" + closeD +
           "</ClosingDebitBalance><ClosingCreditBalance>" + closeC + "</ClosingCreditBalance><GroupingCategory>" +
           category + "</GroupingCategory>" + (std::string(category) == "GR" ? "" : "<GroupingCode>1</GroupingCode>") +
           (std::string(category) == "GM" ? "<TaxonomyCode>1</TaxonomyCode>" : "") + "</Account>";
  };
  // The side names both the line element and its amount, DebitLine with DebitAmount. A relation of
  // the line's own goes in behind the account id; by default there is none.
  const auto line = [](const char* side, const char* nr, const char* acc, const char* amount, const char* own = "") {
    return std::string("<") + side + "Line><RecordID>" + nr + "</RecordID><AccountID>" + acc +
           "</AccountID>" + own + "<SystemEntryDate>2023-01-05T10:00:00</SystemEntryDate><Description>Linha " + nr +
           "</Description><" + side + "Amount>" + amount + "</" + side + "Amount></" + side + "Line>\n";
  };
  const auto transaction = [](const char* id, const std::string& relation, const std::string& lines) {
    return std::string("<Transaction><TransactionID>2023-01-05 1 ") + id + "</TransactionID><Period>1</Period>"
           "<TransactionDate>2023-01-05</TransactionDate><SourceID>op</SourceID><Description>Doc " + id +
           "</Description><DocArchivalNumber>" + id + "</DocArchivalNumber><TransactionType>N</TransactionType>"
           "<GLPostingDate>2023-01-05</GLPostingDate>" + relation + "\n<Lines>" + lines + "</Lines></Transaction>\n";
  };
  // Account 1 repeats the balance of 11 and account 21 that of 211, so storing the totals as well
  // would double the opening entry. The movement accounts add up: 211 opens at 500.00 credit, gets
  // 100.00 and 200.00 debit and 200.00 credit, and closes at 400.00 credit.
  const std::string accounts =
      account("1", "GR", "500.00", "0.00", "700.00", "0.00") + account("11", "GM", "500.00", "0.00", "700.00", "0.00") +
      account("21", "GA", "0.00", "500.00", "0.00", "400.00") + account("211", "GM", "0.00", "500.00", "0.00", "400.00") +
      account("221", "GM", "0.00", "0.00", "0.00", "80.00") + account("62", "GM", "0.00", "0.00", "80.00", "0.00") +
      account("711", "GM", "0.00", "0.00", "0.00", "300.00") + account("911", "AM", "0.00", "0.00", "0.00", "0.00");
  // Between them the transactions cover a customer, a line with a customer of its own, a supplier
  // and no relation. Debits are 100 + 200 + 80 + 200 = 580.00, and credits 300 + 80 + 200 give the
  // same, as the totals in the header of the entries state.
  const std::string transactions =
      transaction("1", "<CustomerID>C1</CustomerID>",
                  line("Debit", "1", "211", "100.00") + line("Credit", "2", "711", "300.00") +
                      line("Debit", "3", "211", "200.00", "<CustomerID>C2</CustomerID>")) +
      transaction("2", "<SupplierID>F7</SupplierID>", line("Debit", "4", "62", "80.00") + line("Credit", "5", "221", "80.00")) +
      transaction("3", "", line("Debit", "6", "11", "200.00") + line("Credit", "7", "211", "200.00"));
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AuditFile xmlns=\"urn:OECD:StandardAuditFile-Tax:PT_1.04_01\">\n"
      "<Header><AuditFileVersion>1.04_01</AuditFileVersion><CompanyID>PT500000000</CompanyID>"
      "<TaxRegistrationNumber>500000000</TaxRegistrationNumber><TaxAccountingBasis>C</TaxAccountingBasis>"
      "<CompanyName>Empresa Lda</CompanyName><CompanyAddress><AddressDetail>Rua 1</AddressDetail><City>Lisboa</City>"
      "<PostalCode>1000-001</PostalCode><Country>PT</Country></CompanyAddress><FiscalYear>2023</FiscalYear>"
      "<StartDate>2023-01-01</StartDate><EndDate>2023-12-31</EndDate><CurrencyCode>EUR</CurrencyCode>"
      "<DateCreated>2024-02-01</DateCreated><TaxEntity>Global</TaxEntity><ProductCompanyTaxID>999999990"
      "</ProductCompanyTaxID><SoftwareCertificateNumber>0</SoftwareCertificateNumber><ProductID>Contab/Soft"
      "</ProductID><ProductVersion>2.1</ProductVersion></Header>\n<MasterFiles><GeneralLedgerAccounts>"
      "<TaxonomyReference>S</TaxonomyReference>\n" +
      accounts + "</GeneralLedgerAccounts></MasterFiles>\n<GeneralLedgerEntries><NumberOfEntries>3</NumberOfEntries>"
      "<TotalDebit>580.00</TotalDebit><TotalCredit>580.00</TotalCredit><Journal><JournalID>1</JournalID>"
      "<Description>Diario</Description>\n" + transactions + "</Journal></GeneralLedgerEntries>\n</AuditFile>\n";
  const OwnReading own = ReadOwnWay(xml);
  ASSERT_EQ(importAs("saft", {write("saft_pt.xml", xml)}).outcome, xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  // IS NOT also keeps lines whose journal is NULL, which <> would drop without a word. Ordering by
  // rowid gives the order of storing, to match the file order of lineRelations.
  EXPECT_EQ(rows("SELECT accID || '|' || ifnull(custSupID, '~') FROM Transactieregels WHERE jrnID IS NOT '*BB*' "
                 "ORDER BY rowid"),
            own.lineRelations);
  EXPECT_THAT(own.lineRelations, ::testing::Contains("211|CC1"));  // the fixture holds each kind
  EXPECT_THAT(own.lineRelations, ::testing::Contains("211|CC2"));
  EXPECT_THAT(own.lineRelations, ::testing::Contains("62|SF7"));
  EXPECT_THAT(own.lineRelations, ::testing::Contains("11|~"));
  // The opening entry holds the movement accounts' balances only.
  std::map<std::string, std::int64_t> opening, stored;
  // GR and GA accounts are left out, although they state balances too. That leaves 11 and 211, the
  // two counted below.
  for (const auto& [id, a] : own.accounts)
    if (a.opening != 0 && (a.category == "GM" || a.category == "AM")) opening[id] = a.opening;
  for (const auto& r : rows("SELECT accID, amntTp, amnt FROM Transactieregels WHERE jrnID = '*BB*'")) {
    // A row looks like 211|C|500.0. The first and last bar cut out the account, the side in the
    // middle and the amount, which becomes -50000 cents for this credit.
    const auto b1 = r.find('|'), b2 = r.rfind('|');
    const std::int64_t cents = std::llround(std::stod(r.substr(b2 + 1)) * 100);
    stored[r.substr(0, b1)] += r.substr(b1 + 1, b2 - b1 - 1) == "C" ? -cents : cents;
  }
  EXPECT_EQ(stored, opening);
  EXPECT_EQ(opening.size(), 2u);
  // Every movement account meets its closing balance: none is named.
  const std::string report = ErrorModule::ReportText();
  // The word occurs in each message about a closing balance that does not fit, so its absence
  // covers all accounts at once, including the totals that were left out of the opening entry.
  EXPECT_THAT(report, Not(HasSubstr("eindsaldo"))) << report;
  EXPECT_THAT(rows("SELECT accID || '|' || ifnull(accTp, '~') FROM Grootboek WHERE accID IN "
                   "('1', '11', '21', '211', '221', '62', '711', '911') ORDER BY accID"),
              ::testing::ElementsAre("1|B", "11|B", "21|B", "211|B", "221|B", "62|P", "711|P", "911|~"));
  // The cost-accounting class tells no kind: named.
  EXPECT_THAT(report, HasSubstr("rekening 911")) << report;
}

// An account whose type names no kind takes it from the chart its file's
// codes follow, each country its own; where nothing tells, it is named.
TEST_F(SaftBalancesTest, AnAccountsKindComesFromTheChartItsFileFollows) {
  // The namespace tells the reader which country's rules apply, so it is the only thing that
  // changes between otherwise alike files. The same leading digit means different things: Romanian
  // class 3 is on the balance sheet, Norwegian class 3 is not.
  constexpr const char* kNo = "urn:StandardAuditFile-Taxation-Financial:NO";
  constexpr const char* kPt = "urn:OECD:StandardAuditFile-Tax:PT_1.04_01";
  constexpr const char* kRo = "mfp:anaf:dgti:d406:declaratie:v1";
  // One account and the kind it must get. Where named is true, no kind could be found: the type is
  // then stored as the file gives it, or NULL when it gives none, and the report says so.
  struct KindCase {
    const char* what;
    const char* ns;
    std::string account;  // the elements of the Account after its id
    const char* taxonomy;  // TaxonomyReference of the list ("" for none)
    const char* kind;      // accTp stored ("~" for none)
    bool named;
  };
  // Norwegian and Romanian accounts follow the first digit of their standard account or grouping
  // code. Portuguese ones follow their own account number, and only under taxonomy S: with O,
  // account 11 gets no kind. Class 8 there needs the second digit, 89 being B and 81 P. An English
  // type such as Expense is enough by itself.
  const std::vector<KindCase> cases = {
      {"Norwegian standard account of class 1", kNo, "<StandardAccountID>19</StandardAccountID><AccountType>GL</AccountType>", "", "B", false},
      {"Norwegian standard account of class 4", kNo, "<StandardAccountID>43</StandardAccountID><AccountType>GL</AccountType>", "", "P", false},
      {"Norwegian 1.30 tax return post of class 2", kNo,
       "<GroupingCategory>RF-1167</GroupingCategory><GroupingCode>2400</GroupingCode><AccountType>GL</AccountType>", "", "B", false},
      {"Norwegian 1.30 tax return post of class 3", kNo,
       "<GroupingCategory>RF-1167</GroupingCategory><GroupingCode>3000</GroupingCode><AccountType>GL</AccountType>", "", "P", false},
      {"Norwegian account mapped nowhere", kNo, "<AccountType>GL</AccountType>", "", "GL", true},
      {"an English type", kNo, "<AccountType>Expense</AccountType>", "", "P", false},
      {"Romanian inventories (class 3)", kRo, "<StandardAccountID>371</StandardAccountID><AccountType>Activ</AccountType>", "", "B", false},
      {"Romanian liabilities (class 4)", kRo, "<StandardAccountID>401</StandardAccountID><AccountType>Pasiv</AccountType>", "", "B", false},
      {"Romanian costs (class 6)", kRo, "<StandardAccountID>607</StandardAccountID><AccountType>Activ</AccountType>", "", "P", false},
      {"Romanian memorandum account (class 8)", kRo, "<StandardAccountID>8035</StandardAccountID><AccountType>Bifunctional</AccountType>", "", "Bifunctional", true},
      {"Portuguese cash (class 1)", kPt, "<GroupingCategory>GM</GroupingCategory>", "S", "B", false},
      {"Portuguese income (class 7)", kPt, "<GroupingCategory>GM</GroupingCategory>", "S", "P", false},
      {"Portuguese anticipated dividends (89)", kPt, "<GroupingCategory>GM</GroupingCategory>", "S", "B", false},
      {"Portuguese result of the period (81)", kPt, "<GroupingCategory>GM</GroupingCategory>", "S", "P", false},
      {"Portuguese file of another framework", kPt, "<GroupingCategory>GM</GroupingCategory>", "O", "~", true},
  };
  // The Portuguese cases' account codes, by case, in their own chart.
  const std::map<std::string, std::string> ptIds = {{"Portuguese cash (class 1)", "111"},
                                                    {"Portuguese income (class 7)", "711"},
                                                    {"Portuguese anticipated dividends (89)", "891"},
                                                    {"Portuguese result of the period (81)", "818"},
                                                    {"Portuguese file of another framework", "11"}};
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.what);
    newDatabase();
    ErrorModule::ResetERROR();
    // Portuguese cases need a number from their chart, as the kind is read from it. The rest share
    // 9999, which by itself yields no kind, as the account mapped nowhere shows; so a B or P there
    // has to come from the elements of the case.
    const std::string id = ptIds.count(c.what) ? ptIds.at(c.what) : "9999";
    const std::string xml =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AuditFile xmlns=\"") + c.ns +
        "\"><Header><AuditFileVersion>1.0</AuditFileVersion><CompanyID>X1</CompanyID><FiscalYear>2023</FiscalYear>"
        "<StartDate>2023-01-01</StartDate></Header>\n<MasterFiles><GeneralLedgerAccounts>" +
        (*c.taxonomy ? std::string("<TaxonomyReference>") + c.taxonomy + "</TaxonomyReference>" : "") +
        "<Account><AccountID>" + id + "</AccountID><AccountDescription>K</AccountDescription>" + c.account +
        "<OpeningDebitBalance>10.00</OpeningDebitBalance><ClosingDebitBalance>10.00</ClosingDebitBalance>"
        "</Account></GeneralLedgerAccounts></MasterFiles>\n</AuditFile>\n";
    ASSERT_EQ(importAs("saft", {write("kind.xml", xml)}).outcome, xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    EXPECT_EQ(one("SELECT ifnull(accTp, '~') FROM Grootboek WHERE accID = '" + id + "'"), c.kind);
    const std::string report = ErrorModule::ReportText();
    // Checks both directions: an account without a kind is reported, and one that did get a kind
    // must not be.
    if (c.named)
      EXPECT_THAT(report, HasSubstr("zonder soort (accTp)")) << report;
    else
      EXPECT_THAT(report, Not(HasSubstr("zonder soort (accTp)"))) << report;
    // Its opening balance is the file's opening entry, which meets its closing balance.
    EXPECT_EQ(one("SELECT accID || '|' || amnt || '|' || amntTp FROM Transactieregels WHERE jrnID = '*BB*'"),
              id + "|10.0|D");
    EXPECT_THAT(report, Not(HasSubstr("eindsaldo"))) << report;
  }
}

// A set of files read as one administration states its balances in every
// part: the opening entry is stored once and the closing balances are
// checked against the lines of all parts together.
TEST_F(SaftBalancesTest, ASplitSetIsCheckedOverAllItsParts) {
  // Makes the importer take the two files as one administration, which is what allows the balances
  // to be checked over both.
  DeclaratiesADF::bOPTIONmultiple = true;
  // The parts share their accounts and balances and differ in transaction id and amount. Each
  // books its amount debit on 1920 and credit on 3000, while 2050 has no lines. The caller chooses
  // the closing balance of 1920 and gives both parts the same one.
  const auto part = [](const std::string& closing1920, const std::string& transaction, const std::string& amount) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AuditFile xmlns=\"urn:StandardAuditFile-"
                       "Taxation-Financial:NO\"><Header><AuditFileVersion>1.30</AuditFileVersion><CompanyID>NO1"
                       "</CompanyID><SelectionCriteria><SelectionStartDate>2023-01-01</SelectionStartDate>"
                       "</SelectionCriteria></Header>\n<MasterFiles><GeneralLedgerAccounts>"
                       "<Account><AccountID>1920</AccountID><AccountDescription>Bank</AccountDescription>"
                       "<StandardAccountID>19</StandardAccountID><AccountType>GL</AccountType>"
                       "<OpeningDebitBalance>100.00</OpeningDebitBalance><ClosingDebitBalance>") +
           closing1920 +
           "</ClosingDebitBalance></Account><Account><AccountID>2050</AccountID><AccountDescription>Kapital"
           "</AccountDescription><StandardAccountID>20</StandardAccountID><AccountType>GL</AccountType>"
           "<OpeningCreditBalance>100.00</OpeningCreditBalance><ClosingCreditBalance>100.00</ClosingCreditBalance>"
           "</Account><Account><AccountID>3000</AccountID><AccountDescription>Salg</AccountDescription>"
           "<StandardAccountID>30</StandardAccountID><AccountType>GL</AccountType><OpeningDebitBalance>0.00"
           "</OpeningDebitBalance><ClosingCreditBalance>50.00</ClosingCreditBalance></Account>"
           "</GeneralLedgerAccounts></MasterFiles>\n<GeneralLedgerEntries><NumberOfEntries>1</NumberOfEntries>"
           "<Journal><JournalID>A</JournalID>\n<Transaction><TransactionID>" + transaction +
           "</TransactionID><TransactionDate>2023-03-01</TransactionDate>\n<Line><RecordID>1</RecordID><AccountID>"
           "1920</AccountID><DebitAmount><Amount>" + amount + "</Amount></DebitAmount></Line>\n<Line><RecordID>2"
           "</RecordID><AccountID>3000</AccountID><CreditAmount><Amount>" + amount +
           "</Amount></CreditAmount></Line>\n</Transaction></Journal></GeneralLedgerEntries></AuditFile>\n";
  };
  struct SplitCase {
    const char* what;
    const char* closing1920;  // as both parts state it
    const char* named;        // the report's entry ("" for none)
  };
  // Account 1920 opens at 100.00 and gets 30.00 from the first part and 20.00 from the second, so
  // 150.00 fits the set. Stating 130.00 fits the first part alone: a check made per file would
  // accept it there, while the check over the set finds 20.00 too little.
  const SplitCase cases[] = {
      {"closing balances of the whole set", "150.00", ""},
      {"a closing balance of the first part's lines only", "130.00",
       "rekening 1920: beginsaldo debet 100.00 plus regels debet 50.00 geeft debet 150.00; het bestand vermeldt als "
       "eindsaldo debet 130.00 (verschil credit 20.00)"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    newDatabase();
    ErrorModule::ResetERROR();
    // Both files go into a single call, so the check can wait until the lines of the last part are
    // in.
    ASSERT_EQ(importAs("saft", {write("deel1.xml", part(c.closing1920, "1", "30.00")),
                           write("deel2.xml", part(c.closing1920, "2", "20.00"))})
                  .outcome,
              xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    // Two rows and not four, although both parts state the same opening balances. Account 3000
    // opens at 0.00 and gets no row.
    EXPECT_THAT(rows("SELECT accID || '|' || amnt || '|' || amntTp FROM Transactieregels WHERE jrnID = '*BB*' "
                     "ORDER BY rowid"),
                ::testing::ElementsAre("1920|100.0|D", "2050|100.0|C"));
    // The trial balance is the same in both cases, as the stated closing balance is only compared
    // and never stored as a correction: 1920 stands at 100 + 30 + 20 = 150.00, and 3000 at 50.00
    // credit.
    EXPECT_EQ(trialBalance(), (std::map<std::string, std::int64_t>{{"1920", 15000}, {"2050", -10000}, {"3000", -5000}}));
    const std::string report = ErrorModule::ReportText();
    // The count of 1 matters as much as the text: both parts state the wrong balance for 1920, but
    // the account is named once for the whole set.
    if (*c.named) {
      EXPECT_THAT(report, HasSubstr(c.named)) << report;
      EXPECT_THAT(report, HasSubstr("eindsaldo dat het bestand vermeldt (ClosingDebitBalance of "
                                    "ClosingCreditBalance); de regels zijn opgeslagen zoals het bestand ze geeft. "
                                    "Aantal: 1"))
          << report;
    } else {
      EXPECT_THAT(report, Not(HasSubstr("eindsaldo"))) << report;
    }
  }
}

}  // namespace
}  // namespace sorvex::test
