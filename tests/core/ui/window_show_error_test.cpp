/*
 * Fills the shared error report, opens the error window on it and checks its text, captions, place
 * and buttons. The window takes its rows and language from ErrorModule, so setReport has to run
 * before each window is constructed. The clipboard and mail buttons work from the text in the edit
 * field, including what the user added there. Mail is caught by a URL handler registered for the
 * mailto scheme, so no mail program opens.
 */
#include "core/ui/window_show_error.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "core/error_report.h"
#include "core/mailto_link.h"
#include "core/module_state.h"
#include "support/settings_fixture.h"

namespace {

void setReport(std::vector<std::string> rows, const std::string& language) {
  ErrorModule::sErrorData.set(std::move(rows));
  ErrorModule::sERRORLanguage = language;
}

class LinkCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

}  // namespace

TEST(WindowShowError, ShowsEveryRowEachWithALineEnding) {
  setReport({"A", "", "B"}, "NL");
  WindowSHOWerror w;
  // The empty row survives as an empty line, and the last row gets its line ending as well.
  EXPECT_EQ(w.TAerrorMessage->toPlainText(), "A\n\nB\n");
  EXPECT_EQ(w.size(), QSize(680, 558));
  // Editable on purpose of the later test: what the user types here goes along to the clipboard
  // and the mail.
  EXPECT_FALSE(w.TAerrorMessage->isReadOnly());
  EXPECT_EQ(w.TAerrorMessage->geometry(), QRect(29, 57, 622, 433));
  EXPECT_EQ(w.PBok->geometry(), QRect(479, 506, 159, 28));
  // With a default or auto-default button, Enter could press OK from elsewhere in the dialog.
  EXPECT_FALSE(w.PBok->isDefault());
  EXPECT_FALSE(w.PBok->autoDefault());

  setReport({}, "NL");
  WindowSHOWerror empty;
  EXPECT_EQ(empty.TAerrorMessage->toPlainText(), "");
}

TEST(WindowShowError, CaptionsOfTheChosenLanguage) {
  struct Case {
    std::string language;
    QString title, label, email, clipboard, ok;
  };
  const QString dutchLabel = "Er is een fout opgetreden. Hieronder treft u de details van foutmelding(en) aan:";
  // "xx" is an unknown language and falls back to Dutch; "en" and "De" show that the case of the
  // code does not matter.
  const std::vector<Case> cases = {
      {"NL", "Foutmelding details", dutchLabel, "e-mail naar Varnoko", "naar klembord", "OK"},
      {"xx", "Foutmelding details", dutchLabel, "e-mail naar Varnoko", "naar klembord", "OK"},
      {"en", "Error details",
       "An error has occurred. Below you will find the details of the error message(s):", "e-mail to Varnoko",
       "to clipboard", "OK"},
      {"De", "Fehlerdetails",
       "Ein Fehler ist aufgetreten. Nachfolgend finden Sie die Details der Fehlermeldung(en):",
       "E-Mail an Varnoko", "Zur Zwischenablage", "OK"},
      {"FR", QString::fromUtf8("Détails de l'erreur"),
       QString::fromUtf8("Une erreur est survenue. Vous trouverez ci-dessous les détails du ou des messages "
                         "d'erreur :"),
       QString::fromUtf8("e-mail à Varnoko"), "presse-papiers", "d'accord"},
  };
  for (const auto& c : cases) {
    setReport({"x"}, c.language);
    WindowSHOWerror w;
    EXPECT_EQ(w.windowTitle(), c.title) << c.language;
    EXPECT_EQ(w.LBerror->text(), c.label) << c.language;
    EXPECT_EQ(w.PBemail->text(), c.email) << c.language;
    EXPECT_EQ(w.PBklembord->text(), c.clipboard) << c.language;
    EXPECT_EQ(w.PBok->text(), c.ok) << c.language;
  }
}

TEST(WindowShowError, CentresOverTheMainWindow) {
  // The arguments are the main window's start, its size and the own size. Half the difference is
  // added to the start, and a result below 0 becomes 0: 100 + (1000 - 680) / 2 = 260, while a
  // difference of 1 halves to 0 and leaves 100.
  EXPECT_EQ(WindowSHOWerror::CentredStart(0, 500, 680), 0);
  EXPECT_EQ(WindowSHOWerror::CentredStart(100, 681, 680), 100);
  EXPECT_EQ(WindowSHOWerror::CentredStart(100, 1000, 680), 260);
  EXPECT_EQ(WindowSHOWerror::CentredStart(-50, 681, 680), 0);

  QWidget main;
  main.setGeometry(100, 40, 1000, 800);
  setReport({"x"}, "NL");
  WindowSHOWerror w(&main);
  // Across 260 as above; down 40 + (800 - 558) / 2 = 161.
  EXPECT_EQ(w.pos(), QPoint(260, 161));
}

TEST(WindowShowError, ClipboardAndMailCarryTheUsersChanges) {
  sorvex::test::SettingsFixture settings;
  // The program name ends up in the mail subject. It is global state, so the last line of the test
  // puts the old one back.
  const std::string oldName = DECLenFUNCTIES::sProgname;
  DECLenFUNCTIES::sProgname = "Analyse";
  setReport({"Fout: 50% a&b", QString::fromUtf8("é").toStdString()}, "NL");
  WindowSHOWerror w;
  w.show();
  // The text ends with a line feed, so typing at the end puts "extra" on a line of its own.
  w.TAerrorMessage->moveCursor(QTextCursor::End);
  QTest::keyClicks(w.TAerrorMessage, "extra");

  QTest::mouseClick(w.PBklembord, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Fout: 50% a&b\né\nextra"));

  LinkCatcher catcher;
  // The handler is global to the application and points at a local object, so it is removed right
  // after the click.
  QDesktopServices::setUrlHandler("mailto", &catcher, "open");
  QTest::mouseClick(w.PBemail, Qt::LeftButton);
  QDesktopServices::unsetUrlHandler("mailto");
  ASSERT_EQ(catcher.urls.size(), 1);
  // The percent sign and ampersand must be escaped: a bare & in the body would start a new field
  // of the link and cut the text short.
  EXPECT_EQ(catcher.urls[0].toEncoded().toStdString(),
            std::string("mailto:") + DECLenFUNCTIES::kDefaultSupportAddress +
                "?SUBJECT=Error%3A%20Analyse&BODY=Fout%3A%2050%25%20a%26b%0A%0Aextra");
  // Neither button closes the window; the user can still do the other.
  EXPECT_TRUE(w.isVisible());

  // Escape presses nothing; OK closes.
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_TRUE(w.isVisible());
  QTest::mouseClick(w.PBok, Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Accepted);
  DECLenFUNCTIES::sProgname = oldName;
}

#include "window_show_error_test.moc"
