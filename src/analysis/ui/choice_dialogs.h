#pragma once
// The small modal choice dialogs of the report commands. Each fills its
// controls when it opens and leaves its answer in the hand-over slot sSHARE;
// closing without OK leaves the slot empty.
#include <QDialog>

#include "analysis/choice_dialogs.h"

class QComboBox;
class QGroupBox;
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
  analysis::MappingLevelChoice level_;
};

// "Beginperiode": the period that holds the opening balance.
class WindowPeriodeBB : public QDialog {
 public:
  explicit WindowPeriodeBB(QWidget* parent = nullptr);

  QComboBox* PMperiode = nullptr;
  QPushButton* PBok = nullptr;
};

// "Wijze van verrijken": one of two options, title and captions from the
// request left in sSHARE.
class WindowSoortkeuze : public QDialog {
 public:
  explicit WindowSoortkeuze(QWidget* parent = nullptr);

  QGroupBox* GroupBox1 = nullptr;
  QRadioButton* RBoptie1 = nullptr;
  QRadioButton* RBoptie2 = nullptr;
  QPushButton* PBok = nullptr;
};

// "Soort periode": the date and the kind of period of a rebuild.
class WindowSoortPeriode : public QDialog {
 public:
  explicit WindowSoortPeriode(QWidget* parent = nullptr);

  QRadioButton* RBeffectief = nullptr;
  QRadioButton* RBtrdate = nullptr;
  QRadioButton* RBmaand = nullptr;
  QRadioButton* RBweek = nullptr;
  QPushButton* PBok = nullptr;
};

// Show the dialog modally and give its answer ("" when none).
std::string AskSubledgerKind();
std::string AskMappingLevel();
std::string AskOpeningPeriod();
std::string AskTwoOption(const std::string& request);
std::string AskPeriodKind();

}  // namespace sorvex::ui
