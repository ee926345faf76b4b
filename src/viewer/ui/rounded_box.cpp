#include "viewer/ui/rounded_box.h"

#include <QPainter>

namespace sorvex::ui {

RoundedBox::RoundedBox(QColor fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

void RoundedBox::setFill(QColor fill) {
  fill_ = fill;
  update();
}

void RoundedBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(fill_);
  // Corners 16 wide and 16 high; the half-pixel inset keeps the 1-pixel border sharp.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace sorvex::ui
