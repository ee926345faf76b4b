/*
 * Imports a chosen database file over the working database, using real SQLite files in two
 * temporary folders. The fixture marks the loaded administration "geladen" and the copy "kopie",
 * so reading one account description tells which of them is in place. The tests follow a declined
 * and an accepted import, files that are turned away with the working file unchanged byte for
 * byte, and the menu command that chooses, imports and refreshes. The global data folder points at
 * the fixture's folder meanwhile, because the menu command is given no path of its own.
 */
#include "app/database_copy_import.h"
#include "jobs/data_folder_lock.h"

#include <gtest/gtest.h>

#include "app/menu_commands.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"

namespace {

namespace DF = DECLenFUNCTIES;
using namespace sorvex;
using namespace sorvex::app;
namespace fs = std::filesystem;

// A working database of the financial set whose one ledger account names it.
void MakeAdministration(const fs::path& file, const std::string& mark) {
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  db::Connection c(file);
  c.execute("INSERT INTO Grootboek (accID, accDesc) VALUES ('1000', ?)", mark);
}

// Reads through a fresh read-only connection, so the answer comes from the file as it stands now
// and the check cannot alter it. A ledger without accounts gives an empty string.
std::string Mark(const fs::path& file) {
  db::Connection c(file, db::OpenMode::ReadOnly);
  auto st = c.prepare("SELECT accDesc FROM Grootboek");
  return st.step() ? st.getText(0) : "";
}

class CopyImport : public ::testing::Test {
 protected:
  // The old data folder is saved before it is replaced, because the setting is global and TearDown
  // has to give it back to the tests that follow.
  void SetUp() override {
    old_ = DF::fappDATA;
    DF::fappDATA = data_.path();
    MakeAdministration(working(), "geladen");
    MakeAdministration(copy_ / "kopie.ADB", "kopie");
    db::Connection c(copy_ / "kopie.ADB");
    Dataset d;
    // A stored report inside the copy.
    c.exec("CREATE TABLE DatasetCacheJSON (cacheName TEXT, jsonData TEXT)");
    // This row gives the copy a cached report to lose: after the import the first test expects no
    // report under the same name in the working database.
    c.exec("INSERT INTO DatasetCacheJSON VALUES ('PSB', '{}')");
  }
  void TearDown() override { DF::fappDATA = old_; }
  fs::path working() const { return data_.path() / "data.sqlite"; }

  test::TempDir data_, copy_;
  fs::path old_;
};

TEST_F(CopyImport, ACheckedCopyReplacesTheLoadedAdministrationAfterYes) {
  RecordingNotifier user;
  user.answer = false;
  // The same notifier serves both runs. The refusal comes first, while "geladen" is still in
  // place, so the one recorded question shows that the import asked before it replaced anything.
  EXPECT_EQ(ImportDatabaseCopy(copy_ / "kopie.ADB", data_.path(), user), CopyImportOutcome::Declined);
  EXPECT_EQ(Mark(working()), "geladen");
  ASSERT_EQ(user.questions.size(), 1u);

  user.answer = true;
  EXPECT_EQ(ImportDatabaseCopy(copy_ / "kopie.ADB", data_.path(), user), CopyImportOutcome::Imported);
  EXPECT_EQ(Mark(working()), "kopie");
  EXPECT_FALSE(DatasetCACHE::DatasetCacheJSONExists("PSB"));
  EXPECT_FALSE(fs::exists(data_.path() / "data.sqlite.import-tmp"));
  EXPECT_TRUE(user.messages.empty());
  // The chosen file itself is left as it was.
  EXPECT_EQ(Mark(copy_ / "kopie.ADB"), "kopie");

  // Nothing loaded: no question.
  fs::remove(working());
  RecordingNotifier quiet;
  EXPECT_EQ(ImportDatabaseCopy(copy_ / "kopie.ADB", data_.path(), quiet), CopyImportOutcome::Imported);
  EXPECT_TRUE(quiet.questions.empty());
  EXPECT_EQ(Mark(working()), "kopie");
}

TEST_F(CopyImport, RefusedFilesLeaveTheLoadedAdministrationAlone) {
  const std::string before = test::ReadFile(working());
  test::WriteFile(copy_ / "tekst.ADB", "dit is geen database");
  // These 15 characters are only the start of SQLite's 100-byte header, so the file looks right at
  // first but is too short to be a database.
  test::WriteFile(copy_ / "kort.ADB", "SQLite format 3");
  {
    // Header intact, pages cut off.
    const std::string whole = test::ReadFile(copy_ / "kopie.ADB");
    test::WriteFile(copy_ / "afgekapt.ADB", whole.substr(0, whole.size() / 2));
    std::string spoiled = whole;
    // Leaves the first 4196 bytes as they were, header included, and overwrites at most the bytes
    // up to 12287. The file still presents itself as a database, and the damage shows only when
    // its content is checked.
    for (std::size_t i = 4096 + 100; i < spoiled.size() && i < 4096 * 3; ++i) spoiled[i] = '\x5a';
    test::WriteFile(copy_ / "beschadigd.ADB", spoiled);
  }
  {
    db::Connection c(copy_ / "leeg.ADB");
    c.exec("CREATE TABLE iets (a)");
  }
  struct Case {
    std::string file;
    CopyImportOutcome outcome;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"tekst.ADB", CopyImportOutcome::NotADatabase, "Het gekozen bestand is geen Sorvex database."},
      {"kort.ADB", CopyImportOutcome::NotADatabase, "Het gekozen bestand is geen Sorvex database."},
      {"ontbreekt.ADB", CopyImportOutcome::NotADatabase, "Het gekozen bestand is geen Sorvex database."},
      {"afgekapt.ADB", CopyImportOutcome::Damaged,
       "Het gekozen bestand is beschadigd en kan niet worden ingelezen."},
      {"beschadigd.ADB", CopyImportOutcome::Damaged,
       "Het gekozen bestand is beschadigd en kan niet worden ingelezen."},
      {"leeg.ADB", CopyImportOutcome::NotAnAdministration, "Het gekozen bestand bevat geen administratie van Sorvex."},
  };
  // Every refusal gives exactly one message and no question, so the user is not asked to confirm a
  // replacement that cannot happen.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    RecordingNotifier user;
    EXPECT_EQ(ImportDatabaseCopy(copy_ / c.file, data_.path(), user), c.outcome);
    EXPECT_EQ(user.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(user.questions.empty());
    EXPECT_EQ(test::ReadFile(working()), before);
  }
  RecordingNotifier self;
  EXPECT_EQ(ImportDatabaseCopy(working(), data_.path(), self), CopyImportOutcome::SameFile);
  EXPECT_EQ(test::ReadFile(working()), before);

  // A job running on the data folder: the copy waits for another time.
  const jobs::DataFolderLock job(data_.path());
  ASSERT_TRUE(job.held());
  RecordingNotifier busy;
  busy.answer = true;
  EXPECT_EQ(ImportDatabaseCopy(copy_ / "kopie.ADB", data_.path(), busy), CopyImportOutcome::Failed);
  ASSERT_EQ(busy.messages.size(), 1u);
  EXPECT_NE(busy.messages[0].find("Er loopt al een andere"), std::string::npos) << busy.messages[0];
  EXPECT_EQ(test::ReadFile(working()), before);
}

TEST_F(CopyImport, TheMenuCommandImportsTheChosenFileAndRefreshes) {
  int refreshed = 0;
  std::string chosen;
  MenuServices services;
  // Captures the variable by reference, so each run of the command sees the current choice. An
  // empty string stands for a cancelled dialog.
  services.chooseDatabaseCopy = [&] { return chosen; };
  services.refreshMainWindow = [&] { ++refreshed; };
  MenuCommands commands;
  AddMenuHandlers(commands, services);
  test::NotifierRecorder said;
  commands.Run("MimportDatabase", 0);  // cancelled
  EXPECT_EQ(refreshed, 0);
  EXPECT_EQ(Mark(working()), "geladen");
  chosen = (copy_ / "kopie.ADB").string();
  commands.Run("MimportDatabase", 0);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(Mark(working()), "kopie");
  EXPECT_EQ(DeclaratiesADF::fADFdb.get(), working());
  // The same file is still chosen, but the answer is now no, so the count of refreshes stays at 1.
  said.recorder().answer = false;
  commands.Run("MimportDatabase", 0);
  EXPECT_EQ(refreshed, 1);
}

}  // namespace
