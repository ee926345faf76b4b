#pragma once
// The modal task window: runs the numbered task of
// DECLenFUNCTIES::iTaskprogressBar on its worker thread, shows its progress
// from a 500 ms timer and closes once the task has ended. "Annuleren" asks
// the task to stop; the window closes as soon as it has stopped (a task that
// changes data rolls back first).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "core/ui/work_dialog.h"
#include "filters/task_runner.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace sorvex::filters::ui {

struct TaskWindowTimings {
  int tickMs = 500;
};

class WindowSTATUSgeneral : public sorvex::ui::WorkDialog {
  Q_OBJECT

 public:
  explicit WindowSTATUSgeneral(QWidget* parent = nullptr, TaskWindowTimings timings = {});
  ~WindowSTATUSgeneral() override;

  // How the task ended; valid once the window has closed.
  const TaskResult& Result() const { return result_; }
  TaskState& State() { return state_; }

  QLabel* LBstatus;
  QProgressBar* ProgressBaruitv;
  QPushButton* PushButton1;
  QLabel* LBtaskDESC;
  QLabel* LBfiles;
  QTimer* TimerUitvoer;

 private:
  void Event_Open() override;
  void TimerUitvoer_Action();
  void PushButton1_Action();
  void WorkerDone();
  void CloseWindow();
  void ShowView();

  TaskWindowTimings timings_;
  std::int64_t code_ = 0;
  std::chrono::steady_clock::time_point dStartDatumTijd;
  TaskState state_;
  TaskView view_;
  TaskResult result_;
  std::atomic<bool> workerDone_{false};
  bool cancelling_ = false;
  std::jthread THREADuitvoer;  // last member: joined before the rest goes
};

// Shows a new task window modally for the task code in
// DECLenFUNCTIES::iTaskprogressBar and, once it has closed, tells the user
// through the notifier when the task failed, was not available or was
// cancelled after changing data.
TaskResult RunTaskWindow(QWidget* parent = nullptr, TaskWindowTimings timings = {});

// Lets an analysis that waits for the index build after an import show the
// wait ("Indexen worden aangemaakt…") in a task window on the window thread;
// a worker thread waits without one.
void InstallIndexWaitWindow(TaskWindowTimings timings = {});

}  // namespace sorvex::filters::ui
