// Ids and every reference to one are stored without the blanks around them,
// whatever table they stand in: VAT codes and their accounts, a journal's
// offset account, basics and the lines that name them. So a file that pads
// its ids writes out whole: each VAT code keeps its accounts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/xaf_write/xaf_write_fixture.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Every id of the file padded, some in two ways, beside the bare ledger ids.
const std::string kPadded = Xaf32(
    "<generalLedger>" + kKasAndOmzet +
    "<ledgerAccount><accID>1500</accID><accDesc>Btw</accDesc><accTp>B</accTp></ledgerAccount>\n"
    "<basics><basic><basicType>02</basicType><basicID> K1 </basicID><basicDesc>Kosten</basicDesc></basic></basics>"
    "</generalLedger>\n"
    "<vatCodes><vatCode><vatID> H </vatID><vatDesc>Hoog</vatDesc><vatToPayAccID> 1500 </vatToPayAccID>\n"
    "<vatToClaimAccID>1500\t</vatToClaimAccID></vatCode></vatCodes>\n" +
    kJanuary2023 +
    "<transactions><linesCount>2</linesCount><totalDebit>10.00</totalDebit><totalCredit>10.00</totalCredit>"
    "<journal><jrnID>M</jrnID><desc>Memoriaal</desc><jrnTp>M</jrnTp><offsetAccID> 8000</offsetAccID>\n"
    "<transaction><nr>1</nr><desc>t</desc><periodNumber>1</periodNumber><trDt>2023-01-05</trDt>"
    "<trLine><nr>1</nr><accID>1000 </accID><docRef>d</docRef><effDate>2023-01-05</effDate><amnt>10.00</amnt>"
    "<amntTp>D</amntTp><costID>K1 </costID><vat><vatID>H </vatID><vatPerc>21.00</vatPerc><vatAmnt>2.10</vatAmnt>"
    "<vatAmntTp>D</vatAmntTp></vat></trLine>\n"
    "<trLine><nr>2</nr><accID>8000</accID><docRef>d</docRef><effDate>2023-01-05</effDate><amnt>10.00</amnt>"
    "<amntTp>C</amntTp></trLine></transaction></journal></transactions>");

class PaddedReferences : public XafWriteTest {};

TEST_F(PaddedReferences, EveryIdAndReferenceIsStoredTrimmed) {
  ASSERT_EQ(import(kPadded, "padded.xaf").outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  EXPECT_THAT(rows("SELECT vatID, vatDesc, vatToPayAccID, vatToClaimAccID FROM BTWcodes"), ElementsAre("H|Hoog|1500|1500"));
  EXPECT_THAT(rows("SELECT basicType, basicID, basicDesc FROM Basics"), ElementsAre("02|K1|Kosten"));
  EXPECT_THAT(rows("SELECT jrnID, offsetAccID FROM Dagboek"), ElementsAre("M|8000"));
  EXPECT_THAT(rows("SELECT nr, accID, costID, vatID FROM Transactieregels ORDER BY rowid"),
              ElementsAre("1|1000|K1|H", "2|8000|~|~"));
  EXPECT_THAT(rows("SELECT nr, vatID FROM BTWdetails"), ElementsAre("1|H"));
  // A reference takes its id's form without a word, as a padded id that
  // meets no other form of itself does.
  EXPECT_THAT(ErrorModule::ReportText(), Not(HasSubstr("Nummers die alleen verschillen")));
}

// Read again after writing: the VAT code keeps both its accounts, the line
// its cost centre, the journal its offset account, and the file is valid.
TEST_F(PaddedReferences, TheXaf32WriteKeepsEveryReferenceAndIsValid) {
  ASSERT_EQ(import(kPadded, "padded.xaf").outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  const auto out = writeWith("32", "padded ids");
  const std::string report = ErrorModule::ReportText();
  EXPECT_THAT(report, Not(HasSubstr("staat niet in het grootboek"))) << report;
  EXPECT_THAT(XmlElementTexts(out, "vatToPayAccID"), ElementsAre("1500"));
  EXPECT_THAT(XmlElementTexts(out, "vatToClaimAccID"), ElementsAre("1500"));
  EXPECT_THAT(XmlElementTexts(out, "offsetAccID"), ElementsAre("8000"));
  EXPECT_THAT(XmlElementTexts(out, "costID"), ElementsAre("K1"));
  EXPECT_THAT(XmlElementTexts(out, "basicID"), ElementsAre("K1"));
  SORVEX_NEED_TEST_DATA(schema("32"));
  EXPECT_EQ(XmlSchemaErrors(out, schema("32")), "");
  // What the written file holds reads back as the source stored it.
  const std::string query =
      "SELECT 'V', vatID, vatToPayAccID, vatToClaimAccID FROM BTWcodes UNION ALL "
      "SELECT 'L', accID, ifnull(costID, ''), ifnull(vatID, '') FROM Transactieregels";
  const auto before = rows(query);
  newDatabase();
  ASSERT_EQ(importFiles({out}).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
  EXPECT_EQ(rows(query), before);
}

}  // namespace
}  // namespace sorvex::test
