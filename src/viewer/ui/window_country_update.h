#pragma once
// "taxRegistrationCountry update": fills the relations' country from their
// street or postal address and says how many it wrote.
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace sorvex::viewer::ui {

class WindowCountryUpdate : public QDialog {
 public:
  static WindowCountryUpdate* Instance(QWidget* parent = nullptr);
  static void ShowModal(QWidget* parent = nullptr);

  QLabel* LBuitleg = nullptr;
  QComboBox* PMsoortAdres = nullptr;
  QLabel* LBsoort = nullptr;
  QCheckBox* CBoverschrijven = nullptr;
  QPushButton* PBuitvoeren = nullptr;
  QPushButton* PBannuleren = nullptr;

  void PBuitvoeren_Action();

 private:
  explicit WindowCountryUpdate(QWidget* parent);
  static QPointer<WindowCountryUpdate> instance_;
};

}  // namespace sorvex::viewer::ui
