/*
 * Shows the engine's messages and questions as modal boxes, with the work of each method wrapped
 * in OnUiThread so that it can be called from a worker thread.
 */
#include "app/ui/dialog_notifier.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace sorvex::ui {

namespace {

template <typename F>
void OnUiThread(F&& f) {
  // Already on the interface thread, f runs directly: a blocking queued call to the own thread
  // would wait for itself forever. From another thread the caller blocks until f has returned, so
  // the locals that f captures by reference stay alive.
  if (QThread::currentThread() == qApp->thread())
    f();
  else
    QMetaObject::invokeMethod(qApp, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

}  // namespace

void DialogNotifier::Message(const std::string& text) {
  OnUiThread([&] {
    QMessageBox box(QMessageBox::NoIcon, "Sorvex", QString::fromStdString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
  });
}

bool DialogNotifier::Confirm(const std::string& question) { return ConfirmAs(question, "Ja", "Nee"); }

bool DialogNotifier::ConfirmAs(const std::string& question, const std::string& yesText, const std::string& noText) {
  bool yes = false;
  OnUiThread([&] {
    QMessageBox box(QMessageBox::Question, "Sorvex", QString::fromStdString(question), QMessageBox::NoButton,
                    QApplication::activeWindow());
    auto* ja = box.addButton(QString::fromStdString(yesText), QMessageBox::YesRole);
    auto* nee = box.addButton(QString::fromStdString(noText), QMessageBox::NoRole);
    // Enter and Escape both take the side that changes nothing.
    box.setDefaultButton(nee);
    box.setEscapeButton(nee);
    box.exec();
    yes = box.clickedButton() == ja;
  });
  return yes;
}

}  // namespace sorvex::ui
