/*
 * Runs a complete read job on a sample audit file, waits for the index build that follows it, and
 * then asks for the trial balance on the resulting database. The job takes its input from
 * module-wide variables, so these are set before RunJob.
 */
#include <gtest/gtest.h>

#include "analysis/adf_analyse.h"
#include "analysis/index_build.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "jobs/job_worker.h"
#include "support/ledger_fixture.h"
#include "support/test_data.h"

using namespace sorvex;
using namespace sorvex::test;

// A read job indexes the loaded lines for the analyses (after the hand-over),
// and the trial balance of a real audit file is in balance.
TEST(ImportIndexes, ReadJobIndexesTheLinesForTheAnalyses) {
  TempDir dir;
  const auto file = TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(file);
  namespace ADF = DeclaratiesADF;
  ErrorModule::ResetERROR();
  job::BeginJob();
  ADF::sADFactie = std::string("READ");
  ADF::fADFfile = std::vector<std::filesystem::path>{file};
  ADF::bMultipleOpgedeeld = true;
  ADF::fADFdb = dir / "data.sqlite";
  RAVavide engine;
  const auto outcome = jobs::RunJob(engine, [] {});
  ASSERT_EQ(outcome.end, jobs::JobEnd::Completed);
  // RunJob can return while the indexes are still being built, so counting them without this wait
  // would be a race.
  analysis::WaitForIndexBuild();

  db::Connection c(dir / "data.sqlite");
  EXPECT_EQ(c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'ix_analysis_%'"), 11);
  // SQLite creates this table when ANALYZE runs, so its presence shows that statistics were
  // gathered too.
  EXPECT_TRUE(c.tableExists("sqlite_stat1"));

  LedgerFixture::SetFilter({}, {});
  ADFanalyse a;
  a.fDatabase = dir / "data.sqlite";
  const Dataset tb = a.DSanalyse(1);
  // With no rows the sums would all stay zero and the balance checks below would pass on nothing.
  ASSERT_GT(tb.rowcount, 0);
  double debit = 0, credit = 0, saldo = 0;
  std::int64_t lines = 0;
  for (const auto& row : RowMaps(tb)) {
    debit += Num(row.at("Debet"));
    credit += Num(row.at("Credit"));
    saldo += Num(row.at("Saldo"));
    lines += std::stoll(row.at("LinesCount"));
  }
  // COUNT(amnt) leaves out lines whose amount is NULL.
  EXPECT_EQ(lines, c.queryInt("SELECT COUNT(amnt) FROM Transactieregels"));
  // Half a cent of room absorbs the rounding of summed doubles.
  EXPECT_NEAR(debit, credit, 0.005);
  EXPECT_NEAR(saldo, 0, 0.005);
}
