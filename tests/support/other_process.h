#pragma once
// A second process for tests of what two processes share: a child that
// holds a data folder the way an open window does until it is killed, and a
// child killed with SIGKILL halfway through a change of a database.
// Header-only; the children do nothing but that and never return.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/db.h"
#include "jobs/data_folder_lock.h"

namespace sorvex::test {

class FolderHolderProcess {
 public:
  // Returns once the child holds the folder (held() false when it could
  // not); window: it holds it as a window does, else as a tool.
  FolderHolderProcess(const std::filesystem::path& folder, const std::string& name, bool window = true) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      jobs::SetDataFolderHolderName(name, window);
      jobs::DataFolderHold hold(folder);
      const char answer = hold.held() ? '1' : '0';
      [[maybe_unused]] const auto n = ::write(fds[1], &answer, 1);
      if (!hold.held()) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    char answer = '0';
    if (pid_ > 0 && ::read(fds[0], &answer, 1) == 1) held_ = answer == '1';
    ::close(fds[0]);
  }
  ~FolderHolderProcess() { Kill(); }
  FolderHolderProcess(const FolderHolderProcess&) = delete;
  FolderHolderProcess& operator=(const FolderHolderProcess&) = delete;

  bool held() const { return held_; }
  pid_t pid() const { return pid_; }
  // Killed as a crash or the task manager would: nothing of it runs after.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// A child opens the database for writing, runs the statements inside one
// transaction and is killed before it commits, leaving its journal behind.
// True when it died by the signal.
inline bool KillWriterMidChange(const std::filesystem::path& database, const std::string& statements) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      db::Connection c(database, db::OpenMode::ReadWrite);
      c.exec("BEGIN IMMEDIATE");
      c.exec(statements);
      // Killed with the connection open: nothing rolls back.
      ::raise(SIGKILL);
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(3);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace sorvex::test
