#pragma once
// The two drawn shapes of the main window: the framed current-file panel
// and the footer bar.
#include <QColor>
#include <QWidget>

// A filled rectangle with rounded corners and a thin border.
class RoundRectangle : public QWidget {
  Q_OBJECT

 public:
  explicit RoundRectangle(QWidget* parent = nullptr);
  QColor FillColor = QColor(255, 254, 222);
  QColor BorderColor = Qt::black;
  int BorderWidth = 1;
  int CornerWidth = 16;
  int CornerHeight = 16;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A filled rectangle whose top and left edges and whose bottom and right
// edges each have a colour of their own.
class EdgedRectangle : public QWidget {
  Q_OBJECT

 public:
  explicit EdgedRectangle(QWidget* parent = nullptr);
  QColor FillColor = QColor(187, 187, 187);
  QColor TopLeftColor = Qt::black;
  QColor BottomRightColor = Qt::black;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
