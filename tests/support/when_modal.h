#pragma once
// Acts on the modal window of type W as soon as the code under test shows
// it (the act runs inside that window's event loop).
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

}  // namespace sorvex::test
