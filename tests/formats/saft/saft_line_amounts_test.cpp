// The amount of a SAF-T line is the Amount of its DebitAmount or CreditAmount
// and nothing else: analysis shares, tax and currency amounts go to their own
// columns or nowhere. Every transaction that does not balance as read is
// named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "formats/xml/import_fixture.h"
#include "support/test_data.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

const std::string kNs = "urn:StandardAuditFile-Taxation-Financial:NO";

std::string SaftFile(const std::string& transactions) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AuditFile xmlns=\"" + kNs +
         "\"><Header><AuditFileVersion>1.0</AuditFileVersion><CompanyID>ABC</CompanyID>"
         "<SelectionCriteria><SelectionStartDate>2023-01-01</SelectionStartDate></SelectionCriteria></Header>"
         "<MasterFiles><GeneralLedgerAccounts><Account><AccountID>1920</AccountID><AccountDescription>Bank"
         "</AccountDescription><StandardAccountID>19</StandardAccountID><AccountType>GL</AccountType></Account>"
         "<Account><AccountID>3000</AccountID><AccountDescription>Salg</AccountDescription>"
         "<StandardAccountID>30</StandardAccountID><AccountType>GL</AccountType></Account></GeneralLedgerAccounts></MasterFiles><GeneralLedgerEntries><NumberOfEntries>1</NumberOfEntries><Journal><JournalID>A</JournalID>\n" +
         transactions + "</Journal></GeneralLedgerEntries></AuditFile>\n";
}

class SaftLineAmountsTest : public XmlImportTest {
 protected:
  xmlimport::XmlImportResult read(const std::filesystem::path& file) { return importAs("saft", {file}); }
  // "column=value" of every column of the rows of a table, NULLs left out.
  std::vector<std::string> cells(const std::string& table, const std::string& where) const {
    const auto names = rows("SELECT name FROM pragma_table_info('" + table + "')");
    std::vector<std::string> out;
    for (const auto& name : names)
      for (const auto& v : rows("SELECT \"" + name + "\" FROM " + table + " WHERE \"" + name + "\" IS NOT NULL AND " + where))
        out.push_back(table + "." + name + "=" + v);
    return out;
  }
};

// Every element of a general-ledger line that carries an amount, a currency
// or a rate, each with a value of its own, and the columns that value must
// reach: none for the analysis share, the tax base, the exchange rates and
// the tax's currency amount.
TEST_F(SaftLineAmountsTest, EveryAmountElementOfALineGoesToItsOwnColumnOrNowhere) {
  struct Element {
    const char* path;  // where it stands in the line
    const char* value;
    std::vector<std::string> columns;  // every table.column that holds the value
  };
  const std::vector<Element> table = {
      {"Analysis/AnalysisAmount/Amount", "101.11", {}},
      {"Analysis/AnalysisAmount/CurrencyCode", "SEK", {}},
      {"Analysis/AnalysisAmount/CurrencyAmount", "102.22", {}},
      {"Analysis/AnalysisAmount/ExchangeRate", "1.1", {}},
      {"DebitAmount/Amount", "103.33", {"Transactieregels.amnt"}},
      {"DebitAmount/CurrencyCode", "EUR", {"Transactieregels.curCode"}},
      {"DebitAmount/CurrencyAmount", "104.44", {"Transactieregels.curAmnt"}},
      {"DebitAmount/ExchangeRate", "1.2", {}},
      {"TaxInformation/TaxBase", "105.55", {}},
      {"TaxInformation/TaxAmount/Amount", "106.66", {"Transactieregels.vatAmnt", "BTWdetails.vatAmnt"}},
      {"TaxInformation/TaxAmount/CurrencyCode", "DKK", {}},
      {"TaxInformation/TaxAmount/CurrencyAmount", "107.77", {}},
      {"TaxInformation/TaxAmount/ExchangeRate", "1.3", {}},
      {"Quantity", "108.88", {}},
  };
  const auto part = [&](const std::string& prefix) {
    std::string out;
    for (const auto& e : table) {
      const std::string path = e.path;
      if (path.rfind(prefix, 0) != 0) continue;
      const std::string name = path.substr(path.rfind('/') + 1);
      out += "<" + name + ">" + e.value + "</" + name + ">";
    }
    return out;
  };
  const std::string line =
      "<Line><RecordID>1</RecordID><AccountID>3000</AccountID><Analysis><AnalysisType>K</AnalysisType>"
      "<AnalysisID>10</AnalysisID><AnalysisAmount>" + part("Analysis/AnalysisAmount/") +
      "</AnalysisAmount></Analysis><Description>Salg</Description><DebitAmount>" + part("DebitAmount/") +
      "</DebitAmount><TaxInformation><TaxType>MVA</TaxType><TaxCode>3</TaxCode><TaxPercentage>25</TaxPercentage>" +
      part("TaxInformation/TaxBase") + "<TaxAmount>" + part("TaxInformation/TaxAmount/") +
      "</TaxAmount></TaxInformation>" + part("Quantity") + "</Line>";
  const std::string counter =
      "<Line><RecordID>2</RecordID><AccountID>1920</AccountID><CreditAmount><Amount>103.33</Amount></CreditAmount>"
      "</Line>";
  const auto file = write("saft.xml", SaftFile("<Transaction><TransactionID>T1</TransactionID>" + line + counter +
                                               "</Transaction>\n"));
  ASSERT_EQ(read(file).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  // The line of the table's elements only: its counter line has its amount.
  std::vector<std::string> stored = cells("Transactieregels", "nr = '1'");
  const auto vat = cells("BTWdetails", "1");
  stored.insert(stored.end(), vat.begin(), vat.end());
  for (const auto& e : table) {
    SCOPED_TRACE(e.path);
    std::vector<std::string> holding;
    for (const auto& c : stored)
      if (c.substr(c.find('=') + 1) == e.value) holding.push_back(c.substr(0, c.find('=')));
    EXPECT_EQ(holding, e.columns);
  }
  EXPECT_THAT(rows("SELECT nr, amnt, amntTp FROM Transactieregels ORDER BY rowid"),
              ::testing::ElementsAre("1|103.33|D", "2|103.33|C"));
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
}

// An Amount of the line outside its DebitAmount and CreditAmount is not its
// amount, and the report says so.
TEST_F(SaftLineAmountsTest, AnAmountOutsideTheDebitAndCreditIsNamedNotTaken) {
  const auto file = write(
      "saft.xml",
      SaftFile("<Transaction><TransactionID>T1</TransactionID>\n<Line><RecordID>1</RecordID><AccountID>3000"
               "</AccountID><Amount>99.00</Amount><DebitAmount><Amount>10.00</Amount></DebitAmount></Line>"
               "<Line><RecordID>2</RecordID><AccountID>1920</AccountID><CreditAmount><Amount>10.00</Amount>"
               "</CreditAmount></Line></Transaction>\n"));
  ASSERT_EQ(read(file).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  EXPECT_THAT(rows("SELECT amnt, amntTp FROM Transactieregels ORDER BY rowid"),
              ::testing::ElementsAre("10.0|D", "10.0|C"));
  const auto report = reportRows();
  EXPECT_THAT(report, ::testing::Contains("  Bestand saft.xml, regel 4, Amount: \"99.00\" (buiten DebitAmount en "
                                          "CreditAmount): niet als bedrag van de regel gelezen"))
      << ErrorModule::ReportText();
}

// A line with neither a DebitAmount nor a CreditAmount is stored without an
// amount and named, also where its transaction balances without it.
TEST_F(SaftLineAmountsTest, ALineWithoutDebitOrCreditAmountIsNamed) {
  const auto file = write(
      "saft.xml",
      SaftFile("<Transaction><TransactionID>T1</TransactionID>\n<Line><RecordID>1</RecordID><AccountID>3000"
               "</AccountID><Amount>10.00</Amount></Line>\n<Line><RecordID>2</RecordID><AccountID>1920</AccountID>"
               "<DebitAmount><Amount>0.00</Amount></DebitAmount></Line><Line><RecordID>3</RecordID><AccountID>1920"
               "</AccountID><Description>Amount</Description></Line></Transaction>\n"));
  ASSERT_EQ(read(file).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  std::vector<std::string> named;
  for (const auto& r : reportRows())
    if (r.find("geen DebitAmount en geen CreditAmount") != std::string::npos || r.find("AccountID") != std::string::npos)
      named.push_back(r);
  EXPECT_EQ(named, (std::vector<std::string>{
                       "Regels met geen DebitAmount en geen CreditAmount: opgeslagen zonder bedrag. Aantal: 2",
                       "  Bestand saft.xml, regel 4, AccountID 3000", "  Bestand saft.xml, regel 5, AccountID 1920"}))
      << ErrorModule::ReportText();
}

// Debit and credit per account as the file holds them, from the file's
// text alone: every Amount directly inside a line's DebitAmount or
// CreditAmount.
std::map<std::string, std::pair<double, double>> SumsPerAccount(const std::string& xml) {
  std::map<std::string, std::pair<double, double>> sums;
  const std::regex line("<n1:Line>([\\s\\S]*?)</n1:Line>");
  const std::regex account("<n1:AccountID>([^<]*)</n1:AccountID>");
  const std::regex amount("<n1:(Debit|Credit)Amount>\\s*<n1:Amount>([^<]*)</n1:Amount>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), line); it != std::sregex_iterator(); ++it) {
    const std::string body = (*it)[1];
    std::smatch a, m;
    if (!std::regex_search(body, a, account)) continue;
    for (auto j = std::sregex_iterator(body.begin(), body.end(), amount); j != std::sregex_iterator(); ++j) {
      auto& s = sums[a[1]];
      ((*j)[1] == "Debit" ? s.first : s.second) += std::stod((*j)[2]);
    }
  }
  return sums;
}

// The public Norwegian example with an analysis amount (and its currency) in
// every analysis block, currency amounts in every debit and credit and in
// every tax amount: still valid under the schema, and read with the file's
// own debit and credit on every account.
TEST_F(SaftLineAmountsTest, TheNorwegianExampleWithAnalysisTaxAndCurrencyAmountsReadsItsOwnSums) {
  const auto sample = TestData("saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml");
  const auto schema = TestData("saft-no/Norwegian_SAF-T_Financial_Schema_v_1.10.xsd");
  SORVEX_NEED_TEST_DATA(sample);
  SORVEX_NEED_TEST_DATA(schema);
  std::ifstream in(sample, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string xml = buffer.str();
  const std::string original = xml;
  // The analysis share of each block is the line's whole amount, as real
  // files write a cost centre that carries the whole line.
  {
    const std::regex line("<n1:Line>[\\s\\S]*?</n1:Line>");
    const std::regex amount("<n1:(?:Debit|Credit)Amount>\\s*<n1:Amount>([^<]*)</n1:Amount>");
    std::string out;
    auto from = xml.cbegin();
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), line); it != std::sregex_iterator(); ++it) {
      std::string body = it->str();
      std::smatch m;
      ASSERT_TRUE(std::regex_search(body, m, amount));
      const std::string share = "<n1:AnalysisAmount><n1:Amount>" + m[1].str() +
                                "</n1:Amount><n1:CurrencyCode>EUR</n1:CurrencyCode><n1:CurrencyAmount>7.77"
                                "</n1:CurrencyAmount><n1:ExchangeRate>9.5</n1:ExchangeRate></n1:AnalysisAmount>";
      body = std::regex_replace(body, std::regex("</n1:AnalysisID>"), "</n1:AnalysisID>" + share);
      out.append(from, xml.cbegin() + it->position()) += body;
      from = xml.cbegin() + it->position() + it->length();
    }
    out.append(from, xml.cend());
    xml = out;
  }
  // Currency parts in every debit, credit and tax amount.
  xml = std::regex_replace(xml, std::regex("(<n1:(Debit|Credit)Amount>\\s*<n1:Amount>([^<]*)</n1:Amount>)"),
                           "$1<n1:CurrencyCode>EUR</n1:CurrencyCode><n1:CurrencyAmount>1$3</n1:CurrencyAmount>"
                           "<n1:ExchangeRate>0.1</n1:ExchangeRate>");
  xml = std::regex_replace(xml, std::regex("(<n1:TaxAmount>\\s*<n1:Amount>[^<]*</n1:Amount>)"),
                           "$1<n1:CurrencyCode>EUR</n1:CurrencyCode><n1:CurrencyAmount>250.50</n1:CurrencyAmount>");
  ASSERT_NE(xml, original);
  ASSERT_GE(std::count(xml.begin(), xml.end(), '\n'), 400);
  const auto file = write("ExampleFile_analysis.xml", xml);
  ASSERT_EQ(XmlSchemaErrors(file, schema), "");
  ASSERT_EQ(read(file).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();

  std::vector<std::string> expected;
  for (const auto& [account, s] : SumsPerAccount(xml)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s|%.2f|%.2f", account.c_str(), s.first, s.second);
    expected.push_back(buf);
  }
  EXPECT_EQ(expected.size(), 4u);
  // The lines of the file's journals (the opening balance stands apart).
  EXPECT_EQ(rows("SELECT accID, printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'D')), "
                 "printf('%.2f', total(amnt) FILTER (WHERE amntTp = 'C')) FROM Transactieregels "
                 "WHERE jrnID IS NOT '*BB*' GROUP BY accID ORDER BY accID"),
            expected);
  // Each line keeps the currency amount of its debit or credit, and its tax.
  EXPECT_THAT(rows("SELECT Trnr, nr, amnt, amntTp, curCode, curAmnt, ifnull(vatAmnt, '-') FROM Transactieregels "
                   "WHERE jrnID IS NOT '*BB*' ORDER BY rowid"),
              ::testing::ElementsAre("4567|1|10000.0|D|EUR|110000.0|2500.0", "4567|2|2500.0|D|EUR|12500.0|-",
                                     "4567|3|12500.0|C|EUR|112500.0|-", "5678|1|12500.0|D|EUR|112500.0|-",
                                     "5678|2|12500.0|C|EUR|112500.0|-"));
  const std::string report = ErrorModule::ReportText();
  // Of the entries only the sample's opening balance does not balance.
  for (const char* entry : {"boeking 4567", "boeking 5678"}) EXPECT_EQ(report.find(entry), std::string::npos) << report;
  EXPECT_EQ(report.find("beide met een bedrag"), std::string::npos) << report;
}

// A transaction whose lines do not come to zero is named with its place,
// journal, number, difference and lines; a balanced one is not.
TEST_F(SaftLineAmountsTest, ATransactionThatDoesNotBalanceIsNamed) {
  const auto line = [](const char* nr, const char* account, const char* side, const char* amount) {
    return "<Line><RecordID>" + std::string(nr) + "</RecordID><AccountID>" + account + "</AccountID><" + side +
           "Amount><Amount>" + amount + "</Amount></" + side + "Amount></Line>";
  };
  const std::string file =
      SaftFile("<Transaction><TransactionID>T1</TransactionID>" + line("1", "3000", "Debit", "100.00") +
               line("2", "1920", "Credit", "40.00") + "</Transaction>\n<Transaction><TransactionID>T2</TransactionID>" +
               line("3", "3000", "Debit", "-5.005") + line("4", "1920", "Debit", "5.005") + "</Transaction>\n"
               "<Transaction><TransactionID>T3</TransactionID>" + line("5", "3000", "Credit", "-7.50") +
               line("6", "1920", "Debit", "7.50") + "</Transaction>\n");
  ASSERT_EQ(read(write("saft.xml", file)).outcome, xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  const auto report = reportRows();
  EXPECT_THAT(report, ::testing::Contains("Boekingen die zoals gelezen niet in evenwicht zijn (debet min credit), zo "
                                          "opgeslagen. Aantal: 2"))
      << ErrorModule::ReportText();
  EXPECT_THAT(report, ::testing::Contains(
                          "  Bestand saft.xml, regel 3: dagboek A, boeking T1: 60.00; regels: 1 3000 D 100.00; 2 1920 C 40.00"));
  EXPECT_THAT(report, ::testing::Contains(
                          "  Bestand saft.xml, regel 5: dagboek A, boeking T3: 15.00; regels: 5 3000 D 7.50; 6 1920 D 7.50"));
}

}  // namespace
}  // namespace sorvex::test
