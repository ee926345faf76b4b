// Escape presses no button, and the close box on unsaved work asks first.
#include "core/ui/unsaved_changes_guard.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using sorvex::ui::UnsavedChangesGuard;
using Answer = UnsavedChangesGuard::Answer;

TEST(UnsavedChangesGuard, EscapeKeepsTheWindowAndTheCloseBoxAsks) {
  struct Case {
    const char* name;
    bool unsaved;
    Answer answer;
    // What the save callback returns: false stands for a save that failed.
    bool saves;
    bool closed;
    int asked;
    int saved;
  } cases[] = {
      {"nothing unsaved", false, Answer::Cancel, true, true, 0, 0},
      {"save", true, Answer::Save, true, true, 1, 1},
      {"save fails", true, Answer::Save, false, false, 1, 1},
      {"don't save", true, Answer::DontSave, true, true, 1, 0},
      {"cancel", true, Answer::Cancel, true, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDialog window;
    auto* field = new QLineEdit(&window);
    // Declared afresh for each case, since the callbacks count into them by reference.
    int asked = 0, saved = 0;
    auto* guard = new UnsavedChangesGuard(&window, [&] { return c.unsaved; }, [&] {
      ++saved;
      return c.saves;
    });
    // Replaces the question to the user, so no dialog waits for an answer during the test.
    guard->ask = [&] {
      ++asked;
      return c.answer;
    };
    window.show();
    QApplication::processEvents();
    // Escape is tried from the field and from the window itself, as either can have the focus;
    // neither may close the window or raise the question.
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(asked, 0);
    window.close();
    // A failed save counts as a reason to stay open: asked once, saved once, still visible.
    EXPECT_EQ(window.isVisible(), !c.closed);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(saved, c.saved);
  }
}

}  // namespace
