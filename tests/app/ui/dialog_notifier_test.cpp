/*
 * Asks the notifier's questions in real message boxes and answers them from a timer, since the
 * asking call returns only after an answer. The cases cover both the fixed and the given captions.
 */
#include "app/ui/dialog_notifier.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Enter and Escape both answer no; only the yes button says yes. The
// editors' confirmations carry their own captions.
TEST(DialogNotifier, QuestionsDefaultToTheSideThatChangesNothing) {
  sorvex::ui::DialogNotifier notifier;
  struct Case {
    const char* yes;
    const char* no;
    // Without a key the yes button is clicked with the mouse.
    std::optional<Qt::Key> key;
    bool answer;
  };
  const Case cases[] = {
      {"Ja", "Annuleer", Qt::Key_Return, false}, {"Ja", "Annuleer", Qt::Key_Escape, false},
      {"Ja", "Annuleer", std::nullopt, true},    {"Ja", "Nee", Qt::Key_Enter, false},
      {"Ja", "Nee", std::nullopt, true},
  };
  for (const auto& c : cases) {
    QStringList buttons;
    QString byDefault;
    // The function schedules itself again every 5 ms until the box is visible, so it needs a
    // shared handle to itself.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&, poll] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) {
        QTimer::singleShot(5, *poll);
        return;
      }
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      if (box->defaultButton()) byDefault = box->defaultButton()->text();
      if (c.key) {
        QWidget* target = QApplication::focusWidget();
        // Sends the key where a keyboard would: to the focused control in the box, or else to the
        // box.
        QTest::keyClick(target && box->isAncestorOf(target) ? target : box, *c.key);
      } else {
        for (QAbstractButton* b : box->buttons())
          if (b->text() == c.yes) QTest::mouseClick(b, Qt::LeftButton);
      }
    };
    QTimer::singleShot(0, *poll);
    const bool answer = std::string(c.no) == "Nee" ? notifier.Confirm("Doorgaan?")
                                                    : notifier.ConfirmAs("Doorgaan?", c.yes, c.no);
    EXPECT_EQ(answer, c.answer) << c.no;
    QStringList expected{c.yes, c.no};
    // Both lists are sorted, because the order of the buttons depends on the platform's style.
    expected.sort();
    buttons.sort();
    EXPECT_EQ(buttons, expected) << c.no;
    EXPECT_EQ(byDefault, c.no);
  }
}
