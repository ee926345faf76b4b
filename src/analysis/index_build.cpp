#include "analysis/index_build.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/analysis_indexes.h"
#include "core/background_writes.h"
#include "core/db.h"
#include "database/query_indexes.h"
#include "database/task_control.h"
#include "database/temp_storage.h"

namespace sorvex::analysis {

namespace {

struct Build {
  // Start and stop one at a time, so two stoppers never join one thread.
  std::mutex lifecycle;
  std::mutex mu;
  std::condition_variable ended;
  std::thread thread;                               // lifecycle
  std::shared_ptr<database::TaskControl> control;   // mu
  std::filesystem::path database;                   // mu: the file being built on
  sqlite3* handle = nullptr;                        // mu: the open connection, for an interrupt
  bool running = false;                             // mu
  IndexWaitDisplay display;                         // mu
  IndexBuildStartHook startHook;                    // mu

  ~Build();
};

void Stop(Build& b) {
  std::lock_guard life(b.lifecycle);
  if (!b.thread.joinable()) return;
  {
    std::lock_guard lock(b.mu);
    if (b.control) b.control->RequestCancel();
    if (b.handle) sqlite3_interrupt(b.handle);
  }
  b.thread.join();
  std::lock_guard lock(b.mu);
  b.control.reset();
}

// A program that ends without stopping the build still leaves no thread.
Build::~Build() { Stop(*this); }

Build& State() {
  static Build b;
  return b;
}

// The connection's handle is known to stoppers only while it is open.
class HandleShown {
 public:
  HandleShown(Build& b, db::Connection& c) : b_(b) {
    std::lock_guard lock(b_.mu);
    b_.handle = c.handle();
  }
  ~HandleShown() {
    std::lock_guard lock(b_.mu);
    b_.handle = nullptr;
  }
  HandleShown(const HandleShown&) = delete;
  HandleShown& operator=(const HandleShown&) = delete;

 private:
  Build& b_;
};

// Set on the build's own thread.
thread_local bool tBuildThread = false;

void RunBuild(const std::filesystem::path& database, std::shared_ptr<database::TaskControl> control,
              IndexBuildStartHook hook, IndexBuildFailures onFailures) {
  Build& b = State();
  // The build's own connection passes the gate that waits for the build.
  tBuildThread = true;
  std::vector<std::string> failures;
  try {
    if (hook) hook(*control);
    if (!control->CancelRequested()) {
      db::Connection c(database, db::OpenMode::ReadWrite);
      HandleShown shown(b, c);
      // Statements see a stop within a few thousand steps; an interrupt
      // ends one that is sorting.
      database::CancelScope scope(c, *control);
      failures = TryCreateAnalysisIndexes(c, control.get());
      // The writers' journal index too, here rather than before the data
      // is shown; a writer that finds it missing makes it itself.
      if (!control->CancelRequested()) {
        try {
          // Sorted as the analyses' indexes are, on worker threads: in one
          // thread its sort alone held the first analysis a second or two.
          const database::IndexBuildSettings sorting(c);
          database::CreateQueryIndexes(c);
        } catch (const database::TaskCancelled&) {
          throw;
        } catch (const db::Error& e) {
          failures.push_back(std::string(SVX_JOURNAL_INDEX_NAME) + ": " + e.what());
        }
      }
    }
  } catch (const database::TaskCancelled&) {
  } catch (const db::Error& e) {
    failures.push_back(e.what());
  } catch (const std::bad_alloc&) {
    // Nothing may escape the thread: the data stands, the analyses read the
    // tables without what the build could not make.
    failures.push_back("niet genoeg werkgeheugen om de indexen op te bouwen");
  } catch (const std::exception& e) {
    failures.push_back(std::string("de indexen konden niet worden opgebouwd: ") + e.what());
  }
  // A stopped build reports nothing: what it left out is built later.
  if (!control->CancelRequested() && !failures.empty() && onFailures) {
    try {
      onFailures(failures);
    } catch (...) {
      // The report could not take it (no memory): the build still ends.
    }
  }
  {
    std::lock_guard lock(b.mu);
    b.running = false;
  }
  b.ended.notify_all();
}

std::atomic<int> gWaiters{0};

void WaitPlain(Build& b) {
  std::unique_lock lock(b.mu);
  if (!b.running) return;
  ++gWaiters;
  b.ended.wait(lock, [&b] { return !b.running; });
  --gWaiters;
}

thread_local bool tShowingWait = false;

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  std::error_code ea, eb;
  const auto ca = std::filesystem::weakly_canonical(a, ea), cb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

// Every write to the file being built on and every copy of it waits here
// (the wait window on the window thread); other files pass at once.
void Gate(const std::filesystem::path& file) {
  if (tBuildThread) return;
  Build& b = State();
  std::filesystem::path building;
  {
    std::lock_guard lock(b.mu);
    if (!b.running) return;
    building = b.database;
  }
  if (!SameFile(file, building)) return;
  WaitForIndexBuild();
}

}  // namespace

void StartIndexBuild(const std::filesystem::path& database, IndexBuildFailures onFailures) {
  Build& b = State();
  static std::once_flag gateInstalled;
  std::call_once(gateInstalled, [] { db::SetBackgroundWriteGate(Gate); });
  Stop(b);
  std::lock_guard life(b.lifecycle);
  auto control = std::make_shared<database::TaskControl>();
  IndexBuildStartHook hook;
  {
    std::lock_guard lock(b.mu);
    b.control = control;
    b.database = database;
    b.running = true;
    hook = b.startHook;
  }
  b.thread = std::thread(RunBuild, database, control, std::move(hook), std::move(onFailures));
}

void StopIndexBuild() { Stop(State()); }

bool IndexBuildRunning() {
  Build& b = State();
  std::lock_guard lock(b.mu);
  return b.running;
}

void WaitForIndexBuild() {
  // The build never waits for itself.
  if (tBuildThread) return;
  Build& b = State();
  IndexWaitDisplay display;
  {
    std::lock_guard lock(b.mu);
    if (!b.running) return;
    display = b.display;
  }
  // A wait inside the display's own wait (its event loop) blocks instead.
  // Whatever the display did, the build has ended when this returns.
  if (display && !tShowingWait) {
    tShowingWait = true;
    try {
      display();
    } catch (...) {
    }
    tShowingWait = false;
  }
  WaitPlain(b);
}

IndexBuildProgress CurrentIndexBuildProgress() {
  Build& b = State();
  std::lock_guard lock(b.mu);
  if (!b.control || !b.running) return {};
  return {b.control->iUITVcount.load(), b.control->iUITVtotaal.load()};
}

int IndexBuildWaiters() { return gWaiters.load(); }

void SetIndexWaitDisplay(IndexWaitDisplay display) {
  Build& b = State();
  std::lock_guard lock(b.mu);
  b.display = std::move(display);
}

void SetIndexBuildStartHook(IndexBuildStartHook hook) {
  Build& b = State();
  std::lock_guard lock(b.mu);
  b.startHook = std::move(hook);
}

}  // namespace sorvex::analysis
