/*
 * Reads the numbered lists 1 to 7 of DSbasics from the ledger fixture and compares heads, type
 * letters, row count and first cell. The filter set beforehand keeps only A1 and 2023, yet the
 * expected counts still cover four administrations, so these lists must not depend on it. Other
 * numbers must give a dataset without columns.
 */
#include <gtest/gtest.h>

#include "support/ledger_fixture.h"

using namespace sorvex::test;

TEST(MasterData, SevenListsOfEveryCompanyAndYear) {
  LedgerFixture f;
  LedgerFixture::SetFilter({"A1"}, {"2023"});  // not applied
  struct Case {
    std::int64_t list;
    std::vector<std::string> heads;
    std::string letters;
    std::string first;
    std::int64_t rows;
  };
  const std::vector<std::string> basics = {"basicID", "basicDesc", "companyIdent", "fiscalYear"};
  const std::vector<Case> cases = {
      {1, basics, "CSCC", "PR1", 4},
      {2, basics, "CSCC", "PD1", 4},
      {3, basics, "CSCC", "KD1", 4},
      {4, basics, "CSCC", "BR1", 4},
      {5, basics, "CSCC", "US1", 4},
      {6, {"Period", "periodDesc", "Startdate", "Enddate", "companyIdent", "fiscalYear"}, "CSCCCC", "1", 8},
      {7, {"vatID", "vatDesc", "vatToPayAccID", "vatToClaimAccID", "companyIdent", "fiscalYear"}, "CSCCCC", "V21", 4},
  };
  for (const Case& k : cases) {
    const Dataset ds = f.Analyse().DSbasics(k.list);
    EXPECT_EQ(ds.sHead, k.heads) << k.list;
    EXPECT_EQ(Letters(ds), k.letters) << k.list;
    ASSERT_EQ(ds.rowcount, k.rows) << k.list;
    EXPECT_EQ(ds.GetCell(1, 1), k.first);
    std::set<std::string> administrations;
    // Company and year together identify an administration, so list 6 with its 8 rows must still
    // reduce to 4 keys.
    for (const auto& row : RowMaps(ds)) administrations.insert(row.at("companyIdent") + row.at("fiscalYear"));
    EXPECT_EQ(administrations.size(), 4u);
  }
  const auto periods = RowMaps(f.Analyse().DSbasics(6));
  EXPECT_EQ(periods[1].at("Startdate"), "");  // NULL start date
  for (std::int64_t n : {0, 8, -3}) EXPECT_EQ(f.Analyse().DSbasics(n).colcount, 0);
}
