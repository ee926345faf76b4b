#include "database/task_control.h"

#include <sqlite3.h>

#include <new>
#include <string>

#include "core/background_writes.h"
#include "core/db.h"
#include "core/module_state.h"

namespace sorvex::database {

namespace {

int StopWhenCancelled(void* control) {
  return static_cast<const TaskControl*>(control)->CancelRequested() ? 1 : 0;
}

}  // namespace

CancelScope::CancelScope(db::Connection& conn, const TaskControl& control) : conn_(conn) {
  // Every few thousand virtual-machine steps: cheap, and well under a second.
  sqlite3_progress_handler(conn_.handle(), 4000, &StopWhenCancelled,
                           const_cast<TaskControl*>(&control));
}

CancelScope::~CancelScope() {
  if (conn_.isOpen()) sqlite3_progress_handler(conn_.handle(), 0, nullptr, nullptr);
}

void ThrowIfCancelled(const TaskControl& control) {
  if (control.CancelRequested()) throw TaskCancelled{};
}

std::filesystem::path WorkingDatabaseFile() { return DECLenFUNCTIES::fappDATA / "data.sqlite"; }

bool OpenForTask(const std::filesystem::path& file, db::Connection& conn) {
  try {
    conn = db::Connection(file, db::OpenMode::ReadWrite);
    return true;
  } catch (const db::Error&) {
    return false;
  }
}

TaskOutcome OutcomeOfException(const TaskControl& control, std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const TaskCancelled&) {
    return {TaskEnd::Cancelled, {}, 0};
  } catch (const db::Error& err) {
    if (err.code() == SQLITE_INTERRUPT || control.CancelRequested()) return {TaskEnd::Cancelled, {}, 0};
    // Shown to the user: Dutch, also where SQLite's text is English.
    return {TaskEnd::Failed, db::UserCause(err), 0};
  } catch (const std::bad_alloc&) {
    // The task's transaction is rolled back: the data stays as it was.
    return {TaskEnd::Failed, std::string(kOutOfMemoryCause), 0};
  } catch (const std::exception& err) {
    return {TaskEnd::Failed, std::string("De bewerking is afgebroken: ") + err.what(), 0};
  }
}

}  // namespace sorvex::database
