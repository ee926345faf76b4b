/*
 * Two flags gate the window: opened_ lets only the first show event start the work, and closeEvent
 * and reject take effect only after BeginClosing has set closing_.
 */
#include "core/ui/work_dialog.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace sorvex::ui {

WorkDialog::WorkDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

void WorkDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!opened_) {
    // Set before the call, so that a show event during the work starts nothing.
    opened_ = true;
    Event_Open();
  }
}

void WorkDialog::closeEvent(QCloseEvent* event) {
  if (closing_)
    QDialog::closeEvent(event);
  else
    event->ignore();
}

void WorkDialog::reject() {
  if (closing_) QDialog::reject();
}

bool WorkDialog::BeginClosing() {
  if (closing_) return false;
  closing_ = true;
  return true;
}

}  // namespace sorvex::ui
