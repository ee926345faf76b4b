#pragma once
// One job at a time per data folder: a job (window or command line) holds an
// exclusive lock on a file in the data folder for as long as it runs, so a
// second job can never read into or replace the working database under the
// first. The lock goes with the process, also when it is killed.
#include <filesystem>
#include <string>

namespace sorvex::jobs {

class DataFolderLock {
 public:
  // Tries once, without waiting; creates the folder when it is missing.
  explicit DataFolderLock(const std::filesystem::path& dataFolder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // When not held: what to tell the user (Dutch).
  const std::string& problem() const { return problem_; }

 private:
  int fd_ = -1;
  std::string problem_;
};

// The lock file inside a data folder.
std::filesystem::path DataFolderLockFile(const std::filesystem::path& dataFolder);
// The data folder of a working database file ("." for a bare file name).
std::filesystem::path DataFolderOf(const std::filesystem::path& dataFile);

}  // namespace sorvex::jobs
