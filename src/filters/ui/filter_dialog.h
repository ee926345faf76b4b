#pragma once
// "Sorvex - Filter": the filter and pivot dialog. It holds one definition in
// its controls; the rules behind them (table list, hand-over, title, saved
// text) live in the engine, this window wires them.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "filters/filter_dialog_state.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace sorvex::filters::ui {

// What the dialog opens outside itself; tests put in their own.
struct FilterDialogServices {
  std::function<std::string(const std::string& prompt, const std::string& start)> askText;
  std::function<void()> runTask;            // the task window for iTaskprogressBar, modal
  std::function<void()> pickValues;         // the value picker, modal; answers in sFilter
  std::function<void()> manageSavedFilters; // the saved-filter manager, modal; sSHARE both ways
};

class Filter : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 920;
  static constexpr int kHeight = 602;

  // The open dialog, or nullptr: the value picker and the task read it only
  // while it lies open beneath them.
  static Filter* Current();
  // Opens a new dialog modally over the owner (the main window) and waits.
  static void ShowModal(QWidget* owner, FilterDialogServices services = {});

  Filter(QWidget* owner, FilterDialogServices services = {});
  ~Filter() override;

  std::string sFilter;  // the value picker's answer

  // The definition as the controls show it.
  DialogDefinition Definition() const;
  std::string SelectedField() const;  // POPMveld's text

  void SAVEfilter();
  void LOADfilter();

  QComboBox* POPMtabel;
  QLabel* LBtabel;
  QTableWidget* LBfilter;
  QComboBox* POPMveld;
  QLabel* LBveld;
  QComboBox* POPMbewerking;
  QLineEdit* TFfilterwaarde;
  QLabel* LBsoort;
  QLabel* LBfilters;
  QPushButton* PBtoevoegen;
  QPushButton* PBremove;
  QPushButton* PBuitvoeren;
  QPushButton* PBannuleren;
  QPushButton* PBselWaarde;
  QCheckBox* CBamt2saldo;
  QStackedWidget* PPFilterDraai;
  QListWidget* ListBveldenAAN;
  QLabel* LBveldaan;
  QPushButton* PBremoveField;
  QPushButton* PBaddField;
  QPushButton* PBremoveall;
  QPushButton* PBaddAll;
  QLabel* LBvelduit;
  QListWidget* ListBveldenUIT;
  QLabel* LBkolom;
  QLabel* LBrij;
  QLabel* LBwaarde;
  QLabel* LBberwerking;
  QComboBox* PMdraaiCOL;
  QComboBox* PMdraaiROW;
  QComboBox* PMdraaiVALUE;
  QComboBox* PMdraaiBEWERKING;
  QRadioButton* RBfilter;
  QRadioButton* RBdraaitabel;
  QPushButton* PBsaveFILTER;
  QPushButton* PBloadFILTER;
  QCheckBox* CBaddAccIDdesc;

 protected:
  void done(int result) override;

 private:
  void Event_Open(QWidget* owner);
  void Event_Close();
  void POPMtabel_Change();
  void LBfilter_DoubleClick(int row);
  void PBtoevoegen_Action();
  void PBremove_Action();
  void PBuitvoeren_Action();
  void PBannuleren_Action();
  void PBselWaarde_Action();
  void PBsaveFILTER_Action();
  void PBloadFILTER_Action();

  void AddCondition(const FilterCondition& c);
  std::vector<FilterCondition> Conditions() const;
  void SetConditions(const std::vector<FilterCondition>& conditions);
  // Keeps only conditions and names the chosen table has, telling the user
  // what was dropped.
  void CheckFields(std::vector<FilterCondition>& conditions, std::vector<std::string>* selected,
                   std::vector<std::string>* unselected);

  FilterDialogServices services_;
  std::vector<std::string> columns_;  // sSelVelden: the chosen table's columns, sorted
  bool tableRead_ = false;            // columns_ comes from the chosen table
  bool closed_ = false;
  static QPointer<Filter> current_;
};

}  // namespace sorvex::filters::ui
