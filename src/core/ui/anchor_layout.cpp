/*
 * Places controls in a resizable window by the distances they had at the design size. Anchor or
 * addItem records a rectangle and its edges, and setGeometry works out the place of each entry
 * from that record. Because it starts from the design and not from the last result, repeated
 * resizing adds up no rounding or clamping.
 */
#include "core/ui/anchor_layout.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>

namespace sorvex::ui {

AnchorLayout::AnchorLayout(QWidget* window, QSize design) : QLayout(window), design_(design) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
  // The window keeps the minimum size it was given.
  setSizeConstraint(QLayout::SetNoConstraint);
}

AnchorLayout::~AnchorLayout() {
  // The layout owns its items, but deleting a QWidgetItem leaves the widget itself to its parent.
  for (Entry& e : entries_) delete e.item;
}

void AnchorLayout::Anchor(QWidget* control, int edges) {
  // The current geometry becomes the design position, so the control must be placed and sized
  // before this call.
  const QRect at = control->geometry();
  addChildWidget(control);
  entries_.push_back({new QWidgetItem(control), at, edges});
  invalidate();
}

void AnchorLayout::addItem(QLayoutItem* item) {
  const QRect at = item->widget() ? item->widget()->geometry() : item->geometry();
  entries_.push_back({item, at, kAnchorLeft | kAnchorTop});
}

QLayoutItem* AnchorLayout::itemAt(int index) const {
  // Qt walks a layout's items until it gets a null, so an index past the end must give one.
  return index >= 0 && index < count() ? entries_[static_cast<std::size_t>(index)].item : nullptr;
}

QLayoutItem* AnchorLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = entries_[static_cast<std::size_t>(index)].item;
  entries_.erase(entries_.begin() + index);
  // Ownership passes to the caller, and the later items move down one index.
  return item;
}

int AnchorLayout::count() const { return static_cast<int>(entries_.size()); }

QSize AnchorLayout::sizeHint() const { return design_; }

QSize AnchorLayout::minimumSize() const { return {0, 0}; }

void AnchorLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  // One axis: the start and length of a control in a window of this extent.
  auto span = [](int start, int length, int designExtent, int extent, bool near, bool far) {
    // With start 300, length 80 and design extent 400 the far distance is 20. At extent 500 a far
    // anchor alone moves the start to 400, while both anchors stretch the length to 180. In a
    // window too small for both distances the length stops at 0.
    const int distanceFar = designExtent - (start + length);
    if (near && far) return std::pair{start, std::max(0, extent - start - distanceFar)};
    if (far) return std::pair{extent - distanceFar - length, length};
    return std::pair{start, length};
  };
  for (const Entry& e : entries_) {
    const auto [x, w] = span(e.design.x(), e.design.width(), design_.width(), rect.width(),
                             (e.edges & kAnchorLeft) != 0, (e.edges & kAnchorRight) != 0);
    const auto [y, h] = span(e.design.y(), e.design.height(), design_.height(), rect.height(),
                             (e.edges & kAnchorTop) != 0, (e.edges & kAnchorBottom) != 0);
    // Straight onto the widget: the design size holds, not its size hint.
    const QRect at(rect.x() + x, rect.y() + y, w, h);
    if (QWidget* widget = e.item->widget())
      widget->setGeometry(at);
    else
      e.item->setGeometry(at);
  }
}

}  // namespace sorvex::ui
