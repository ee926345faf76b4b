#pragma once
// The value picker of the filter dialog: the distinct values of the dialog's
// field, moved into a chosen list; OK answers in the dialog's sFilter.
#include <QDialog>

class QLabel;
class QTreeWidget;
class QPushButton;

namespace sorvex::filters::ui {

class Filter;

class WindowFilterSelWaarde : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 550;
  static constexpr int kHeight = 548;

  // Reads the open filter dialog, which must lie beneath it.
  explicit WindowFilterSelWaarde(Filter* dialog);
  static void ShowModal(Filter* dialog);

  QLabel* Label1;
  QTreeWidget* LBuniekwaarde;
  QPushButton* PBremoveField;
  QPushButton* PBaddField;
  QLabel* Label2;
  QTreeWidget* LBfilter;
  QPushButton* PBok;
  QPushButton* PBannuleren;

 private:
  void PBok_Action();
  Filter* dialog_;
};

}  // namespace sorvex::filters::ui
