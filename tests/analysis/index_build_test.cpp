#include "analysis/index_build.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <new>
#include <stdexcept>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/ravavide.h"
#include "database/table_sets.h"
#include "database/task_control.h"
#include "editors/journal_editor.h"
#include "jobs/job_worker.h"
#include "support/dataset_cells.h"
#include "support/query_rows.h"
#include "support/small_audit_file.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

using namespace sorvex;
using namespace sorvex::test;

namespace {

namespace ADF = DeclaratiesADF;

// Holds every build at its start until the gate opens or the build is asked
// to stop; installed for the life of the object.
class Gate {
 public:
  Gate() {
    analysis::SetIndexBuildStartHook([this](const database::TaskControl& control) {
      std::unique_lock lock(mu_);
      while (!open_ && !control.CancelRequested()) changed_.wait_for(lock, std::chrono::milliseconds(5));
    });
  }
  ~Gate() {
    analysis::StopIndexBuild();
    analysis::SetIndexBuildStartHook({});
    analysis::SetIndexWaitDisplay({});
  }
  void Open() {
    {
      std::lock_guard lock(mu_);
      open_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  bool open_ = false;
};

analysis::IndexBuildProgress Progress() { return analysis::CurrentIndexBuildProgress(); }

jobs::JobOutcome ReadJob(const std::filesystem::path& file, const std::filesystem::path& db) {
  ErrorModule::ResetERROR();
  job::BeginJob();
  ADF::sADFactie = std::string("READ");
  ADF::fADFfile = std::vector<std::filesystem::path>{file};
  ADF::bMultipleOpgedeeld = true;
  ADF::fADFdb = db;
  RAVavide engine;
  return jobs::RunJob(engine, [] {});
}

std::int64_t AnalysisIndexes(db::Connection& c) {
  return c.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'ix_analysis_%'");
}

bool ReportNamesIndexes() {
  for (const auto& row : ErrorModule::Rows())
    if (row.find("De indexen voor de analyses") != std::string::npos) return true;
  return false;
}

// The data is put in place and shown before the build: right after the job
// the lines are there and the indexes are not; they come once it may run.
TEST(IndexBuild, DataIsHandedOverBeforeTheIndexesExist) {
  TempDir dir;
  WriteFile(dir / "a.xaf", SmallXaf32("Bakkerij Jansen"));
  Gate gate;
  const auto outcome = ReadJob(dir / "a.xaf", dir / "data.sqlite");
  ASSERT_EQ(outcome.end, jobs::JobEnd::Completed);
  EXPECT_TRUE(outcome.databaseReplaced);
  {
    db::Connection c(dir / "data.sqlite", db::OpenMode::ReadOnly);
    EXPECT_EQ(QueryRows(c, "SELECT accID, amnt, amntTp FROM Transactieregels ORDER BY accID"),
              (Rows{{"1000", "12.5", "D"}, {"8000", "12.5", "C"}}));
    EXPECT_EQ(AnalysisIndexes(c), 0);
    EXPECT_FALSE(c.tableExists(analysis::kLineSumsTable));
  }
  EXPECT_TRUE(analysis::IndexBuildRunning());
  gate.Open();
  analysis::WaitForIndexBuild();
  EXPECT_FALSE(analysis::IndexBuildRunning());
  db::Connection c(dir / "data.sqlite", db::OpenMode::ReadOnly);
  EXPECT_EQ(AnalysisIndexes(c), 11);
  EXPECT_TRUE(analysis::LineSumsCurrent(c));
  EXPECT_TRUE(c.tableExists("sqlite_stat1"));
  EXPECT_FALSE(ReportNamesIndexes());
}

// An analysis asked for while the build runs waits for it (the window shows
// the wait) and gives the same whole tables as on a database indexed before.
TEST(IndexBuild, AnalysisRightAfterAnImportWaitsAndGivesTheSameRows) {
  const auto sample = TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  SORVEX_NEED_TEST_DATA(sample);
  TempDir before, after;
  // Every company and year.
  ADF::sFILTERentity = std::string();
  ADF::sFILTERyear = std::string();
  ADF::FilterUPDATE();
  const std::vector<std::int64_t> numbers = {1, 2, 3, 4, 7, 12, 17, 18, 19};

  ASSERT_EQ(ReadJob(sample, before / "data.sqlite").end, jobs::JobEnd::Completed);
  analysis::WaitForIndexBuild();
  ADFanalyse prebuilt;
  prebuilt.fDatabase = before / "data.sqlite";
  std::vector<std::vector<std::vector<std::string>>> expected;
  for (auto n : numbers) expected.push_back(DatasetCells(prebuilt.DSanalyse(n)));

  Gate gate;
  ASSERT_EQ(ReadJob(sample, after / "data.sqlite").end, jobs::JobEnd::Completed);
  // The build is held at its start; the analysis's wait lets it go.
  int shown = 0;
  analysis::SetIndexWaitDisplay([&] {
    ++shown;
    gate.Open();
  });
  ADFanalyse right;
  right.fDatabase = after / "data.sqlite";
  const Dataset first = right.DSanalyse(numbers.front());
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(analysis::IndexBuildRunning());
  {
    db::Connection c(after / "data.sqlite", db::OpenMode::ReadOnly);
    EXPECT_EQ(AnalysisIndexes(c), 11);
  }
  ASSERT_GT(first.rowcount, 0);
  EXPECT_EQ(DatasetCells(first), expected.front());
  for (size_t i = 1; i < numbers.size(); ++i)
    EXPECT_EQ(DatasetCells(right.DSanalyse(numbers[i])), expected[i]) << numbers[i];
  EXPECT_EQ(shown, 1);
}

// A stop (closing the program) ends the build between or inside its steps:
// what is there is whole, nothing is reported, and the next analysis builds
// the rest.
TEST(IndexBuild, StopLeavesNoHalfIndexAndTheNextAnalysisBuildsThem) {
  TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  {
    db::Connection c(file);
    c.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO Transactieregels (Trnr, jrnID, accID, companyIdent, fiscalYear, periodNumber, trDt, docRef, "
        "custSupID, amnt, amntTp) SELECT i / 2, 'J' || (i % 7), 'A' || (i % 431), 'K1', 2024, i % 12 + 1, "
        "'2024-01-01', 'D' || i, CASE WHEN i % 3 = 0 THEN 'R' || (i % 97) END, i % 1000 + 0.25, "
        "CASE WHEN i % 2 = 0 THEN 'D' ELSE 'C' END FROM n");
  }
  ErrorModule::ResetERROR();
  std::vector<std::string> reported;
  analysis::StartIndexBuild(file, [&](const std::vector<std::string>& f) { reported = f; });
  // Once the first index is under way.
  while (analysis::IndexBuildRunning() && Progress().done < 1) std::this_thread::yield();
  analysis::StopIndexBuild();
  EXPECT_FALSE(analysis::IndexBuildRunning());
  EXPECT_TRUE(reported.empty());
  EXPECT_FALSE(ReportNamesIndexes());
  {
    db::Connection c(file, db::OpenMode::ReadOnly);
    EXPECT_EQ(c.queryText("PRAGMA integrity_check"), "ok");
    // Sums are either not there or current, never half filled.
    if (c.tableExists(analysis::kLineSumsTable)) {
      EXPECT_TRUE(analysis::LineSumsCurrent(c));
    }
  }
  db::Connection c(file);
  EXPECT_TRUE(analysis::EnsureAnalysisIndexes(c));
  EXPECT_EQ(AnalysisIndexes(c), 11);
  EXPECT_EQ(c.queryText("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(c.queryInt("SELECT SUM(n) FROM svx_line_sums"), 10000);
}

// A new import while the build of the last one runs stops that build first;
// the new data gets its own indexes and nothing is reported.
TEST(IndexBuild, NewImportWhileBuildingStopsTheOldBuild) {
  TempDir dir;
  WriteFile(dir / "first.xaf", SmallXaf32("Eerste BV"));
  WriteFile(dir / "second.xaf", SmallXaf32("Tweede BV"));
  Gate gate;
  ASSERT_EQ(ReadJob(dir / "first.xaf", dir / "data.sqlite").end, jobs::JobEnd::Completed);
  EXPECT_TRUE(analysis::IndexBuildRunning());
  ASSERT_EQ(ReadJob(dir / "second.xaf", dir / "data.sqlite").end, jobs::JobEnd::Completed);
  EXPECT_TRUE(analysis::IndexBuildRunning());
  gate.Open();
  analysis::WaitForIndexBuild();
  db::Connection c(dir / "data.sqlite", db::OpenMode::ReadOnly);
  EXPECT_EQ(QueryRows(c, "SELECT companyName FROM Algemeen"), (Rows{{"Tweede BV"}}));
  EXPECT_EQ(AnalysisIndexes(c), 11);
  EXPECT_TRUE(analysis::LineSumsCurrent(c));
  EXPECT_FALSE(ReportNamesIndexes());
}

}  // namespace

// A change to the data made while the build runs waits for it (the build
// holds the write lock while it makes an index) and then lands, instead of
// failing on a locked database.
TEST(IndexBuild, AChangeWhileBuildingWaitsForTheBuildAndLands) {
  TempDir dir;
  WriteFile(dir / "a.xaf", SmallXaf32("Bakkerij Jansen"));
  Gate gate;
  ASSERT_EQ(ReadJob(dir / "a.xaf", dir / "data.sqlite").end, jobs::JobEnd::Completed);
  ASSERT_TRUE(analysis::IndexBuildRunning());
  std::atomic<bool> done{false};
  std::optional<std::string> problem;
  std::thread change([&] {
    problem = editors::UpdateJournalName(dir / "data.sqlite", "KAS", "K1", "2024", "Kas hoofdkantoor");
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(done.load());
  gate.Open();
  change.join();
  EXPECT_EQ(problem, std::nullopt);
  db::Connection c(dir / "data.sqlite", db::OpenMode::ReadOnly);
  EXPECT_EQ(QueryRows(c, "SELECT jrnID, desc FROM Dagboek"), (Rows{{"KAS", "Kas hoofdkantoor"}}));
  EXPECT_EQ(AnalysisIndexes(c), 11);
}

// An older database on which an index cannot be made (a column is missing)
// gets what can be made from the build, once; later analyses run without
// the rest and do not wait again.
TEST(IndexBuild, ADatabaseThatCannotTakeEveryIndexIsTriedOnce) {
  TempDir dir;
  const auto file = dir / "data.sqlite";
  {
    db::Connection c(file);
    c.exec("CREATE TABLE Transactieregels (Trnr, jrnID, accID, companyIdent, fiscalYear, periodNumber, trDt, "
           "docRef, custSupID, vatID, amnt, amntTp)");
    c.exec("INSERT INTO Transactieregels VALUES (1, 'J', 'A', 'K', '2024', '1', '2024-01-01', 'D', NULL, NULL, "
           "1.5, 'D')");
  }
  int waits = 0;
  analysis::SetIndexWaitDisplay([&] { ++waits; });
  db::Connection c(file);
  analysis::EnsureAnalysisIndexes(c);
  EXPECT_EQ(waits, 1);
  const std::int64_t made = AnalysisIndexes(c);
  EXPECT_GT(made, 0);
  EXPECT_LT(made, 11);
  EXPECT_TRUE(analysis::AnalysisIndexesMissing(c));
  analysis::EnsureAnalysisIndexes(c);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(AnalysisIndexes(c), made);
  analysis::SetIndexWaitDisplay({});
}

// Whatever the build meets that is no database error (here: no memory left
// at its start) ends the build with a Dutch failure, never the program; the
// read's data stands and the next analysis still answers.
TEST(IndexBuild, AFailureOfAnyKindEndsTheBuildWithAMessage) {
  TempDir dir;
  WriteFile(dir / "a.xaf", SmallXaf32("Bakkerij Jansen"));
  const struct {
    const char* what;
    std::function<void()> fail;
    const char* message;
  } cases[] = {
      {"no memory", [] { throw std::bad_alloc(); }, "niet genoeg werkgeheugen om de indexen op te bouwen"},
      {"another failure", [] { throw std::length_error("te lang"); },
       "de indexen konden niet worden opgebouwd: te lang"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "data.sqlite");
    bool failed = true;
    analysis::SetIndexBuildStartHook([&](const database::TaskControl&) {
      if (failed) {
        failed = false;
        c.fail();
      }
    });
    const auto outcome = ReadJob(dir / "a.xaf", dir / "data.sqlite");
    ASSERT_EQ(outcome.end, jobs::JobEnd::Completed);
    analysis::WaitForIndexBuild();
    EXPECT_TRUE(ReportNamesIndexes());
    const std::string report = ErrorModule::ReportText();
    EXPECT_NE(report.find(c.message), std::string::npos) << report;
    analysis::SetIndexBuildStartHook({});
    db::Connection db(dir / "data.sqlite", db::OpenMode::ReadOnly);
    EXPECT_EQ(QueryRows(db, "SELECT accID, amnt, amntTp FROM Transactieregels ORDER BY accID"),
              (Rows{{"1000", "12.5", "D"}, {"8000", "12.5", "C"}}));
  }
}
