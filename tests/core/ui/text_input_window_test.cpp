#include "core/ui/text_input_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "core/module_state.h"

namespace {

namespace ADF = DeclaratiesADF;
using sorvex::ui::ADFtextInputWindow;

std::string Ask(const std::string& prompt, const std::string& start, const std::string& kind,
                const std::function<void(ADFtextInputWindow&)>& act) {
  QTimer::singleShot(0, [act] {
    auto* w = dynamic_cast<ADFtextInputWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    act(*w);
  });
  return sorvex::ui::AskTextInput(prompt, start, kind);
}

TEST(TextInputWindow, OkTrimsEnterKeepsAndCancelAnswersNothing) {
  auto type = [](const char* text) {
    return [text](ADFtextInputWindow& w) {
      EXPECT_EQ(ADF::sSHARE.get(), "");
      EXPECT_EQ(ADF::sVALUE.get(), "");
      EXPECT_EQ(ADF::sVALUETP, "");
      w.TFinput->setText(QString::fromUtf8(text));
    };
  };
  EXPECT_EQ(Ask("Vraag", "", "",
                [&](ADFtextInputWindow& w) {
                  type("  abc  ")(w);
                  EXPECT_EQ(w.LBdialoog->text(), "Vraag");
                  EXPECT_EQ(w.windowTitle(), "Input dialoog");
                  w.PBok->click();
                }),
            "abc");
  EXPECT_EQ(Ask("Vraag", "", "",
                [&](ADFtextInputWindow& w) {
                  type("  abc  ")(w);
                  QTest::keyClick(w.TFinput, Qt::Key_Return);
                }),
            "  abc  ");
  EXPECT_EQ(Ask("Vraag", "start", "",
                [&](ADFtextInputWindow& w) {
                  EXPECT_EQ(w.TFinput->text(), "start");
                  w.PBannuleren->click();
                }),
            "");
  EXPECT_EQ(Ask("Vraag", "start", "", [&](ADFtextInputWindow& w) { w.close(); }), "");
  EXPECT_EQ(Ask("", "", "", [&](ADFtextInputWindow& w) { QTest::keyClick(w.TFinput, Qt::Key_Enter); }), "");
}

TEST(TextInputWindow, IntTakesOneDigitOnly) {
  for (const char* kind : {"INT", "int"}) {
    EXPECT_EQ(Ask("Wat is de lengte van AccID?", "0", kind,
                  [](ADFtextInputWindow& w) {
                    w.TFinput->selectAll();
                    QTest::keyClicks(w.TFinput, "a74");
                    w.PBok->click();
                  }),
              "7")
        << kind;
  }
  // The kind never carries over to the next opening.
  EXPECT_EQ(Ask("Vraag", "", "", [](ADFtextInputWindow& w) {
              QTest::keyClicks(w.TFinput, "a74");
              w.PBok->click();
            }),
            "a74");
}

}  // namespace
