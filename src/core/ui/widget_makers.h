#pragma once
// Controls placed at fixed positions, as the program's windows lay them out.
#include <QLabel>
#include <QPushButton>

namespace sorvex::ui {

// A push button that Return never presses.
inline QPushButton* MakeButton(QWidget* parent, const char* text, int x, int y, int w, int h) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setGeometry(x, y, w, h);
  b->setAutoDefault(false);
  return b;
}

inline QLabel* MakeLabel(QWidget* parent, const char* text, int x, int y, int w, int h, bool bold = false,
                         bool italic = false) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setGeometry(x, y, w, h);
  if (bold || italic) {
    QFont f = l->font();
    f.setBold(bold);
    f.setItalic(italic);
    l->setFont(f);
  }
  return l;
}

}  // namespace sorvex::ui
