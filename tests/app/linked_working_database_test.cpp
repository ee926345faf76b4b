// The working database kept in a folder of the user's choice, with a link
// to it in the data folder, read over from the command line as a user runs
// the program: the file the link leads to holds the new administration, the
// link stays, and the data folder gets no copy of the client's data.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/database_copy_import.h"
#include "core/db.h"
#include "core/user_notifier.h"
#include "tools/parked_databases.h"
#include "support/answering_notifier.h"
#include "support/data_folder_scope.h"
#include "support/program_run.h"
#include "support/settings_fixture.h"
#include "support/small_audit_file.h"
#include "support/temp_dir.h"
#include "support/window_read.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvex;

unsigned LinkedDbMode(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

std::vector<std::string> LinkedDbNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// How often the bytes stand in the regular files of the folder.
int LinkedDbBytesIn(const fs::path& folder, const std::string& bytes) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (!fs::is_regular_file(e.symlink_status())) continue;
    const std::string all = test::ReadFile(e.path());
    for (auto at = all.find(bytes); at != std::string::npos; at = all.find(bytes, at + 1)) ++n;
  }
  return n;
}

std::string LinkedDbCompany(const fs::path& file) {
  db::Connection c(file, db::OpenMode::ReadOnly);
  return c.queryText("SELECT companyName FROM Algemeen").value_or("");
}

TEST(LinkedWorkingDatabase, ACommandLineReadReplacesTheFileTheLinkLeadsTo) {
  test::TempDir dir;
  const fs::path data = dir / "xdg" / "Sorvex";
  const fs::path vault = dir / "kluis";
  fs::create_directories(data);
  fs::create_directories(vault);
  ::chmod(data.c_str(), 0755);
  // A relative link, as `ln -s` makes one.
  fs::create_symlink(fs::path("..") / ".." / "kluis" / "klant.sqlite", data / "data.sqlite");
  test::WriteFile(dir / "oud.xaf", test::SmallXaf32("Oud Bedrijf BV"));
  test::WriteFile(dir / "nieuw.xaf", test::SmallXaf32("Nieuw Bedrijf BV"));

  ASSERT_EQ(test::RunProgram(dir.path(), "oud.xaf -e CSV00 -o een.csv"), 0) << test::ReadFile(dir / "err.txt");
  EXPECT_EQ(LinkedDbCompany(vault / "klant.sqlite"), "Oud Bedrijf BV");
  ASSERT_EQ(test::RunProgram(dir.path(), "nieuw.xaf -e CSV00 -o twee.csv"), 0) << test::ReadFile(dir / "err.txt");

  EXPECT_TRUE(fs::is_symlink(data / "data.sqlite"));
  EXPECT_EQ(fs::read_symlink(data / "data.sqlite"), fs::path("..") / ".." / "kluis" / "klant.sqlite");
  EXPECT_EQ(LinkedDbCompany(vault / "klant.sqlite"), "Nieuw Bedrijf BV");
  // No lock file, journal or half-made database stays beside it.
  EXPECT_EQ(LinkedDbNames(vault), std::vector<std::string>{"klant.sqlite"});
  for (const char* company : {"Oud Bedrijf BV", "Nieuw Bedrijf BV"}) EXPECT_EQ(LinkedDbBytesIn(data, company), 0);
  // What the program keeps is the user's alone; the user's own folder keeps
  // its mode.
  EXPECT_EQ(LinkedDbMode(data), 0700u);
  for (const auto& e : fs::directory_iterator(data))
    if (fs::is_regular_file(e.symlink_status())) EXPECT_EQ(LinkedDbMode(e.path()), 0600u) << e.path();
  EXPECT_EQ(LinkedDbMode(vault / "klant.sqlite"), 0600u);
  EXPECT_NE(LinkedDbMode(vault), 0u);
}

// The window's read, through the same job with the real readers, twice:
// the file the link leads to holds the second administration; the analyses'
// index build that follows each read works on it there.
TEST(LinkedWorkingDatabase, TheWindowsReadReplacesTheFileTheLinkLeadsTo) {
  test::TempDir dir;
  const fs::path data = dir / "data";
  const fs::path vault = dir / "kluis";
  fs::create_directories(data);
  fs::create_directories(vault);
  fs::create_symlink(vault / "klant.sqlite", data / "data.sqlite");
  test::WriteFile(dir / "oud.xaf", test::SmallXaf32("Oud Bedrijf BV"));
  test::WriteFile(dir / "nieuw.xaf", test::SmallXaf32("Nieuw Bedrijf BV"));
  for (const char* input : {"oud.xaf", "nieuw.xaf"})
    ASSERT_EQ(test::ReadAsTheWindow({dir / input}, data / "data.sqlite", false, false), jobs::JobEnd::Completed)
        << input;
  EXPECT_TRUE(fs::is_symlink(data / "data.sqlite"));
  EXPECT_EQ(LinkedDbCompany(vault / "klant.sqlite"), "Nieuw Bedrijf BV");
  {
    db::Connection c(vault / "klant.sqlite", db::OpenMode::ReadOnly);
    EXPECT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels"), 2);
  }
  EXPECT_EQ(LinkedDbNames(vault), std::vector<std::string>{"klant.sqlite"});
  for (const auto& name : LinkedDbNames(data)) EXPECT_TRUE(name == "data.sqlite" || name == ".sorvex-job.lock") << name;
  EXPECT_EQ(LinkedDbMode(vault / "klant.sqlite"), 0600u);
}

TEST(LinkedWorkingDatabase, ALinkIntoAFolderThatIsNotThereRefusesTheRead) {
  test::TempDir dir;
  const fs::path data = dir / "xdg" / "Sorvex";
  fs::create_directories(data);
  const fs::path kept = dir / "niet-aangekoppeld" / "klant.sqlite";
  fs::create_symlink(kept, data / "data.sqlite");
  test::WriteFile(dir / "oud.xaf", test::SmallXaf32("Oud Bedrijf BV"));

  EXPECT_NE(test::RunProgram(dir.path(), "oud.xaf -e CSV00 -o een.csv"), 0);
  const std::string err = test::ReadFile(dir / "err.txt");
  EXPECT_NE(err.find("is een koppeling naar " + kept.string()), std::string::npos) << err;
  EXPECT_NE(err.find("is er niet"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_symlink(data / "data.sqlite"));
  EXPECT_FALSE(fs::exists(kept.parent_path()));
  EXPECT_FALSE(fs::exists(dir / "een.csv"));
  EXPECT_EQ(LinkedDbBytesIn(data, "Oud Bedrijf BV"), 0);
}

// The other two ways a working database is put in place, a parked copy
// restored and a database copy imported, replace the file the link leads
// to as a read does.
TEST(LinkedWorkingDatabase, ARestoredOrImportedCopyReplacesTheFileTheLinkLeadsTo) {
  test::TempDir dir;
  const fs::path data = dir / "data";
  const fs::path vault = dir / "kluis";
  fs::create_directories(data);
  fs::create_directories(vault);
  test::DataFolderScope scope(data);
  test::SettingsFixture settings;
  fs::create_symlink(vault / "klant.sqlite", data / "data.sqlite");
  test::WriteFile(dir / "oud.xaf", test::SmallXaf32("Oud Bedrijf BV"));
  test::WriteFile(dir / "nieuw.xaf", test::SmallXaf32("Nieuw Bedrijf BV"));
  ASSERT_EQ(test::ReadAsTheWindow({dir / "oud.xaf"}, data / "data.sqlite", false, false), jobs::JobEnd::Completed);
  const auto parked = tools::Park(data, "Oud Bedrijf BV", "2024", "FIN", "2026-12-28");
  ASSERT_EQ(parked.end, tools::ParkEnd::Parked);
  ASSERT_EQ(test::ReadAsTheWindow({dir / "nieuw.xaf"}, data / "data.sqlite", false, false), jobs::JobEnd::Completed);
  fs::copy_file(vault / "klant.sqlite", dir / "nieuw-kopie.sqlite");

  const auto restored = tools::Restore(data, parked.code);
  EXPECT_EQ(restored.end, tools::RestoreEnd::Restored) << restored.error;
  EXPECT_TRUE(fs::is_symlink(data / "data.sqlite"));
  EXPECT_EQ(LinkedDbCompany(vault / "klant.sqlite"), "Oud Bedrijf BV");
  EXPECT_EQ(LinkedDbNames(vault), std::vector<std::string>{"klant.sqlite"});

  test::AnsweringNotifier user({true});
  EXPECT_EQ(app::ImportDatabaseCopy(dir / "nieuw-kopie.sqlite", data, user), app::CopyImportOutcome::Imported);
  EXPECT_TRUE(fs::is_symlink(data / "data.sqlite"));
  EXPECT_EQ(LinkedDbCompany(vault / "klant.sqlite"), "Nieuw Bedrijf BV");
  EXPECT_EQ(LinkedDbNames(vault), std::vector<std::string>{"klant.sqlite"});
  EXPECT_EQ(LinkedDbMode(vault / "klant.sqlite"), 0600u);
  for (const auto& name : LinkedDbNames(data))
    EXPECT_TRUE(name == "data.sqlite" || name == ".sorvex-job.lock" || name == parked.code + ".swap") << name;
}

}  // namespace
