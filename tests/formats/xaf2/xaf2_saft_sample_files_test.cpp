// The public XAF 2.0 and SAF-T sample files: they import whole with their
// lines and totals, the placeholder SAF-T file is refused with a report, and
// the command line turns them into XAF 3.2 files that the schema accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/command_line.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "formats/xml/import_fixture.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// An absent file gives false, so the caller can skip. With CI set in the environment it is
// recorded as a failure as well, and the skip then cannot pass unnoticed. ADD_FAILURE does not end
// the test, so the return is still reached.
bool Present(const fs::path& file) {
  if (fs::exists(file)) return true;
  if (std::getenv("CI")) ADD_FAILURE() << "sample file missing: " << file;
  return false;
}

class OlderFormatSamplesTest : public XmlImportTest {
 protected:
  // The code is the format the file is read as: "20" for XAF 2.0, "saft" for SAF-T.
  xmlimport::XmlImportResult read(const fs::path& file, const char* code) { return importAs(code, {file}); }
};

TEST_F(OlderFormatSamplesTest, ImportWithTheirLinesAndTotals) {
  struct Sample {
    const char* file;
    const char* code;
    const char* lines;  // count|debit|credit of Transactieregels
    const char* transactions;
  };
  const Sample samples[] = {
      {"xaf20/banana_auditFile_xaf20.xml", "20", "42|30931.82|30931.82", "17"},
      // Five lines in two entries, and the opening balance of three accounts
      // (debit 1234.56, credit twice 1234.56) as one more.
      {"saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml", "saft", "8|26234.56|27469.12", "3"},
  };
  for (const auto& s : samples) {
    SCOPED_TRACE(s.file);
    const auto file = TestData(s.file);
    // GTEST_SKIP returns from the whole test, so the samples after a missing one are not read
    // either.
    if (!Present(file)) GTEST_SKIP() << "sample files not present";
    // A new database and an empty report for each sample: the counts below run over whole tables
    // and would otherwise include the rows of the sample before.
    newDatabase();
    ErrorModule::ResetERROR();
    ASSERT_EQ(read(file, s.code).outcome, xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    // A CASE without a match gives NULL, which total() passes over, and total() of no rows is 0.0
    // rather than NULL. For the SAF-T file the sides differ by 27469.12 - 26234.56 = 1234.56: the
    // entries balance at 25000.00 each, and the opening balance adds 1234.56 debit and 2469.12
    // credit.
    EXPECT_EQ(one("SELECT count(*), printf('%.2f', total(CASE amntTp WHEN 'D' THEN amnt END)), "
                  "printf('%.2f', total(CASE amntTp WHEN 'C' THEN amnt END)) FROM Transactieregels"),
              s.lines);
    EXPECT_EQ(one("SELECT count(*) FROM Transacties"), s.transactions);
    // The side is held by amntTp, so a stored amount carries no minus sign.
    EXPECT_EQ(one("SELECT count(*) FROM Transactieregels WHERE amnt < 0 OR amntTp NOT IN ('D', 'C')"), "0");
  }
}

TEST_F(OlderFormatSamplesTest, ThePlaceholderFileInNoNamespaceIsReported) {
  const auto file = TestData("saft-no/Eksempelfil_fra_xmlSpy_v1.30.xml");
  if (!Present(file)) GTEST_SKIP() << "sample files not present";
  const auto r = read(file, "saft");
  EXPECT_EQ(r.outcome, xmlimport::XmlImportOutcome::Failed);
  // The refusal has to show in both places: the outcome the caller gets and the error flag with
  // its report text.
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_NE(ErrorModule::ReportText().find("geen enkele namespace"), std::string::npos) << ErrorModule::ReportText();
  // Counts cannot be negative, so a sum of 0 shows that both tables are empty: the refusal left
  // neither a header nor lines behind.
  EXPECT_EQ(count("Algemeen") + count("Transactieregels"), 0);
}

class OlderFormatConversionTest : public XmlImportTest {
 protected:
  void SetUp() override {
    XmlImportTest::SetUp();
    // fappDATA is global state. It is kept here and put back in TearDown, so that tests run later
    // in the same process do not work in this test's folder.
    saved_ = DECLenFUNCTIES::fappDATA;
    DECLenFUNCTIES::fappDATA = dir_ / "data";
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override { DECLenFUNCTIES::fappDATA = saved_; }
  fs::path saved_;
};

TEST_F(OlderFormatConversionTest, CommandLineWritesValidXaf32) {
  const auto schema = TestData("xaf32/XmlAuditfileFinancieel3.2.xsd");
  if (!Present(schema)) GTEST_SKIP() << "schemas not present";
  // Runs one file through the command line and returns the schema errors of the result, an empty
  // string when it is valid. The report is reset at the start, so what it holds afterwards belongs
  // to the latest conversion.
  const auto convert = [&](const fs::path& file) {
    ErrorModule::ResetERROR();
    const fs::path out = dir_ / (file.stem().string() + ".xaf");
    RAVavide engine;
    std::ostringstream err;
    const int exit = app::CommandlineExecute(
        app::ParseCommandLine(file.string() + " -e XAF32 -o " + out.string()), engine, err);
    // Both exit codes are accepted, since a conversion may have something to report and still
    // write its file. Whether the result is good is decided by the file itself: it must exist and
    // fit the schema.
    EXPECT_TRUE(exit == app::kExitOk || exit == app::kExitWithErrors) << err.str();
    EXPECT_TRUE(fs::exists(out)) << err.str();
    return XmlSchemaErrors(out, schema);
  };
  const auto saft = TestData("saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml");
  // A missing sample leaves out its own conversion here; the small file below needs no sample and
  // is converted regardless.
  if (Present(saft)) EXPECT_EQ(convert(saft), "");
  // A small file with the credit as -121.00 beside a zero debit, and its VAT percentage and amount
  // negative too: the signs have to be turned into sides before the result can be checked as XAF
  // 3.2.
  const auto xaf2 = write(
      "klein.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile><header><auditfileVersion>CLAIR2.00.00"
      "</auditfileVersion><companyID>K1</companyID><companyName>Klein BV</companyName><fiscalYear>2023</fiscalYear>"
      "<startDate>2023-01-01</startDate><endDate>2023-12-31</endDate><currencyCode>EUR</currencyCode>"
      "<dateCreated>2024-01-02</dateCreated><productID>Boekhouder</productID><productVersion>1</productVersion>"
      "</header><generalLedger><ledgerAccount><accountID>1000</accountID><accountDesc>Kas</accountDesc>"
      "<accountType>Assets</accountType></ledgerAccount><ledgerAccount><accountID>8000</accountID>"
      "<accountDesc>Omzet</accountDesc><accountType>Income</accountType></ledgerAccount></generalLedger>"
      "<transactions><numberEntries>1</numberEntries><journal><journalID>V</journalID><description>Verkoop"
      "</description><transaction><transactionID>1</transactionID><period>3</period><transactionDate>2023-03-01"
      "</transactionDate><line><recordID>1</recordID><accountID>1000</accountID><effectiveDate>2023-03-01</effectiveDate><debitAmount>121.00</debitAmount>"
      "</line><line><recordID>2</recordID><accountID>8000</accountID><effectiveDate>2023-03-01</effectiveDate><debitAmount>0.00</debitAmount><creditAmount>"
      "-121.00</creditAmount><vat><vatCode>H</vatCode><vatPercentage>-21.00</vatPercentage><vatAmount>-21.00"
      "</vatAmount></vat></line></transaction></journal></transactions></auditfile>\n");
  EXPECT_EQ(convert(xaf2), "");
  // The public sample gives the year as its period, which an XAF 3.2
  // period number (at most three digits) cannot hold: the month of the
  // transaction date is written instead, and the run says so.
  const auto banana = TestData("xaf20/banana_auditFile_xaf20.xml");
  if (Present(banana)) {
    EXPECT_EQ(convert(banana), "");
    // This has to follow the conversion of the same file directly, because the next call of
    // convert would empty the report.
    EXPECT_NE(ErrorModule::ReportText().find("periodNumber 2015 vervangen door de maand van trDt"), std::string::npos);
  }
}

}  // namespace
}  // namespace sorvex::test
