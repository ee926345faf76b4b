/*
 * Collects the export choices in a modal window and runs the export on a worker thread, with a
 * one-second timer on the window's own thread steering it. The state is iAMfase: 0 idle, 1
 * requested, 2 running, 3 finished. "Exporteren" only moves it to 1; the next ticks start the
 * worker, show its progress, fetch the outcome and close the window. The worker writes outcome_
 * and then sets finished_, and the window reads outcome_ only after joining the thread. Both ways
 * of leaving, closeEvent and reject, go through EndRun, which cancels and waits.
 */
#include "export/ui/window_automatiseren.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "analysis/ui/choice_dialogs.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "core/text.h"
#include "core/ui/unsaved_changes_guard.h"
#include "core/ui/widget_makers.h"
#include "core/ui/window_show_error.h"
#include "core/user_notifier.h"
#include "export/ui/form_host.h"

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;

namespace sorvex::ui {

namespace {

QLabel* Label(QWidget* parent, const char* text, int x, int y, int w, int h) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setGeometry(x, y, w, h);
  l->setStyleSheet(QStringLiteral("color: black"));
  return l;
}

QProgressBar* Bar(QWidget* parent, int x, int y) {
  auto* b = new QProgressBar(parent);
  b->setGeometry(x, y, 455, 29);
  b->setRange(0, 100);
  b->setValue(0);
  return b;
}

// Cuts off the fraction, so 199 of 200 gives 99 and the bar is not full too early. A part above
// the whole gives more than 100, which QProgressBar ignores as out of range.
int Percent(std::int64_t part, std::int64_t whole) {
  // A total of 0 has no share yet.
  if (whole <= 0) return 0;
  return static_cast<int>(static_cast<double>(part) / static_cast<double>(whole) * 100.0);
}

}  // namespace

WindowAutomatiseren::WindowAutomatiseren(QWidget* parent, autoexport::Writers writers)
    : QDialog(parent), writers_(std::move(writers)) {
  setWindowTitle(QStringLiteral("Automatiseren"));
  setFixedSize(972, 586);
  setModal(true);
  // CustomizeWindowHint drops the default title bar buttons, so only the title and the close
  // button named here remain.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  ccForm1 = new ccForm(this);
  ccForm1->setGeometry(20, 57, 412, 509);
  Butannuleren = MakeButton(this, "Annuleren", 770, 523, 142, 29);
  PBkiesOutputFolder = MakeButton(this, "Kies outputfolder", 468, 36, 138, 58);
  ProgressBarFiles = Bar(this, 468, 405);
  TimerExport = new QTimer(this);
  TimerExport->setInterval(1000);
  Butexporteren = MakeButton(this, "Exporteren", 496, 523, 142, 29);
  LabOpties = Label(this, "Kies de exportopties:", 20, 20, 412, 20);
  LbstatusFiles = Label(this, "", 468, 373, 338, 20);
  ProgressTransactions = Bar(this, 468, 469);
  LBstatinfo = Label(this, "", 468, 442, 279, 20);
  LBvantot = Label(this, "0 / 0", 786, 442, 137, 20);
  LBvantot->setAlignment(Qt::AlignCenter);
  Rectangle1 = new QFrame(this);
  Rectangle1->setGeometry(624, 36, 328, 58);
  Rectangle1->setStyleSheet(QStringLiteral("QFrame { border: 1px solid black; background: white; }"));
  TFfolder = Label(this, "", 630, 43, 316, 43);
  TFfolder->setWordWrap(true);
  TFfolder->setTextInteractionFlags(Qt::NoTextInteraction);
  PMperiode = new QComboBox(this);
  PMperiode->setGeometry(728, 124, 154, 27);
  LBbeginperiode = Label(this, "Kies periode beginbalans", 480, 124, 202, 20);
  LBmappingsniveau = Label(this, "Mappingsniveau", 480, 173, 150, 20);
  TFniveau = new QLineEdit(this);
  TFniveau->setGeometry(728, 173, 62, 20);
  TFniveau->setReadOnly(true);
  TFniveau->setStyleSheet(QStringLiteral("background: white; color: black"));
  ButkiesnIveau = MakeButton(this, "Kies niveau", 818, 173, 118, 22);

  connect(Butannuleren, &QPushButton::clicked, this, &QDialog::close);
  // Escape presses no button: a running export stops only through "Annuleren".
  new UnsavedChangesGuard(this, {}, {});
  connect(PBkiesOutputFolder, &QPushButton::clicked, this, [this] { PBkiesOutputFolder_Pressed(); });
  connect(Butexporteren, &QPushButton::clicked, this, [this] { Butexporteren_Pressed(); });
  connect(ButkiesnIveau, &QPushButton::clicked, this, [this] { ButkiesnIveau_Pressed(); });
  connect(TimerExport, &QTimer::timeout, this, [this] { TimerExport_Action(); });
  // Ticks from the moment of opening; in phase 0 a tick does nothing.
  TimerExport->start();

  // Comes last because it fills the period list, the level field and the form, which must exist by
  // then.
  EventOpening();
}

// Destroying a std::thread that is still joinable ends the program, and the worker uses members of
// this window, so it has to be joined before they go.
WindowAutomatiseren::~WindowAutomatiseren() { StopWorker(); }

// The inner block destroys the window before any message appears, so the report and the error flag
// are copied out first. The form width is set beforehand because ccForm reads it when it is first
// shown.
void WindowAutomatiseren::ShowModal() {
  FormModule::iFormwidth = 390;
  std::string report;
  bool errors = false;
  {
    WindowAutomatiseren window;
    window.exec();
    report = window.Report();
    // The report of this run's writers, not of an earlier job.
    errors = window.Ran() && ErrorModule::bIsError.load();
  }
  if (!report.empty()) Notifier().Message(report);
  if (errors) WindowSHOWerror::ShowModal(nullptr);
}

void WindowAutomatiseren::EventOpening() {
  UpdatePeriodePM();
  TFniveau->setText(QString::number(iMappingNiveau));
  // Must come before UpdateForms, which lays out whatever FormData holds at that moment.
  autoexport::FormADFvullen();
  ccForm1->UpdateForms();
  ccForm1->update();
}

void WindowAutomatiseren::UpdatePeriodePM() {
  const auto periods = autoexport::PeriodNumbers(DF::fappDATA / "data.sqlite");
  // When the periods cannot be had the list stays as it was, which in a new window means empty.
  if (periods) {
    PMperiode->clear();
    for (const auto& p : *periods) PMperiode->addItem(QString::fromStdString(p));
  }
  if (PMperiode->count() > 0) PMperiode->setCurrentIndex(0);
}

void WindowAutomatiseren::PBkiesOutputFolder_Pressed() {
  QFileDialog dialog(this, QStringLiteral("Kies een output map"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Selecteer de map waar de outputbestanden opgeslagen "
                                                          "moeten worden."));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  ChooseOutputFolder(dialog.selectedFiles().front());
}

void WindowAutomatiseren::ChooseOutputFolder(const QString& folder) {
  if (folder.isEmpty()) return;
  const std::filesystem::path chosen = folder.toStdString();
  std::error_code ec;
  // With an error_code the check does not throw; a path that cannot be examined counts as missing.
  // A refused folder leaves the earlier choice in force.
  if (!std::filesystem::is_directory(chosen, ec)) {
    Notifier().Message("Gekozen map bestaat niet.");
    return;
  }
  TFfolder->setText(QDir::toNativeSeparators(folder));
  fOutputFolder = chosen;
}

void WindowAutomatiseren::ButkiesnIveau_Pressed() {
  const std::string answer = AskMappingLevel();
  // A dialog closed without OK keeps the level chosen before.
  if (answer.empty()) return;
  TFniveau->setText(QString::fromStdString(answer));
  iMappingNiveau = std::atoll(answer.c_str());
}

void WindowAutomatiseren::Butexporteren_Pressed() {
  if (!fOutputFolder) {
    Notifier().Message("Selecteer eerst een outputfolder!");
    return;
  }
  // One run at a time.
  if (iAMfase != 0) return;
  // The period is fixed at the press, and is empty when the list has no selection. Folder and
  // mapping level are read later, when the tick starts the worker.
  sBBperiode = PMperiode->currentIndex() >= 0 ? PMperiode->currentText().toStdString() : std::string();
  iAMfase = 1;
  Butexporteren->setEnabled(false);
  TimerExport->start();
}

// Needs fOutputFolder to be set, which Butexporteren_Pressed checks before it sets phase 1.
// Settings are copied into the request on this thread, so later changes in the window do not reach
// a run under way.
void WindowAutomatiseren::StartWorker() {
  autoexport::Request request;
  request.data = DF::fappDATA / "data.sqlite";
  request.outputFolder = *fOutputFolder;
  request.openingPeriod = sBBperiode;
  request.mappingLevel = iMappingNiveau;
  request.companyIdent = ADF::sADFcompID;
  request.fiscalYear = ADF::sADFyear;
  request.ods = ADF::bODS.load();
  // The worker reads its own copy of the ticks, never the form's entries.
  request.options = FormModule::FormData;
  // Reset before the thread starts, so that the error flag ShowModal reads afterwards belongs to
  // this run.
  ErrorModule::ResetERROR();
  ran_ = true;
  finished_ = false;
  // Assigning to a thread that is still joinable would end the program. Phase 1 comes once per
  // window, as the phase never returns to 0.
  worker_ = std::thread([this, request = std::move(request)] {
    outcome_ = autoexport::Run(request, progress_, writers_);
    // Set last: whoever sees true knows that outcome_ is complete.
    finished_ = true;
  });
}

void WindowAutomatiseren::TimerExport_Action() {
  switch (iAMfase) {
    case 1:
      StartWorker();
      iAMfase = 2;
      break;
    case 2: {
      // Read the end first, so the last progress shown is the run's own.
      const bool done = finished_;
      // The worker has nothing left to do here, so the join returns almost at once, and outcome_
      // may then be read.
      if (done) StopWorker();
      ShowProgress();
      if (done) {
        report_ = autoexport::OutcomeText(outcome_);
        iAMfase = 3;
      }
      break;
    }
    case 3:
      // Closing one tick after the end leaves the final progress visible for about a second.
      close();
      break;
    default:
      break;
  }
}

// The file bar follows progress_, the lower bar the global status of the writer at work. Only RELA
// and TRAN have a count: 250 of 1000 shows "250 / 1000" and 25 percent. Other phases show "0 / 0"
// and an empty bar.
void WindowAutomatiseren::ShowProgress() {
  LbstatusFiles->setText(QStringLiteral("Export ") + QString::fromStdString(progress_.current.get()));
  ProgressBarFiles->setValue(Percent(progress_.count, progress_.total));
  const std::string status = ADF::sADFstatus.get();
  const std::int64_t current = ADF::iADFcurrent.load(), total = ADF::iADFtotal.load();
  QString info, count = QStringLiteral("0 / 0");
  int bar = 0;
  if (EqualsNoCase(status, "HEAD")) {
    info = QStringLiteral("Header aanmaken");
  } else if (EqualsNoCase(status, "SQL")) {
    info = QStringLiteral("Gegevens voorbereiden database");
  } else if (EqualsNoCase(status, "RELA") || EqualsNoCase(status, "TRAN")) {
    info = EqualsNoCase(status, "RELA") ? QStringLiteral("Relatietabel aanmaken")
                                        : QStringLiteral("Transactieregels wegschrijven");
    count = QString::number(current) + QStringLiteral(" / ") + QString::number(total);
    bar = Percent(current, total);
  }
  LBstatinfo->setText(info);
  LBvantot->setText(count);
  ProgressTransactions->setValue(bar);
}

// Does nothing without a running thread, so it can be called repeatedly. The join blocks the
// window, hence the wait cursor; Qt stacks override cursors, so each set needs its restore.
void WindowAutomatiseren::StopWorker() {
  if (!worker_.joinable()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  worker_.join();
  QApplication::restoreOverrideCursor();
}

// One close can come here twice, as QDialog's close handling calls reject. The second call finds
// no joinable worker and leaves report_ as it is.
void WindowAutomatiseren::EndRun() {
  // "Annuleren" and the close box stop the run before its next
  // report and wait for the report under way.
  if (worker_.joinable()) {
    // Has to precede the join, or the wait would last for all remaining reports.
    progress_.cancel = true;
    StopWorker();
    report_ = autoexport::OutcomeText(outcome_);
  }
  // Also covers a close in phase 1: without a further tick the requested run never starts.
  TimerExport->stop();
}

void WindowAutomatiseren::closeEvent(QCloseEvent* event) {
  EndRun();
  QDialog::closeEvent(event);
}

// QDialog::reject hides the dialog without a close event, so the run has to be ended here too.
void WindowAutomatiseren::reject() {
  EndRun();
  QDialog::reject();
}

}  // namespace sorvex::ui
