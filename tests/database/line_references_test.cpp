// The risk scores name their journal lines by row number. Compacting the
// file after lines were removed (anonymising, the fill-in with compaction,
// BSN removal) renumbers the lines; every score must still belong to the
// line it was given to, and no score of a removed line may land on another.
// Row numbers are kept where the compaction keeps them (a table with an
// index).
#include "database/line_references.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/db.h"
#include "database/table_sets.h"
#include "support/query_rows.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"
#include "tools/privacy/anonymise.h"

namespace {

using namespace sorvex;

constexpr int kLines = 12;

struct Gaps {
  std::string name;
  std::string removed;  // WHERE of the lines removed before the compaction
};

const Gaps kGaps[] = {
    {"no line removed", "0"},
    {"the first lines", "CAST(Trnr AS INTEGER) <= 3"},
    {"lines in the middle", "CAST(Trnr AS INTEGER) IN (5, 6, 9)"},
    {"the last line", "CAST(Trnr AS INTEGER) = 12"},
    {"every other line", "CAST(Trnr AS INTEGER) % 2 = 0"},
    {"every line", "1"},
};

struct Path {
  std::string name;
  std::function<void(const std::filesystem::path&)> compact;
};

const Path kPaths[] = {
    {"compaction", [](const std::filesystem::path& f) {
       db::Connection c(f);
       database::CompactKeepingLineReferences(c);
     }},
    {"anonymising", [](const std::filesystem::path& f) {
       const tools::AnonOutcome out = tools::Anonymise(f, {false, false, false, true, false});
       EXPECT_TRUE(out.end == tools::AnonEnd::Done || out.end == tools::AnonEnd::NamesLeft) << out.error;
     }},
};

// Each score with its line, told by the line's own number and amount.
const char* kScoredLines =
    "SELECT t.Trnr, t.amnt, r.RiskScore, r.amnt FROM RisicoclassificatieTR r JOIN Transactieregels t "
    "ON t.rowid = r.trRowID ORDER BY t.Trnr";

TEST(LineReferences, EveryScoreKeepsItsLineThroughACompaction) {
  test::SettingsFixture settings;  // anonymising remembers the names under its check key
  for (const bool indexed : {false, true})
  for (const Path& path : kPaths) {
    for (const Gaps& gaps : kGaps) {
      SCOPED_TRACE(path.name + ", " + gaps.name + (indexed ? ", with an index" : ", without an index"));
      test::TempDir dir;
      const std::filesystem::path file = dir / "data.sqlite";
      ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial),
                database::CreateOutcome::Complete);
      test::Rows expected, rowsBefore;
      {
        db::Connection c(file);
        db::Transaction tx(c);
        for (int i = 1; i <= kLines; ++i) {
          c.execute("INSERT INTO Transactieregels (Trnr, jrnID, accID, amnt, amntTp, companyIdent, fiscalYear) "
                    "VALUES (?, 'M', '1000', ?, 'D', 'K1', '2023')",
                    (i < 10 ? "0" : "") + std::to_string(i), 10.0 * i + 0.25);
          c.execute("INSERT INTO RisicoclassificatieTR (trRowID, amnt, RiskScore) VALUES (last_insert_rowid(), ?, ?)",
                    10.0 * i + 0.25, 100 + i);
        }
        c.exec("DELETE FROM Transactieregels WHERE " + gaps.removed);
        if (indexed) c.exec("CREATE INDEX ix_test_account ON Transactieregels (accID)");
        tx.commit();
        // What a fresh classification of the lines left would say of them.
        rowsBefore = test::QueryRows(c, "SELECT rowid FROM Transactieregels ORDER BY rowid");
        expected = test::QueryRows(c,
                                   "SELECT t.Trnr, t.amnt, 100 + CAST(t.Trnr AS INTEGER), t.amnt FROM "
                                   "Transactieregels t ORDER BY t.Trnr");
      }
      path.compact(file);
      db::Connection c(file, db::OpenMode::ReadOnly);
      EXPECT_EQ(test::QueryRows(c, kScoredLines), expected);
      // No score is left for a line that is gone.
      EXPECT_EQ(c.queryInt("SELECT count(*) FROM RisicoclassificatieTR"), static_cast<std::int64_t>(expected.size()));
      EXPECT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels"), static_cast<std::int64_t>(expected.size()));
      if (indexed)
        EXPECT_EQ(test::QueryRows(c, "SELECT rowid FROM Transactieregels ORDER BY rowid"), rowsBefore);
    }
  }
}

}  // namespace
