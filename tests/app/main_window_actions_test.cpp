/*
 * These tests cover small actions behind the main window: the text of the filter label, deleting
 * the working database, recording the kind of a restored administration, and looking for a column
 * in the settings database. They work on files in temporary folders and on the settings that
 * SettingsFixture sets up. The deletion test is one sequence in which later steps use what earlier
 * ones left behind.
 */
#include "app/main_window_actions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/settings_database.h"
#include "core/db.h"
#include "core/module_state.h"
#include "jobs/data_folder_lock.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

using namespace sorvex;

// Each filter loses its " IN ", and " | " stands between the parts only when both are there. Two
// empty filters give an empty label, without the words in front.
TEST(FilterLabel, Texts) {
  struct Case {
    std::string entity, year, label;
  };
  const std::vector<Case> cases = {
      {"companyIdent IN ('A' , 'B')", "fiscalYear IN ('2023')",
       "Filter actief: companyIdent('A' , 'B') | fiscalYear('2023')"},
      {"", "fiscalYear IN ('2023')", "Filter actief: fiscalYear('2023')"},
      {"companyIdent IN ('A')", "", "Filter actief: companyIdent('A')"},
      {"", "", ""},
      // Only the first " IN " goes, also when a value holds one.
      {"companyIdent IN ('X IN Y')", "", "Filter actief: companyIdent('X IN Y')"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::FilterLabelText(c.entity, c.year), c.label) << c.label;
}

TEST(DeleteWorkingDatabase, Outcomes) {
  test::TempDir dir;
  const auto file = dir / "data.sqlite";
  EXPECT_EQ(app::DeleteWorkingDatabase(file).outcome, app::DeleteResult::Outcome::NoFile);

  test::WriteFile(file, "x");
  // A neighbour in the same folder, to show that only the named file is removed.
  test::WriteFile(dir / "main.sqlite", "keep");
  EXPECT_EQ(app::DeleteWorkingDatabase(file).outcome, app::DeleteResult::Outcome::Deleted);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::exists(dir / "main.sqlite"));

  // A job on the data folder keeps the file.
  test::WriteFile(file, "x");
  {
    // The lock lives until the end of this block, so the next deletion is not stopped by it.
    const jobs::DataFolderLock job(dir.path());
    ASSERT_TRUE(job.held());
    const auto busy = app::DeleteWorkingDatabase(file);
    EXPECT_EQ(busy.outcome, app::DeleteResult::Outcome::Failed);
    EXPECT_NE(busy.message.find("Er loopt al een andere"), std::string::npos) << busy.message;
    EXPECT_TRUE(std::filesystem::exists(file));
  }

  // A folder that does not let the file go (root may remove anyway); its
  // lock file is there from the job above.
  ::chmod(dir.path().c_str(), 0500);
  // Removing a file needs write permission on its folder, which mode 0500 takes away. The mode is
  // put back before the checks, so the folder can be cleaned up whatever they find.
  const auto r = app::DeleteWorkingDatabase(file);
  ::chmod(dir.path().c_str(), 0700);
  // Permission bits do not stop root, so the outcome is only checked for other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(r.outcome, app::DeleteResult::Outcome::Failed);
    EXPECT_NE(r.message.find("De database kon niet verwijderd worden"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(file));
  }
}

TEST(RecordRestoredKind, SetsOnlyTheRestoredRow) {
  test::SettingsFixture settings;
  {
    // The block closes this connection before the row is changed through the call below.
    auto c = db::Connection::openEncrypted(settings.file(), settings.key());
    c.exec("INSERT INTO Swap (Code, Soort) VALUES ('c1','ONB'); INSERT INTO Swap (Code, Soort) VALUES ('c2','ONB');");
  }
  // Both rows start as 'ONB', so c1 shows whether the update keeps to the given code.
  app::RecordRestoredKind("c2", "SAL");
  auto c = db::Connection::openEncrypted(settings.file(), settings.key());
  EXPECT_EQ(c.queryText("SELECT Soort FROM Swap WHERE Code = 'c1'"), "ONB");
  EXPECT_EQ(c.queryText("SELECT Soort FROM Swap WHERE Code = 'c2'"), "SAL");
}

TEST(SettingsColumnTest, NamesIgnoreCaseAndUnopenableFilesAnswerNo) {
  test::SettingsFixture settings;
  EXPECT_TRUE(app::bBestaatKOLOMmain("Swap", "Soort"));
  EXPECT_TRUE(app::bBestaatKOLOMmain("swap", "SOORT"));
  EXPECT_FALSE(app::bBestaatKOLOMmain("Swap", "Soorten"));
  EXPECT_FALSE(app::bBestaatKOLOMmain("Nergens", "Soort"));
  // This form takes the file and the key itself. A key that does not fit and a file that does not
  // exist both answer false instead of throwing.
  EXPECT_FALSE(app::bBestaatKOLOMmain(settings.file(), "WrongKey0123456789", "Swap", "Soort"));
  EXPECT_FALSE(app::bBestaatKOLOMmain(settings.folder() / "none.sqlite", settings.key(), "Swap", "Soort"));
}
