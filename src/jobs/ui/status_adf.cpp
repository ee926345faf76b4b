#include "jobs/ui/status_adf.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "core/job_control.h"
#include "core/module_state.h"
#include "core/text.h"
#include "core/user_notifier.h"
#include "database/ravavide.h"
#include "jobs/job_codes.h"

namespace sorvex::jobs::ui {

namespace ADF = DeclaratiesADF;

namespace {

bool IsWrite(const std::string& action) { return sorvex::EqualsNoCase(action, kWrite); }

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry, bool bold,
                  bool centred) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setGeometry(geometry);
  QFont f = l->font();
  f.setBold(bold);
  l->setFont(f);
  l->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
  return l;
}

}  // namespace

StatusADF::StatusADF(QWidget* parent, std::unique_ptr<RAVavide> engine, StatusTimings timings)
    : WorkDialog(parent),
      engine_(engine ? std::move(engine) : std::make_unique<RAVavide>()),
      timings_(timings) {
  setObjectName("StatusADF");
  setWindowTitle("StatusADF");
  setModal(true);
  setFixedSize(472, 220);

  PBannuleren = new QPushButton("Annuleren", this);
  PBannuleren->setObjectName("PBannuleren");
  PBannuleren->setGeometry(381, 179, 80, 22);
  PBannuleren->setDefault(true);
  PB = new QProgressBar(this);
  PB->setObjectName("PB");
  PB->setGeometry(20, 131, 432, 29);
  PB->setRange(0, 100);
  PB->setValue(0);
  PB->setTextVisible(false);
  LBstatus = MakeLabel(this, "LBstatus", "Huidige proces", {20, 8, 100, 20}, true, false);
  LBstatinfo = MakeLabel(this, "LBstatinfo", " ", {20, 40, 432, 20}, false, false);
  LBvantot = MakeLabel(this, "LBvantot", "0 / 0", {140, 99, 193, 20}, true, true);
  ADFtimer = new QTimer(this);
  ADFtimer->setObjectName("ADFtimer");
  ADFtimer->setInterval(timings_.tickMs);
  LBbestand = MakeLabel(this, "LBbestand", "Bestand", {28, 180, 100, 20}, true, false);
  LBfileStatus = MakeLabel(this, "LBfileStatus", "0 / 0", {186, 180, 100, 20}, true, true);

  connect(PBannuleren, &QPushButton::clicked, this, [this] { PBannuleren_Action(); });
  connect(ADFtimer, &QTimer::timeout, this, [this] { ADFtimer_Action(); });
}

StatusADF::~StatusADF() {
  if (ThreadADF.joinable() && !workerDone_.load()) job::RequestCancel();
}

void StatusADF::Event_Open() {
  int x = 0, y = 0;
  if (CentreOn(ADF::iADFSCRxtop.load(), ADF::iADFSCRytop.load(), ADF::iADFSCRwidth.load(),
               ADF::iADFSCRheight.load(), width(), height(), x, y))
    move(x, y);

  job::BeginJob();
  ThreadADF = std::jthread([this] {
    outcome_ = RunJob(*engine_, [this] {
      QMetaObject::invokeMethod(this, [this] { SwitchTimerOn(); }, Qt::QueuedConnection);
    });
    workerDone_.store(true, std::memory_order_release);
    QMetaObject::invokeMethod(this, [this] { WorkerDone(); }, Qt::QueuedConnection);
  });
}

void StatusADF::SwitchTimerOn() {
  if (!closing() && !cancelling_ && !ADFtimer->isActive()) ADFtimer->start();
}

void StatusADF::ADFtimer_Action() {
  if (finished_) return;
  ProgressSnapshot s;
  s.action = ADF::sADFactie.get();
  s.type = ADF::sADFtype.get();
  s.status = ADF::sADFstatus.get();
  // The end is the worker's to announce: a reader's own finished flag may
  // come before the summary or the next pass.
  s.finished = workerDone_.load(std::memory_order_acquire) && ADF::bADFklaar.load(std::memory_order_acquire);
  s.current = ADF::iADFcurrent.load();
  s.total = ADF::iADFtotal.load();
  s.fileCurrent = ADF::iADFfileCurrent.load();
  s.fileCount = ADF::iADFfileCount.load();

  TickAction action = ApplyDisplayRules(s, view_);
  // A finished job whose code no display rule knows still ends the window.
  if (action == TickAction::None && s.finished) action = TickAction::CloseFinished;
  if (action == TickAction::ShowFinished) {
    // The end state is shown and the window goes straight after it.
    finished_ = true;
    PBannuleren->setText(QStringLiteral("Sluiten"));
    const auto files = ADF::fADFfile.get();
    if (IsWrite(s.action) && outcome_.end == JobEnd::Completed && !files.empty())
      view_.statinfo = "Opgeslagen: " + files.front().string();
    action = TickAction::CloseFinished;
    LBstatinfo->setText(QString::fromStdString(view_.statinfo));
    LBvantot->setText(QString::fromStdString(view_.vantot));
    PB->setValue(static_cast<int>(std::clamp(view_.bar, 0.0, 100.0)));
    LBfileStatus->setText(QString::fromStdString(view_.fileStatus));
    PB->repaint();
  }
  if (action == TickAction::CloseFinished || action == TickAction::CloseUnrecognised) {
    ADF::sADFstatus = std::string();
    ADFtimer->stop();
    const bool unrecognised = action == TickAction::CloseUnrecognised;
    QTimer::singleShot(unrecognised ? timings_.unrecognisedWaitMs : timings_.finishWaitMs, this,
                       [this, unrecognised] {
                         CloseWindow();
                         if (unrecognised)
                           Notifier().Message(outcome_.message.empty() ? std::string(kNotRecognised)
                                                                       : outcome_.message);
                       });
    return;
  }
  LBstatinfo->setText(QString::fromStdString(view_.statinfo));
  LBvantot->setText(QString::fromStdString(view_.vantot));
  // The bar takes whole percents; a payroll import can pass 100.
  PB->setValue(static_cast<int>(std::clamp(view_.bar, 0.0, 100.0)));
  LBfileStatus->setText(QString::fromStdString(view_.fileStatus));
}

void StatusADF::PBannuleren_Action() {
  if (finished_) return CloseWindow();
  if (cancelling_ || closing()) return;
  cancelling_ = true;
  PBannuleren->setEnabled(false);
  ADFtimer->stop();
  job::RequestCancel();
  // The worker stops at its next check and removes what a cancelled import
  // left; the window closes once it has.
  if (workerDone_.load(std::memory_order_acquire)) CloseWindow();
}

void StatusADF::WorkerDone() {
  if (ThreadADF.joinable()) ThreadADF.join();
  // A job that failed or had nothing to do shows no end state: the window
  // goes at once and the starter shows the report. Any other end comes
  // through the timer, which the worker switched on last.
  if (cancelling_ || outcome_.end == JobEnd::Failed || outcome_.end == JobEnd::Nothing) {
    CloseWindow();
  } else {
    // Looked at on the worker's signal, not at the next tick.
    SwitchTimerOn();
    if (!closing()) ADFtimer_Action();
  }
}

void StatusADF::CloseWindow() {
  if (!BeginClosing()) return;
  ADFtimer->stop();
  done(QDialog::Accepted);
}

}  // namespace sorvex::jobs::ui
