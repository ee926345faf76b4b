/*
 * Drives filter tasks by code number through the calls a task window makes. OpenTask gives the
 * caption and the first phase, RunTaskCode does the work and leaves phase 3 with a TaskResult, and
 * TaskTick turns the counters into a TaskView and returns true once the window may close. Progress
 * comes partly from the TaskState itself and partly from the shared ADF values, which outlive a
 * test. Tests therefore set the shared values they depend on.
 */
#include "filters/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/index_build.h"
#include "core/db.h"
#include "core/module_state.h"
#include "database/task_control.h"
#include "support/data_folder_scope.h"
#include "support/filter_fixture.h"
#include "support/temp_dir.h"

using namespace sorvex;
using namespace sorvex::filters;
using database::TaskEnd;
namespace ADF = DeclaratiesADF;

namespace {

TEST(TaskRunnerTest, CaptionsAndPhasesAtOpening) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {1, "Bezig met ophalen data uit database"},
      {2, "Bezig met exporteren naar ODS/Excel"},
      {50, "Relatiescodes aanvullen"},
      {51, "BTW-codes aanvullen"},
      {52, "Periodes updaten"},
      {kMergeTask, "Samenvoegen auditfiles"},
      {60, "Risicoclassificatie berekenen"},
      {70, "Opbouwen details per werknemer en periode"},
      {80, "Importeren regels Excel"},
      {81, "Importeren regels CSV"},
      {82, "Importeren en converteren naar database"},
      {90, "Transacties doorlopen op zoektermen"},
      {91, "Transacties doorlopen op zoektermen"},
      {kIndexWaitTask, "Indexen worden aangemaakt…"},
  };
  for (const auto& [code, caption] : cases) {
    TaskState s;
    EXPECT_EQ(OpenTask(code, s), caption) << code;
    EXPECT_EQ(s.iUITVfase.load(), 1) << code;
  }
  // Code 92 is a working task, as the relation column test shows, yet it opens without a caption
  // and in phase 0, just like the unknown 999.
  for (std::int64_t code : {92, 0, 3, 999}) {
    TaskState s;
    EXPECT_EQ(OpenTask(code, s), "") << code;
    EXPECT_EQ(s.iUITVfase.load(), 0) << code;
  }
  // Opening a task can also change shared state: code 81 replaces the status that was left behind.
  ADF::sADFstatus = std::string("MUT");
  TaskState s;
  OpenTask(81, s);
  EXPECT_EQ(ADF::sADFstatus.get(), "EXL");
}

// TaskTick closes the window on phase 3, so a body that throws, fails, is cancelled or does not
// exist must still get there, or the window would stay open.
TEST(TaskRunnerTest, EveryEndReachesPhaseThreeWithItsReport) {
  filters::TaskBodyScope throws(70, [](TaskState&) -> database::TaskOutcome { throw std::runtime_error("kapot"); });
  filters::TaskBodyScope fails(90, [](TaskState&) { return database::TaskOutcome{TaskEnd::Failed, "schijf vol", 0}; });
  filters::TaskBodyScope cancelled(51, [](TaskState&) { return database::TaskOutcome{TaskEnd::Cancelled, {}, 0}; });
  // A null body makes 60 report that it is not available, the same answer 82 gives without any
  // scope.
  filters::TaskBodyScope missing(60, nullptr);
  struct Case {
    std::int64_t code;
    TaskEnd end;
    std::string message;
  };
  const std::vector<Case> cases = {
      {999, TaskEnd::Failed, "Onbekende taak (code 999): er is niets uitgevoerd."},
      {60, TaskEnd::Failed,
       "De taak \"Risicoclassificatie berekenen\" is in deze versie nog niet beschikbaar; er is niets uitgevoerd."},
      {82, TaskEnd::Failed,
       "De taak \"Importeren en converteren naar database\" is in deze versie nog niet beschikbaar; er is niets "
       "uitgevoerd."},
      {70, TaskEnd::Failed, "De taak \"Opbouwen details per werknemer en periode\" is onverwacht afgebroken: kapot"},
      {90, TaskEnd::Failed, "De taak \"Transacties doorlopen op zoektermen\" is mislukt: schijf vol"},
      {51, TaskEnd::Cancelled, "Geannuleerd: de gegevens zijn niet gewijzigd."},
  };
  for (const Case& c : cases) {
    TaskState s;
    // Code 999 stays in phase 0 here, so the 3 checked below comes from RunTaskCode itself.
    OpenTask(c.code, s);
    const TaskResult r = RunTaskCode(c.code, s);
    EXPECT_EQ(s.iUITVfase.load(), 3) << c.code;
    EXPECT_EQ(r.end, c.end) << c.code;
    EXPECT_EQ(r.message, c.message) << c.code;
  }
}

TEST(TaskRunnerTest, TimerShowsEachCodesProgress) {
  ADF::iADFcurrent = 12;
  ADF::iADFtotal = 48;
  ADF::sSHARE = std::string("1 / 2");
  struct Case {
    std::int64_t code;
    std::string caption, status, files;
    double bar;
  };
  // The two pairs of counters differ on purpose, so each row shows its source. Codes 1 and 50 use
  // the state's own 37 of 100; 60, 81 and 90 use the shared 12 of 48, which is 25 percent; code 2
  // mixes them, the shared 12 over the state's 100. The shared text lands in the files line for 81
  // and in the caption for 90 and 92.
  const std::vector<Case> cases = {
      {1, "", "37 / 100", "", 37},
      {50, "", "37 / 100", "", 37},
      {2, "", "12 / 100", "", 12},
      {60, "", "12 / 48", "", 25},
      {81, "", "12 / 48", "Bestand : 1 / 2", 25},
      {90, "Transacties doorlopen op zoektermen, huidige term : 1 / 2", "12 / 48", "", 25},
      {92, "Stap : 1 / 2", "37 / 100", "", 37},
      // One statement without a count: its time and a busy bar.
      {52, "", "Bezig (7 s)", "", kBusyBar},
      {kMergeTask, "", "37 / 100", "", 37},
      {999, "", " /", "", 0},
  };
  for (const Case& c : cases) {
    TaskState s;
    s.iUITVfase = 2;
    s.control.iUITVcount = 37;
    s.control.iUITVtotaal = 100;
    s.control.sActie = std::string("Stap : ");
    TaskView v;
    EXPECT_FALSE(TaskTick(c.code, s, 7, v)) << c.code;
    EXPECT_EQ(v.caption, c.caption) << c.code;
    EXPECT_EQ(v.status, c.status) << c.code;
    EXPECT_EQ(v.files, c.files) << c.code;
    EXPECT_DOUBLE_EQ(v.bar, c.bar) << c.code;
  }
  // A job that has not yet counted what it takes (the risk classification
  // preparing its statistics): its time and a busy bar, never "0 / 0".
  ADF::iADFcurrent = 0;
  ADF::iADFtotal = 0;
  for (const std::int64_t code : {60, 70, 82}) {
    TaskState job;
    job.iUITVfase = 2;
    TaskView v;
    TaskTick(code, job, 4, v);
    EXPECT_EQ(v.status, "Bezig (4 s)") << code;
    EXPECT_DOUBLE_EQ(v.bar, kBusyBar) << code;
  }
  // Nothing counted yet: an empty bar; phase 3 closes.
  TaskState s;
  s.iUITVfase = 2;
  TaskView v;
  // With a total of zero there is no percentage to work out. Code 1 then shows its zeros and an
  // empty bar, where 60, 70 and 82 above switch to the elapsed time.
  TaskTick(1, s, 0, v);
  EXPECT_EQ(v.status, "0 / 0");
  EXPECT_EQ(v.bar, 0);
  s.iUITVfase = 3;
  EXPECT_TRUE(TaskTick(1, s, 0, v));
}

// A task whose write waits at the gate for the index build shows that it
// waits, from the start, never a bare " /" with an empty bar; the build's
// own wait window is busy until the build counts its steps.
TEST(TaskRunnerTest, TasksWaitingForTheIndexBuildShowItFromTheStart) {
  test::TempDir dir;
  test::DataFolderScope folder(dir.path());
  {
    // The block closes this connection before the build starts on the same file.
    db::Connection c(database::WorkingDatabaseFile());
    c.exec("CREATE TABLE t (x)");
  }
  std::atomic<bool> release{false};
  // Holds the build at its start until the test lets go, so the waiting state lasts long enough to
  // be looked at. The hook also ends on a cancel request, so a cancelled build does not hang in
  // it. It refers to a local variable and must be removed before the test returns.
  analysis::SetIndexBuildStartHook([&](const database::TaskControl& control) {
    while (!release.load() && !control.CancelRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  analysis::StartIndexBuild(database::WorkingDatabaseFile(), {});
  TaskState opened;
  TaskView first;
  OpenTask(kMergeTask, opened);
  TaskTick(kMergeTask, opened, 0, first);
  EXPECT_EQ(first.bar, kBusyBar);

  // BEGIN on a writable connection is enough to be held at the gate. The loop below waits until
  // this thread is counted as a waiter; without it the ticks could run too early and show ordinary
  // progress.
  std::thread task([] { db::Connection(database::WorkingDatabaseFile(), db::OpenMode::ReadWrite).exec("BEGIN"); });
  while (analysis::IndexBuildWaiters() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (std::int64_t code : {std::int64_t{52}, kMergeTask, std::int64_t{50}}) {
    TaskState s;
    s.iUITVfase = 2;
    TaskView v;
    TaskTick(code, s, 3, v);
    // These checks must not become ASSERTs: an early return would destroy a thread that has not
    // been joined, which ends the process.
    EXPECT_EQ(v.status, "Wachten op de indexen") << code;
    EXPECT_EQ(v.bar, kBusyBar) << code;
  }
  TaskState build;
  build.iUITVfase = 2;
  TaskView v;
  TaskTick(kIndexWaitTask, build, 3, v);
  EXPECT_EQ(v.bar, kBusyBar);
  // Release has to come before the join, since the writer cannot finish while the build is held.
  // The hook is cleared only after the build is done with it.
  release = true;
  task.join();
  analysis::WaitForIndexBuild();
  analysis::SetIndexBuildStartHook({});
  EXPECT_EQ(analysis::IndexBuildWaiters(), 0);
}

// In phase 1 the bar of code 80 follows the clock, with 60 seconds as full: 15 s gives 25, 30 s
// gives 50, and 90 s is capped at 100. A full bar does not end the phase; after the status becomes
// "mut" the next tick moves on to phase 2.
TEST(TaskRunnerTest, ExcelImportWaitsForItsWorkbook) {
  TaskState s;
  OpenTask(80, s);
  TaskView v;
  TaskTick(80, s, 15, v);
  EXPECT_EQ(v.caption, "Openen Excel bestand, even geduld....");
  EXPECT_DOUBLE_EQ(v.bar, 25);
  TaskTick(80, s, 30, v);
  EXPECT_DOUBLE_EQ(v.bar, 50);
  TaskTick(80, s, 90, v);
  EXPECT_DOUBLE_EQ(v.bar, 100);
  EXPECT_EQ(s.iUITVfase.load(), 1);
  ADF::sADFstatus = std::string("mut");
  TaskTick(80, s, 91, v);
  EXPECT_EQ(s.iUITVfase.load(), 2);
  EXPECT_EQ(v.caption, "Importeren regels Excel");
  // Other codes only show that they have started in phase 1.
  TaskState other;
  OpenTask(81, other);
  TaskView w;
  TaskTick(81, other, 30, w);
  EXPECT_EQ(w.caption, "");
  EXPECT_EQ(w.bar, kBusyBar);
}

TEST(TaskRunnerTest, FilterTaskHandsOverItsResultOrKeepsTheOldOne) {
  test::FilterFixture fx;
  test::DataFolderScope folder(fx.folder());
  // Kept as a marker: the checks compare pointers, so even an equal but newly made dataset would
  // count as a replacement.
  auto before = std::make_shared<Dataset>();
  ADF::Dshare = before;

  TaskState bad;
  bad.filter.table = "Transactieregels";
  bad.filter.mainType = "FIN";
  // One known and one unknown field: the whole filter is refused instead of running with the field
  // that does exist.
  bad.filter.fields = {"accID", "geenveld"};
  OpenTask(1, bad);
  TaskResult r = RunTaskCode(1, bad);
  EXPECT_EQ(r.end, TaskEnd::Failed);
  EXPECT_EQ(r.message, "Het filter kon niet worden uitgevoerd: Het veld \"geenveld\" bestaat niet in tabel "
                       "\"Transactieregels\".");
  EXPECT_EQ(ADF::Dshare.get(), before);
  EXPECT_EQ(bad.iUITVfase.load(), 3);

  TaskState good;
  // Only the field list differs from the failed run, so nothing else can explain the success.
  good.filter = bad.filter;
  good.filter.fields = {"accID"};
  OpenTask(1, good);
  r = RunTaskCode(1, good);
  EXPECT_EQ(r.end, TaskEnd::Completed);
  EXPECT_EQ(r.message, "");
  ASSERT_NE(ADF::Dshare.get(), before);
  EXPECT_EQ(ADF::Dshare.get()->rowcount, 6);
  EXPECT_EQ(good.control.iUITVcount.load(), good.control.iUITVtotaal.load());
  // The shared pointer would otherwise keep this result alive for the tests that follow.
  ADF::Dshare = nullptr;
}

TEST(TaskRunnerTest, RelationColumnTaskTakesPositionAndField) {
  test::FilterFixture fx;
  test::DataFolderScope folder(fx.folder());
  auto shown = std::make_shared<Dataset>();
  shown->AddHead("accID", kTypeCode);
  shown->AddHead("amnt", kTypeAmount);
  shown->bRowtag = true;
  // Row tags are a separate list, so each row needs its tag pushed in the same order.
  shown->AddRow({"1000", "100.0"});
  shown->sRowtag.push_back("1");
  shown->AddRow({"1100", "250.5"});
  shown->sRowtag.push_back("3");
  ADF::Dshare = shown;
  // Two inputs in one text, the column position and the field to add. After the run only the field
  // name is left in it.
  ADF::sSHARE = std::string("1|custSupName");
  db::Connection(fx.data()).exec(
      "INSERT INTO Relaties (custSupID, custSupName, companyIdent, fiscalYear) VALUES ('R1', 'Jansen', 'A', '2024')");
  TaskState s;
  OpenTask(92, s);
  const TaskResult r = RunTaskCode(92, s);
  ASSERT_EQ(r.end, TaskEnd::Completed) << r.message;
  EXPECT_EQ(ADF::sSHARE.get(), "custSupName");
  const auto out = ADF::Dshare.get();
  // Position 1 gives the new column after the second one.
  EXPECT_EQ(out->sHead, (std::vector<std::string>{"accID", "amnt", "custSupName"}));
  // GetCell counts rows and columns from 1, so column 3 is the one just added.
  EXPECT_EQ(out->GetCell(1, 3), "Jansen");
  EXPECT_EQ(out->GetCell(2, 3), "Jansen");
  ADF::Dshare = nullptr;
}

}  // namespace
