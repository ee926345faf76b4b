#pragma once
// The analyses' indexes and line sums are built in the background once a
// read job has put the new working database in place: the data is shown at
// once and the build runs on its own thread and connection. An analysis
// waits for a running build instead of building a second copy or running
// without; a close, a new import or another database stops it first. While
// it runs, every connection that opens its database for writing and every
// copy of it waits for it (core/background_writes.h), on the window thread
// behind the wait display.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sorvex::database {
class TaskControl;
}

namespace sorvex::analysis {

// The database's message of each index that could not be made.
using IndexBuildFailures = std::function<void(const std::vector<std::string>&)>;

// Starts the build on the database. A build still running is stopped first.
// Failures go to onFailures, on the build's thread (the first analysis tries
// again); a stopped build reports none.
void StartIndexBuild(const std::filesystem::path& database, IndexBuildFailures onFailures);

// Stops a running build and waits for its thread. Each index and the line
// sums are made in one transaction, so what was not finished is not there at
// all; the next analysis builds it. Nothing happens when no build runs.
void StopIndexBuild();

// True while a build runs.
bool IndexBuildRunning();

// Returns once no build runs (at once when none does). With a wait display
// installed it shows the wait; otherwise it blocks.
void WaitForIndexBuild();

// Steps done and in all of the running build (indexes and sums).
struct IndexBuildProgress {
  std::int64_t done = 0;
  std::int64_t total = 0;
};
IndexBuildProgress CurrentIndexBuildProgress();

// Threads that are blocked until the running build has ended (a task's
// worker whose write waits at the gate): its window shows the build's
// progress meanwhile.
int IndexBuildWaiters();

// The window's way of showing a wait: called on the waiting thread while a
// build runs, it shows the wait until the build has ended, or returns at once
// when it cannot show anything on that thread (the caller then blocks).
using IndexWaitDisplay = std::function<void()>;
void SetIndexWaitDisplay(IndexWaitDisplay display);

// For tests: called on the build's thread before it opens the database,
// with the build's control (cancelled once a stop is asked).
using IndexBuildStartHook = std::function<void(const database::TaskControl&)>;
void SetIndexBuildStartHook(IndexBuildStartHook hook);

}  // namespace sorvex::analysis
