#pragma once
// The two small dialogs of the result list's menu: "Top 10 instellingen"
// and "Getalbereik filter". Each empties sSHARE when it opens and leaves its
// answer there on OK; the close box leaves it empty (cancelled).
#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace sorvex::ui {

class WindowTOPBOTTOMkeuze : public QDialog {
  Q_OBJECT
 public:
  explicit WindowTOPBOTTOMkeuze(QWidget* parent = nullptr);
  QGroupBox* GBsoort;
  QRadioButton* RBhoogste;
  QRadioButton* RBlaagste;
  QRadioButton* RBbeide;
  QLabel* LBaantal;
  QLineEdit* TFaantal;
  QPushButton* UpArrow;
  QPushButton* DownArrow;
  QPushButton* PBOK;
};

class WindowFiLTERBEREIKkeuze : public QDialog {
  Q_OBJECT
 public:
  explicit WindowFiLTERBEREIKkeuze(QWidget* parent = nullptr);
  QGroupBox* GBsoort;
  QRadioButton* RBgroter;
  QRadioButton* RBkleiner;
  QRadioButton* RBtussen;
  QRadioButton* RBniettussen;
  QLabel* LBwaarde1;
  QLineEdit* TFwaarde1;
  QPushButton* PBOK;
  QLabel* LBwaarde2;
  QLineEdit* TFwaarde2;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace sorvex::ui
