#pragma once
// The job worker: carries out the import or export that the job descriptor
// (DeclaratiesADF) describes, on the progress window's worker thread. It
// holds the data folder's lock, orders the input files, recognises and
// checks every one of them before anything is read, reads them into a new
// working database beside the current one (which it replaces only when the
// whole read has succeeded: several files are one unit), calls the readers
// or the writer of the engine object and writes the import summary. It
// shows nothing: the window's timer polls the job's module properties.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class RAVavide;

namespace sorvex::jobs {

enum class JobEnd {
  Completed,     // every reader or the writer ran to its end
  Unrecognised,  // the one input file was not recognised (among several it fails the read, named)
  Cancelled,     // the user cancelled
  Failed,        // something failed; the error report says what
  Nothing,       // no action, or no input file
};

struct JobOutcome {
  JobEnd end = JobEnd::Nothing;
  bool databaseReplaced = false;  // the newly read database took the place of the working database
  std::string message;            // Unrecognised: what the user is told about the file
};

// Runs the job on a fresh engine object. switchTimerOn is called where the
// progress window's poll timer is to start (before every reader and writer,
// and on an unrecognised file). The caller clears the stop requests
// (job::BeginJob) before it starts the worker. At the very end, after the
// summary, DeclaratiesADF::bADFklaar is set (release) and switchTimerOn is
// called once more, whatever way the job ended; nothing is thrown.
// A write job's output target is checked before the writer runs.
JobOutcome RunJob(RAVavide& engine, const std::function<void()>& switchTimerOn);

// How one call of a reader or writer ended.
enum class CallResult { Completed, Stopped, Failed };

// Calls the reader of a read code or the writer of an export code with the
// finished flag cleared. A failure it did not report itself (an exception,
// or a failed return without a word in the error report) is reported here;
// fileName names the input or output file in that report.
CallResult CallReader(RAVavide& engine, const std::string& readCode, bool addRelationType,
                      const std::string& fileName);
CallResult CallWriter(RAVavide& engine, const std::string& exportCode, const std::string& fileName);

// Sorts files by name (without folder) ignoring case; equal names keep
// their order.
void SortByName(std::vector<std::filesystem::path>& files);

}  // namespace sorvex::jobs
