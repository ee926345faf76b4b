// The stored line sums: the analyses that read them answer the same whole
// rows as over the lines themselves, and a change of the lines is never
// answered from stale sums.
#include <gtest/gtest.h>

#include "analysis/analysis_indexes.h"
#include "analysis/analysis_runner.h"
#include "analysis/numbered_analyses.h"
#include "core/module_state.h"
#include "support/ledger_fixture.h"

using namespace sorvex;
using namespace sorvex::test;

namespace {

// The result of a numbered analysis, read from the stored sums or the lines.
Dataset RunAnalysis(const LedgerFixture& f, const ADFanalyse& in, std::int64_t number, bool stored) {
  db::Connection c(f.data(), db::OpenMode::ReadWrite);
  // The indexes are ensured only when the stored sums are asked for. The object must have a name
  // and live to the end of the function, since the setting it makes has to hold while the query is
  // built and run.
  const analysis::StoredLineSums sums(stored && analysis::EnsureAnalysisIndexes(c));
  EXPECT_EQ(analysis::UsingStoredLineSums(), stored);
  analysis::Context cx{in, c, {}};
  // The periods must be in the context before the analysis builds its query from it.
  if (analysis::UsesPeriodList(number)) cx.periods = analysis::PeriodList(c);
  // Brings the filter up to date before the query is built; the callers have set it through
  // SetFilter.
  DeclaratiesADF::FilterUPDATE();
  const auto q = analysis::FindAnalysis(number)(cx);
  EXPECT_TRUE(q.has_value());
  // A query that reads the settings needs them attached to this connection before it runs.
  if (q->attachSettings) analysis::AttachSettings(c);
  return analysis::RunQuery(c, *q);
}

// Heads, letters and cells in one list, so a single comparison covers column names, types, values
// and row order. Row tags are left out.
std::vector<std::string> Cells(const Dataset& ds) {
  std::vector<std::string> out = ds.sHead;
  out.push_back(Letters(ds));
  out.insert(out.end(), ds.sData.begin(), ds.sData.end());
  return out;
}

}  // namespace

TEST(LineSums, AnalysesGiveTheSameRowsFromTheStoredSumsAsFromTheLines) {
  LedgerFixture f;
  struct Case {
    std::int64_t number;
    std::string period, mapping;
  };
  // Analysis 61 is run for two periods and 62 with a mapping code, because their answers depend on
  // those fields; the others run with both empty.
  const Case cases[] = {{1, "", ""},  {2, "", ""},  {3, "", ""},  {4, "", ""},  {7, "", ""},  {10, "", ""},  {11, "", ""},
                        {12, "", ""}, {17, "", ""}, {18, "", ""}, {19, "", ""}, {60, "", ""}, {61, "0", ""}, {61, "3", ""}, {62, "", "A"}, {71, "", ""}};
  for (const auto& [entities, years] : kFilterCases) {
    LedgerFixture::SetFilter(entities, years);
    for (const Case& k : cases) {
      SCOPED_TRACE("analysis " + std::to_string(k.number) + " period " + k.period);
      ADFanalyse in = f.Analyse();
      in.period = k.period;
      in.sMappingnr = k.mapping;
      // Both runs take the same input and filter, so a difference can only come from the source of
      // the sums.
      const Dataset lines = RunAnalysis(f, in, k.number, false);
      const Dataset stored = RunAnalysis(f, in, k.number, true);
      EXPECT_EQ(Cells(stored), Cells(lines));
    }
  }
  db::Connection c(f.data(), db::OpenMode::ReadWrite);
  // The runs above with stored set have built these sums, and nothing has changed the lines since.
  EXPECT_TRUE(analysis::LineSumsCurrent(c));
  EXPECT_TRUE(analysis::RiskSumsCurrent(c));
  // A changed classification is counted anew.
  c.exec("UPDATE RisicoclassificatieTR SET flag_error = 1, flag_weekend = 0, flag_Z2 = 0, flag_Round = 0");
  // The update touched every classified row, so the stored risk counts no longer describe the
  // table and must be refused.
  EXPECT_FALSE(analysis::RiskSumsCurrent(c));
  LedgerFixture::SetFilter({}, {});
  const Dataset flags = f.Analyse().DSanalyse(71);
  ASSERT_EQ(flags.rowcount, 1);
  EXPECT_EQ(flags.sData[0], "flag_error");
  // With the other three flags at 0 one row is left, and its third cell must equal the number of
  // rows in the table, as the update had no condition.
  EXPECT_EQ(flags.sData[2], std::to_string(c.queryInt("SELECT COUNT(*) FROM RisicoclassificatieTR")));
}

TEST(LineSums, AChangeOfTheLinesIsNeverAnsweredFromStaleSums) {
  LedgerFixture f;
  LedgerFixture::SetFilter({}, {});
  {
    db::Connection c(f.data(), db::OpenMode::ReadWrite);
    c.exec("DELETE FROM Transactieregels");
    c.exec("INSERT INTO Transactieregels (accID, amnt, amntTp, companyIdent, fiscalYear, periodNumber, jrnID) "
           "SELECT accID, 10, 'D', companyIdent, fiscalYear, '1', 'M' FROM Grootboek "
           "WHERE accID = '1000' AND companyIdent = 'A1' AND fiscalYear = '2023'");
    // Shows that the ledger holds this account exactly once for A1 in 2023, so the test starts
    // from a single line.
    ASSERT_EQ(c.changes(), 1);
    // The sums must exist before the first change, or there would be nothing stale to answer from.
    ASSERT_TRUE(analysis::EnsureAnalysisIndexes(c));
  }
  // Gives account, number of lines and balance for each row: one debit of 10 reads "1000:1:10.0 ".
  const auto saldo = [&f] {
    const Dataset ds = f.Analyse().DSanalyse(1);
    std::string out;
    for (const auto& row : RowMaps(ds))
      out += row.at("accID") + ":" + row.at("LinesCount") + ":" + row.at("Saldo") + " ";
    return out;
  };
  EXPECT_EQ(saldo(), "1000:1:10.0 ");
  struct Change {
    const char* sql;
    const char* expected;
  };
  // The changes build on each other, so their order matters. The amount goes from 10 to 25 and
  // turns to credit (-25); a debit of 5 makes it -20 over two lines; deleting the credit leaves 5.
  const Change changes[] = {
      {"UPDATE Transactieregels SET amnt = 25", "1000:1:25.0 "},
      {"UPDATE Transactieregels SET amntTp = 'C'", "1000:1:-25.0 "},
      {"INSERT INTO Transactieregels (accID, amnt, amntTp, companyIdent, fiscalYear) "
       "VALUES ('1000', 5, 'D', 'A1', '2023')",
       "1000:2:-20.0 "},
      {"DELETE FROM Transactieregels WHERE amntTp = 'C'", "1000:1:5.0 "},
      // The table built anew, as the column fills do: no trigger remains.
      {"CREATE TABLE NewTRAN AS SELECT * FROM Transactieregels; UPDATE NewTRAN SET amnt = 7; "
       "DROP TABLE Transactieregels; ALTER TABLE NewTRAN RENAME TO Transactieregels",
       "1000:1:7.0 "},
      // An account the ledger lacks keeps its line in the trial balance.
      {"UPDATE Transactieregels SET accID = 'nergens'", "nergens:1:7.0 "},
  };
  for (const Change& ch : changes) {
    SCOPED_TRACE(ch.sql);
    {
      // The change is made on a connection of its own, closed before the analysis runs.
      db::Connection c(f.data(), db::OpenMode::ReadWrite);
      c.exec(ch.sql);
    }
    EXPECT_EQ(saldo(), ch.expected);
  }
}

TEST(LineSums, SumsStoredInBinaryByAnEarlierVersionAreAddedAgain) {
  LedgerFixture f;
  LedgerFixture::SetFilter({}, {});
  // Taken before the sums are spoiled. These two runs also leave the sums stored, which the
  // assertion below relies on.
  const Dataset exact = f.Analyse().DSanalyse(1);
  const Dataset relations = f.Analyse().DSanalyse(3);
  {
    // What an earlier version left: a binary tail on every stored sum, and
    // its own trigger names.
    db::Connection c(f.data(), db::OpenMode::ReadWrite);
    ASSERT_TRUE(analysis::LineSumsCurrent(c));
    for (const char* table : {"svx_line_sums", "svx_relation_sums"}) {
      // The present triggers go first, so that the update and the old names below are the whole
      // state of the tables.
      for (const char* event : {"insert", "delete", "update"})
        c.exec(std::string("DROP TRIGGER IF EXISTS ") + table + "_exact_" + event);
      // The tails are far below a cent, but enough to make a stored sum differ from the exact one.
      c.exec(std::string("UPDATE ") + table + " SET s = s + 4.2632564145606e-14, d = d - 1.1e-11");
      for (const char* event : {"insert", "delete", "update"})
        c.exec(std::string("CREATE TRIGGER ") + table + "_" + event + " AFTER " + event +
               " ON Transactieregels BEGIN DELETE FROM " + table + "; END");
    }
    // The tables still hold rows, so being filled must not be enough to count as current.
    EXPECT_FALSE(analysis::LineSumsCurrent(c));
    EXPECT_FALSE(analysis::RelationSumsCurrent(c));
  }
  // The run has to notice the old sums and add them again from the lines to give these same cells.
  EXPECT_EQ(Cells(f.Analyse().DSanalyse(1)), Cells(exact));
  EXPECT_EQ(Cells(f.Analyse().DSanalyse(3)), Cells(relations));
  db::Connection c(f.data(), db::OpenMode::ReadWrite);
  EXPECT_TRUE(analysis::LineSumsCurrent(c));
  EXPECT_TRUE(analysis::RelationSumsCurrent(c));
  // The old triggers must be gone as well: they empty the table at a change of the lines, next to
  // whatever the new ones do.
  EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'svx_line_sums_%' "
                       "AND name NOT LIKE 'svx_line_sums_exact_%'"),
            0);
}
