/*
 * Asks for one line of text in a modal window, with module variables carrying the request in and
 * the answer out. AskTextInput fills sSHARE, sVALUE and sVALUETP before it builds the window,
 * whose constructor reads and empties them; OK or Enter then stores the field's text in sSHARE,
 * which AskTextInput returns. Because sSHARE serves as both prompt and answer, it must be emptied
 * on opening: a cancel writes nothing and so leaves the empty string.
 */
#include "core/ui/text_input_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/module_state.h"
#include "core/text.h"

namespace ADF = DeclaratiesADF;

namespace sorvex::ui {

ADFtextInputWindow::ADFtextInputWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Input dialoog"));
  setFixedSize(365, 150);
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  PBok = new QPushButton(QStringLiteral("OK"), this);
  PBok->setGeometry(46, 116, 96, 22);
  PBannuleren = new QPushButton(QStringLiteral("Annuleren"), this);
  PBannuleren->setGeometry(240, 116, 93, 22);
  // With no default button, Return in the field is left to eventFilter, which stores the text
  // before it accepts.
  for (QPushButton* b : {PBok, PBannuleren}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  LBdialoog = new QLabel(QStringLiteral("Geef waarde voor"), this);
  LBdialoog->setGeometry(20, 20, 325, 43);
  LBdialoog->setWordWrap(true);
  TFinput = new QLineEdit(this);
  TFinput->setGeometry(20, 74, 325, 22);
  setTabOrder(PBok, PBannuleren);
  setTabOrder(PBannuleren, TFinput);

  // Opening takes the request over and empties it.
  LBdialoog->setText(QString::fromStdString(ADF::sSHARE.get()));
  ADF::sSHARE = std::string();
  TFinput->setText(QString::fromStdString(ADF::sVALUE.get()));
  ADF::sVALUE = std::string();
  if (EqualsNoCase(ADF::sVALUETP, "INT")) TFinput->setInputMask(QStringLiteral("9"));
  ADF::sVALUETP.clear();
  TFinput->setFocus();
  TFinput->installEventFilter(this);

  connect(PBok, &QPushButton::clicked, this, [this] {
    // Stored before accept, as the caller reads sSHARE once exec returns; unlike Enter, OK drops
    // blanks at both ends.
    ADF::sSHARE = TFinput->text().trimmed().toStdString();
    accept();
  });
  connect(PBannuleren, &QPushButton::clicked, this, &QDialog::reject);
}

bool ADFtextInputWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only a press inside the field counts: the release of the Return that
  // opened this window from the keyboard must not close it.
  if (watched == TFinput && event->type() == QEvent::KeyPress) {
    const auto* key_event = static_cast<QKeyEvent*>(event);
    const int key = key_event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !key_event->isAutoRepeat()) {
      // Enter takes the text exactly as typed.
      ADF::sSHARE = TFinput->text().toStdString();
      accept();
      // Handled here, so the field and the dialog do not see this key press.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

std::string AskTextInput(QWidget* parent, const std::string& prompt, const std::string& start,
                         const std::string& valueKind) {
  ADF::sSHARE = prompt;
  ADF::sVALUE = start;
  ADF::sVALUETP = valueKind;
  // Without a parent the window goes over the active modal dialog, else over the active window;
  // with neither it has no parent.
  if (!parent) parent = QApplication::activeModalWidget();
  if (!parent) parent = QApplication::activeWindow();
  ADFtextInputWindow window(parent);
  window.exec();
  // An answer of blanks only is taken as a cancel, not searched for.
  if (QString::fromStdString(ADF::sSHARE.get()).trimmed().isEmpty()) ADF::sSHARE = std::string();
  return ADF::sSHARE.get();
}

std::string AskTextInput(const std::string& prompt, const std::string& start, const std::string& valueKind) {
  return AskTextInput(nullptr, prompt, start, valueKind);
}

}  // namespace sorvex::ui
