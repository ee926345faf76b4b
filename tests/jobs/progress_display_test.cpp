/*
 * Checks the rules that turn a snapshot of a running job into the texts and bar of the progress
 * window, and the action returned for that tick. The view is passed in and changed in place, so
 * whatever a rule does not set stays as the former tick left it. While a job runs the action is
 * None; once it is finished the result says whether to show the end state or close. The last test
 * covers the separate calculation that centres the window on another.
 */
#include "jobs/progress_display.h"

#include <gtest/gtest.h>

namespace {

using namespace sorvex::jobs;

// The file counter is fixed at file 1 of 2, which is why the tests expect "1 / 2" as file status.
ProgressSnapshot Snap(std::string action, std::string type, std::string status, std::int64_t cur = 0,
                      std::int64_t tot = 0, bool finished = false) {
  ProgressSnapshot s;
  s.action = std::move(action);
  s.type = std::move(type);
  s.status = std::move(status);
  s.current = cur;
  s.total = tot;
  s.finished = finished;
  s.fileCurrent = 1;
  s.fileCount = 2;
  return s;
}

TEST(ProgressDisplay, PhaseRowsOfReadAndWriteJobs) {
  struct Case {
    ProgressSnapshot s;
    std::string statinfo, vantot;
    double bar;
  };
  // Recognisable values from an earlier tick: a case that expects them back proves that its
  // snapshot changed neither texts nor bar.
  ProgressView before;
  before.statinfo = "vorige";
  before.vantot = "3 / 4";
  before.bar = 75;
  // The bar is compared exactly, so 7 of 25 carries the rounding of double arithmetic. It is not
  // clamped: 150 of 100 gives 150 and -1 of 4 gives -25. Reading type 30 shows only the current
  // count and keeps the bar, while type 10 shows the total on both sides with a full bar.
  // Lower-case actions, types and statuses match too.
  const std::vector<Case> cases = {
      {Snap("WRITE", "31", "TRAN", 7, 25), "Transactieregels wegschrijven", "7 / 25", 28.000000000000004},
      {Snap("WRITE", "40", "HEAD", 7, 25), "Header aanmaken", "0 / 0", 0},
      {Snap("WRITE", "20", "GROOT", 1, 4), "Grootboek aanmaken", "1 / 4", 25},
      {Snap("WRITE", "10", "GROOT", 1, 4), "vorige", "3 / 4", 75},  // no such row for ADF
      {Snap("WRITE", "10", "RELA", 1, 4), "Relatietabel aanmaken", "1 / 4", 25},
      {Snap("WRITE", "32", "BASIC", 2, 4), "Basicstabel aanmaken", "2 / 4", 50},
      {Snap("WRITE", "97", "SQL", 2, 4), "Gegevens voorbereiden database", "0 / 0", 0},
      {Snap("WRITE", "98", "RELA", 2, 4), "vorige", "3 / 4", 75},
      {Snap("WRITE", "98", "DAGB", 2, 4), "vorige", "3 / 4", 75},
      {Snap("WRITE", "98", "SQL", 2, 4), "vorige", "3 / 4", 75},
      {Snap("WRITE", "99", "TRAN", 2, 4), "vorige", "3 / 4", 75},  // no group
      {Snap("READ", "30", "START"), "Start inlezen auditfile", "0 / 0", 0},
      {Snap("READ", "30", "REL", 12, 0), "Relatie details inlezen", "12", 75},
      {Snap("READ", "SAFT", "grb", 5, 9), "Grootboek details inlezen", "5", 75},
      {Snap("READ", "30", "OPENB", 5, 9), "vorige", "3 / 4", 75},
      {Snap("READ", "10", "GRB", 5, 9), "Grootboek details toevoegen database", "9 / 9", 100},
      {Snap("READ", "10", "REL", 5, 9), "Relaties toevoegen aan database", "9 / 9", 100},
      {Snap("READ", "xas", "START"), "vorige", "3 / 4", 75},
      {Snap("READ", "XAS", "TRAN", 150, 100), "Lezen van looncomponenten (bedrag)", "150 / 100", 150},
      {Snap("READ", "fecxml", "REL", 1, 2), "vorige", "3 / 4", 75},
      {Snap("READ", "XAR", "TRAN", 1, 0), "Lezen van transactieregels", "1 / 0", 75},  // no total: bar kept
      {Snap("read", "xaa", "tran", -1, 4), "Lezen van transactieregels", "-1 / 4", -25},
      {Snap("IMPORT", "30", "TRAN", 1, 2), "vorige", "3 / 4", 75},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that no case sees what the one before it wrote.
    ProgressView v = before;
    EXPECT_EQ(ApplyDisplayRules(c.s, v), TickAction::None) << c.s.type << " " << c.s.status;
    EXPECT_EQ(v.statinfo, c.statinfo) << c.s.type << " " << c.s.status;
    EXPECT_EQ(v.vantot, c.vantot) << c.s.type << " " << c.s.status;
    EXPECT_EQ(v.bar, c.bar) << c.s.type << " " << c.s.status;
    // An action that is neither reading nor writing does not show the snapshot's file counter.
    EXPECT_EQ(v.fileStatus, c.s.action == "IMPORT" ? "0 / 0" : "1 / 2");
  }
}

TEST(ProgressDisplay, FinishedJobShowsEndStateThenCloses) {
  ProgressView v;
  EXPECT_EQ(ApplyDisplayRules(Snap("WRITE", "95", "TRAN", 10, 1234, true), v), TickAction::ShowFinished);
  EXPECT_EQ(v.statinfo, "Klaar");
  // The end state shows the total on both sides, whatever the current count was: 10 of 1234
  // becomes 1234 of 1234.
  EXPECT_EQ(v.vantot, "1234 / 1234");
  EXPECT_EQ(v.bar, 100);
  // For a finished job the status decides: "finish" closes, another status first shows the end
  // state.
  EXPECT_EQ(ApplyDisplayRules(Snap("WRITE", "95", "finish", 10, 1234, true), v), TickAction::CloseFinished);
  EXPECT_EQ(ApplyDisplayRules(Snap("READ", "xas", "START", 0, 0, true), v), TickAction::ShowFinished);
}

TEST(ProgressDisplay, UnrecognisedInputClosesOnceTheWorkerIsDone) {
  ProgressView v;
  // Type 00 alone does not close the window while the job is unfinished; the file counter is
  // already filled in.
  EXPECT_EQ(ApplyDisplayRules(Snap("READ", "00", "START", 0, 0, false), v), TickAction::None);
  EXPECT_EQ(v.fileStatus, "1 / 2");
  EXPECT_EQ(ApplyDisplayRules(Snap("READ", "00", "", 0, 0, true), v), TickAction::CloseUnrecognised);
  EXPECT_EQ(v.statinfo, " ");
}

TEST(ProgressDisplay, CentringOnTheMainWindow) {
  struct Case {
    std::int64_t l, t, w, h;
    bool moved;
    int x, y;
  };
  // The offset is half the size difference, cut towards zero: (1000 - 472) / 2 = 264, plus 100
  // gives 364. With width 401, -71 / 2 becomes -35, so x is -25; width 400 gives -36 and -26. A
  // left or top of 0 means no move.
  const std::vector<Case> cases = {
      {100, 50, 1000, 700, true, 364, 290},
      {100, 50, 1001, 700, true, 364, 290},
      {10, 50, 401, 700, true, -25, 290},
      {10, 50, 400, 700, true, -26, 290},
      {0, 50, 1000, 700, false, 0, 0},
      {100, 0, 1000, 700, false, 0, 0},
  };
  for (const auto& c : cases) {
    int x = 0, y = 0;
    EXPECT_EQ(CentreOn(c.l, c.t, c.w, c.h, 472, 220, x, y), c.moved);
    if (c.moved) {
      EXPECT_EQ(x, c.x) << c.w;
      EXPECT_EQ(y, c.y);
    }
  }
}

}  // namespace
