#pragma once
// The numbered tasks of the task window: their captions, what each runs on
// the window's worker thread, and what the window's timer shows of them. The
// window itself (ui/) only wires this to its controls.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "database/task_control.h"
#include "filters/filter_definition.h"

namespace sorvex::filters {

// Where the timer takes the progress of a task from.
enum class ProgressSource {
  None,            // caption, the time it has run and a busy bar
  Window,          // the window's count and total
  WindowVsJob,     // the job's current row against the window's total
  Job,             // the job's current row and total
  JobWithFile,     // as Job, and the file being read
  JobWithTerm,     // as Job, and the search term in the caption
  WindowWithAction,  // as Window, caption = the step text and the field
};

struct TaskEntry {
  std::int64_t code;
  std::string_view caption;  // empty: none is set
  std::int64_t phaseAtOpen;
  ProgressSource progress;
};

// The wait for the analyses' index build after an import.
inline constexpr std::int64_t kIndexWaitTask = 93;
// The merge of the administrations read together into the first one.
inline constexpr std::int64_t kMergeTask = 53;
// A column added to a shown list from the working database; the viewer
// installs its body for the time it runs.
inline constexpr std::int64_t kColumnTask = 94;
// A fed list put in the order of one of its columns; installed likewise.
inline constexpr std::int64_t kSortTask = 95;
// Every row of a shown list copied as text for the clipboard; installed likewise.
inline constexpr std::int64_t kCopyTask = 96;
// A pivot of a shown list by one of its columns; installed likewise.
inline constexpr std::int64_t kPivotTask = 97;
// Any other result derived from every row of a shown list; installed likewise.
inline constexpr std::int64_t kListTask = 98;

// The seventeen codes; nullopt for any other.
std::optional<TaskEntry> FindTask(std::int64_t code);

// The window's own properties, shared by its worker and its timer.
struct TaskState {
  std::atomic<std::int64_t> iUITVfase{0};  // 0 new, 1 opened, 2 working, 3 finished
  database::TaskControl control;           // count, total, cancel
  // Inputs the worker may not take from the windows: copied at opening.
  FilterDefinition filter;
};

// How a task ended, and what the user is told about it (empty: nothing;
// callers give their own success message).
struct TaskResult {
  database::TaskEnd end = database::TaskEnd::Completed;
  std::string message;
};

// A task's work on the worker thread. Tasks of subsystems that arrive later
// install theirs; tests install stubs.
using TaskBody = std::function<database::TaskOutcome(TaskState&)>;
// Returns the body it replaces (empty when the code had none), so a caller
// can put it back.
TaskBody InstallTaskBody(std::int64_t code, TaskBody body);

// A body installed under its code for as long as the scope lives; the one
// it replaced comes back afterwards.
class TaskBodyScope {
 public:
  TaskBodyScope(std::int64_t code, TaskBody body) : code_(code), previous_(InstallTaskBody(code, std::move(body))) {}
  ~TaskBodyScope() { InstallTaskBody(code_, std::move(previous_)); }
  TaskBodyScope(const TaskBodyScope&) = delete;
  TaskBodyScope& operator=(const TaskBodyScope&) = delete;

 private:
  std::int64_t code_;
  TaskBody previous_;
};
// Whether the code has a body to run.
bool TaskAvailable(std::int64_t code);

// Open event: the task's caption (empty for none) and phase; for the Excel
// and CSV imports also the job status "EXL".
std::string OpenTask(std::int64_t code, TaskState& state);

// The worker: runs the task of the code with its phases and always ends with
// phase 3, also after an error, an unknown code or a task that is not
// available yet.
TaskResult RunTaskCode(std::int64_t code, TaskState& state);

// What the window shows; the timer changes only what a tick sets.
// A bar that shows work going on without a known end.
inline constexpr double kBusyBar = -1;

struct TaskView {
  std::string caption;
  std::string status = " /";
  double bar = 0;  // percent, or kBusyBar
  std::string files;
};

// One tick of the timer. secondsOpen: whole seconds since the window opened.
// True when the window should close.
bool TaskTick(std::int64_t code, TaskState& state, std::int64_t secondsOpen, TaskView& view);

}  // namespace sorvex::filters
