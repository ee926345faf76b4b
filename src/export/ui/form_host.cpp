#include "export/ui/form_host.h"

#include <QScrollBar>
#include <QWheelEvent>

#include "export/form_module.h"
#include "export/ui/form_builder.h"

namespace sorvex::ui {

ccForm::ccForm(QWidget* parent) : QWidget(parent) {
  resize(658, 402);
  setFocusPolicy(Qt::NoFocus);
  sbPos = new QScrollBar(Qt::Vertical, this);
  sbPos->setGeometry(626, 10, 24, 382);
  sbPos->setRange(0, 100);
  sbPos->setValue(0);
  sbPos->setSingleStep(1);
  sbPos->setPageStep(20);
  // The form moves when the thumb is released, not while it is dragged.
  sbPos->setTracking(false);
  sbPos->setFocusPolicy(Qt::StrongFocus);
  connect(sbPos, &QScrollBar::valueChanged, this, [this](int v) {
    HulpForm1->move(HulpForm1->x(), -v);
    HulpForm1->update();
  });
  HulpForm1 = new HulpForm(this);
  HulpForm1->setGeometry(0, 0, 622, 808);
  HulpForm1->setFocusPolicy(Qt::NoFocus);
}

void ccForm::UpdateForms() { HulpForm1->Buildform(); }

void ccForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (opened_) return;
  opened_ = true;
  const int width = static_cast<int>(FormModule::iFormwidth);
  HulpForm1->resize(width, HulpForm1->height());
  sbPos->move(width + 4, sbPos->y());
  RecalculateScroll();
}

void ccForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bar keeps 10 pixels from the top and the bottom edge.
  sbPos->resize(sbPos->width(), std::max(0, height() - 20));
  if (!opened_) sbPos->move(width() - 8 - sbPos->width(), sbPos->y());
  RecalculateScroll();
}

void ccForm::RecalculateScroll() { sbPos->setMaximum(HulpForm1->height() - height()); }

void ccForm::wheelEvent(QWheelEvent* event) {
  // One notch is three lines; the form moves two pixels per line, downwards
  // when the wheel turns towards the user.
  const int lines = -event->angleDelta().y() / 40;
  sbPos->setValue(sbPos->value() + 2 * lines);
  event->accept();
}

}  // namespace sorvex::ui
