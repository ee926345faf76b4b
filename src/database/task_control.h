#pragma once
// Progress, cancelling and outcome of a maintenance task on the working
// database. The task window owns a TaskControl, hands it to the task on its
// worker thread and polls the counters from its timer; its cancel button asks
// the task to stop. A task stops at the next poll (long statements are
// interrupted), rolls back and reports Cancelled: the data are then as before.
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/db.h"
#include "core/guarded.h"

namespace sorvex::database {

class TaskControl {
 public:
  // Steps done and steps in all; written by the task, read by the timer.
  std::atomic<std::int64_t> iUITVcount{0};
  std::atomic<std::int64_t> iUITVtotaal{0};
  // What the task is doing, for tasks that show a text.
  Guarded<std::string> sActie;

  void RequestCancel() { cancel_.store(true, std::memory_order_release); }
  bool CancelRequested() const { return cancel_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> cancel_{false};
};

enum class TaskEnd {
  Completed,  // the work is done
  NotOpened,  // the working database could not be opened: nothing changed
  Cancelled,  // stopped on request: nothing changed
  Failed,     // a statement failed: nothing changed; error holds its cause in Dutch
};

struct TaskOutcome {
  TaskEnd end = TaskEnd::Completed;
  std::string error;        // the cause in Dutch (Failed), or why a finished task is incomplete
  std::int64_t count = 0;   // what the task counts, where it counts something
  bool ok() const { return end == TaskEnd::Completed; }
};

// Interrupts the connection's running statement once a cancel is requested;
// the statement then fails with SQLITE_INTERRUPT. Removed on destruction.
class CancelScope {
 public:
  CancelScope(db::Connection& conn, const TaskControl& control);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  db::Connection& conn_;
};

// Thrown by a task's own loops when a cancel was requested.
struct TaskCancelled {};
void ThrowIfCancelled(const TaskControl& control);

// data.sqlite in the data folder.
std::filesystem::path WorkingDatabaseFile();

// Opens the working database for a task (after a background build on it has
// ended, core/background_writes.h); false when it cannot be opened.
bool OpenForTask(const std::filesystem::path& file, db::Connection& conn);

// What a task's exception means: TaskCancelled and interrupted statements
// become Cancelled (so does any failure after a cancel request), db::Error
// becomes Failed with its cause in Dutch (db::UserCause). Others are thrown again.
TaskOutcome OutcomeOfException(const TaskControl& control, std::exception_ptr e);

// The cause of a task that ran out of memory, as the user reads it.
inline constexpr std::string_view kOutOfMemoryCause =
    "Er was niet genoeg werkgeheugen voor deze bewerking; ze is afgebroken en de gegevens zijn ongewijzigd.";

// Runs a task body, turning what it throws into an outcome.
template <typename Body>
TaskOutcome RunTask(const TaskControl& control, Body&& body) {
  try {
    return body();
  } catch (...) {
    return OutcomeOfException(control, std::current_exception());
  }
}

// Opens the database file for a task, resets the counters and runs
// body(connection) with cancelling on; NotOpened when the file cannot be
// opened (nothing is created).
template <typename Body>
TaskOutcome RunOnDatabase(const std::filesystem::path& file, TaskControl& control, Body&& body) {
  db::Connection conn;
  if (!OpenForTask(file, conn)) return {TaskEnd::NotOpened, {}, 0};
  control.iUITVcount = 0;
  control.iUITVtotaal = 0;
  return RunTask(control, [&] {
    CancelScope scope(conn, control);
    return body(conn);
  });
}

}  // namespace sorvex::database
