#pragma once
// "Filters beheer": the saved filters. A definition in sSHARE when it opens
// means storing it under a name; an empty sSHARE means choosing one, whose
// text comes back in sSHARE.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace sorvex::filters::ui {

class FILTERwindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 686;
  static constexpr int kHeight = 542;

  explicit FILTERwindow(QWidget* parent = nullptr);
  // Centred over the main window, shown modally.
  static void ShowModal(QWidget* parent);

  void UpdateLBfilters();

  QTableWidget* LBfilters;
  QPushButton* PBchooseFILTER;
  QPushButton* PBaddFILTER;
  QPushButton* PBdeleteFILTER;
  QPushButton* PBannuleren;
  QLabel* LBnaam;
  QLineEdit* TFnaam;

 private:
  void PBaddFILTER_Action();
  void PBchooseFILTER_Action();
  void PBdeleteFILTER_Action();
  std::string SelectedCode() const;
};

}  // namespace sorvex::filters::ui
