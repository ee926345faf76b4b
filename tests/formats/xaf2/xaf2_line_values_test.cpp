// The amount-carrying elements of an XAF 2.0 line and the columns they
// reach; amounts grouped in thousands and dates written day first, read
// where they leave no doubt and named for what they are where they do not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/xml/import_fixture.h"

namespace sorvex::test {
namespace {

using ::testing::Contains;

std::string Xaf20File(const std::string& lines) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile><header><auditfileVersion>CLAIR2.00.00"
         "</auditfileVersion><companyID>C1</companyID><companyName>Test BV</companyName><fiscalYear>2015"
         "</fiscalYear><startDate>2015-01-01</startDate><endDate>2015-12-31</endDate><currencyCode>EUR"
         "</currencyCode></header><generalLedger><ledgerAccount><accountID>1000</accountID><accountDesc>Bank"
         "</accountDesc><accountType>B</accountType></ledgerAccount><ledgerAccount><accountID>8000</accountID>"
         "<accountDesc>Omzet</accountDesc><accountType>P</accountType></ledgerAccount></generalLedger>"
         "<transactions><numberEntries>1</numberEntries><journal><journalID>M1</journalID><description>Memoriaal"
         "</description><transaction><transactionID>1</transactionID><transactionDate>2015-01-03"
         "</transactionDate>\n" +
         lines + "</transaction></journal></transactions></auditfile>\n";
}

// Adds two helpers to the import fixture: one imports a single XML text as audit.xml, the name the
// expected report rows carry, and the other finds the columns in which a value ended up.
class Xaf2LineValuesTest : public XmlImportTest {
 protected:
  xmlimport::XmlImportResult read(const std::string& xml) { return importAs("20", {write("audit.xml", xml)}); }
  // The columns of a table's rows that hold `value` exactly.
  std::vector<std::string> holding(const std::string& table, const std::string& where, const std::string& value) {
    // The column names come from the database itself, so a value that lands in an unexpected
    // column is found as well. The value is compared as SQLite writes it as text: a stored 21.5
    // matches "21.5", but an amount written as 1.00 and stored as a number reads "1.0" and would
    // not match.
    std::vector<std::string> out;
    for (const auto& c : rows("SELECT name FROM pragma_table_info('" + table + "')"))
      if (one("SELECT count(*) FROM " + table + " WHERE " + where + " AND CAST(\"" + c + "\" AS TEXT) = '" + value +
              "'") != "0")
        out.push_back(table + "." + c);
    return out;
  }
};

// Writes two lines from one table, imports them, and then searches whole rows for each value. The
// comparison is exact, so a value that is missing, or that also turns up in a second column, fails
// the test.
TEST_F(Xaf2LineValuesTest, EveryAmountElementOfALineGoesToItsOwnColumn) {
  struct Element {
    int line;           // recordID of the line it stands in
    const char* path;   // inside the line
    const char* value;
    std::vector<std::string> columns;
  };
  // Within one line the values differ from each other, so a hit points to one element. 101.11 may
  // stand in both lines because the search is limited to one nr, and it keeps the transaction
  // balanced. The VAT amount is expected twice, in the line and in BTWdetails, in the order in
  // which the two tables are searched below.
  const std::vector<Element> table = {
      {1, "debitAmount", "101.11", {"Transactieregels.amnt"}},
      {1, "vat/vatPercentage", "21.5", {"Transactieregels.vatPerc"}},
      {1, "vat/vatAmount", "21.23", {"Transactieregels.vatAmnt", "BTWdetails.vatAmnt"}},
      {1, "currency/currencyCode", "USD", {"Transactieregels.curCode"}},
      {1, "currency/currencyDebitAmount", "102.22", {"Transactieregels.curAmnt"}},
      {2, "creditAmount", "101.11", {"Transactieregels.amnt"}},
      {2, "currency/currencyCreditAmount", "202.22", {"Transactieregels.curAmnt"}},
  };
  const auto element = [](const std::string& path, const std::string& value) {
    // For a path without a slash rfind gives npos, and npos + 1 wraps to 0, so "debitAmount" is
    // kept whole while "vat/vatAmount" becomes "vatAmount".
    const std::string name = path.substr(path.rfind('/') + 1);
    return "<" + name + ">" + value + "</" + name + ">";
  };
  std::string lines;
  for (int nr : {1, 2}) {
    std::string amounts = nr == 1 ? "" : "<debitAmount>0.00</debitAmount>";
    std::string vat, currency = nr == 1 ? "" : "<currencyDebitAmount>0.00</currencyDebitAmount>";
    for (const auto& e : table) {
      if (e.line != nr) continue;
      const std::string path = e.path;
      // rfind with position 0 can match only at the start, so this is a test for the prefix. It
      // sorts the elements into the block they belong in, whatever their order in the table.
      if (path.rfind("vat/", 0) == 0)
        vat += element(path, e.value);
      else if (path.rfind("currency/", 0) == 0)
        currency += element(path, e.value);
      else
        amounts += element(path, e.value);
    }
    lines += "<line><recordID>" + std::to_string(nr) + "</recordID><accountID>" + (nr == 1 ? "1000" : "8000") +
             "</accountID>" + amounts + (vat.empty() ? "" : "<vat><vatCode>H</vatCode>" + vat + "</vat>") +
             "<currency>" + currency + "</currency></line>\n";
  }
  ASSERT_EQ(read(Xaf20File(lines)).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  for (const auto& e : table) {
    SCOPED_TRACE(e.path);
    const std::string nr = std::to_string(e.line);
    // Hits in Transactieregels come first and those in BTWdetails are added after them; the
    // columns listed in the table must keep that order.
    std::vector<std::string> found = holding("Transactieregels", "nr = '" + nr + "'", e.value);
    for (const auto& c : holding("BTWdetails", "nr = '" + nr + "'", e.value)) found.push_back(c);
    EXPECT_EQ(found, e.columns);
  }
  EXPECT_THAT(rows("SELECT nr, amnt, amntTp FROM Transactieregels ORDER BY rowid"),
              ::testing::ElementsAre("1|101.11|D", "2|101.11|C"));
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
}

// Grouped in thousands with the other sign as decimal one, or grouped more
// than once: read and named; "1,050" could be either and is refused, named.
TEST_F(Xaf2LineValuesTest, AmountsGroupedInThousandsAreReadWhereTheyLeaveNoDoubt) {
  struct Case {
    const char* written;
    const char* stored;  // amnt|amntTp of the debit line
    const char* named;   // the report's row
  };
  // With both signs present the last one is the decimal sign: "1.050,00" is 1050.00. A point that
  // occurs twice can only group, so "1.050.000" is 1050000. In "-1.234.567,8" the minus also moves
  // the debit to the credit side. "1.05.000" has a group of two digits, which fits neither
  // reading.
  const Case cases[] = {
      {"1.050,00", "1050.0|D",
       "  Bestand audit.xml, regel 3, debitAmount: \"1.050,00\" gelezen als 1050.00 (scheidingsteken voor "
       "duizendtallen weggelaten)"},
      {"1,050.50", "1050.5|D",
       "  Bestand audit.xml, regel 3, debitAmount: \"1,050.50\" gelezen als 1050.50 (scheidingsteken voor "
       "duizendtallen weggelaten)"},
      {"-1.234.567,8", "1234567.8|C",
       "  Bestand audit.xml, regel 3, debitAmount: \"-1.234.567,8\" gelezen als -1234567.8 (scheidingsteken voor "
       "duizendtallen weggelaten)"},
      {"1.050.000", "1050000.0|D",
       "  Bestand audit.xml, regel 3, debitAmount: \"1.050.000\" gelezen als 1050000 (scheidingsteken voor "
       "duizendtallen weggelaten)"},
      // The format's own decimal point.
      {"1.050", "1.05|D", nullptr},
      // Refused, and the zero credit beside it is then the line's amount.
      {"1,050", "0.0|C",
       "  Bestand audit.xml, regel 3, debitAmount: \"1,050\" (komma: decimaal of duizendtal is niet zeker)"},
      {"1.05.000", "0.0|C", "  Bestand audit.xml, regel 3, debitAmount: \"1.05.000\" (scheidingsteken voor duizendtallen: "
                          "decimaal teken is niet zeker)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    newDatabase();
    ErrorModule::ResetERROR();
    const std::string lines = "<line><recordID>1</recordID><accountID>1000</accountID><debitAmount>" +
                              std::string(c.written) + "</debitAmount><creditAmount>0.00</creditAmount></line>\n";
    ASSERT_EQ(read(Xaf20File(lines)).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    // The query has no WHERE, so it relies on the new database holding this case's single line.
    EXPECT_EQ(one("SELECT amnt, amntTp FROM Transactieregels"), c.stored);
    // A case without a row expects silence: an amount read in the format's own notation must not
    // appear in the report under debitAmount at all.
    if (c.named)
      EXPECT_THAT(reportRows(), Contains(c.named)) << ErrorModule::ReportText();
    else
      EXPECT_EQ(ErrorModule::ReportText().find("debitAmount:"), std::string::npos) << ErrorModule::ReportText();
  }
}

// A date written day first: read, and named as read; where day and month
// could be either, or only month first makes it a date, named for that; a
// day that does not exist stays one.
TEST_F(Xaf2LineValuesTest, DatesWrittenDayFirstAreReadWhereTheyLeaveNoDoubt) {
  struct Case {
    const char* written;
    const char* stored;  // effDate
    const char* named;   // the report's row
  };
  const std::string notSure = "(dag en maand zijn niet zeker): niet overgenomen, de datum is leeg opgeslagen";
  // A number above 12 settles a slashed date: 15/01 must be day first and 01/15 month first.
  // Dashes and points are read day first, so "12-31-2015" is not turned round to fit and stays
  // empty. A row ending in a space is completed below with the text about the uncertain order; the
  // row for "31-02-2015" ends at the quote.
  const Case cases[] = {
      {"03-01-2015", "2015-01-03",
       "  Bestand audit.xml, regel 3, effectiveDate: \"03-01-2015\" gelezen als dag, maand en jaar: 2015-01-03"},
      {"3.1.2015", "2015-01-03",
       "  Bestand audit.xml, regel 3, effectiveDate: \"3.1.2015\" gelezen als dag, maand en jaar: 2015-01-03"},
      {"15/01/2015", "2015-01-15",
       "  Bestand audit.xml, regel 3, effectiveDate: \"15/01/2015\" gelezen als dag, maand en jaar: 2015-01-15"},
      {"01/15/2015", "2015-01-15",
       "  Bestand audit.xml, regel 3, effectiveDate: \"01/15/2015\" gelezen als maand, dag en jaar: 2015-01-15"},
      {"03/01/2015", "~", "  Bestand audit.xml, regel 3, effectiveDate: \"03/01/2015\" "},
      {"12-31-2015", "~", "  Bestand audit.xml, regel 3, effectiveDate: \"12-31-2015\" "},
      {"31-02-2015", "~", "  Bestand audit.xml, regel 3, effectiveDate: \"31-02-2015\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    newDatabase();
    ErrorModule::ResetERROR();
    const std::string lines = "<line><recordID>1</recordID><accountID>1000</accountID><effectiveDate>" +
                              std::string(c.written) +
                              "</effectiveDate><debitAmount>1.00</debitAmount><creditAmount>0.00</creditAmount>"
                              "</line>\n<line><recordID>2</recordID><accountID>8000</accountID><debitAmount>0.00"
                              "</debitAmount><creditAmount>1.00</creditAmount></line>\n";
    ASSERT_EQ(read(Xaf20File(lines)).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    // The "~" stands for NULL, which keeps a date that was refused apart from one stored as empty
    // text.
    EXPECT_EQ(one("SELECT ifnull(effDate, '~') FROM Transactieregels WHERE nr = '1'"), c.stored);
    const std::string text = ErrorModule::ReportText();
    std::string named = c.named;
    if (named.back() == ' ') named += notSure;
    EXPECT_THAT(reportRows(), Contains(named)) << text;
    // Only a day that does not exist is called so.
    EXPECT_EQ(text.find("geen bestaande datum") != std::string::npos, std::string(c.written) == "31-02-2015")
        << text;
  }
  // The transaction's date follows the same rule, and hands it to its lines.
  newDatabase();
  ErrorModule::ResetERROR();
  std::string file = Xaf20File(
      "<line><recordID>1</recordID><accountID>1000</accountID><debitAmount>1.00</debitAmount></line>"
      "<line><recordID>2</recordID><accountID>8000</accountID><creditAmount>1.00</creditAmount></line>\n");
  // The search includes the closing tag so that it hits the transaction's date, and the 10
  // characters replaced are exactly "2015-01-03". If the text in Xaf20File changes so that nothing
  // is found, replace throws out_of_range.
  file.replace(file.find("2015-01-03</transactionDate>"), 10, "03-01-2015");
  ASSERT_EQ(read(file).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  EXPECT_EQ(one("SELECT trDt FROM Transacties"), "2015-01-03");
  EXPECT_THAT(rows("SELECT trDt FROM Transactieregels"), ::testing::ElementsAre("2015-01-03", "2015-01-03"));
}

}  // namespace
}  // namespace sorvex::test
