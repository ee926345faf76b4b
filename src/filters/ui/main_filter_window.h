#pragma once
// "Entiteit en jaarselectie": ticks companies and fiscal years for the main
// filter; OK writes the two conditions. A double-click on a company's
// identifier or name renames it in the working database.
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTableWidget;

namespace sorvex::filters::ui {

class WindowMultipleFilter : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 694;
  static constexpr int kHeight = 400;

  using TextAsker = std::function<std::string(const std::string& prompt, const std::string& start)>;
  explicit WindowMultipleFilter(QWidget* parent = nullptr, TextAsker askText = {});
  static void ShowModal(QWidget* parent);

  void Filtervullen();

  QLabel* LBentiteit;
  QTableWidget* LBentity;
  QLabel* LBjaar;
  QTableWidget* LByear;
  QPushButton* PBok;

 private:
  void BoxChanged(QTableWidget* list, int row);
  void LBentity_DoubleClick(int row, int column);
  void PBok_Action();

  TextAsker askText_;
  bool filling_ = false;
};

}  // namespace sorvex::filters::ui
