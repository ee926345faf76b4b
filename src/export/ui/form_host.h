#pragma once
// Shows a generated form inside a fixed area; a scroll bar and the mouse
// wheel move the whole form up and down.
#include <QWidget>

class QScrollBar;

namespace sorvex::ui {

class HulpForm;

class ccForm : public QWidget {
 public:
  explicit ccForm(QWidget* parent = nullptr);

  // Rebuilds the form; the scroll state stays as it is.
  void UpdateForms();

  QScrollBar* sbPos = nullptr;
  HulpForm* HulpForm1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void RecalculateScroll();
  bool opened_ = false;
};

}  // namespace sorvex::ui
