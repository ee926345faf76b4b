/*
 * Runs a long copy on a worker thread while a modal window polls its progress. Event_Open starts
 * the timer and the thread; the work writes its stage and permille into control_, and Tick turns
 * them into a label and a bar position. Cancel only sets a request in control_. When the work
 * returns, the worker posts WorkerDone to the window's thread, which joins the worker and closes
 * the dialog.
 */
#include "core/ui/copy_wait_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace sorvex::ui {

namespace {

// The copy takes most of the time; the check walks every page once more.
constexpr int kCopyShare = 700;

}  // namespace

QString CopyStageText(CopyControl::Stage stage, int permille) {
  // Whole percents, rounded down: 429 gives "42%".
  const QString percent = QString::number(permille / 10) + "%";
  switch (stage) {
    case CopyControl::Stage::Waiting: return "Wachten tot de indexen zijn aangemaakt…";
    case CopyControl::Stage::Copying: return "Kopiëren… " + percent;
    case CopyControl::Stage::Checking: return "Controleren… " + percent;
    case CopyControl::Stage::Finishing: return "Wegschrijven naar de schijf…";
  }
  return {};
}

int CopyBarValue(CopyControl::Stage stage, int permille) {
  switch (stage) {
    case CopyControl::Stage::Waiting: return 0;
    // Copying fills 0 to 700 of the bar and checking the rest: halfway through copying gives 350,
    // halfway through checking 700 + 150 = 850.
    case CopyControl::Stage::Copying: return permille * kCopyShare / 1000;
    case CopyControl::Stage::Checking: return kCopyShare + permille * (1000 - kCopyShare) / 1000;
    case CopyControl::Stage::Finishing: return 1000;
  }
  return 0;
}

CopyWaitWindow::CopyWaitWindow(QWidget* parent, const QString& caption, Work work, int tickMs)
    : WorkDialog(parent), work_(std::move(work)) {
  setObjectName("CopyWaitWindow");
  setWindowTitle("Status");
  setModal(true);
  setFixedSize(600, 180);

  LBtaskDESC = new QLabel(caption, this);
  LBtaskDESC->setObjectName("LBtaskDESC");
  LBtaskDESC->setGeometry(20, 10, 560, 20);
  LBstatus = new QLabel(CopyStageText(CopyControl::Stage::Waiting, 0), this);
  LBstatus->setObjectName("LBstatus");
  LBstatus->setGeometry(20, 40, 560, 20);
  LBstatus->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setGeometry(20, 70, 560, 40);
  ProgressBar->setRange(0, 1000);
  ProgressBar->setValue(0);
  // The bar spans all stages while LBstatus gives the percentage of one stage, so a text on the
  // bar would show a different number.
  ProgressBar->setTextVisible(false);
  PBannuleren = new QPushButton("Annuleren", this);
  PBannuleren->setObjectName("PBannuleren");
  PBannuleren->setGeometry(444, 130, 113, 28);
  PBannuleren->setAutoDefault(false);
  TimerVoortgang = new QTimer(this);
  TimerVoortgang->setObjectName("TimerVoortgang");
  TimerVoortgang->setInterval(tickMs);

  connect(PBannuleren, &QPushButton::clicked, this, [this] { Cancel(); });
  connect(TimerVoortgang, &QTimer::timeout, this, [this] { Tick(); });
}

CopyWaitWindow::~CopyWaitWindow() {
  // A window dropped while its copy runs stops the copy before the thread
  // is joined.
  if (worker_.joinable() && !done_.load()) control_.RequestCancel();
}

// The worker's function takes no stop token, so the stop request that std::jthread makes on
// destruction does not reach the work; only control_ does.
void CopyWaitWindow::Event_Open() {
  TimerVoortgang->start();
  worker_ = std::jthread([this] {
    work_(control_);
    done_.store(true, std::memory_order_release);
    // Queued, so that WorkerDone runs on the window's thread, where widgets may be touched and the
    // worker can be joined.
    QMetaObject::invokeMethod(this, [this] { WorkerDone(); }, Qt::QueuedConnection);
  });
}

void CopyWaitWindow::Tick() {
  // After a cancel the text "Annuleren…" stays until the work has returned.
  if (control_.CancelRequested()) return;
  const auto stage = control_.stage.load();
  const int permille = control_.permille.load();
  LBstatus->setText(CopyStageText(stage, permille));
  ProgressBar->setValue(CopyBarValue(stage, permille));
}

void CopyWaitWindow::Cancel() {
  if (control_.CancelRequested() || closing()) return;
  control_.RequestCancel();
  PBannuleren->setEnabled(false);
  LBstatus->setText("Annuleren…");
}

void CopyWaitWindow::WorkerDone() {
  if (!BeginClosing()) return;
  TimerVoortgang->stop();
  // Posting this call was the worker's last step, so the join hardly waits.
  if (worker_.joinable()) worker_.join();
  // The result is Accepted after a cancel too; cancelled() tells the two apart.
  done(QDialog::Accepted);
}

void RunCopyWindow(QWidget* parent, const QString& caption, const CopyWaitWindow::Work& work) {
  CopyWaitWindow window(parent, caption, work);
  window.exec();
}

}  // namespace sorvex::ui
