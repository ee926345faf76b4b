#pragma once
// The modal progress window of an import or export job. It runs the job
// worker on its own thread and polls the job's module properties with its
// timer, shows them by the display rules, and closes itself once the worker
// has announced the end of the job. "Annuleren" asks the job to stop and
// closes the window when the worker has stopped; at the end it reads
// "Sluiten", and an export names the file it wrote.
#include <atomic>
#include <memory>
#include <thread>

#include "core/ui/work_dialog.h"
#include "database/ravavide.h"
#include "jobs/job_worker.h"
#include "jobs/progress_display.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace sorvex::jobs::ui {

// The window polls often and also looks at once when the worker signals its
// end, so it goes as soon as the job is done.
struct StatusTimings {
  int tickMs = 100;             // poll period
  int finishWaitMs = 0;         // end state shown this much longer before closing
  int unrecognisedWaitMs = 0;   // wait before closing on an unrecognised file
};

class StatusADF : public sorvex::ui::WorkDialog {
  Q_OBJECT

 public:
  // The job runs on the given engine object (a new RAVavide when null).
  explicit StatusADF(QWidget* parent = nullptr, std::unique_ptr<RAVavide> engine = nullptr,
                     StatusTimings timings = {});
  ~StatusADF() override;

  // How the job ended; valid once the window has closed.
  const JobOutcome& Outcome() const { return outcome_; }

  QPushButton* PBannuleren;
  QProgressBar* PB;
  QLabel* LBstatus;
  QLabel* LBstatinfo;
  QLabel* LBvantot;
  QTimer* ADFtimer;
  QLabel* LBbestand;
  QLabel* LBfileStatus;

 private:
  void Event_Open() override;
  void ADFtimer_Action();
  void PBannuleren_Action();
  void SwitchTimerOn();
  void WorkerDone();
  void CloseWindow();

  std::unique_ptr<RAVavide> engine_;
  StatusTimings timings_;
  ProgressView view_;
  JobOutcome outcome_;
  std::atomic<bool> workerDone_{false};
  bool cancelling_ = false;
  bool finished_ = false;
  std::jthread ThreadADF;  // last member: stopped and joined before the rest goes
};

}  // namespace sorvex::jobs::ui
