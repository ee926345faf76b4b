// Payroll, point-of-sale and trip files read as the window's job reads
// them: recognised by the engine, read into a new working database. A file
// that declares its namespace on the envelope reads without a word; one
// whose values the readers had to take otherwise ends with warnings that
// name them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/index_build.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "jobs/job_worker.h"
#include "support/query_rows.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/window_read.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;
using ::testing::HasSubstr;

// Fixture giving each test its own temporary folder and working database path, so no test meets
// another's data.
class PayrollPosTripRead : public ::testing::Test {
 protected:
  sorvex::test::TempDir dir;
  // Initialised from dir, so it must stay declared after it: members are built in declaration
  // order.
  fs::path working = dir / "data" / "data.sqlite";

  void SetUp() override { fs::create_directories(working.parent_path()); }
  // Runs before the members are destroyed, so an index build is stopped before the folder holding
  // its database goes.
  void TearDown() override { sorvex::analysis::StopIndexBuild(); }

  JobEnd Read(const fs::path& file) { return sorvex::test::ReadAsTheWindow({file}, working, true, false); }
  // Opens its own read-only connection, closed again on return. The table name is pasted into the
  // SQL, so pass only fixed names.
  std::int64_t Count(const std::string& table) {
    sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
    return c.queryInt("SELECT count(*) FROM " + table);
  }
};

TEST_F(PayrollPosTripRead, TheTripExampleWithItsNamespaceOnTheEnvelopeIsRead) {
  const fs::path sample = sorvex::test::TestData("xar/XmlAuditfileEnvelopeRrs1.2_example.xml");
  SORVEX_NEED_TEST_DATA(sample);
  std::string xml = sorvex::test::ReadFile(sample);
  const std::string declaration = " xmlns=\"http://www.auditfiles.nl/XAR/1.2\"";
  const auto own = xml.find(declaration);
  ASSERT_NE(own, std::string::npos);
  xml.erase(own, declaration.size());
  // Looked up after the erase, since erasing shifts positions. The declaration starts with a
  // space, so it can follow the tag name directly. As a default namespace it is inherited by the
  // unprefixed elements inside the envelope.
  xml.insert(xml.find("<env:auditfileEnvelope") + std::string("<env:auditfileEnvelope").size(), declaration);
  sorvex::test::WriteFile(dir / "ritten.xml", xml);

  ASSERT_EQ(Read(dir / "ritten.xml"), JobEnd::Completed) << ErrorModule::ReportText();
  // Checked besides the end state, because a read with warnings also ends as Completed, as the
  // next test shows.
  EXPECT_FALSE(ErrorModule::bIsError.load()) << ErrorModule::ReportText();
  EXPECT_EQ(ADF::sADFmainType.get(), "RIT");
  for (const char* table : {"Algemeen", "Bestuurders", "Voertuigen", "Ritten", "Ritdetailpunten", "Pois"})
    EXPECT_EQ(Count(table), 1) << table;
}

TEST_F(PayrollPosTripRead, ARegisterWithoutIdEndsWithWarningsAndKeepsItsLines) {
  // The register has a regDesc but no registerID; its single transaction with one line gives the
  // counts in the expected warning.
  sorvex::test::WriteFile(
      dir / "kassa.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<auditfile xmlns=\"http://www.auditfiles.nl/XAA/3.2\"><header>"
      "<fiscalYear>2024</fiscalYear></header><company><companyIdent>W1</companyIdent><companyName>Winkel</companyName>"
      "<location><name>Filiaal</name><cashregister><regDesc>Kassa</regDesc><cashtransaction><nr>1</nr><ctLine><nr>1"
      "</nr><qnt>12</qnt><lineAmntIn>36.00</lineAmntIn></ctLine></cashtransaction></cashregister></location></company>"
      "</auditfile>\n");
  ASSERT_EQ(Read(dir / "kassa.xml"), JobEnd::Completed) << ErrorModule::ReportText();
  EXPECT_TRUE(ErrorModule::bIsError.load());
  EXPECT_THAT(ErrorModule::ReportText(), HasSubstr("kassaregister in locatie \"Filiaal\" (1 transactie, 1 regel)"));
  sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
  // SQL equality does not match NULL, so the sum reaches 12 only if the register and its line were
  // stored with the same non-null registerID. A line joined to two registers would give 24.
  EXPECT_EQ(c.queryInt("SELECT sum(K.qnt) FROM Kassaregisters R JOIN Kassatransactieregels K ON K.registerID = "
                       "R.registerID"),
            12);
}

}  // namespace
