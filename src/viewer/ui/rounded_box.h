#pragma once
// A filled frame with rounded corners that holds labels.
#include <QColor>
#include <QWidget>

namespace sorvex::ui {

class RoundedBox : public QWidget {
  Q_OBJECT
 public:
  RoundedBox(QColor fill, QWidget* parent);
  void setFill(QColor fill);
  QColor fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
};

}  // namespace sorvex::ui
