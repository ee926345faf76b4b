/*
 * Two process-wide atomic flags carry stop requests to the polling worker. A request stays set
 * until BeginJob clears both.
 */
#include "core/job_control.h"

#include <atomic>

namespace sorvex::job {

namespace {
std::atomic<bool> cancelRequested{false};
std::atomic<bool> abortRequested{false};
}  // namespace

void BeginJob() {
  cancelRequested.store(false);
  abortRequested.store(false);
}

void RequestCancel() { cancelRequested.store(true); }
// Relaxed is enough: the poll needs the flag alone and reads no other data on the strength of it.
bool CancelRequested() { return cancelRequested.load(std::memory_order_relaxed); }

void RequestAbort() { abortRequested.store(true); }
bool AbortRequested() { return abortRequested.load(std::memory_order_relaxed); }

bool StopRequested() { return CancelRequested() || AbortRequested(); }

const char* Stopped::what() const noexcept { return "job stopped"; }

void ThrowIfStopped() {
  if (StopRequested()) throw Stopped();
}

}  // namespace sorvex::job
