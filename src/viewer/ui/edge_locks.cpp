/*
 * Each control's distances to the four edges and its size are stored when it is placed, and Apply
 * works out later geometry from those numbers alone. Repeated resizing therefore adds up no error,
 * and growing back restores the first layout.
 */
#include "viewer/ui/edge_locks.h"

#include <QWidget>

namespace sorvex::ui {

void EdgeLocks::Place(QWidget* control, QRect g, int edges, QSize c) {
  Entry e{control, edges, g.x(), g.y(), c.width() - g.x() - g.width(), c.height() - g.y() - g.height(),
          g.width(), g.height()};
  for (auto& old : entries_) {
    if (old.control == control) {
      old = e;
      control->setGeometry(g);
      return;
    }
  }
  entries_.push_back(e);
  control->setGeometry(g);
}

void EdgeLocks::Apply(QSize c) const {
  for (const auto& e : entries_) {
    int x = e.left, w = e.width, y = e.top, h = e.height;
    if ((e.edges & kLeft) && (e.edges & kRight)) {
      // Placed 10 from the left and 20 from the right, a control becomes 270 wide in a container
      // of 300.
      w = c.width() - e.left - e.right;
    } else if (e.edges & kRight) {
      x = c.width() - e.right - e.width;
    }
    if ((e.edges & kTop) && (e.edges & kBottom)) {
      h = c.height() - e.top - e.bottom;
    } else if (e.edges & kBottom) {
      y = c.height() - e.bottom - e.height;
    }
    // A container smaller than the locked distances would give a negative size, so it stops at 0.
    e.control->setGeometry(x, y, w < 0 ? 0 : w, h < 0 ? 0 : h);
  }
}

}  // namespace sorvex::ui
