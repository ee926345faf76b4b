#pragma once
// One owner of a data folder at a time. A job (window or command line)
// holds an exclusive lock on a file in the data folder for as long as it
// runs, so a second job can never read into or replace the working database
// under the first. A window holds the same lock for as long as it is open
// (DataFolderHold): another process then cannot change the database the
// window shows, while the window's own jobs take their turn inside it. The
// lock goes with the process, also when it is killed. The folder itself is
// locked too, so a deleted lock file lets nobody in; each new claim of a
// process checks that the lock file at the path is still the one it holds
// (and takes the new one when it is free), and a lock path that is not a
// regular file holds nothing: every claim on it is refused, while a window
// keeps the folder's own lock meanwhile. A working database that is a link
// into another folder is held in that folder too.
#include <filesystem>
#include <memory>
#include <string>

namespace sorvex::jobs {

// How this process is named to a process that finds the folder held
// ("het Sorvex-venster", "Sorvex op de opdrachtregel"); the process id is
// added. window: its hold is that of a window (others are told to close
// it), else that of a tool that runs a while. Set once at start, before
// any lock is taken.
void SetDataFolderHolderName(const std::string& name, bool window = false);

// What a job's lock and a window's hold share: the folder is held by this
// object or, when not, why not.
class DataFolderClaim {
 public:
  DataFolderClaim(const DataFolderClaim&) = delete;
  DataFolderClaim& operator=(const DataFolderClaim&) = delete;

  bool held() const { return held_; }
  // Not held because another job, window or process holds the folder
  // (rather than a folder where no lock file can be made).
  bool taken() const { return taken_; }
  // Not held because the folder is missing or cannot be written, so no lock
  // file can be made there (read-only samples); nothing can change its
  // database either.
  bool unwritable() const { return unwritable_; }
  // Not held, yet nobody else gets the folder while this lives: a window's
  // hold whose lock file cannot be taken (a folder stands under its name)
  // keeps the folder's own lock; every job is refused until the lock file
  // can be taken again.
  bool holdsFolderOnly() const { return folderOnly_; }
  // When not held: what to tell the user (Dutch).
  const std::string& problem() const { return problem_; }

 protected:
  enum class Kind { Job, Window };
  // Tries once, without waiting; creates the folder when it is missing.
  DataFolderClaim(const std::filesystem::path& dataFolder, Kind kind);
  ~DataFolderClaim();

 private:
  class Linked;
  DataFolderClaim(const std::filesystem::path& dataFolder, Kind kind, bool followLink);
  void Take(const std::filesystem::path& dataFolder);
  void Release();

  Kind kind_;
  bool held_ = false;
  bool taken_ = false;
  bool unwritable_ = false;
  bool folderOnly_ = false;
  std::string key_;
  std::string problem_;
  // The folder a linked working database lies in, held alongside.
  std::unique_ptr<Linked> linked_;
};

// A job's lock: one job at a time, also inside a process whose window holds
// the folder.
class DataFolderLock : public DataFolderClaim {
 public:
  explicit DataFolderLock(const std::filesystem::path& dataFolder) : DataFolderClaim(dataFolder, Kind::Job) {}
};

// The hold of an open window on its data folder: taken once at start and
// kept until the window closes. Jobs of this process still run (one at a
// time); jobs and windows of other processes are refused.
class DataFolderHold : public DataFolderClaim {
 public:
  explicit DataFolderHold(const std::filesystem::path& dataFolder) : DataFolderClaim(dataFolder, Kind::Window) {}
};

// True while a job of this process holds the folder (a window's hold alone
// does not count).
bool DataFolderJobRunning(const std::filesystem::path& dataFolder);

// The lock file inside a data folder.
std::filesystem::path DataFolderLockFile(const std::filesystem::path& dataFolder);
// The data folder of a working database file ("." for a bare file name).
std::filesystem::path DataFolderOf(const std::filesystem::path& dataFile);

}  // namespace sorvex::jobs
