// One owner of a data folder: a window's hold keeps every other process
// (the command line, the probe, a second window) away from its working
// database while its own jobs still run; a killed owner loses the folder;
// a change cut off by a kill is rolled back before anything reads the
// database.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "app/current_file.h"
#include "core/db.h"
#include "jobs/data_folder_cleanup.h"
#include "jobs/data_folder_lock.h"
#include "support/file_checksum.h"
#include "support/other_process.h"
#include "support/program_run.h"
#include "support/small_audit_file.h"
#include "support/temp_dir.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

std::string Pid(pid_t pid) { return "(proces " + std::to_string(pid) + ")"; }

class DataFolderOwner : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path data = dir / "xdg" / "Sorvex";

  void SetUp() override { jobs::SetDataFolderHolderName("het Sorvex-venster", true); }
  void TearDown() override { jobs::SetDataFolderHolderName("een ander Sorvex-programma"); }

  // A loaded administration, read by the program itself.
  void Loaded() {
    fs::create_directories(data);
    WriteFile(dir / "good.xaf", SmallXaf32("Oud BV"));
    WriteFile(dir / "other.xaf", SmallXaf32("Nieuw BV"));
    ASSERT_EQ(Run("good.xaf -e XAF32 -o first.xaf"), 0) << Err();
  }
  int Run(const std::string& args) { return RunProgram(dir.path(), args); }
  int Probe(const std::string& args) {
    const std::string cmd = std::string("'") + SORVEX_PROBE + "' --db '" + (data / "data.sqlite").string() + "' " +
                            args + " >'" + (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Err() { return ReadFile(dir / "err.txt"); }
  std::map<std::string, std::string> Folder() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(data))
      if (e.path() != jobs::DataFolderLockFile(data))
        files[e.path().filename().string()] = fs::is_regular_file(e.path()) ? FileChecksum(e.path()) : "<map>";
    return files;
  }
};

TEST_F(DataFolderOwner, AWindowsOwnJobsRunOneAtATimeUnderItsHold) {
  jobs::DataFolderHold hold(data);
  ASSERT_TRUE(hold.held()) << hold.problem();
  EXPECT_FALSE(jobs::DataFolderJobRunning(data));
  {
    const jobs::DataFolderLock first(data);
    ASSERT_TRUE(first.held()) << first.problem();
    EXPECT_TRUE(jobs::DataFolderJobRunning(data));
    // The same folder by another spelling is the same folder.
    const jobs::DataFolderLock second(data / "." / "");
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.taken());
    EXPECT_EQ(second.problem(), "Er loopt al een andere import of conversie met de gegevensmap " +
                                    (data / "." / "").string() +
                                    ". Wacht tot die klaar is en probeer het dan opnieuw.");
  }
  EXPECT_FALSE(jobs::DataFolderJobRunning(data));
  const jobs::DataFolderLock next(data);
  EXPECT_TRUE(next.held()) << next.problem();
  // A second window of this process shares the hold.
  jobs::DataFolderHold again(data);
  EXPECT_TRUE(again.held()) << again.problem();
}

TEST_F(DataFolderOwner, CommandLineAndProbeAreRefusedWhileAWindowHoldsTheFolder) {
  Loaded();
  const auto before = Folder();
  {
    jobs::DataFolderHold window(data);
    ASSERT_TRUE(window.held()) << window.problem();
    const std::string refusal = "De werkdatabase in de gegevensmap " + data.string() +
                                " is in gebruik door het Sorvex-venster " + Pid(::getpid()) +
                                ". Deze opdracht zou die database vervangen of wijzigen en is niet uitgevoerd; er is "
                                "niets gewijzigd. Sluit dat venster en probeer het dan opnieuw.";
    for (const char* args : {"other.xaf -e XAF32 -o x.xaf", "other.xaf -e DBASE -o x.sqlite",
                             "good.xaf -e CSV00 -o x.csv"}) {
      EXPECT_EQ(Run(args), 1) << args;
      EXPECT_NE(Err().find(refusal), std::string::npos) << args << ": " << Err();
      EXPECT_EQ(Folder(), before) << args;
    }
    EXPECT_FALSE(fs::exists(dir / "x.xaf"));
    EXPECT_FALSE(fs::exists(dir / "x.sqlite"));
    EXPECT_FALSE(fs::exists(dir / "x.csv"));

    EXPECT_EQ(Probe("write XAF32 '" + (dir / "p.xaf").string() + "'"), 1);
    EXPECT_NE(Err().find("is in gebruik door het Sorvex-venster " + Pid(::getpid())), std::string::npos) << Err();
    EXPECT_EQ(Probe("DSanalyse 1"), 1);
    EXPECT_EQ(Folder(), before);
    EXPECT_FALSE(fs::exists(dir / "p.xaf"));
  }
  // The window has closed: the same conversion now runs and loads its file.
  EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 0) << Err();
  EXPECT_NE(ReadFile(data / "data.sqlite").find("Nieuw BV"), std::string::npos);
  EXPECT_EQ(Probe("write XAF32 '" + (dir / "p.xaf").string() + "'"), 0) << Err();
}

TEST_F(DataFolderOwner, AnotherWindowProcessKeepsTheFolderUntilItIsKilled) {
  Loaded();
  FolderHolderProcess other(data, "het Sorvex-venster");
  ASSERT_TRUE(other.held());

  jobs::DataFolderHold second(data);
  EXPECT_FALSE(second.held());
  EXPECT_EQ(second.problem(), "De gegevensmap " + data.string() + " is al in gebruik door het Sorvex-venster " +
                                  Pid(other.pid()) +
                                  ". Twee programma's op één werkdatabase zouden elkaars gegevens vervangen; dit "
                                  "venster wordt gesloten.");
  const jobs::DataFolderLock job(data);
  EXPECT_FALSE(job.held());
  EXPECT_TRUE(job.taken());
  EXPECT_NE(job.problem().find("is in gebruik door het Sorvex-venster " + Pid(other.pid())), std::string::npos)
      << job.problem();
  const auto before = Folder();
  EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 1);
  EXPECT_NE(Err().find("het Sorvex-venster " + Pid(other.pid())), std::string::npos) << Err();
  EXPECT_EQ(Folder(), before);

  // A killed window leaves no hold behind.
  other.Kill();
  jobs::DataFolderHold now(data);
  EXPECT_TRUE(now.held()) << now.problem();
}

TEST_F(DataFolderOwner, AWindowDoesNotStartOverARunningConversion) {
  fs::create_directories(data);
  FolderHolderProcess job(data, "Sorvex op de opdrachtregel", false);
  ASSERT_TRUE(job.held());
  jobs::DataFolderHold window(data);
  EXPECT_FALSE(window.held());
  EXPECT_NE(window.problem().find("in gebruik door Sorvex op de opdrachtregel " + Pid(job.pid())),
            std::string::npos)
      << window.problem();
}

// The holder's lock file deleted (twice), replaced by a folder, or replaced
// by a file another process locks: no other process gets in meanwhile, and
// the holder's next job takes the file at the path again when it is free
// and is refused when it is not.
TEST_F(DataFolderOwner, AHoldOutlivesItsLockFileAndIsCheckedBeforeEachJob) {
  Loaded();
  const auto before = Folder();
  const fs::path lockFile = jobs::DataFolderLockFile(data);
  jobs::DataFolderHold window(data);
  ASSERT_TRUE(window.held()) << window.problem();
  const auto refusedOutside = [&](const std::string& step) {
    EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 1) << step;
    EXPECT_EQ(Probe("write XAF32 '" + (dir / "p.xaf").string() + "'"), 1) << step;
    EXPECT_EQ(Folder(), before) << step;
    EXPECT_FALSE(fs::exists(dir / "x.xaf")) << step;
    EXPECT_FALSE(fs::exists(dir / "p.xaf")) << step;
  };
  for (int round = 1; round <= 2; ++round) {
    const std::string step = "deleted, round " + std::to_string(round);
    ASSERT_TRUE(fs::remove(lockFile)) << step;
    refusedOutside(step);
    EXPECT_NE(Err().find("is in gebruik door een ander Sorvex-programma"), std::string::npos) << step << Err();
    EXPECT_FALSE(fs::exists(lockFile)) << step;
    {
      // The window's next job: the lock file is made and locked anew.
      const jobs::DataFolderLock job(data);
      ASSERT_TRUE(job.held()) << step << ": " << job.problem();
      EXPECT_TRUE(fs::is_regular_file(lockFile)) << step;
    }
    EXPECT_NE(ReadFile(lockFile).find("het Sorvex-venster " + Pid(::getpid())), std::string::npos) << step;
    // Outside, the refusal names the window again.
    refusedOutside(step + ", retaken");
    EXPECT_NE(Err().find("is in gebruik door het Sorvex-venster " + Pid(::getpid())), std::string::npos)
        << step << Err();
  }

  // A folder where the lock file was: no job, here or outside.
  ASSERT_TRUE(fs::remove(lockFile));
  fs::create_directory(lockFile);
  const std::string notAFile = "De gegevensmap " + data.string() +
                               " kan niet vergrendeld worden: het vergrendelbestand " + lockFile.string() +
                               " is geen gewoon bestand (een map, een koppeling of een apparaat). Zolang het er zo "
                               "staat, wordt de werkdatabase niet gewijzigd; verwijder het en probeer het dan "
                               "opnieuw.";
  for (int round = 1; round <= 2; ++round) {
    const jobs::DataFolderLock job(data);
    EXPECT_FALSE(job.held());
    EXPECT_FALSE(job.taken());
    EXPECT_EQ(job.problem(), notAFile);
    refusedOutside("folder, round " + std::to_string(round));
  }
  fs::remove(lockFile);
  {
    const jobs::DataFolderLock job(data);
    EXPECT_TRUE(job.held()) << job.problem();
  }

  // Replaced by a file another process has locked: refused, said by whom.
  ASSERT_TRUE(fs::remove(lockFile));
  WriteFile(lockFile, "taak\nSorvex op de opdrachtregel (proces 1)\n");
  const pid_t other = ::fork();
  if (other == 0) {
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    for (;;) ::pause();
  }
  ASSERT_GT(other, 0);
  // Locked once the child can no longer be beaten to it.
  for (int i = 0; i < 500; ++i) {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    if (!free) break;
    ::usleep(10000);
  }
  {
    const jobs::DataFolderLock job(data);
    EXPECT_FALSE(job.held());
    EXPECT_TRUE(job.taken());
    EXPECT_NE(job.problem().find("Sorvex op de opdrachtregel (proces 1)"), std::string::npos) << job.problem();
  }
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  // Free again: the window's job takes it.
  const jobs::DataFolderLock job(data);
  EXPECT_TRUE(job.held()) << job.problem();
  EXPECT_EQ(Folder(), before);
}

// A kill in the middle of a change (an index build, an edit) leaves a hot
// journal; a reader that may not write cannot roll it back and calls the
// whole database unreadable. The start rolls it back first.
TEST(StartAfterAKilledChange, RollsTheJournalBackSoTheReadOnlyPanelReadsTheData) {
  TempDir dir;
  const fs::path data = dir / "xdg" / "Sorvex";
  WriteFile(dir / "good.xaf", SmallXaf32("Oud BV"));
  ASSERT_EQ(RunProgram(dir.path(), "good.xaf -e XAF32 -o first.xaf"), 0) << ReadFile(dir / "err.txt");
  const fs::path file = data / "data.sqlite";
  const fs::path journal = data / "data.sqlite-journal";

  ASSERT_TRUE(KillWriterMidChange(file,
                                  "PRAGMA cache_size = 1; CREATE INDEX killed_ix ON Transactieregels (accID, amnt);"
                                  "UPDATE Transactieregels SET amnt = amnt * 100; UPDATE Algemeen SET companyName = "
                                  "'Half';"));
  ASSERT_TRUE(fs::exists(journal));
  // What the panel saw before.
  const auto stale = app::ReadCurrentFile(file);
  EXPECT_FALSE(stale.problem.empty());

  ASSERT_TRUE(jobs::RemoveLeftoversOfKilledRuns(data));
  EXPECT_FALSE(fs::exists(journal));
  const auto read = app::ReadCurrentFile(file);
  EXPECT_TRUE(read.problem.empty()) << read.problem;
  EXPECT_TRUE(read.completed);
  ASSERT_TRUE(read.fileLine);
  EXPECT_EQ(*read.fileLine, "Ingelezen: Oud BV (K1)  2024");
  db::Connection c(file, db::OpenMode::ReadOnly);
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM Transactieregels WHERE amnt = 12.5"), 2);
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'killed_ix'"), 0);
}

// A working database that is a link into another folder: the hold takes
// that folder too, so a program there is refused while the holder's own
// jobs run; a second process holding that folder first keeps the window
// out; once the hold ends both folders are free.
TEST_F(DataFolderOwner, ALinkedWorkingDatabaseIsHeldInItsOwnFolderToo) {
  Loaded();
  const fs::path moved = dir / "moved" / "Sorvex";
  fs::create_directories(moved);
  fs::rename(data / "data.sqlite", moved / "data.sqlite");
  fs::create_symlink(moved / "data.sqlite", data / "data.sqlite");
  const std::string before = FileChecksum(moved / "data.sqlite");
  const auto elsewhere = [&](const std::string& args) {
    return RunProgram(dir.path(), args, "XDG_DATA_HOME='" + (dir / "moved").string() + "'");
  };
  {
    jobs::DataFolderHold hold(data);
    ASSERT_TRUE(hold.held()) << hold.problem();
    for (int round = 1; round <= 2; ++round) {
      {
        const jobs::DataFolderLock job(data);
        EXPECT_TRUE(job.held()) << round << ": " << job.problem();
        EXPECT_TRUE(jobs::DataFolderJobRunning(moved)) << round;
      }
      EXPECT_FALSE(jobs::DataFolderJobRunning(moved)) << round;
      EXPECT_EQ(elsewhere("other.xaf -e XAF32 -o x.xaf"), 1) << round;
      EXPECT_NE(Err().find("De werkdatabase in de gegevensmap " + moved.string() + " is in gebruik door het "
                           "Sorvex-venster " + Pid(::getpid())),
                std::string::npos)
          << round << ": " << Err();
      EXPECT_EQ(FileChecksum(moved / "data.sqlite"), before) << round;
    }
  }
  // Held elsewhere first: the window is kept out, and says by whom.
  {
    FolderHolderProcess other(moved, "het Sorvex-venster");
    ASSERT_TRUE(other.held());
    const jobs::DataFolderHold hold(data);
    EXPECT_FALSE(hold.held());
    EXPECT_FALSE(hold.holdsFolderOnly());
    EXPECT_TRUE(hold.taken());
    EXPECT_NE(hold.problem().find(moved.string() + " is al in gebruik door het Sorvex-venster " + Pid(other.pid())),
              std::string::npos)
        << hold.problem();
    const jobs::DataFolderLock job(data);
    EXPECT_FALSE(job.held());
    // Nothing of this process holds the window's own folder meanwhile.
    const int fd = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
  }
  EXPECT_EQ(elsewhere("other.xaf -e XAF32 -o x.xaf"), 0) << Err();
}

// A hard link in another folder to the database a window holds: nothing
// on that name tells whose it is, so the probe changes nothing through it,
// run after run; the window's own folder is still refused by its hold, and
// a copy in that folder is the probe's to use.
TEST_F(DataFolderOwner, AHardLinkToAHeldWorkingDatabaseIsNeverChangedThroughIt) {
  Loaded();
  const fs::path other = dir / "elders";
  fs::create_directories(other);
  fs::create_hard_link(data / "data.sqlite", other / "data.sqlite");
  const std::string before = FileChecksum(data / "data.sqlite");
  const auto probe = [&](const fs::path& db, const std::string& args) {
    const std::string cmd = std::string("'") + SORVEX_PROBE + "' --db '" + db.string() + "' " + args + " >'" +
                            (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  {
    jobs::DataFolderHold window(data);
    ASSERT_TRUE(window.held()) << window.problem();
    for (int round = 1; round <= 2; ++round)
      for (const std::string args : {std::string("DSanalyse 1"), "write XAF32 '" + (dir / "p.xaf").string() + "'"}) {
        EXPECT_EQ(probe(other / "data.sqlite", args), 1) << round << " " << args;
        EXPECT_NE(Err().find("heeft nog een andere naam (een harde koppeling)"), std::string::npos) << Err();
        EXPECT_EQ(FileChecksum(data / "data.sqlite"), before) << round << " " << args;
      }
    EXPECT_FALSE(fs::exists(dir / "p.xaf"));
    // A copy of its own is no link: the probe works on it.
    fs::remove(other / "data.sqlite");
    fs::copy_file(data / "data.sqlite", other / "data.sqlite");
    EXPECT_EQ(probe(other / "data.sqlite", "DSanalyse 1"), 0) << Err();
    EXPECT_EQ(FileChecksum(data / "data.sqlite"), before);
  }
}

// Something other than a file under the lock file's name (a folder, a
// link to a file, a pipe): every job is refused with the reason, here and
// in another process; a window's hold keeps the folder itself meanwhile, so
// once the name is free again only the holder gets in.
TEST_F(DataFolderOwner, ALockPathThatIsNoFileRefusesEveryChangeWhileAHoldKeepsTheFolder) {
  Loaded();
  const auto before = Folder();
  const fs::path lockFile = jobs::DataFolderLockFile(data);
  WriteFile(dir / "elsewhere.lock", "");
  const std::string notAFile = "het vergrendelbestand " + lockFile.string() + " is geen gewoon bestand";
  const std::pair<const char*, std::function<void()>> shapes[] = {
      {"folder", [&] { fs::create_directory(lockFile); }},
      {"link", [&] { fs::create_symlink(dir / "elsewhere.lock", lockFile); }},
      {"pipe", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0); }},
  };
  for (const auto& [shape, make] : shapes) {
    fs::remove(lockFile);
    make();
    {
      const jobs::DataFolderLock job(data);
      EXPECT_FALSE(job.held()) << shape;
      EXPECT_NE(job.problem().find(notAFile), std::string::npos) << shape << ": " << job.problem();
    }
    EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 1) << shape;
    EXPECT_NE(Err().find(notAFile), std::string::npos) << shape << ": " << Err();
    EXPECT_EQ(Probe("DSanalyse 1"), 1) << shape;
    EXPECT_NE(Err().find(notAFile), std::string::npos) << shape << ": " << Err();
    {
      jobs::DataFolderHold hold(data);
      EXPECT_FALSE(hold.held()) << shape;
      EXPECT_TRUE(hold.holdsFolderOnly()) << shape;
      EXPECT_NE(hold.problem().find(notAFile), std::string::npos) << shape;
      fs::remove(lockFile);
      EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 1) << shape;
      EXPECT_EQ(Probe("write XAF32 '" + (dir / "p.xaf").string() + "'"), 1) << shape;
      // The holder's next job takes the file now free.
      const jobs::DataFolderLock job(data);
      EXPECT_TRUE(job.held()) << shape << ": " << job.problem();
    }
    EXPECT_EQ(Folder(), before) << shape;
    EXPECT_FALSE(fs::exists(dir / "x.xaf")) << shape;
    EXPECT_FALSE(fs::exists(dir / "p.xaf")) << shape;
    EXPECT_EQ(ReadFile(dir / "elsewhere.lock"), "") << shape;
  }
}

// The held folder moved away and another made under its name: the
// holder's next jobs are refused, saying so, and touch neither folder.
TEST_F(DataFolderOwner, AHeldFolderReplacedUnderItsHolderRefusesItsJobs) {
  Loaded();
  jobs::DataFolderHold hold(data);
  ASSERT_TRUE(hold.held()) << hold.problem();
  fs::rename(data, dir / "xdg" / "Sorvex.old");
  fs::create_directories(data);
  for (int round = 1; round <= 2; ++round) {
    const jobs::DataFolderLock job(data);
    EXPECT_FALSE(job.held()) << round;
    EXPECT_EQ(job.problem(), "De gegevensmap " + data.string() +
                                 " is verplaatst of vervangen terwijl dit programma haar vasthield, zodat een ander "
                                 "programma de werkdatabase kan hebben gewijzigd. Deze opdracht is niet uitgevoerd; "
                                 "er is niets gewijzigd. Sluit Sorvex en start het opnieuw.")
        << round;
  }
  EXPECT_FALSE(fs::exists(jobs::DataFolderLockFile(data)));
  EXPECT_TRUE(fs::is_empty(data));
}

}  // namespace
}  // namespace sorvex::test
