/*
 * Tests the merge of several administrations in one working database into the first of them. The
 * fixture fills the tables with three administrations and a cached dataset, and Snapshot compares
 * the rows before and after. A merge that goes through relabels rows, removes duplicates, clears
 * the cache and refreshes the main window. One that is declined, fails halfway or meets a running
 * job must leave the data as it was.
 */
#include "app/audit_file_merge.h"
#include "jobs/data_folder_lock.h"

#include <gtest/gtest.h>

#include "app/menu_commands.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "database/import_summary.h"
#include "database/table_sets.h"
#include "support/notifier_scope.h"
#include "support/query_rows.h"
#include "support/temp_dir.h"
#include "support/working_data_fixture.h"

namespace {

namespace DF = DECLenFUNCTIES;
using namespace sorvex;
using namespace sorvex::app;
using test::Rows;
using test::QueryRows;

// The rows are chosen so that each table shows another rule: clashing keys with and without a row
// of administration A, a missing company, and tables where no row may go.
class Merge : public test::WorkingDataTest {
 protected:
  void SetUp() override {
    WorkingDataTest::SetUp();
    db::Connection c(file());
    // A comes first, so its company and year are the labels that the merged rows receive.
    c.exec("INSERT INTO Algemeen (companyIdent, fiscalYear, companyName) VALUES ('A', '2023', 'Eerste'), "
           "('B', '2024', 'Tweede'), ('C', '2025', 'Derde')");
    // Account 1000 clashes between A and B, so A's row should stay. Account 3000 occurs in B and C
    // but not in A, and there the earlier row, that of B, should stay.
    c.exec("INSERT INTO Grootboek (accID, accDesc, companyIdent, fiscalYear) VALUES "
           "('1000', 'Kas A', 'A', '2023'), ('1000', 'Kas B', 'B', '2024'), ('2000', 'Bank B', 'B', '2024'), "
           "('3000', 'Debiteuren B', 'B', '2024'), ('3000', 'Debiteuren C', 'C', '2025')");
    // C's row stands before A's on purpose: keeping the first row of a key would leave "Klant C",
    // while the merge has to keep "Klant A".
    c.exec("INSERT INTO Relaties (custSupID, custSupName, companyIdent, fiscalYear) VALUES "
           "('R1', 'Klant C', 'C', '2025'), ('R1', 'Klant A', 'A', '2023')");
    c.exec("INSERT INTO BTWcodes (vatID, vatDesc, companyIdent, fiscalYear) VALUES "
           "('1', 'Hoog A', 'A', '2023'), ('1', 'Hoog B', 'B', '2024')");
    // The same order trap for journal V. Journal X has no company and must still receive the label
    // A. The column desc is quoted because it is an SQL keyword.
    c.exec("INSERT INTO Dagboek (jrnID, \"desc\", companyIdent, fiscalYear) VALUES "
           "('V', 'Verkoop B', 'B', '2024'), ('V', 'Verkoop A', 'A', '2023'), ('X', 'Los', NULL, '2023')");
    c.exec("INSERT INTO Transactieregels (Trnr, accID, companyIdent, fiscalYear) VALUES "
           "('1', '1000', 'A', '2023'), ('2', '1000', 'B', '2024'), ('3', '3000', 'C', '2025')");
    c.exec("INSERT INTO Perioden (periodNumber, companyIdent, fiscalYear) VALUES ('1', 'A', '2023'), "
           "('1', 'B', '2024')");
    database::SetGeneriek(c, "Multiple", "true");
    // The content does not matter; the entry is there so that the tests can see whether the merge
    // cleared the cache.
    Dataset d;
    DatasetCACHE::SaveDatasetToCacheAsJSON(&d, "PSB", "", "", "");
  }

  // Reads the tables in rowid order through a new connection. The "--" row before each table keeps
  // a row lost from one table from being mistaken for a change in the next.
  Rows Snapshot() {
    db::Connection c(file());
    Rows out;
    for (const char* sql :
         {"SELECT companyIdent, fiscalYear, companyName FROM Algemeen ORDER BY rowid",
          "SELECT accID, accDesc, companyIdent, fiscalYear FROM Grootboek ORDER BY rowid",
          "SELECT custSupID, custSupName, companyIdent, fiscalYear FROM Relaties ORDER BY rowid",
          "SELECT vatID, vatDesc, companyIdent, fiscalYear FROM BTWcodes ORDER BY rowid",
          "SELECT jrnID, \"desc\", companyIdent, fiscalYear FROM Dagboek ORDER BY rowid",
          "SELECT Trnr, accID, companyIdent, fiscalYear FROM Transactieregels ORDER BY rowid",
          "SELECT periodNumber, companyIdent, fiscalYear FROM Perioden ORDER BY rowid",
          "SELECT veld, info FROM Generiek WHERE veld = 'Multiple'"}) {
      out.push_back({"--"});
      for (auto& r : QueryRows(c, sql)) out.push_back(r);
    }
    return out;
  }
};

// Goes through the menu command, so the handler, the question and the refresh are covered along
// with the merge itself.
TEST_F(Merge, EverythingTakesTheFirstAdministrationAndDuplicatesGo) {
  test::NotifierRecorder said;
  int refreshed = 0;
  MenuServices services;
  services.refreshMainWindow = [&] { ++refreshed; };
  MenuCommands commands;
  AddMenuHandlers(commands, services);
  EXPECT_EQ(commands.Run("MIadfMERGE", 0), std::optional<bool>(false));
  EXPECT_EQ(said.messages(), std::vector<std::string>{"Succesvol auditfiles samengevoegd"});
  EXPECT_EQ(refreshed, 1);
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("PSB"));
  // The five ledger rows shrink to three. Both VAT rows with code 1 stay, since their descriptions
  // differ, and the three transaction lines keep their accounts. The period table is left alone:
  // its second row still says B and 2024.
  const Rows want = {
      {"--"},
      {"A", "2023", "Eerste"},
      {"--"},
      {"1000", "Kas A", "A", "2023"},
      {"2000", "Bank B", "A", "2023"},
      {"3000", "Debiteuren B", "A", "2023"},
      {"--"},
      {"R1", "Klant A", "A", "2023"},  // the kept administration's own row
      {"--"},
      {"1", "Hoog A", "A", "2023"},
      {"1", "Hoog B", "A", "2023"},
      {"--"},
      {"V", "Verkoop A", "A", "2023"},
      {"X", "Los", "A", "2023"},
      {"--"},
      {"1", "1000", "A", "2023"},
      {"2", "1000", "A", "2023"},
      {"3", "3000", "A", "2023"},
      {"--"},
      {"1", "A", "2023"},
      {"1", "B", "2024"},
      {"--"},
      {"Multiple", "false"},
  };
  EXPECT_EQ(Snapshot(), want);

  // A second merge changes no row.
  RecordingNotifier again;
  // With one administration left, the merge must still report success and find nothing more to
  // change or remove.
  EXPECT_EQ(MergeAuditFiles(file(), again), MergeOutcome::Merged);
  EXPECT_EQ(Snapshot(), want);
}

// Three ways to end without a merge: the user says no, a statement fails halfway, and the database
// does not exist.
TEST_F(Merge, NoAnswerOrAFailureChangesNothing) {
  const Rows before = Snapshot();
  RecordingNotifier no;
  no.answer = false;
  EXPECT_EQ(MergeAuditFiles(file(), no), MergeOutcome::Declined);
  EXPECT_TRUE(no.messages.empty());
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(DatasetCACHE::DatasetCacheJSONExists("PSB"));

  // A journal table that cannot take the labels: the master data changed
  // before it is rolled back as well.
  {
    db::Connection c(file());
    c.exec("ALTER TABLE Dagboek RENAME TO DagboekOud");
    // Lacks the companyIdent and fiscalYear columns, so relabelling the journals fails after other
    // tables were already changed.
    c.exec("CREATE TABLE Dagboek (jrnID TEXT)");
    c.exec("INSERT INTO Dagboek VALUES ('V')");
  }
  int refreshed = 0;
  RecordingNotifier user;
  // Snapshot cannot be used here, because its journal query needs the columns just removed. The
  // lambda closes its connection before the merge starts.
  const Rows withOdd = [&] {
    db::Connection c(file());
    return QueryRows(c, "SELECT accID, accDesc, companyIdent, fiscalYear FROM Grootboek ORDER BY rowid");
  }();
  EXPECT_EQ(MergeAuditFiles(file(), user, [&] { ++refreshed; }), MergeOutcome::Failed);
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_EQ(user.messages[0].rfind("Het samenvoegen is mislukt; er is niets gewijzigd.", 0), 0u);
  // The refresh belongs to a successful merge alone; the cache, checked below, must survive a
  // failure too.
  EXPECT_EQ(refreshed, 0);
  db::Connection c(file());
  EXPECT_EQ(QueryRows(c, "SELECT accID, accDesc, companyIdent, fiscalYear FROM Grootboek ORDER BY rowid"), withOdd);
  EXPECT_EQ(QueryRows(c, "SELECT COUNT(*) FROM Algemeen"), (Rows{{"3"}}));
  EXPECT_EQ(QueryRows(c, "SELECT info FROM Generiek WHERE veld = 'Multiple'"), (Rows{{"true"}}));
  EXPECT_TRUE(DatasetCACHE::DatasetCacheJSONExists("PSB"));

  RecordingNotifier none;
  // Without a database the user is not even asked.
  EXPECT_EQ(MergeAuditFiles(dir_.path() / "geen.sqlite", none), MergeOutcome::NoDatabase);
  EXPECT_TRUE(none.messages.empty() && none.questions.empty());
}

TEST_F(Merge, ARunningJobOnTheDataFolderKeepsTheMergeOut) {
  const Rows before = Snapshot();
  // Held until the end of the test, so the merge finds the folder taken. It reports the failure
  // with a message about the other job and leaves the rows alone.
  const jobs::DataFolderLock job(dir_.path());
  ASSERT_TRUE(job.held());
  RecordingNotifier user;
  EXPECT_EQ(MergeAuditFiles(file(), user), MergeOutcome::Failed);
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_NE(user.messages[0].find("Er loopt al een andere"), std::string::npos) << user.messages[0];
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
