/*
 * Checks that the company details typed for a manual import land in the tables Algemeen and
 * Adressen. The values travel through global text fields of the module: the fixture empties them
 * and creates a new financial table set, the test fills them, calls MISchrijfBedrijfsgegevens and
 * reads both tables back.
 */
#include "manualimport/company_header.h"

#include <gtest/gtest.h>

#include "core/db.h"
#include "database/table_sets.h"
#include "manualimport/manual_import_state.h"
#include "support/query_rows.h"
#include "support/temp_dir.h"

namespace {

namespace M = ModuleManualImport;
using namespace sorvex;
using test::Rows;

class CompanyHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so it does not go on with a
    // half-made database.
    ASSERT_EQ(database::CreateTableSet(file_, database::TableSetKind::Financial), database::CreateOutcome::Complete);
    // These globals outlive a test; without clearing them, a value set elsewhere would turn up in
    // the rows compared below.
    for (std::string* p : {&M::sMICompanyName, &M::sMICompanyID, &M::sMICompanyKvK, &M::sMIFiscalYear, &M::sMIStartDate,
                           &M::sMIEndDate, &M::sMICurrency, &M::sMIfiscalID, &M::sMIstreetname, &M::sMIpc, &M::sMIcity,
                           &M::sMIcountry, &M::sMIsoftware})
      p->clear();
  }
  test::TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in the order of
  // declaration.
  std::filesystem::path file_ = dir_ / "data.sqlite";
};

TEST_F(CompanyHeader, WritesTheHeaderAndTheOwnAddressAsTyped) {
  // The apostrophe and the trailing blank must both come back from the table, so the name is
  // neither trimmed nor cut off at the quote.
  M::sMICompanyName = "Bakker 't Hoekje ";
  M::sMICompanyID = "BH01";
  M::sMIFiscalYear = "2024";
  M::sMIStartDate = "2024-01-01";
  M::sMIEndDate = "2024-12-31";
  M::sMICurrency = "EUR";
  M::sMIcountry = "NL";
  M::sMIsoftware = "Kassa";
  M::sMICompanyKvK = "123";
  M::sMIfiscalID = "NL001B01";
  M::sMIstreetname = "Dorpsstraat 1a";
  M::sMIpc = "1234 AB";
  M::sMIcity = "Ons Dorp";
  db::Connection conn(file_);
  manualimport::MISchrijfBedrijfsgegevens(conn);
  // SELECT * compares by position, so a column added to the table or moved in it changes this row.
  EXPECT_EQ(test::QueryRows(conn, "SELECT * FROM Algemeen"),
            (Rows{{"2024", "2024-01-01", "2024-12-31", "EUR", manualimport::TodayText(), "Kassa", "", "", "", "BH01", "123",
                   "Bakker 't Hoekje ", "NL", "NL001B01", ""}}));
  EXPECT_EQ(test::QueryRows(conn, "SELECT * FROM Adressen"),
            (Rows{{"****", "S", "C", "Dorpsstraat 1a", "", "", "", "Ons Dorp", "1234 AB", "", "NL", "BH01", "2024"}}));

  // A second call adds a header row; the address stays single by its key.
  manualimport::MISchrijfBedrijfsgegevens(conn);
  EXPECT_EQ(conn.queryInt("SELECT count(*) FROM Algemeen"), 2);
  EXPECT_EQ(conn.queryInt("SELECT count(*) FROM Adressen"), 1);
}

}  // namespace
