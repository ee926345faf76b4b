/*
 * Runs one numbered task on a worker thread behind a modal dialog. Event_Open copies the task
 * number, prepares the shared state_ and starts a timer and the worker, which works on state_ and
 * leaves its outcome in result_. Each tick turns the state into view_, and ShowView puts that on
 * screen. The window closes through CloseWindow, either from a tick when TaskTick says so or,
 * after a cancel, once the worker is done. result_ may be read only after the worker has been
 * joined.
 */
#include "filters/ui/window_status_general.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "analysis/index_build.h"

#include "core/module_state.h"
#include "core/user_notifier.h"

namespace sorvex::filters::ui {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry, Qt::Alignment align) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setGeometry(geometry);
  l->setAlignment(align | Qt::AlignVCenter);
  return l;
}

}  // namespace

WindowSTATUSgeneral::WindowSTATUSgeneral(QWidget* parent, TaskWindowTimings timings)
    : WorkDialog(parent), timings_(timings) {
  setObjectName("WindowSTATUSgeneral");
  setWindowTitle("Status");
  setModal(true);
  setFixedSize(600, 252);

  LBstatus = MakeLabel(this, "LBstatus", " /", {178, 50, 241, 20}, Qt::AlignHCenter);
  ProgressBaruitv = new QProgressBar(this);
  ProgressBaruitv->setObjectName("ProgressBaruitv");
  ProgressBaruitv->setGeometry(20, 106, 560, 40);
  ProgressBaruitv->setRange(0, 100);
  ProgressBaruitv->setValue(0);
  ProgressBaruitv->setTextVisible(false);
  PushButton1 = new QPushButton("Annuleren", this);
  PushButton1->setObjectName("PushButton1");
  PushButton1->setGeometry(444, 193, 113, 20);
  // Push buttons in a QDialog are auto-default, so without this Enter could cancel the task.
  PushButton1->setAutoDefault(false);
  PushButton1->setDefault(false);
  LBtaskDESC = MakeLabel(this, "LBtaskDESC", QString(), {20, 10, 515, 20}, Qt::AlignLeft);
  LBfiles = MakeLabel(this, "LBfiles", QString(), {76, 193, 241, 20}, Qt::AlignHCenter);
  TimerUitvoer = new QTimer(this);
  TimerUitvoer->setObjectName("TimerUitvoer");
  TimerUitvoer->setInterval(timings_.tickMs);

  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(TimerUitvoer, &QTimer::timeout, this, [this] { TimerUitvoer_Action(); });
}

WindowSTATUSgeneral::~WindowSTATUSgeneral() {
  // A window dropped while its task runs stops the task before the thread
  // is joined.
  if (THREADuitvoer.joinable() && !workerDone_.load()) state_.control.RequestCancel();
}

void WindowSTATUSgeneral::Event_Open() {
  dStartDatumTijd = std::chrono::steady_clock::now();
  // Copied once, so the worker and the ticks keep the same task even if the global number changes
  // later.
  code_ = DECLenFUNCTIES::iTaskprogressBar.load();
  LBfiles->setText(QString());
  view_.caption = OpenTask(code_, state_);
  LBtaskDESC->setText(QString::fromStdString(view_.caption));
  // The worker reads no window: what it needs of the filter dialog is taken
  // now, on this thread.
  if (code_ == 1) state_.filter = FilterDefinition::FromModuleState();
  // Busy from the first moment; the first tick shows the counts.
  if (FindTask(code_)) ProgressBaruitv->setRange(0, 0);
  TimerUitvoer->start();
  THREADuitvoer = std::jthread([this] {
    // result_ is written before the release store, so whoever sees workerDone_ set through an
    // acquire load also sees the result. The queued call runs on the window's thread.
    result_ = RunTaskCode(code_, state_);
    workerDone_.store(true, std::memory_order_release);
    QMetaObject::invokeMethod(this, [this] { WorkerDone(); }, Qt::QueuedConnection);
  });
}

void WindowSTATUSgeneral::ShowView() {
  LBtaskDESC->setText(QString::fromStdString(view_.caption));
  LBstatus->setText(QString::fromStdString(view_.status));
  // A negative bar has no share to show: the range 0 to 0 makes Qt draw a busy bar. A bar of 40
  // brings back 0 to 100 and shows 40.
  if (view_.bar < 0) {
    ProgressBaruitv->setRange(0, 0);
  } else {
    ProgressBaruitv->setRange(0, 100);
    ProgressBaruitv->setValue(static_cast<int>(view_.bar));
  }
  LBfiles->setText(QString::fromStdString(view_.files));
}

void WindowSTATUSgeneral::TimerUitvoer_Action() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - dStartDatumTijd).count();
  // Read before TaskTick gets the same state, so the repaint below goes by the phase in which the
  // tick began.
  const bool working = state_.iUITVfase.load() == 2;
  if (TaskTick(code_, state_, seconds, view_)) {
    CloseWindow();
    return;
  }
  ShowView();
  if (working) ProgressBaruitv->repaint();
}

void WindowSTATUSgeneral::PushButton1_Action() {
  if (cancelling_ || closing()) return;
  cancelling_ = true;
  PushButton1->setEnabled(false);
  TimerUitvoer->stop();
  state_.control.RequestCancel();
  // If the worker finished before the click, its WorkerDone call may already have run and done
  // nothing, and the timer is now stopped, so the window has to close here.
  if (workerDone_.load(std::memory_order_acquire)) CloseWindow();
}

void WindowSTATUSgeneral::WorkerDone() {
  // Without a cancel the close is left to the next tick, where TaskTick decides.
  if (cancelling_) CloseWindow();
}

void WindowSTATUSgeneral::CloseWindow() {
  if (!BeginClosing()) return;
  TimerUitvoer->stop();
  // Waits for the worker to end, so result_ is complete before exec() returns.
  if (THREADuitvoer.joinable()) THREADuitvoer.join();
  done(QDialog::Accepted);
}

TaskResult RunTaskWindow(QWidget* parent, TaskWindowTimings timings) {
  WindowSTATUSgeneral window(parent, timings);
  window.exec();
  const TaskResult result = window.Result();
  if (!result.message.empty()) Notifier().Message(result.message);
  return result;
}

void InstallIndexWaitWindow(TaskWindowTimings timings) {
  analysis::SetIndexWaitDisplay([timings] {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    // Event_Open takes its task from this global, so the number must be set before the window
    // opens; the old one is put back afterwards.
    const std::int64_t before = DECLenFUNCTIES::iTaskprogressBar.exchange(kIndexWaitTask);
    RunTaskWindow(QApplication::activeWindow(), timings);
    DECLenFUNCTIES::iTaskprogressBar = before;
  });
}

}  // namespace sorvex::filters::ui
