// XAF 2.0 dates written with slashes whose day and month are both 12 or
// less: the order the file's other slashed dates prove (a number above 12
// first, or second) decides them for the whole file, named once with a
// count; where nothing proves an order, or the file proves both, they stay
// empty and are named one by one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/xml/import_fixture.h"

namespace sorvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Three transactions of two lines: the first dated 05/03/2015, its debit
// line with effectiveDate 04/02/2015; the other two dated as given.
std::string DateOrderFile(const std::string& second, const std::string& third) {
  std::string f =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile><header><auditfileVersion>CLAIR2.00.00"
      "</auditfileVersion><companyID>C1</companyID><companyName>Test BV</companyName><fiscalYear>2015"
      "</fiscalYear><startDate>2015-01-01</startDate><endDate>2015-12-31</endDate><currencyCode>EUR"
      "</currencyCode></header><generalLedger><ledgerAccount><accountID>1000</accountID><accountDesc>Bank"
      "</accountDesc><accountType>B</accountType></ledgerAccount><ledgerAccount><accountID>8000</accountID>"
      "<accountDesc>Omzet</accountDesc><accountType>P</accountType></ledgerAccount></generalLedger>"
      "<transactions><numberEntries>3</numberEntries><journal><journalID>M1</journalID><description>Memoriaal"
      "</description>\n";
  const std::string dates[] = {"05/03/2015", second, third};
  for (int t = 1; t <= 3; ++t) {
    const std::string n = std::to_string(t);
    f += "<transaction><transactionID>" + n + "</transactionID><transactionDate>" + dates[t - 1] +
         "</transactionDate>\n<line><recordID>" + n + "1</recordID><accountID>1000</accountID>" +
         (t == 1 ? "<effectiveDate>04/02/2015</effectiveDate>" : "") +
         "<debitAmount>1.00</debitAmount><creditAmount>0.00</creditAmount></line>\n<line><recordID>" + n +
         "2</recordID><accountID>8000</accountID><debitAmount>0.00</debitAmount><creditAmount>1.00</creditAmount>"
         "</line>\n</transaction>\n";
  }
  return f + "</journal></transactions></auditfile>\n";
}

class Xaf2DateOrderTest : public XmlImportTest {};

TEST_F(Xaf2DateOrderTest, TheOrderTheFileProvesDecidesItsAmbiguousDates) {
  struct DateOrderCase {
    const char* name;
    const char* second;
    const char* third;
    const char* first;    // the first transaction's date as stored, "~" for NULL
    const char* effDate;  // of its debit line
    const char* heading;  // the report's heading over both dates, empty: named one by one
  };
  const DateOrderCase cases[] = {
      {"day first proven", "25/03/2015", "2015-03-26", "2015-03-05", "2015-02-04", "gelezen met de dag vooraan"},
      {"month first proven", "03/25/2015", "2015-03-26", "2015-05-03", "2015-04-02", "gelezen met de maand vooraan"},
      // Dashes are day first by themselves: no proof of the slashes' order.
      {"nothing proven", "25-03-2015", "2015-03-26", "~", "~", ""},
      {"both proven", "25/03/2015", "03/26/2015", "~", "~", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    newDatabase();
    ErrorModule::ResetERROR();
    ASSERT_EQ(importAs("20", {write("audit.xml", DateOrderFile(c.second, c.third))}).outcome,
              xmlimport::XmlImportOutcome::Finished)
        << ErrorModule::ReportText();
    const std::string first = c.first;
    const std::string read = first == "~" ? "" : first;
    EXPECT_EQ(one("SELECT ifnull(trDt, '~') FROM Transacties WHERE nr = '1'"), first);
    // The lines take their transaction's date: empty text where it was not read.
    EXPECT_THAT(rows("SELECT nr || '|' || ifnull(trDt, '~') || '|' || ifnull(effDate, '~') FROM Transactieregels "
                     "WHERE Trnr = '1' ORDER BY nr"),
                ElementsAre("11|" + read + "|" + c.effDate, "12|" + read + "|~"));
    // The dates that prove an order are read as they are.
    EXPECT_EQ(one("SELECT trDt FROM Transacties WHERE nr = '2'"), "2015-03-25");
    EXPECT_EQ(one("SELECT count(*) FROM Transactieregels WHERE trDt LIKE '%' || char(31) || '%' OR effDate LIKE '%' "
                  "|| char(31) || '%'"),
              "0");
    const std::string text = ErrorModule::ReportText();
    const std::string where1 = "  Bestand audit.xml, regel 3, transactionDate: \"05/03/2015\" ";
    const std::string where2 = "  Bestand audit.xml, regel 4, effectiveDate: \"04/02/2015\" ";
    if (*c.heading) {
      std::string heading;
      for (const auto& r : reportRows())
        if (r.find(c.heading) != std::string::npos) heading = r;
      EXPECT_THAT(heading, ::testing::EndsWith("Aantal: 2")) << text;
      EXPECT_THAT(reportRows(), Contains(where1 + "gelezen als " + first)) << text;
      EXPECT_THAT(reportRows(), Contains(where2 + "gelezen als " + c.effDate)) << text;
      EXPECT_EQ(text.find("niet zeker"), std::string::npos) << text;
    } else {
      const std::string notSure = "(dag en maand zijn niet zeker): niet overgenomen, de datum is leeg opgeslagen";
      EXPECT_THAT(reportRows(), Contains(where1 + notSure)) << text;
      EXPECT_THAT(reportRows(), Contains(where2 + notSure)) << text;
      EXPECT_EQ(text.find("vooraan"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace sorvex::test
