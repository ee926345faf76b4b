/*
 * Builds two fixed-size dialogs that hand their answer over in the shared string sSHARE. Frame
 * clears that string during construction, and the OK handler fills it with parts separated by "|"
 * before it accepts. A caller has to read it before another of these dialogs is constructed, since
 * that clears it again. Input is limited while typing: by a validator on the count, and by an
 * event filter that asks RangeKeyAllowed on the two range fields.
 */
#include "viewer/ui/number_choice_windows.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>

#include "core/module_state.h"
#include "core/ui/placed_widgets.h"
#include "viewer/result_reshape.h"

namespace sorvex::ui {

namespace {

void Frame(QDialog* d, const char* name, const char* title, int w, int h) {
  d->setObjectName(name);
  d->setWindowTitle(title);
  // CustomizeWindowHint switches off the default title bar buttons, so the ones wanted are named
  // here.
  d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  d->setFixedSize(w, h);
  // Without a screen the pointer is null and the window keeps its default place.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect g = s->geometry();
    d->move(static_cast<int>((g.width() - w) / 2.0), static_cast<int>((g.height() - h) / 2.0));
  }
  DeclaratiesADF::sSHARE = std::string();
}

}  // namespace

WindowTOPBOTTOMkeuze::WindowTOPBOTTOMkeuze(QWidget* parent) : QDialog(parent) {
  Frame(this, "WindowTOPBOTTOMkeuze", "Top 10 instellingen", 338, 260);
  GBsoort = Placed(new QGroupBox("Hoogste of Laagste", this), "GBsoort", 20, 20, 285, 134);
  // The radio buttons are children of the group box: their positions count from its corner, and
  // sharing a parent is what makes Qt allow one choice at a time.
  RBhoogste = Placed(new QRadioButton("Hoogste", GBsoort), "RBhoogste", 11, 26, 223, 20);
  RBlaagste = Placed(new QRadioButton("Laagste", GBsoort), "RBlaagste", 11, 58, 223, 20);
  RBbeide = Placed(new QRadioButton("Hoogste en laagste", GBsoort), "RBbeide", 11, 94, 223, 20);
  RBhoogste->setChecked(true);
  LBaantal = Placed(new QLabel("Aantal:", this), "LBaantal", 20, 166, 100, 20);
  TFaantal = Placed(new QLineEdit("10", this), "TFaantal", 175, 165, 115, 22);
  TFaantal->setAlignment(Qt::AlignRight);
  // Takes up to two digits, then optionally a dot and up to three more digits: "10", "12.345" and
  // "12345" fit, "1234.5" does not. An empty field fits too, and OK then hands over an empty last
  // part.
  TFaantal->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,2}(\\.?[0-9]{0,3}){0,1}"), TFaantal));
  UpArrow = PlacedButton(this, "UpArrow", "\u25B2", 302, 166, 16, 11);
  DownArrow = PlacedButton(this, "DownArrow", "\u25BC", 302, 177, 16, 11);
  // Clicking an arrow leaves the keyboard focus in the count field.
  for (QPushButton* b : {UpArrow, DownArrow}) b->setFocusPolicy(Qt::NoFocus);
  PBOK = PlacedButton(this, "PBOK", "OK", 122, 218, 109, 22);
  auto step = [this](bool up) {
    TFaantal->setText(QString::fromStdString(viewer::StepCount(TFaantal->text().toStdString(), up)));
  };
  connect(UpArrow, &QPushButton::clicked, this, [step] { step(true); });
  connect(DownArrow, &QPushButton::clicked, this, [step] { step(false); });
  connect(PBOK, &QPushButton::clicked, this, [this] {
    // The first flag stands for highest and the second for lowest: "Laagste" with 25 gives
    // "0|1|25", and both together give "1|1|25".
    const char* kind = RBhoogste->isChecked() ? "1|0" : RBlaagste->isChecked() ? "0|1" : "1|1";
    DeclaratiesADF::sSHARE = std::string(kind) + "|" + TFaantal->text().toStdString();
    accept();
  });
}

WindowFiLTERBEREIKkeuze::WindowFiLTERBEREIKkeuze(QWidget* parent) : QDialog(parent) {
  Frame(this, "WindowFiLTERBEREIKkeuze", "Getalbereik filter", 338, 329);
  GBsoort = Placed(new QGroupBox("Groter dan, kleiner dan, tussen", this), "GBsoort", 20, 20, 285, 162);
  RBgroter = Placed(new QRadioButton("groter dan", GBsoort), "RBgroter", 11, 26, 223, 20);
  RBkleiner = Placed(new QRadioButton("kleiner dan", GBsoort), "RBkleiner", 11, 62, 223, 20);
  RBtussen = Placed(new QRadioButton("tussen", GBsoort), "RBtussen", 11, 94, 223, 20);
  RBniettussen = Placed(new QRadioButton("niet tussen", GBsoort), "RBniettussen", 11, 126, 223, 20);
  RBgroter->setChecked(true);
  LBwaarde1 = Placed(new QLabel("Waarde 1:", this), "LBwaarde1", 20, 201, 100, 20);
  TFwaarde1 = Placed(new QLineEdit("0", this), "TFwaarde1", 161, 201, 144, 22);
  PBOK = PlacedButton(this, "PBOK", "OK", 122, 287, 109, 22);
  LBwaarde2 = Placed(new QLabel("Waarde 2:", this), "LBwaarde2", 20, 235, 100, 20);
  TFwaarde2 = Placed(new QLineEdit("0", this), "TFwaarde2", 161, 235, 144, 22);
  for (QLineEdit* f : {TFwaarde1, TFwaarde2}) {
    f->setAlignment(Qt::AlignRight);
    // Key presses in both fields reach this dialog's eventFilter before the field handles them.
    f->installEventFilter(this);
  }
  connect(PBOK, &QPushButton::clicked, this, [this] {
    // "n" is what remains when none of the first three is checked. The second value is sent for
    // every choice, so "groter dan" 5 with the other field untouched gives ">|5|0".
    const char* code = RBkleiner->isChecked() ? "<" : RBgroter->isChecked() ? ">" : RBtussen->isChecked() ? "t" : "n";
    // As typed: the viewer reads "18.000,00" as a Dutch number.
    auto value = [](QLineEdit* f) { return f->text().toStdString(); };
    DeclaratiesADF::sSHARE = std::string(code) + "|" + value(TFwaarde1) + "|" + value(TFwaarde2);
    accept();
  });
}

bool WindowFiLTERBEREIKkeuze::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QLineEdit*>(watched);
  if (field && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    // Keys without text (arrows, Tab) move about as usual.
    if (key->key() == Qt::Key_Backspace || typed.isEmpty() || !typed[0].isPrint()) return false;
    // Typed text replaces a selection, so the new character lands at the selection's start, not at
    // the cursor.
    const int caret = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    // The rule takes a single char. Cutting a wider character down could turn it into another one,
    // as U+0131 would become "1", so anything outside ASCII is passed as a zero character.
    const char c = typed[0].unicode() < 128 ? static_cast<char>(typed[0].unicode()) : '\0';
    // Returning true stops the event, hence the negation: a key that is not allowed never reaches
    // the field.
    return !viewer::RangeKeyAllowed(field->text().toStdString(), caret, c);
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace sorvex::ui
