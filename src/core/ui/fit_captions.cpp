/*
 * Widens captions that are too narrow for their text, one by one or for a whole window.
 */
#include "core/ui/fit_captions.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <algorithm>

namespace sorvex::ui {

namespace {

bool InLayout(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  // A layout sets the size of the widgets it holds. Controls given to an AnchorLayout count too,
  // so fit them before anchoring.
  return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget*>(w)) >= 0;
}

}  // namespace

void FitCaption(QWidget* caption) {
  if (!caption) return;
  if (const auto* label = qobject_cast<QLabel*>(caption)) {
    if (label->wordWrap() || label->text().isEmpty()) return;
  } else if (!qobject_cast<QCheckBox*>(caption) && !qobject_cast<QRadioButton*>(caption)) {
    return;
  }
  // Applies the style and its font first, since sizeHint measures with them.
  caption->ensurePolished();
  const int need = caption->sizeHint().width();
  if (need > caption->width()) caption->resize(need, caption->height());
}

void FitCaptions(QWidget* root) {
  if (!root) return;
  if (!InLayout(root)) FitCaption(root);
  for (QWidget* w : root->findChildren<QWidget*>())
    if (!InLayout(w)) FitCaption(w);
}

}  // namespace sorvex::ui
