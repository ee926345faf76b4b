#pragma once
// "Input dialoog": one line of text. The caller leaves the prompt in
// DeclaratiesADF::sSHARE, the start text in sVALUE and "INT" in sVALUETP for
// one digit; opening takes all three over and empties them, and the answer
// comes back in sSHARE (empty after a cancel).
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvex::ui {

class ADFtextInputWindow : public QDialog {
 public:
  explicit ADFtextInputWindow(QWidget* parent = nullptr);

  QPushButton* PBok = nullptr;
  QPushButton* PBannuleren = nullptr;
  QLabel* LBdialoog = nullptr;
  QLineEdit* TFinput = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows the window modally for the prompt and start text; "" when cancelled
// or left empty (blanks only count as empty).
std::string AskTextInput(const std::string& prompt, const std::string& start, const std::string& valueKind = "");
// The same over the given window (null: the active one).
std::string AskTextInput(QWidget* parent, const std::string& prompt, const std::string& start,
                         const std::string& valueKind = "");

}  // namespace sorvex::ui
