// Opening-balance lines written without a side (amntTp), as the osFinancials
// XAF 3.1 export writes them: each takes the side its amount's sign gives and
// is named, so the trial balance shows the balance the file means.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "core/module_state.h"
#include "formats/xml/import_fixture.h"
#include "support/dataset_cells.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

using ::testing::HasSubstr;

class OpeningSidesTest : public XmlImportTest {
 protected:
  void SetUp() override {
    XmlImportTest::SetUp();
    DeclaratiesADF::sFILTERentity = std::string();
    DeclaratiesADF::sFILTERyear = std::string();
    DeclaratiesADF::FilterUPDATE();
  }
  // The trial balance's rows of the given accounts, cells joined by "|".
  std::vector<std::string> trialBalance(const std::vector<std::string>& accounts) const {
    ADFanalyse a;
    a.fDatabase = database();
    const auto cells = DatasetCells(a.DSanalyse(1));
    std::vector<std::string> out;
    for (const std::string& acc : accounts)
      for (std::size_t r = 1; r < cells.size(); ++r)
        if (cells[r][0] == acc) {
          std::string row;
          for (const auto& c : cells[r]) row += (row.empty() ? "" : "|") + c;
          out.push_back(row);
        }
    return out;
  }
};

// The public XAF 4.0 sample with the sides of its opening balance taken
// out, the credit written as a negative amount.
TEST_F(OpeningSidesTest, Xaf40OpeningBalanceWithoutSidesGivesTheSignsSides) {
  const auto sample = TestData("xaf40/pyxaf_example_2024.xaf");
  SORVEX_NEED_TEST_DATA(sample);
  std::string xml = ReadFile(sample);
  const auto from = xml.find("<openingBalance>"), to = xml.find("</openingBalance>");
  ASSERT_NE(from, std::string::npos);
  std::string ob = xml.substr(from, to - from);
  ob = std::regex_replace(ob, std::regex(R"(\s*<amntTp>[DC]</amntTp>)"), "");
  ob = std::regex_replace(ob, std::regex("<amnt>12500.50</amnt>"), "<amnt>-12500.50</amnt>");
  ASSERT_EQ(ob.find("amntTp"), std::string::npos);
  xml.replace(from, to - from, ob);

  ASSERT_EQ(importAs("40", {write("zonder_zijde.xaf", xml)}).outcome, xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  EXPECT_EQ(trialBalance({"1100", "0100", "0500"}),
            (std::vector<std::string>{"1100|Bank|B|BLimBan|1|10000.0|0|10000.0",
                                      "0100|Inventaris|B|BMvaBei|1|2500.5|0|2500.5",
                                      "0500|Eigen vermogen|B|BEivOkc|1|0|12500.5|-12500.5"}));
  EXPECT_THAT(rows("SELECT accID, amnt, amntTp FROM Transactieregels WHERE jrnID = '*BB*' ORDER BY rowid"),
              ::testing::ElementsAre("1100|10000.0|D", "0100|2500.5|D", "0500|12500.5|C"));
  const std::string report = ErrorModule::ReportText();
  EXPECT_THAT(report, HasSubstr("beginbalans, rekening 0500, amnt \"-12500.50\": opgeslagen als C")) << report;
}

// The osFinancials XAF 3.1 export writes its obLines without amntTp; with
// amounts of both signs in them, the trial balance equals that of the same
// file with the sides written out.
TEST_F(OpeningSidesTest, Xaf31OpeningBalanceWithoutSidesEqualsTheFileWithSides) {
  const auto sample = TestData("xaf31/rxaf_osFinancials.xaf");
  SORVEX_NEED_TEST_DATA(sample);
  const std::string original = ReadFile(sample);
  ASSERT_EQ(original.find("<amntTp>", original.find("<openingBalance>")), original.find("<amntTp>", original.find("</openingBalance>")))
      << "the sample's obLines carry no side";
  const auto withAmounts = [&](const std::string& first, const std::string& second) {
    std::string xml = original;
    xml = std::regex_replace(xml, std::regex("(<accID>1600000</accID>\\s*)<amnt>0</amnt>"), "$1" + first,
                             std::regex_constants::format_first_only);
    xml = std::regex_replace(xml, std::regex("(<accID>1150000</accID>\\s*)<amnt>0</amnt>"), "$1" + second,
                             std::regex_constants::format_first_only);
    return xml;
  };
  const std::vector<std::string> accounts = {"1600000", "1150000"};

  ASSERT_EQ(importAs("30", {write("met_zijde.xaf",
                               withAmounts("<amnt>750.25</amnt><amntTp>C</amntTp>",
                                           "<amnt>750.25</amnt><amntTp>D</amntTp>"))})
                .outcome,
            xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  const auto sided = trialBalance(accounts);
  ASSERT_EQ(sided.size(), 2u);

  newDatabase();
  ErrorModule::ResetERROR();
  ASSERT_EQ(importAs("30", {write("zonder_zijde.xaf", withAmounts("<amnt>-750.25</amnt>", "<amnt>750.25</amnt>"))}).outcome,
            xmlimport::XmlImportOutcome::Finished)
      << ErrorModule::ReportText();
  EXPECT_EQ(trialBalance(accounts), sided);
  const std::string report = ErrorModule::ReportText();
  EXPECT_THAT(report, HasSubstr("beginbalans, rekening 1600000, amnt \"-750.25\": opgeslagen als C")) << report;
  EXPECT_THAT(report, HasSubstr("beginbalans, rekening 1150000, amnt \"750.25\": opgeslagen als D")) << report;
}

}  // namespace
}  // namespace sorvex::test
