#pragma once
// The small modal choice dialogs of the report commands. Each fills its
// controls when it opens and leaves its answer in the hand-over slot sSHARE;
// closing without OK leaves the slot empty.
#include <QDialog>

#include "app/choice_dialogs.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace sorvex::ui {

// "Soort Subadministratie": a subledger kind and which of its lines.
class WindowSoortSubledger : public QDialog {
 public:
  explicit WindowSoortSubledger(QWidget* parent = nullptr);

  QComboBox* PMsoortSUPadm = nullptr;
  QRadioButton* RBalles = nullptr;
  QRadioButton* RBbeginbalans = nullptr;
  QRadioButton* RBjaartransacties = nullptr;
  QPushButton* PBok = nullptr;

 private:
  void PBok_Action();
};

// "Mappingsniveau": a level from 1 to 5 with two arrows.
class WindowSoortNiveau : public QDialog {
 public:
  explicit WindowSoortNiveau(QWidget* parent = nullptr);

  QToolButton* BBup = nullptr;
  QToolButton* BBdown = nullptr;
  QLabel* LBniveau = nullptr;
  QPushButton* PBok = nullptr;

 private:
  void Show();
  app::MappingLevelChoice level_;
};

// "Beginperiode": the period that holds the opening balance.
class WindowPeriodeBB : public QDialog {
 public:
  explicit WindowPeriodeBB(QWidget* parent = nullptr);

  QComboBox* PMperiode = nullptr;
  QPushButton* PBok = nullptr;
};

// Show the dialog modally and give its answer ("" when none).
std::string AskSubledgerKind();
std::string AskMappingLevel();
std::string AskOpeningPeriod();

}  // namespace sorvex::ui
