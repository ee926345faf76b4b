#pragma once
// "SWAP database": the parked copies of the working database under a
// filter row, the buttons that park, restore and delete them, and what is
// loaded now. The store itself is tools/parked_databases.h.
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace sorvex::tools::ui {

class SWAPwindow : public QDialog {
 public:
  // Centred over the main window when one is given.
  explicit SWAPwindow(QWidget* mainWindow = nullptr);

  // A new window shown modally; returns when it has closed.
  static void ShowModal(QWidget* mainWindow);

  QTableWidget* LBswapFiles;
  QPushButton* PBaddSWAP;
  QPushButton* PBchooseSWAP;
  QPushButton* PBdeleteSWAP;
  QLabel* LBnaam;
  QLineEdit* TFnaam;
  QPushButton* PBannuleren;
  QLabel* LBboekjaar;
  QLineEdit* TFjaar;
  QLabel* LBsoort;
  QLineEdit* TFsoort;

  void PBaddSWAP_Action();
  void PBchooseSWAP_Action();
  void PBdeleteSWAP_Action();
  void UpdateLBswapFiles();

 private:
  void FilterEdited(int row);
  // The code of the selected copy; "" when none or the filter row is selected.
  std::string SelectedCode() const;
  std::string SelectedKind() const;

  std::vector<std::string> WHEREwaarden;
};

}  // namespace sorvex::tools::ui
