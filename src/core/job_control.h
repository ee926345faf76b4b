#pragma once
// Stopping the running import or export job. Nobody kills a worker thread:
// the job's readers and writers poll StopRequested() at least every few
// thousand rows, roll back what they started and return (or throw Stopped,
// which the job boundary catches). One job runs at a time, so the requests
// are process-wide, like the job descriptor itself.
//
// Contract for readers and writers called by a job:
// - report phase and counters in DeclaratiesADF as they go, and set
//   DeclaratiesADF::bADFklaar at the end of a call that completed;
// - on a failure they cannot go on from, add their block to the error report
//   (ErrorModule::bIsError) and call RequestAbort() (or throw): the job then
//   ends after the call returns, without later passes or the import summary;
// - on a cancel, leave nothing that looks complete (roll back, remove a
//   partly written output file) and return.
// The job worker alone announces the end of a job to the progress window.
#include <exception>

namespace sorvex::job {

// Clears both requests; the job worker calls it when a job starts.
void BeginJob();

// The user's cancel (progress window button).
void RequestCancel();
bool CancelRequested();

// A reader or writer that reported a failure asks the job to end.
void RequestAbort();
bool AbortRequested();

// Either request: long loops poll this.
bool StopRequested();

// Thrown to leave a deep loop on a stop request; caught at the job boundary.
class Stopped : public std::exception {
 public:
  const char* what() const noexcept override;
};

// Throws Stopped when a stop was requested.
void ThrowIfStopped();

}  // namespace sorvex::job
