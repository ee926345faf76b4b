#pragma once
// Fixed-pixel layout in which a control keeps its distance to the edges of
// its container that it is locked to: locked left and right it stretches,
// locked only right or bottom it moves along with that edge.
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace sorvex::ui {

enum Edge { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8, kAllEdges = 15 };

class EdgeLocks {
 public:
  // Places the control at `geometry` inside a container of size `container`
  // and keeps the distances to its locked edges from then on. Placing a
  // control again takes its new distances.
  void Place(QWidget* control, QRect geometry, int edges, QSize container);
  // Moves and sizes every control for a container of this size.
  void Apply(QSize container) const;

 private:
  struct Entry {
    QWidget* control;
    int edges;
    int left, top, right, bottom, width, height;
  };
  std::vector<Entry> entries_;
};

}  // namespace sorvex::ui
