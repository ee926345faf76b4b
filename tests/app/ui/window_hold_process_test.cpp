// The program's window, started as its own process without a display,
// keeps its data folder when its lock file is deleted or replaced by a
// folder, and when its working database is reached through a link: a
// command line and the probe started beside it are refused and the
// window's data stays as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "jobs/data_folder_lock.h"
#include "support/file_checksum.h"
#include "support/program_run.h"
#include "support/small_audit_file.h"
#include "support/temp_dir.h"

extern char** environ;

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

std::string ReadIfThere(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// `sorvex` without arguments: the window, offscreen, on the folders of
// `dir` as RunProgram gives the command line.
class WindowProcess {
 public:
  explicit WindowProcess(const fs::path& dir) {
    // Everything the child needs is made before the fork.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string item = *e;
      const std::string name = item.substr(0, item.find('='));
      if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
          name != "SORVEX_SETTINGS_KEY" && name != "HOME" && name != "XDG_DATA_HOME" && name != "XDG_CONFIG_HOME")
        env.push_back(item);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("HOME=" + dir.string());
    env.push_back("XDG_DATA_HOME=" + (dir / "xdg").string());
    env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
    std::vector<char*> envp;
    for (std::string& item : env) envp.push_back(item.data());
    envp.push_back(nullptr);
    const std::string log = (dir / "window.txt").string();
    const std::string folder = dir.string();
    char* argv[] = {const_cast<char*>(SORVEX_PROGRAM), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execve(SORVEX_PROGRAM, argv, envp.data());
      ::_exit(127);
    }
  }
  ~WindowProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  WindowProcess(const WindowProcess&) = delete;
  WindowProcess& operator=(const WindowProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Waits until the window holds the folder (its lock file names it); false
  // when it ended first or never did.
  bool WaitForHold(const fs::path& lockFile) {
    const std::string mark = "venster\nhet Sorvex-venster (proces " + std::to_string(pid_) + ")";
    for (int i = 0; i < 1200 && pid_ > 0; ++i) {
      if (ReadIfThere(lockFile).find(mark) != std::string::npos) return true;
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits until the window holds a flock on `file` itself (as the kernel
  // lists it), without touching the lock; false when it ended first.
  bool WaitForFlockOn(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    const std::string owner = " " + std::to_string(pid_) + " ";
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    for (int i = 0; i < 1200 && pid_ > 0; ++i) {
      std::istringstream locks(ReadIfThere("/proc/locks"));
      for (std::string line; std::getline(locks, line);)
        if (line.find("FLOCK") != std::string::npos && line.find(owner) != std::string::npos &&
            line.find(inode) != std::string::npos)
          return true;
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Still running (not closed on its own).
  bool Running() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

class WindowHoldProcess : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path data = dir / "xdg" / "Sorvex";
  fs::path lockFile = data / ".sorvex-job.lock";

  void SetUp() override {
    WriteFile(dir / "good.xaf", SmallXaf32("Oud BV"));
    WriteFile(dir / "other.xaf", SmallXaf32("Nieuw BV"));
    ASSERT_EQ(Run("good.xaf -e XAF32 -o first.xaf"), 0) << Err();
  }
  int Run(const std::string& args) { return RunProgram(dir.path(), args); }
  int Probe(const fs::path& database, const std::string& args) {
    const std::string cmd = std::string("'") + SORVEX_PROBE + "' --db '" + database.string() + "' " + args + " >'" +
                            (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Err() { return ReadIfThere(dir / "err.txt"); }
  // Every file of the data folder but the lock and the settings with their
  // rollback journal (which the window itself writes while it starts), by
  // checksum.
  std::map<std::string, std::string> Folder() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(data))
      if (e.path() != lockFile && e.path().filename().string().rfind("main.sqlite", 0) != 0)
        files[e.path().filename().string()] = fs::is_regular_file(e.path()) ? FileChecksum(e.path()) : "<map>";
    return files;
  }
  // A conversion and the probe beside the window, on `database`: both
  // refused, nothing written, the window's data as it was.
  void RefusedBeside(const std::string& step, const std::map<std::string, std::string>& before,
                     const fs::path& database) {
    EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 1) << step;
    EXPECT_NE(Err().find("De werkdatabase in de gegevensmap " + data.string() + " is in gebruik door "),
              std::string::npos)
        << step << ": " << Err();
    for (const std::string args : {"write XAF32 '" + (dir / "p.xaf").string() + "'", std::string("DSanalyse 1")}) {
      EXPECT_EQ(Probe(database, args), 1) << step << ": " << args;
      EXPECT_NE(Err().find("sorvex-probe: "), std::string::npos) << step << ": " << Err();
    }
    EXPECT_EQ(Folder(), before) << step;
    EXPECT_FALSE(fs::exists(dir / "x.xaf")) << step;
    EXPECT_FALSE(fs::exists(dir / "p.xaf")) << step;
    EXPECT_NE(ReadIfThere(data / "data.sqlite").find("Oud BV"), std::string::npos) << step;
  }
};

TEST_F(WindowHoldProcess, ItsLockFileDeletedTwiceOrReplacedByAFolderLetsNobodyIn) {
  WindowProcess window(dir.path());
  ASSERT_TRUE(window.WaitForHold(lockFile)) << ReadIfThere(dir / "window.txt");
  const auto before = Folder();
  RefusedBeside("window open", before, data / "data.sqlite");

  ASSERT_TRUE(fs::remove(lockFile));
  RefusedBeside("lock file deleted", before, data / "data.sqlite");
  EXPECT_NE(Err().find("is in gebruik door een ander Sorvex-programma"), std::string::npos) << Err();
  // Nor does a second window get the folder.
  {
    jobs::SetDataFolderHolderName("het Sorvex-venster", true);
    const jobs::DataFolderHold second(data);
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.taken());
    jobs::SetDataFolderHolderName("een ander Sorvex-programma");
  }
  // Another program left a file under the name; deleted again.
  WriteFile(lockFile, "");
  RefusedBeside("an empty lock file", before, data / "data.sqlite");
  ASSERT_TRUE(fs::remove(lockFile));
  RefusedBeside("deleted again", before, data / "data.sqlite");

  fs::create_directory(lockFile);
  RefusedBeside("a folder as lock file", before, data / "data.sqlite");
  EXPECT_TRUE(window.Running());

  // The window gone, the folder still refuses every change: the lock path
  // is not a file. Once it is removed, the conversion runs.
  ::kill(window.pid(), SIGKILL);
  ASSERT_FALSE(window.WaitForHold(lockFile));
  EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 1);
  EXPECT_NE(Err().find("het vergrendelbestand " + lockFile.string() + " is geen gewoon bestand"), std::string::npos)
      << Err();
  EXPECT_EQ(Probe(data / "data.sqlite", "DSanalyse 1"), 1);
  EXPECT_NE(Err().find("is geen gewoon bestand"), std::string::npos) << Err();
  EXPECT_EQ(Folder(), before);
  fs::remove(lockFile);
  EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 0) << Err();
  EXPECT_NE(ReadIfThere(data / "data.sqlite").find("Nieuw BV"), std::string::npos);
}

TEST_F(WindowHoldProcess, ItsDatabaseReachedThroughALinkIsHeldInItsOwnFolder) {
  WindowProcess window(dir.path());
  ASSERT_TRUE(window.WaitForHold(lockFile)) << ReadIfThere(dir / "window.txt");
  const auto before = Folder();
  // A link to the window's working database in another folder, and a link
  // to the window's folder.
  fs::create_directories(dir / "elsewhere");
  fs::create_symlink(data / "data.sqlite", dir / "elsewhere" / "data.sqlite");
  fs::create_directory_symlink(data, dir / "folder-link");
  for (const fs::path& database : {dir / "elsewhere" / "data.sqlite", dir / "folder-link" / "data.sqlite"}) {
    RefusedBeside(database.string(), before, database);
    EXPECT_NE(Err().find("het Sorvex-venster (proces " + std::to_string(window.pid()) + ")"), std::string::npos)
        << database << ": " << Err();
  }
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / ".sorvex-job.lock"));
  // Deleting the window's lock file changes nothing about that.
  ASSERT_TRUE(fs::remove(lockFile));
  RefusedBeside("link, lock file deleted", before, dir / "elsewhere" / "data.sqlite");
  EXPECT_TRUE(window.Running());
}

// Started while a folder stands where the lock file belongs: the window
// keeps the folder itself, so neither while that folder is there nor after
// it is removed does a command line or the probe change its data.
TEST_F(WindowHoldProcess, StartedWithAFolderAsLockFileItKeepsItsFolderUntilItCloses) {
  fs::remove(lockFile);
  fs::create_directory(lockFile);
  WindowProcess window(dir.path());
  // Nothing can be written into the lock path: the window is known to hold
  // the folder by the kernel's list of locks.
  ASSERT_TRUE(window.WaitForFlockOn(data)) << ReadIfThere(dir / "window.txt");
  const auto before = Folder();
  for (const char* step : {"a folder as lock file", "the folder removed", "removed, once more"}) {
    if (std::string(step) == "the folder removed") ASSERT_TRUE(fs::remove(lockFile));
    RefusedBeside(step, before, data / "data.sqlite");
    EXPECT_NE(Err().find("is in gebruik door een ander Sorvex-programma"), std::string::npos) << step << Err();
  }
  EXPECT_TRUE(window.Running());
  ::kill(window.pid(), SIGKILL);
  ASSERT_FALSE(window.WaitForHold(lockFile));
  EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 0) << Err();
  EXPECT_NE(ReadIfThere(data / "data.sqlite").find("Nieuw BV"), std::string::npos);
}

// The window's working database is a link to a file in another folder: that
// folder is held too, so a command line on it and the probe on the file
// itself are refused, also after the window's lock files are deleted.
TEST_F(WindowHoldProcess, ItsDatabaseALinkIntoAnotherFolderIsHeldThereToo) {
  const fs::path moved = dir / "moved" / "Sorvex";
  fs::create_directories(moved);
  fs::rename(data / "data.sqlite", moved / "data.sqlite");
  fs::create_symlink(moved / "data.sqlite", data / "data.sqlite");
  WindowProcess window(dir.path());
  ASSERT_TRUE(window.WaitForHold(lockFile)) << ReadIfThere(dir / "window.txt");
  const std::string mark = "het Sorvex-venster (proces " + std::to_string(window.pid()) + ")";
  // The other folder is taken just after the window's own.
  ASSERT_TRUE(window.WaitForHold(moved / ".sorvex-job.lock")) << ReadIfThere(moved / ".sorvex-job.lock");
  const std::string held = FileChecksum(moved / "data.sqlite");
  const auto refused = [&](const std::string& step) {
    // A command line whose data folder is the other one.
    EXPECT_EQ(RunProgram(dir.path(), "other.xaf -e XAF32 -o x.xaf", "XDG_DATA_HOME='" + (dir / "moved").string() + "'"),
              1)
        << step;
    EXPECT_NE(Err().find("De werkdatabase in de gegevensmap " + moved.string() + " is in gebruik door "),
              std::string::npos)
        << step << ": " << Err();
    for (const std::string args : {"write XAF32 '" + (dir / "p.xaf").string() + "'", std::string("DSanalyse 1")})
      for (const fs::path& database : {moved / "data.sqlite", data / "data.sqlite"}) {
        EXPECT_EQ(Probe(database, args), 1) << step << ": " << database << " " << args;
        EXPECT_NE(Err().find("sorvex-probe: "), std::string::npos) << step << ": " << Err();
      }
    EXPECT_EQ(Run("other.xaf -e XAF32 -o x.xaf"), 1) << step;
    EXPECT_EQ(FileChecksum(moved / "data.sqlite"), held) << step;
    EXPECT_TRUE(fs::is_symlink(data / "data.sqlite")) << step;
    EXPECT_FALSE(fs::exists(dir / "x.xaf")) << step;
    EXPECT_FALSE(fs::exists(dir / "p.xaf")) << step;
  };
  refused("window open");
  EXPECT_NE(Err().find(mark), std::string::npos) << Err();
  ASSERT_TRUE(fs::remove(lockFile));
  ASSERT_TRUE(fs::remove(moved / ".sorvex-job.lock"));
  refused("both lock files deleted");
  EXPECT_TRUE(window.Running());
  EXPECT_NE(ReadIfThere(moved / "data.sqlite").find("Oud BV"), std::string::npos);
}

}  // namespace
}  // namespace sorvex::test
