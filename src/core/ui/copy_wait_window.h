#pragma once
// The wait window of a long copy (a database exported, parked or restored):
// the copy runs on a thread of its own while this window shows its stage and
// progress from a timer and keeps the program's windows alive. "Annuleren"
// asks the copy to stop; the window closes once it has stopped (a stopped
// copy leaves no file).
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

#include "core/ui/work_dialog.h"
#include "core/working_db_copy.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace sorvex::ui {

class CopyWaitWindow : public WorkDialog {
 public:
  // The work runs on the window's thread and must not touch a widget.
  using Work = std::function<void(CopyControl&)>;
  CopyWaitWindow(QWidget* parent, const QString& caption, Work work, int tickMs = 100);
  ~CopyWaitWindow() override;

  // True once the user asked the copy to stop.
  bool cancelled() const { return control_.CancelRequested(); }

  QLabel* LBtaskDESC;
  QLabel* LBstatus;
  QProgressBar* ProgressBar;
  QPushButton* PBannuleren;
  QTimer* TimerVoortgang;

 private:
  void Event_Open() override;
  void Tick();
  void Cancel();
  void WorkerDone();

  Work work_;
  CopyControl control_;
  std::atomic<bool> done_{false};
  std::jthread worker_;  // last member: joined before the rest goes
};

// Runs the work behind a new wait window shown modally and returns once it
// has ended; the work's own outcome says whether it was cancelled.
void RunCopyWindow(QWidget* parent, const QString& caption, const CopyWaitWindow::Work& work);

// What the window says of a stage and its progress ("Kopiëren… 42%"), and
// where its bar stands (0 to 1000 over the whole copy).
QString CopyStageText(CopyControl::Stage stage, int permille);
int CopyBarValue(CopyControl::Stage stage, int permille);

}  // namespace sorvex::ui
