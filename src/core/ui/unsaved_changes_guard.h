#pragma once
// Keeps a window's unsaved work: Escape presses no button (the window
// stays), and the close box on unsaved changes asks "Wijzigingen opslaan?"
// first. "Opslaan" closes only when the save succeeded, "Niet opslaan"
// closes, "Annuleren" stays.
#include <QObject>
#include <functional>

class QDialog;

namespace sorvex::ui {

class UnsavedChangesGuard : public QObject {
 public:
  enum class Answer { Save, DontSave, Cancel };

  // unsaved: whether there is work to lose (empty: never); save: stores it,
  // true when it did.
  UnsavedChangesGuard(QDialog* window, std::function<bool()> unsaved, std::function<bool()> save);

  // The question; by default a message box on the window. Tests replace it.
  std::function<Answer()> ask;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QDialog* window_;
  std::function<bool()> unsaved_;
  std::function<bool()> save_;
};

}  // namespace sorvex::ui
