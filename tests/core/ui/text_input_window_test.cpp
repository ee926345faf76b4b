/*
 * Drives a modal text prompt from inside its own event loop and checks what the caller gets back.
 * Ask queues a callback that runs once the window is up; the callback types, presses keys or
 * clicks, and the blocking call then returns the answer for the test to compare. OK trims the
 * text, Enter hands it over as typed, and a dismissed window gives an empty string.
 */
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

// The call blocks until the window closes, so act has to end with something that closes it.
std::string Ask(const std::string& prompt, const std::string& start, const std::string& kind,
                const std::function<void(ADFtextInputWindow&)>& act) {
  // Queued before the blocking call, because the zero-delay timer can only fire once the window's
  // own event loop runs.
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
      // These stay empty while the window is open, even where Ask was given a prompt.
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
  // Same text, other way out: Return keeps the two blanks on either side that OK removed.
  EXPECT_EQ(Ask("Vraag", "", "",
                [&](ADFtextInputWindow& w) {
                  type("  abc  ")(w);
                  QTest::keyClick(w.TFinput, Qt::Key_Return);
                }),
            "  abc  ");
  // Cancelling drops the start text too; it is not handed back as an unchanged answer.
  EXPECT_EQ(Ask("Vraag", "start", "",
                [&](ADFtextInputWindow& w) {
                  EXPECT_EQ(w.TFinput->text(), "start");
                  w.PBannuleren->click();
                }),
            "");
  EXPECT_EQ(Ask("Vraag", "start", "", [&](ADFtextInputWindow& w) { w.close(); }), "");
  // Key_Enter is the keypad key, which Qt tells apart from Key_Return.
  EXPECT_EQ(Ask("", "", "", [&](ADFtextInputWindow& w) { QTest::keyClick(w.TFinput, Qt::Key_Enter); }), "");
}

// Opened by Return from the keyboard, the window gets that key's release:
// only an Enter pressed inside it answers.
TEST(TextInputWindow, ActsOnlyOnAnEnterPressedInsideIt) {
  EXPECT_EQ(Ask("Vraag", "", "",
                [](ADFtextInputWindow& w) {
                  // Two releases without a press, one on the field and one on the window itself,
                  // must both leave it open.
                  QTest::keyRelease(w.TFinput, Qt::Key_Return);
                  QTest::keyRelease(&w, Qt::Key_Return);
                  EXPECT_TRUE(w.isVisible());
                  QTest::keyClicks(w.TFinput, "abc");
                  QTest::keyClick(w.TFinput, Qt::Key_Return);
                }),
            "abc");
}

TEST(TextInputWindow, BlanksOnlyAreACancelAndTheButtonsAreDutch) {
  for (const bool enter : {true, false}) {
    EXPECT_EQ(Ask("Zoek", "", "",
                  [enter](ADFtextInputWindow& w) {
                    EXPECT_EQ(w.PBok->text(), "OK");
                    EXPECT_EQ(w.PBannuleren->text(), "Annuleren");
                    QTest::keyClicks(w.TFinput, "   ");
                    if (enter)
                      QTest::keyClick(w.TFinput, Qt::Key_Return);
                    else
                      QTest::mouseClick(w.PBok, Qt::LeftButton);
                  }),
              "")
        << enter;
    EXPECT_EQ(ADF::sSHARE.get(), "");
  }
}

TEST(TextInputWindow, IntTakesOneDigitOnly) {
  for (const char* kind : {"INT", "int"}) {
    EXPECT_EQ(Ask("Wat is de lengte van AccID?", "0", kind,
                  [](ADFtextInputWindow& w) {
                    // Selected first, so that the typed digit replaces the "0". Of "a74" the
                    // letter is refused, 7 is taken and 4 is one digit too many.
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
