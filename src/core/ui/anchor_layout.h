#pragma once
// A layout for windows designed at fixed pixel positions that the user may
// resize: each control keeps its distance to the window edges it is anchored
// to. Anchored to left and right (or top and bottom) it stretches; anchored
// to the right (or bottom) edge only it moves with that edge; otherwise it
// stays where it was designed.
#include <QLayout>
#include <QRect>
#include <QSize>
#include <vector>

namespace sorvex::ui {

enum Anchor { kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 4, kAnchorBottom = 8 };

class AnchorLayout : public QLayout {
 public:
  // `design` is the window size the positions were designed for.
  AnchorLayout(QWidget* window, QSize design);
  ~AnchorLayout() override;

  // Anchors a control at its current geometry.
  void Anchor(QWidget* control, int edges);

  void addItem(QLayoutItem* item) override;  // anchored left and top
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  struct Entry {
    QLayoutItem* item;
    QRect design;
    int edges;
  };
  QSize design_;
  std::vector<Entry> entries_;
};

}  // namespace sorvex::ui
