#pragma once
// The anonymisation window: five groups to tick and "Uitvoeren"; the run
// itself is tools/anonymise.h.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace sorvex::tools::ui {

class WindowANONIEM : public QDialog {
 public:
  explicit WindowANONIEM(QWidget* parent = nullptr);

  // A new window, shown modally; returns when it has closed.
  static void ShowModal(QWidget* parent = nullptr);

  QCheckBox* CBalgemeen;
  QCheckBox* CBrelaties;
  QCheckBox* CBtransacties;
  QCheckBox* CBgrootboekNummer;
  QCheckBox* CBdagboekBank;
  // The names the run will look for afterwards, shown before it runs.
  QLabel* LBnamen;
  QPushButton* PBuitvoeren;
  QPushButton* PBannuleren;

 private:
  void PBuitvoeren_Action();
};

}  // namespace sorvex::tools::ui
