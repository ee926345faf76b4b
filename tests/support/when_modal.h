#pragma once
// Acts on a modal window of type W that the code under test shows (the act
// runs inside that window's event loop).
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace sorvex::test {

template <typename W>
void WhenModal(std::function<void(W*)> act) {
  QTimer::singleShot(0, [act] {
    auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    act(w);
  });
}

// Acts once on the next modal window of type W, however long the code under
// test takes before it shows one.
template <typename W>
void OnNextModal(std::function<void(W&)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
    if (!w) return;
    timer->stop();
    timer->deleteLater();
    act(*w);
  });
  timer->start();
}

}  // namespace sorvex::test
