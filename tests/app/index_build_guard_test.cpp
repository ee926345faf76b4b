// Every change to the working database and every copy of it, taken while the
// analyses' index build after an import runs, waits for the build instead of
// failing on its lock or copying half of its pages.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/index_build.h"
#include "app/audit_file_merge.h"
#include "app/data_corrections.h"
#include "app/repair_commands.h"
#include "core/background_writes.h"
#include "core/db.h"
#include "core/user_notifier.h"
#include "core/working_db_copy.h"
#include "database/migration.h"
#include "database/period_update.h"
#include "database/table_sets.h"
#include "database/task_control.h"
#include "database/transaction_fill.h"
#include "editors/journal_editor.h"
#include "support/notifier_scope.h"
#include "support/query_rows.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"
#include "tools/parked_databases.h"

using namespace sorvex;
using sorvex::test::QueryRows;
using sorvex::test::Rows;

namespace {

namespace fs = std::filesystem;

// A build of the file that, at its start, holds the database's write lock
// the way a build over many lines does once its pages spill to the file,
// until someone waits for it: the wait (the window's wait display) lets it go.
class HeldBuild {
 public:
  // The hook and the wait display are set before the build starts, so neither can be missed. The
  // constructor then blocks until the hook reports its lock, which means the hook has to run on
  // another thread, and a command started afterwards is certain to meet a held database.
  explicit HeldBuild(const fs::path& file) {
    analysis::SetIndexBuildStartHook([this, file](const database::TaskControl& control) {
      db::Connection writer(file, db::OpenMode::ReadWrite);
      // Takes the lock at once instead of at the first write. The table made next is an
      // uncommitted change, which a copy taken too early could pick up.
      writer.exec("BEGIN EXCLUSIVE");
      writer.exec("CREATE TABLE build_scratch (x)");
      std::unique_lock lock(mu_);
      // Set only after the exclusive transaction is open, so whoever sees it true knows the
      // database is really held.
      locked_ = true;
      changed_.notify_all();
      // Waiting gives up the mutex, which lets the constructor and Release take it. The condition
      // is tested again at each wake-up, so a spurious one does not end the hold.
      changed_.wait(lock, [&] { return released_ || control.CancelRequested(); });
      // Dropped inside the same transaction, so the commit leaves no trace of the scratch table in
      // the schema.
      writer.exec("DROP TABLE build_scratch");
      writer.exec("COMMIT");
    });
    analysis::SetIndexWaitDisplay([this] {
      ++waits_;
      Release();
    });
    analysis::StartIndexBuild(file, {});
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return locked_; });
  }
  // Release comes first because the hook may still be holding the database when no command waited
  // for it. The build is stopped before the hooks are cleared, while the mutex and flags they
  // reach through this still exist.
  ~HeldBuild() {
    Release();
    analysis::StopIndexBuild();
    analysis::SetIndexBuildStartHook({});
    analysis::SetIndexWaitDisplay({});
  }
  // The hooks hold a pointer to this one object; a copy would have its own mutex and flags, which
  // the build would never look at.
  HeldBuild(const HeldBuild&) = delete;
  HeldBuild& operator=(const HeldBuild&) = delete;

  int waits() const { return waits_; }

 private:
  void Release() {
    // The flag changes under the mutex, so the hook cannot test it, miss the notification and then
    // sleep on.
    std::lock_guard lock(mu_);
    released_ = true;
    changed_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable changed_;
  bool locked_ = false;
  bool released_ = false;
  int waits_ = 0;
};

// Two administrations, 3000 lines, an account whose lines are all zero and
// an address with a country name: something for every command to change.
fs::path MakeWorkingDatabase(const fs::path& folder) {
  const fs::path file = folder / "data.sqlite";
  EXPECT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  db::Connection c(file);
  db::Transaction tx(c);
  c.exec("INSERT INTO Generiek (veld, info) VALUES ('Type', 'A')");
  c.exec("INSERT INTO Algemeen (companyIdent, companyName, fiscalYear, ADFtype) VALUES ('K1', 'Bakkerij', '2024', "
         "'32'), ('K2', 'Slagerij', '2024', '32')");
  c.exec("INSERT INTO Grootboek (accID, accDesc, companyIdent, fiscalYear) VALUES ('1000', 'Kas', 'K1', '2024'), "
         "('8000', 'Omzet', 'K1', '2024'), ('NUL', 'Leeg', 'K1', '2024')");
  c.exec("INSERT INTO Dagboek (jrnID, desc, companyIdent, fiscalYear) VALUES ('KAS', 'Kasboek', 'K1', '2024')");
  c.exec("INSERT INTO Adressen (custSupID, country, city) VALUES ('R1', 'nederland', 'Delft')");
  c.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
      "INSERT INTO Transactieregels (Trnr, jrnID, accID, companyIdent, fiscalYear, periodNumber, trDt, effDate, "
      "docRef, custSupID, vatID, amnt, amntTp) SELECT i / 2, 'KAS', CASE WHEN i % 2 = 0 THEN '1000' ELSE '8000' END, "
      "'K1', '2024', '3', '2024-03-05', '2024-03-05', 'D' || i, CASE WHEN i % 2 = 0 THEN 'R1' END, "
      "CASE WHEN i % 2 = 0 THEN 'V21' END, i % 100 + 0.25, CASE WHEN i % 2 = 0 THEN 'D' ELSE 'C' END FROM n");
  // This line has no period, relation or VAT code, so the queries below leave account NUL out
  // where it would disturb their counts.
  c.exec("INSERT INTO Transactieregels (Trnr, jrnID, accID, companyIdent, fiscalYear, trDt, amnt, amntTp) "
         "VALUES (9000, 'KAS', 'NUL', 'K1', '2024', '2024-03-05', 0, 'D')");
  tx.commit();
  return file;
}

fs::path MakeAliases(const fs::path& folder) {
  const fs::path file = folder / "countryalias.sqlite";
  db::Connection c(file);
  c.exec("CREATE TABLE countryalias (alias TEXT, ISO2 TEXT); INSERT INTO countryalias VALUES ('nederland', 'NL')");
  return file;
}

// Opens its own connection for each query, so it sees only what has been committed to the file.
Rows Query(const fs::path& file, const std::string& sql) {
  db::Connection c(file, db::OpenMode::ReadOnly);
  return QueryRows(c, sql);
}

// Ordered by rowid, so that the rows of two databases can be compared one by one.
const char* kAllLines =
    "SELECT Trnr, jrnID, accID, companyIdent, fiscalYear, periodNumber, docRef, custSupID, vatID, amnt, amntTp "
    "FROM Transactieregels ORDER BY rowid";

// A copy is whole: it opens, passes the check and holds every line and
// header of the working database.
void ExpectWholeCopy(const fs::path& copy, const fs::path& data) {
  // A failed assertion here leaves only this helper, not the test that called it, but it does
  // spare the queries below a missing file.
  ASSERT_TRUE(fs::is_regular_file(copy)) << copy;
  EXPECT_EQ(Query(copy, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(Query(copy, kAllLines), Query(data, kAllLines));
  EXPECT_EQ(Query(copy, "SELECT companyIdent, companyName FROM Algemeen ORDER BY rowid"),
            (Rows{{"K1", "Bakkerij"}, {"K2", "Slagerij"}}));
  // No row may come back: the scratch table exists only inside the build's open transaction, so
  // finding it would mean the copy was taken in the middle of the build.
  EXPECT_EQ(Query(copy, "SELECT name FROM sqlite_master WHERE name = 'build_scratch'"), Rows{});
}

// Nothing but the working database, the copies named and the lock file stay
// in the folder: no temporary file.
std::vector<std::string> FolderFiles(const fs::path& folder) {
  // A directory iterator gives no fixed order, so the names are sorted.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One command to run against a held database. An empty text from run means success, so a failure
// shows its own words in the test output.
struct Case {
  const char* name;
  // Runs the command; empty when it succeeded, else what it said.
  std::function<std::string(const fs::path& folder, UserNotifier& user)> run;
  // A query over data.sqlite and its rows after the command.
  const char* sql;
  Rows expected;
};

// The added full stop keeps a failure from looking like success when the error text is empty.
std::string TaskProblem(const database::TaskOutcome& out) { return out.ok() ? std::string() : out.error + "."; }

// Built once, on the first call, and kept until the program ends, so the returned reference stays
// valid. The entries hold no state of their own; each run gets its folder and notifier from the
// test.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"Aanpassen periode nummers",
       [](const fs::path& folder, UserNotifier&) {
         database::TaskControl control;
         return TaskProblem(database::UpdatePeriods(folder / "data.sqlite", "EM", control));
       },
       "SELECT DISTINCT periodNumber FROM Transactieregels WHERE accID <> 'NUL'", Rows{{"202403"}}},
      {"Verwijderen accID zonder transacties",
       [](const fs::path& folder, UserNotifier& user) {
         // Answers "1" to whatever is asked, so the command runs through without a dialog.
         // Accounts 1000 and 8000 have lines with amounts and stay; NUL goes.
         const auto out = app::RunDeleteZeroAccounts(folder / "data.sqlite", user, [](const std::string&) {
           return std::string("1");
         });
         return out == app::CorrectionOutcome::Done ? std::string() : std::string("niet gedaan");
       },
       "SELECT accID FROM Grootboek ORDER BY accID", Rows{{"1000"}, {"8000"}}},
      {"Landnamen naar ISO2 codes",
       [](const fs::path& folder, UserNotifier& user) {
         // The alias file goes into the parent folder, because the test afterwards checks the data
         // folder for files that do not belong there.
         const auto out = app::RunCountryCodes(folder / "data.sqlite", MakeAliases(folder.parent_path()), user);
         return out == app::CorrectionOutcome::Done ? std::string() : std::string("niet gedaan");
       },
       "SELECT custSupID, country FROM Adressen", Rows{{"R1", "NL"}}},
      {"Samenvoegen auditfiles",
       [](const fs::path& folder, UserNotifier& user) {
         // Of the two headers only K1 remains after the merge.
         const auto out = app::MergeAuditFiles(folder / "data.sqlite", user, {});
         return out == app::MergeOutcome::Merged ? std::string() : std::string("niet samengevoegd");
       },
       "SELECT companyIdent, companyName FROM Algemeen", Rows{{"K1", "Bakkerij"}}},
      {"Relaties aanvullen",
       [](const fs::path& folder, UserNotifier&) {
         database::TaskControl control;
         return TaskProblem(database::FillPerTransaction(folder / "data.sqlite", database::FillKind::Relation,
                                                         database::FillMode::PerTransaction, false, control));
       },
       "SELECT COUNT(*) FROM Transactieregels WHERE accID <> 'NUL' AND custSupID IS NULL", Rows{{"1"}}},
      {"Relatiecodes aanvullen (menu)",
       [](const fs::path& folder, UserNotifier& user) {
         // The menu's way: the kind of data is read first, then the task.
         bool ran = false;
         app::CorrectionDialogs dialogs;
         dialogs.twoOption = [](const std::string&) { return std::string("1"); };
         dialogs.runTask = [&] {
           database::TaskControl control;
           ran = database::FillPerTransaction(folder / "data.sqlite", database::FillKind::Relation,
                                              database::FillMode::PerTransaction, false, control)
                     .ok();
           return ran;
         };
         const auto out = app::RunTaskCorrection(*app::FindTaskCorrection("MENUrelatiecodeTransactie"),
                                                 folder / "data.sqlite", user, dialogs);
         // Done alone is not enough: the flag shows that the task itself ran and succeeded.
         return out == app::CorrectionOutcome::Done && ran ? std::string() : std::string("niet gedaan");
       },
       "SELECT COUNT(*) FROM Transactieregels WHERE accID <> 'NUL' AND custSupID IS NULL", Rows{{"1"}}},
      {"BTW-codes aanvullen",
       [](const fs::path& folder, UserNotifier&) {
         database::TaskControl control;
         return TaskProblem(database::FillPerTransaction(folder / "data.sqlite", database::FillKind::Vat,
                                                         database::FillMode::PerTransaction, false, control));
       },
       "SELECT COUNT(*) FROM Transactieregels WHERE accID <> 'NUL' AND vatID IS NULL", Rows{{"1"}}},
      {"Dagboeknaam wijzigen",
       [](const fs::path& folder, UserNotifier&) {
         // The editor returns a text only when something went wrong, so no value becomes the empty
         // string that stands for success.
         return editors::UpdateJournalName(folder / "data.sqlite", "KAS", "K1", "2024", "Kas hoofdkantoor")
             .value_or(std::string());
       },
       "SELECT jrnID, desc FROM Dagboek", Rows{{"KAS", "Kas hoofdkantoor"}}},
      {"Bijwerken van de werkdatabase",
       [](const fs::path& folder, UserNotifier&) {
         return database::MigrateWorkingDatabase(folder / "data.sqlite", "FIN").opened ? std::string()
                                                                                    : std::string("niet geopend");
       },
       "SELECT COUNT(*) FROM Algemeen", Rows{{"2"}}},
      {"Export database",
       [](const fs::path& folder, UserNotifier&) {
         const auto out = CopyWorkingDatabase(folder / "data.sqlite", folder / "kopie.ADB");
         if (out.outcome != DbCopyResult::Outcome::Copied) return out.message;
         // Compared straight after the copy, before the rest of the test touches either file.
         ExpectWholeCopy(folder / "kopie.ADB", folder / "data.sqlite");
         return std::string();
       },
       "SELECT COUNT(*) FROM Algemeen", Rows{{"2"}}},
      {"Swap database: Toevoegen",
       [](const fs::path& folder, UserNotifier&) {
         const auto out = tools::Park(folder, "Bakkerij", "2024", "FIN", "2026-12-17");
         if (out.end != tools::ParkEnd::Parked) return out.error;
         // The name of the parked file follows from the code that Park returns, so it can only be
         // looked up afterwards.
         ExpectWholeCopy(folder / (out.code + ".swap"), folder / "data.sqlite");
         return std::string();
       },
       "SELECT COUNT(*) FROM Algemeen", Rows{{"2"}}},
  };
  return cases;
}

}  // namespace

TEST(IndexBuildGuard, EveryChangeAndCopyWaitsForTheRunningBuildAndLands) {
  test::SettingsFixture settings;
  for (const Case& k : Cases()) {
    SCOPED_TRACE(k.name);
    // Each case gets a new folder and database, so no command sees the changes of an earlier one.
    test::TempDir dir;
    fs::create_directory(dir / "data");
    const fs::path folder = dir / "data";
    const fs::path file = MakeWorkingDatabase(folder);
    test::NotifierRecorder notes;
    std::string problem;
    int waits = 0;
    {
      // The inner block ends the build before the results are read, so the queries below meet no
      // lock. The number of waits is taken out first, since it goes with the object.
      HeldBuild build(file);
      ASSERT_TRUE(analysis::IndexBuildRunning());
      problem = k.run(folder, notes.recorder());
      waits = build.waits();
    }
    EXPECT_EQ(problem, "");
    // It went through the one opening that waits for the build, once.
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(Query(file, k.sql), k.expected);
    EXPECT_EQ(Query(file, "PRAGMA integrity_check"), (Rows{{"ok"}}));
    // SQLite's English lock message must not reach the user, even when the command succeeded in
    // the end.
    for (const auto& m : notes.messages()) EXPECT_EQ(m.find("locked"), std::string::npos) << m;
    for (const auto& name : FolderFiles(folder))
      EXPECT_TRUE(name == "data.sqlite" || name == "kopie.ADB" || name.ends_with(".swap") || name == ".sorvex-job.lock")
          << name;
  }
}

// A change of a database no build works on never waits.
TEST(IndexBuildGuard, AnotherDatabaseDoesNotWait) {
  test::TempDir dir;
  fs::create_directory(dir / "a");
  fs::create_directory(dir / "b");
  const fs::path building = MakeWorkingDatabase(dir / "a");
  const fs::path other = MakeWorkingDatabase(dir / "b");
  // Holds only the first database. Had the change to the other one waited, the wait display would
  // have counted it and let the build go; the build still running at the end confirms that nothing
  // did.
  HeldBuild build(building);
  EXPECT_EQ(editors::UpdateJournalName(other, "KAS", "K1", "2024", "Kas"), std::nullopt);
  EXPECT_EQ(build.waits(), 0);
  EXPECT_TRUE(analysis::IndexBuildRunning());
}

// What SQLite says in English reaches the user in Dutch.
TEST(IndexBuildGuard, DatabaseCausesAreDutch) {
  struct Cause {
    int code;
    const char* english;
    const char* dutch;
  };
  const Cause causes[] = {
      {5, "database is locked", "de database is in gebruik door een andere bewerking; probeer het zo dadelijk opnieuw"},
      {6, "database table is locked", "de database is in gebruik door een andere bewerking; probeer het zo dadelijk opnieuw"},
      {13, "database or disk is full", "de schijf is vol"},
      {11, "database disk image is malformed", "het databasebestand is beschadigd of is geen database"},
      {26, "file is not a database", "het databasebestand is beschadigd of is geen database"},
      {14, "unable to open database file", "het databasebestand kan niet worden geopend"},
      {8, "attempt to write a readonly database", "de database kan niet worden beschreven (alleen lezen)"},
      {19, "UNIQUE constraint failed: Grootboek.accID",
       "een waarde is door de database geweigerd (UNIQUE constraint failed: Grootboek.accID)"},
  };
  // Codes 5 and 6 share one text, as do 11 and 26. A refused constraint keeps SQLite's own words
  // in brackets, because they name the table and column.
  for (const Cause& c : causes) EXPECT_EQ(db::UserCause(db::Error(c.code, c.english)), c.dutch) << c.english;
}
