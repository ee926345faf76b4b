#include "jobs/data_folder_cleanup.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "jobs/data_folder_lock.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

using namespace sorvex;
using sorvex::test::ReadFile;
using sorvex::test::TempDir;
using sorvex::test::WriteFile;

namespace {

namespace fs = std::filesystem;

std::string Padded(long pid) {
  const std::string digits = std::to_string(pid);
  return std::string(10 - digits.size(), '0') + digits;
}

// A process id that no process has any more.
long EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What killed runs leave: a new working database, a park's copy (with the
// journal of its backup), an ODS export's content of an older version, a
// restore and a database import.
std::vector<std::string> kGone(const std::string& dead) {
  return {".data.sqlite.4242.new",
          ".data.sqlite.4242.new-journal",
          ".data.sqlite.77.new",
          ".sorvex-" + dead + "-000003.tmp",
          ".sorvex-" + dead + "-000003.tmp-journal",
          ".sorvex-" + dead + "-000004.tmp-journal",
          ".sorvex-content-a1B2c3",
          "data.sqlite.restore",
          "data.sqlite.import-tmp"};
}

// What a folder holds after a killed read, a killed manual import, a killed
// park, restore and database import; beside the files that must stay.
std::vector<std::string> FillFolder(const fs::path& folder) {
  const std::string dead = Padded(EndedProcess());
  const std::string live = Padded(::getpid());
  for (const char* keep : {"data.sqlite", "data.sqlite-journal", "main.sqlite", "BAKK01.swap", "notities.txt",
                           ".data.sqlite.bak"})
    WriteFile(folder / keep, std::string("blijft ") + keep);
  WriteFile(folder / (".sorvex-" + live + "-000001.tmp"), "loopt nog");
  WriteFile(folder / (".sorvex-" + live + "-000001.tmp-journal"), "loopt nog");
  for (const std::string& gone : kGone(dead)) WriteFile(folder / gone, std::string(1 << 16, 'x'));
  return kGone(dead);
}

const std::vector<std::string> kKept = {".data.sqlite.bak",
                                        ".sorvex-" + Padded(::getpid()) + "-000001.tmp",
                                        ".sorvex-" + Padded(::getpid()) + "-000001.tmp-journal",
                                        "BAKK01.swap",
                                        "data.sqlite",
                                        "data.sqlite-journal",
                                        "main.sqlite",
                                        "notities.txt"};

}  // namespace

// Only what the program names as scratch goes; the working database, its
// journal, the settings, parked copies and files of a live process stay.
TEST(DataFolderCleanup, RemovesWhatKilledRunsLeftAndNothingElse) {
  TempDir dir;
  FillFolder(dir.path());
  EXPECT_TRUE(jobs::RemoveLeftoversOfKilledRuns(dir.path()));
  std::vector<std::string> expected = kKept;
  expected.push_back(".sorvex-job.lock");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir.path()), expected);
  EXPECT_EQ(ReadFile(dir / "data.sqlite"), "blijft data.sqlite");
  EXPECT_EQ(ReadFile(dir / "BAKK01.swap"), "blijft BAKK01.swap");
}

// While another job holds the folder its scratch files are in use: nothing
// is removed.
TEST(DataFolderCleanup, NothingGoesWhileAnotherJobHoldsTheFolder) {
  TempDir dir;
  FillFolder(dir.path());
  {
    const jobs::DataFolderLock job(dir.path());
    ASSERT_TRUE(job.held());
    const auto before = Names(dir.path());
    EXPECT_FALSE(jobs::RemoveLeftoversOfKilledRuns(dir.path()));
    EXPECT_EQ(Names(dir.path()), before);
  }
}

// The next start of the program into the folder cleans it.
TEST(DataFolderCleanup, TheNextStartRemovesTheLeftovers) {
  TempDir dir;
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("XDG_DATA_HOME", (dir / "xdg").string().c_str(), 1);
  const fs::path folder = dir / "xdg" / "Sorvex";
  fs::create_directories(folder);
  const auto gone = FillFolder(folder);
  // A settings file the start makes anew.
  fs::remove(folder / "main.sqlite");
  test::SettingsFixture restore(false);
  const auto oldData = DECLenFUNCTIES::fappDATA;
  RecordingNotifier notes;
  EXPECT_TRUE(app::PrepareProgram(dir / "bin", notes).ok);
  EXPECT_EQ(DECLenFUNCTIES::fappDATA, folder);
  DECLenFUNCTIES::fappDATA = oldData;
  if (saved)
    setenv("XDG_DATA_HOME", saved->c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  for (const auto& name : gone) EXPECT_FALSE(fs::exists(folder / name)) << name;
  for (const char* kept : {"data.sqlite", "data.sqlite-journal", "BAKK01.swap", "notities.txt", ".data.sqlite.bak"})
    EXPECT_TRUE(fs::exists(folder / kept)) << kept;
}
