/*
 * Filters the events of one dialog to hold back Escape and to put a question before a close that
 * would lose work. The constructor installs the object as an event filter and makes it a child of
 * the dialog, so it goes when the dialog does. In eventFilter, returning true stops an event and
 * false lets the window handle it as usual.
 */
#include "core/ui/unsaved_changes_guard.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace sorvex::ui {

UnsavedChangesGuard::UnsavedChangesGuard(QDialog* window, std::function<bool()> unsaved, std::function<bool()> save)
    : QObject(window), window_(window), unsaved_(std::move(unsaved)), save_(std::move(save)) {
  ask = [this] {
    QMessageBox box(QMessageBox::Question, window_->windowTitle(), QStringLiteral("Wijzigingen opslaan?"),
                    QMessageBox::NoButton, window_);
    QPushButton* save = box.addButton(QStringLiteral("Opslaan"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Niet opslaan"), QMessageBox::DestructiveRole);
    QPushButton* stay = box.addButton(QStringLiteral("Annuleren"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(stay);
    box.exec();
    if (box.clickedButton() == save) return Answer::Save;
    if (box.clickedButton() == discard) return Answer::DontSave;
    return Answer::Cancel;
  };
  window->installEventFilter(this);
}

bool UnsavedChangesGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
    event->accept();
    return true;
  }
  if (event->type() == QEvent::Close && unsaved_ && unsaved_()) {
    // An empty ask counts as Cancel, and a save that fails or is absent keeps the window open; the
    // save runs only after the answer Save.
    const Answer answer = ask ? ask() : Answer::Cancel;
    if (answer == Answer::DontSave || (answer == Answer::Save && save_ && save_())) return false;
    event->ignore();
    return true;
  }
  return false;
}

}  // namespace sorvex::ui
