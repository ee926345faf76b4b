#pragma once
// Controls at fixed places, as the fixed-size dialogs lay them out.
#include <QPushButton>

namespace sorvex::ui {

template <typename W>
W* Placed(W* w, const char* name, int x, int y, int width, int height) {
  w->setObjectName(name);
  w->setGeometry(x, y, width, height);
  return w;
}

// A push button that Enter does not press.
inline QPushButton* PlacedButton(QWidget* parent, const char* name, const char* caption, int x, int y, int w,
                                 int h) {
  auto* b = Placed(new QPushButton(caption, parent), name, x, y, w, h);
  b->setAutoDefault(false);
  return b;
}

}  // namespace sorvex::ui
