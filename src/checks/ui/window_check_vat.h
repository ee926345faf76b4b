#pragma once
// "BTW nummer check": the verdict of the VIES service on one VAT number,
// asked off the window thread while the window says it is waiting.
#include <QDialog>
#include <memory>
#include <string>
#include <thread>

#include "checks/vies_vat_check.h"

class QPlainTextEdit;
class QPushButton;

namespace sorvex::ui {

class WindowCheckVAT : public QDialog {
 public:
  // Checks the number in DeclaratiesADF::sSHARE with `check` (a new one by
  // default).
  explicit WindowCheckVAT(QWidget* parent = nullptr, std::unique_ptr<VIESVATcheck> check = nullptr);
  ~WindowCheckVAT() override;

  static void ShowModal(QWidget* parent);
  // The text shown for a finished check.
  static std::string OutcomeText(bool valid, const VIESVATcheck& check);

  bool Done() const { return done_; }

  QPushButton* PBok = nullptr;
  QPlainTextEdit* TAoutput = nullptr;

 private:
  void Finished(bool valid);
  std::unique_ptr<VIESVATcheck> check_;
  std::thread worker_;
  bool done_ = false;
};

// "Extra info": the "|"-separated text of sSHARE, one field per line.
class WindowShowExtraInfo : public QDialog {
 public:
  explicit WindowShowExtraInfo(QWidget* parent = nullptr);
  QPlainTextEdit* TAinfo = nullptr;
  QPushButton* PBklembord = nullptr;
  QPushButton* PBok = nullptr;
};

// "Belastingnummer details" of a cell: the decoded assessment number in the
// extra information window, nothing when the text holds none.
void ShowTaxNumberDetails(QWidget* parent, const std::string& cellText);

}  // namespace sorvex::ui
