// In every XML reader, an element that stands where lines stand and that no
// rule reads as a line is named with its count, and what it holds is not
// taken for the transaction's fields; a file whose line places hold only
// such elements is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/xaf4/xaf4_fixture.h"
#include "formats/xml/import_fixture.h"

namespace sorvex::test {
namespace {

using ::testing::HasSubstr;

std::string UnreadXaf3Transaction(const std::string& second) {
  return "<transaction><nr>1</nr><desc>Boeking</desc><trDt>2023-01-05</trDt>"
         "<trLine><nr>1</nr><accID>1000</accID><amnt>5.00</amnt><amntTp>D</amntTp></trLine>"
         "<" + second + "><nr>2</nr><accID>8000</accID><desc>Niet de boeking</desc><amnt>5.00</amnt>"
         "<amntTp>C</amntTp></" + second + "></transaction>";
}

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

TEST_F(UnreadLinesTest, AnElementWhereLinesStandIsReadOrNamed) {
  struct UnreadLinesCase {
    const char* what;
    const char* code;
    std::string file;
    std::string named;    // the element named, "" for none
    std::int64_t lines;   // lines stored
  };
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

TEST_F(UnreadLinesTest, AFileWhoseLinesAreAllUnreadIsRefused) {
  const std::string xml = UnreadXaf2File("entryLine", "entryLine");
  EXPECT_EQ(importAs("20", {write("regels.xml", xml)}).outcome, xmlimport::XmlImportOutcome::Failed);
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("2 elementen op de plaats van boekingsregels (<entryLine> 2 keer)"));
  EXPECT_EQ(count("Transactieregels"), 0);
}

}  // namespace
}  // namespace sorvex::test
