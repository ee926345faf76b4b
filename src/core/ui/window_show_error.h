#pragma once
// The window that shows the error report after a read job, with buttons to
// mail it to the support desk, copy it to the clipboard and close.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class WindowSHOWerror : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 680;
  static constexpr int kHeight = 558;

  // Builds the window over the main window (which may be null) and fills it
  // from the error report.
  explicit WindowSHOWerror(QWidget* mainWindow = nullptr);

  // Shows a new window modally and waits until it is closed.
  static void ShowModal(QWidget* mainWindow);

  // The position that centres a window of size own over the main window's
  // span (start, size), truncated toward zero and not below 0.
  static int CentredStart(int mainStart, int mainSize, int own);

  QPlainTextEdit* TAerrorMessage;
  QLabel* LBerror;
  QPushButton* PBemail;
  QPushButton* PBok;
  QPushButton* PBklembord;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Event_Open(QWidget* mainWindow);
  void PBemail_Action();
  void PBok_Action();
  void PBklembord_Action();
};
