#pragma once
// The risk score settings window: the tests, their weights, the amount
// threshold and the date basis of the per-line risk classification. "OK"
// stores the record and closes; "Risico analyse uitvoeren" runs the
// classification with the current values without storing them.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>

#include "analysis/risk_settings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sorvex::analysis::ui {

class WindowRiskScore : public QDialog {
 public:
  // The open window, or a new one.
  static WindowRiskScore* Instance(QWidget* parent = nullptr);
  // Shows the shared window modally; returns when it has closed.
  static void ShowModal(QWidget* parent = nullptr);
  // Runs the task of DECLenFUNCTIES::iTaskprogressBar in the task window,
  // which lives with the filters; set by the program.
  static std::function<void(QWidget* parent)>& TaskWindowRunner();

  // The record built last by Makeinstuctions.
  std::string sInstructies;

  QLabel *LBtest, *LBscore, *LBscore2, *LBscore3, *LBscore1, *LBbedrag;
  QCheckBox *CBzscore, *CBzeldzaam, *CBamount, *CBround, *CBzoektermen, *CBnegatief, *CBweekend, *CBfeestdag,
      *CBdagb, *CBdagbTpM, *CBdagbTpZ, *CBforceerDB;
  QLineEdit *TFzscore1, *TFzscore2, *TFzscore3, *TFzeldzaam, *TFamount, *TFamnthigher, *TFround, *TFzoekterm,
      *TFnegatief, *TFweekend, *TFfeestdag, *TFdagboek;
  QGroupBox* GBweekendenfeestdag;
  QRadioButton *RBtrdt, *RBeffdate, *RBbeidedates;
  QPushButton *PBuitvoeren, *PBok;

  void Makeinstuctions();
  void LaadStartWaardes();
  void PBok_Action();
  void PBuitvoeren_Action();

 private:
  explicit WindowRiskScore(QWidget* parent);
  void Event_Open();
  QCheckBox* SwitchOf(std::string_view key) const;
  QLineEdit* FieldOf(std::string_view key) const;
  void Apply(const RiskWindowValues& v);
  RiskWindowValues Read() const;

  static QPointer<WindowRiskScore> instance_;
};

}  // namespace sorvex::analysis::ui
