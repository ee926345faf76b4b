// The point-of-sale lines come in the same order, ties and missing dates and
// times included, whether the analysis indexes exist or not.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/analysis_runner.h"
#include "analysis/pos_lines_task.h"
#include "core/module_state.h"
#include "core/db.h"
#include "database/table_sets.h"
#include "support/fraud_fixture.h"
#include "support/temp_dir.h"

namespace sorvex::test {
namespace {

// Reads one stored table of 240 lines by several routes and compares the resulting tables cell by
// cell. The table made before the indexes exist is the yardstick for the later ones, so it has to
// be read first.
TEST(PosLineOrder, SalesLinesAreTheSameTableWithAndWithoutTheIndexes) {
  TempDir dir;
  const auto file = dir.path() / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::PointOfSale), database::CreateOutcome::Complete);
  {
    db::Connection c(file, db::OpenMode::ReadWrite);
    auto line = c.prepare(
        "INSERT INTO Kassatransactieregels (Trnr, nr, lineDate, lineTime, artID, empID, registerID, lineAmntEx, "
        "amntTp, companyIdent, fiscalYear) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'C', 'C1', '2024')");
    // The two index steps reduce to i % 6 and its mirror, so six pairs return 40 times each. For i
    // = 1, k is 1 and t is 5: 2024-01-01 with 09:15:30. For i = 2 a NULL date meets an empty time,
    // and for i = 4 the reverse.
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
    // Round 0 sets no selection; the others set one field each on a fresh object, so no selection
    // carries over to the next round.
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
  // 240 lines plus the row of heads.
  ASSERT_EQ(plain[0].size(), 241u);
  {
    db::Connection c(file, db::OpenMode::ReadWrite);
    analysis::CreateAnalysisIndexes(c);
    // Without this check a missing index would go unnoticed, as the comparison below would then
    // set two unindexed reads side by side.
    ASSERT_EQ(c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'ix_analysis_pos_lines'"), 1);
  }
  EXPECT_EQ(tables(), plain);

  // The menu's task and the list read without counting give the same table,
  // and the task counts every line.
  const auto old = DECLenFUNCTIES::fappDATA;
  // The task gets no path as an argument, so the global data folder is pointed at the test's own.
  // It is put back before the first ASSERT, which would leave the test early.
  DECLenFUNCTIES::fappDATA = dir.path();
  // Emptied first, so that a table found here afterwards must come from the task.
  DeclaratiesADF::Dshare = DeclaratiesADF::DatasetPtr{};
  database::TaskControl control;
  const database::TaskOutcome out = analysis::RunPointOfSaleLinesTask(control);
  DECLenFUNCTIES::fappDATA = old;
  ASSERT_TRUE(out.ok()) << out.error;
  ASSERT_TRUE(DeclaratiesADF::Dshare.get());
  const auto shared = DeclaratiesADF::Dshare.get();
  EXPECT_EQ(HeadsAndRows(*shared), plain[0]);
  EXPECT_EQ(DeclaratiesADF::iADFtotal.load(), 240);
  EXPECT_EQ(DeclaratiesADF::iADFcurrent.load(), 240);
  db::Connection c(file, db::OpenMode::ReadWrite);
  ADFanalyse every;
  every.fDatabase = file;
  const Dataset counted = every.DSanalyseXAA(10);
  analysis::Query q;
  q.sql = "SELECT * FROM Kassatransactieregels";
  const Dataset uncounted = analysis::RunQuery(c, q);
  // HeadsAndRows gives texts only, so the column types need their own comparison.
  EXPECT_EQ(counted.stype, shared->stype);
  EXPECT_EQ(uncounted.rowcount, 240);
  EXPECT_EQ(HeadsAndRows(analysis::RunCountedQuery(c, q, nullptr)), HeadsAndRows(uncounted));

  // A cancel before the first row leaves nothing behind.
  DECLenFUNCTIES::fappDATA = dir.path();
  DeclaratiesADF::Dshare = DeclaratiesADF::DatasetPtr{};
  database::TaskControl cancelled;
  cancelled.RequestCancel();
  EXPECT_EQ(analysis::RunPointOfSaleLinesTask(cancelled).end, database::TaskEnd::Cancelled);
  DECLenFUNCTIES::fappDATA = old;
  EXPECT_FALSE(DeclaratiesADF::Dshare.get());
}

}  // namespace
}  // namespace sorvex::test
