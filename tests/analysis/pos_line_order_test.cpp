// The point-of-sale lines come in the same order, ties and missing dates and
// times included, whether the analysis indexes exist or not.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "core/db.h"
#include "database/table_sets.h"
#include "support/fraud_fixture.h"
#include "support/temp_dir.h"

namespace sorvex::test {
namespace {

TEST(PosLineOrder, SalesLinesAreTheSameTableWithAndWithoutTheIndexes) {
  TempDir dir;
  const auto file = dir.path() / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::PointOfSale), database::CreateOutcome::Complete);
  {
    db::Connection c(file, db::OpenMode::ReadWrite);
    auto line = c.prepare(
        "INSERT INTO Kassatransactieregels (Trnr, nr, lineDate, lineTime, artID, empID, registerID, lineAmntEx, "
        "amntTp, companyIdent, fiscalYear) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'C', 'C1', '2024')");
    const char* dates[] = {"2024-01-03", "2024-01-01", nullptr, "2024-01-02", "", "2024-01-01"};
    const char* times[] = {"10:00", "09:15", nullptr, "10:00", "", "09:15:30"};
    const auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
    // Many lines of one date and time: their order is the order they were stored in.
    for (int i = 0; i < 240; ++i) {
      const int k = (i * 7) % 6, t = (i * 5) % 6;
      line.bindAll("T" + std::to_string(i / 3), std::to_string(i), opt(dates[k]), opt(times[t]), "A" + std::to_string(i % 4),
                   "E" + std::to_string(i % 3), std::to_string(i % 2), 1.25 * i);
      line.run();
    }
  }
  const auto tables = [&] {
    std::vector<std::vector<std::vector<std::string>>> out;
    for (int f = 0; f < 4; ++f) {
      ADFanalyse a;
      a.fDatabase = file;
      if (f == 1) a.empID = "E1";
      if (f == 2) a.artID = "A3";
      if (f == 3) a.uur = "10";
      out.push_back(HeadsAndRows(a.DSanalyseXAA(10)));
    }
    return out;
  };
  const auto plain = tables();
  ASSERT_EQ(plain[0].size(), 241u);
  {
    db::Connection c(file, db::OpenMode::ReadWrite);
    analysis::CreateAnalysisIndexes(c);
    ASSERT_EQ(c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'ix_analysis_pos_lines'"), 1);
  }
  EXPECT_EQ(tables(), plain);
}

}  // namespace
}  // namespace sorvex::test
