#pragma once
// A progress window that only its own work ends: it has no close box,
// closing and Escape do nothing until the window closes itself, and the
// work starts once, when the window is first shown.
#include <QDialog>

namespace sorvex::ui {

class WorkDialog : public QDialog {
  Q_OBJECT

 public:
  explicit WorkDialog(QWidget* parent);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

  // Starts the work; called at the first showing only.
  virtual void Event_Open() = 0;
  bool closing() const { return closing_; }
  // Marks the window as ending itself; false when it already was.
  bool BeginClosing();

 private:
  bool opened_ = false;
  bool closing_ = false;
};

}  // namespace sorvex::ui
