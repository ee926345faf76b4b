/*
 * Builds the modal window that shows the collected error rows, in one of four languages. The
 * constructor lays out the controls without captions, connects the buttons and ends with
 * Event_Open, which places the window, picks the language and fills in captions and report, so the
 * window is complete before ShowModal runs it. The text is a copy taken at that moment; mail and
 * clipboard both read it back from the edit box rather than from ErrorModule.
 */
#include "core/ui/window_show_error.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include "core/error_report.h"
#include "core/mailto_link.h"
#include "core/module_state.h"
#include "core/text.h"

namespace {

// The captions of one language, in UTF-8. The constants below fill it by position, so a new field
// has to go in at the same place in each of them.
struct Texts {
  const char* title;
  const char* explanation;
  const char* email;
  const char* clipboard;
  const char* ok;
};

constexpr Texts kDutch = {"Foutmelding details",
                          "Er is een fout opgetreden. Hieronder treft u de details van foutmelding(en) aan:",
                          "e-mail naar Varnoko", "naar klembord", "OK"};
constexpr Texts kEnglish = {"Error details",
                            "An error has occurred. Below you will find the details of the error message(s):",
                            "e-mail to Varnoko", "to clipboard", "OK"};
constexpr Texts kGerman = {"Fehlerdetails",
                           "Ein Fehler ist aufgetreten. Nachfolgend finden Sie die Details der Fehlermeldung(en):",
                           "E-Mail an Varnoko", "Zur Zwischenablage", "OK"};
constexpr Texts kFrench = {
    "Détails de l'erreur",
    "Une erreur est survenue. Vous trouverez ci-dessous les détails du ou des messages d'erreur :",
    "e-mail à Varnoko", "presse-papiers", "d'accord"};

// Captions are left out here, since Event_Open sets them once the language is known.
QPushButton* button(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setGeometry(left, top, width, height);
  // Neither Enter nor Escape presses a button of this window.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

}  // namespace

WindowSHOWerror::WindowSHOWerror(QWidget* mainWindow) : QDialog(mainWindow) {
  setObjectName("WindowSHOWerror");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setFixedSize(kWidth, kHeight);
  setModal(true);

  TAerrorMessage = new QPlainTextEdit(this);
  TAerrorMessage->setObjectName("TAerrorMessage");
  TAerrorMessage->setGeometry(29, 57, 622, 433);
  // The user may edit the report, and such edits go along in the mail and the clipboard copy.
  TAerrorMessage->setReadOnly(false);
  // Tab leaves the box instead of typing a tab, so the buttons can be reached from the keyboard.
  TAerrorMessage->setTabChangesFocus(true);
  TAerrorMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  TAerrorMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TAerrorMessage->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Fixed colours keep the text black on white whatever the desktop's palette is.
  QPalette pal = TAerrorMessage->palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  TAerrorMessage->setPalette(pal);

  LBerror = new QLabel(this);
  LBerror->setObjectName("LBerror");
  LBerror->setGeometry(31, 20, 622, 25);
  LBerror->setWordWrap(true);
  LBerror->setTextInteractionFlags(Qt::NoTextInteraction);

  PBemail = button(this, "PBemail", 39, 506, 163, 28);
  PBok = button(this, "PBok", 479, 506, 159, 28);
  PBklembord = button(this, "PBklembord", 262, 506, 163, 28);
  // Tab goes from mail to OK and then to the clipboard button, which lies between them on screen.
  setTabOrder(TAerrorMessage, PBemail);
  setTabOrder(PBemail, PBok);
  setTabOrder(PBok, PBklembord);

  connect(PBemail, &QPushButton::clicked, this, &WindowSHOWerror::PBemail_Action);
  connect(PBok, &QPushButton::clicked, this, &WindowSHOWerror::PBok_Action);
  connect(PBklembord, &QPushButton::clicked, this, &WindowSHOWerror::PBklembord_Action);

  Event_Open(mainWindow);
}

void WindowSHOWerror::ShowModal(QWidget* mainWindow) {
  WindowSHOWerror window(mainWindow);
  window.exec();
}

int WindowSHOWerror::CentredStart(int mainStart, int mainSize, int own) {
  // Dividing by 2.0 keeps the half until the sum is truncated: start 100, size 675 and own 680
  // give 97.5 and so 97, where integer division would give 98. Start 10 with size 600 gives -30,
  // which becomes 0.
  const int start = static_cast<int>(mainStart + (mainSize - own) / 2.0);
  return start < 0 ? 0 : start;
}

void WindowSHOWerror::Event_Open(QWidget* mainWindow) {
  if (mainWindow) {
    const QRect g = mainWindow->geometry();
    move(CentredStart(g.left(), g.width(), width()), CentredStart(g.top(), g.height(), height()));
  }

  // Case does not matter; an empty or unknown code leaves the texts Dutch.
  const std::string language = ErrorModule::sERRORLanguage.get();
  const Texts* t = &kDutch;
  if (sorvex::EqualsNoCase(language, "EN"))
    t = &kEnglish;
  else if (sorvex::EqualsNoCase(language, "DE"))
    t = &kGerman;
  else if (sorvex::EqualsNoCase(language, "FR"))
    t = &kFrench;
  setWindowTitle(QString::fromUtf8(t->title));
  LBerror->setText(QString::fromUtf8(t->explanation));
  PBemail->setText(QString::fromUtf8(t->email));
  PBklembord->setText(QString::fromUtf8(t->clipboard));
  PBok->setText(QString::fromUtf8(t->ok));

  // Every row, the last one too, is followed by a line ending.
  std::string text;
  for (const auto& row : ErrorModule::Rows()) {
    text += row;
    text += '\n';
  }
  TAerrorMessage->setPlainText(QString::fromUtf8(text));
}

void WindowSHOWerror::PBemail_Action() {
  MaitoLink mail;
  mail.email = DECLenFUNCTIES::SupportAddress();
  mail.subject = "Error: " + DECLenFUNCTIES::sProgname;
  mail.body = TAerrorMessage->toPlainText().toStdString();
  // Whether the system opens the link is not reported back.
  QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(mail.Create())));
}

void WindowSHOWerror::PBklembord_Action() {
  QGuiApplication::clipboard()->setText(TAerrorMessage->toPlainText());
}

void WindowSHOWerror::PBok_Action() { accept(); }

void WindowSHOWerror::keyPressEvent(QKeyEvent* event) {
  // Escape is no cancel button here: the report stays until OK or the close box.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  // Enter does nothing in QDialog here, as no button is a default.
  QDialog::keyPressEvent(event);
}
