/*
 * Builds five small modal dialogs with fixed layouts and passes their answers through the shared
 * string sSHARE. A constructor makes and fills the controls, and every one but that of
 * WindowSoortPeriode empties the slot. OK writes the answer there and accepts, after which AskWith
 * hands the slot's content to the caller. WindowSoortkeuze also takes its request from the slot,
 * so AskTwoOption has to write it before the dialog is constructed. As all dialogs share the one
 * slot, an answer lasts only until the next dialog or writer replaces it.
 */
#include "analysis/ui/choice_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>

#include "core/module_state.h"
#include "core/ui/pictures.h"

namespace ADF = DeclaratiesADF;
namespace DF = DECLenFUNCTIES;

namespace sorvex::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The size is fixed before the position is worked out from it. The cast drops half a pixel: on a
// screen 1920 wide a dialog of 343 gets (1920 - 343) / 2 = 788.5, so x is 788. CustomizeWindowHint
// switches off the default title bar hints, leaving just the title and the close button named
// here.
void FixedDialog(QDialog& d, const char* title, int w, int h) {
  d.setWindowTitle(QString::fromUtf8(title));
  d.setFixedSize(w, h);
  d.setModal(true);
  d.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->geometry();
    d.move(static_cast<int>((r.width() - w) / 2.0), static_cast<int>((r.height() - h) / 2.0));
  }
}

// The dialog becomes the button's parent and deletes it. The button does nothing by itself: each
// constructor connects its click.
QPushButton* OkButton(QDialog& d, int left, int top, int w, int h) {
  auto* ok = new QPushButton(QStringLiteral("OK"), &d);
  ok->setObjectName(QStringLiteral("PBok"));
  ok->setGeometry(left, top, w, h);
  // Neither Enter nor Escape may press it.
  ok->setAutoDefault(false);
  ok->setDefault(false);
  return ok;
}

// Composed anew on each call, so a dialog reads from the folder that fappDATA names at the moment
// it opens.
std::filesystem::path WorkingDatabase() { return DF::fappDATA / "data.sqlite"; }

}  // namespace

WindowSoortSubledger::WindowSoortSubledger(QWidget* parent) : QDialog(parent) {
  FixedDialog(*this, "Soort Subadministratie", 343, 250);
  auto* kies = new QLabel(QStringLiteral("Kies soort subadministratie"), this);
  kies->setGeometry(20, 7, 303, 20);
  PMsoortSUPadm = new QComboBox(this);
  PMsoortSUPadm->setObjectName(QStringLiteral("PMsoortSUPadm"));
  PMsoortSUPadm->setGeometry(20, 39, 303, 22);
  auto* group = new QGroupBox(QStringLiteral("Meenemen:"), this);
  group->setGeometry(9, 73, 314, 115);
  RBalles = new QRadioButton(QStringLiteral("Alles"), group);
  RBalles->setGeometry(10, 23, 284, 20);
  RBalles->setChecked(true);
  RBbeginbalans = new QRadioButton(QStringLiteral("Beginbalans"), group);
  RBbeginbalans->setGeometry(10, 55, 284, 20);
  RBjaartransacties = new QRadioButton(QStringLiteral("Jaartransacties"), group);
  RBjaartransacties->setGeometry(10, 87, 284, 20);
  PBok = OkButton(*this, 129, 208, 103, 22);
  connect(PBok, &QPushButton::clicked, this, [this] { PBok_Action(); });

  // Emptied before the user can act, so closing the dialog reads as "no answer" instead of as an
  // older one.
  ADF::sSHARE = std::string();
  // The kind travels in the row's data, so the answer never depends on how
  // the row text reads.
  for (const auto& row : analysis::SubledgerKindRows(WorkingDatabase())) PMsoortSUPadm->addItem(Q(row.text), Q(row.tag));
  // Adding the first item to an empty combo box selects it. Resetting to -1 makes the user choose
  // a kind; without a choice PBok_Action passes on an empty one.
  PMsoortSUPadm->setCurrentIndex(-1);
}

void WindowSoortSubledger::PBok_Action() {
  const std::string kind =
      PMsoortSUPadm->currentIndex() < 0 ? std::string() : PMsoortSUPadm->currentData().toString().toStdString();
  // RBalles needs no test of its own: the scope starts as All, and just one button of the group
  // can be checked, so the other two replace it.
  auto scope = analysis::SubledgerScope::All;
  if (RBbeginbalans->isChecked()) scope = analysis::SubledgerScope::OpeningBalance;
  else if (RBjaartransacties->isChecked()) scope = analysis::SubledgerScope::Year;
  ADF::sSHARE = analysis::SubledgerAnswer(kind, scope);
  accept();
}

WindowSoortNiveau::WindowSoortNiveau(QWidget* parent) : QDialog(parent) {
  FixedDialog(*this, "Mappingsniveau", 343, 182);
  auto* group = new QGroupBox(QStringLiteral("Mappingsniveau"), this);
  group->setGeometry(9, 11, 324, 127);
  BBup = new QToolButton(group);
  BBup->setObjectName(QStringLiteral("BBup"));
  BBup->setGeometry(20, 36, 66, 63);
  BBup->setIcon(QIcon(Pictures::up64()));
  BBup->setIconSize(QSize(48, 48));
  LBniveau = new QLabel(QStringLiteral("1"), group);
  LBniveau->setObjectName(QStringLiteral("LBniveau"));
  LBniveau->setGeometry(112, 46, 100, 40);
  LBniveau->setAlignment(Qt::AlignCenter);
  QFont big = LBniveau->font();
  big.setBold(true);
  big.setPointSize(25);
  LBniveau->setFont(big);
  BBdown = new QToolButton(group);
  BBdown->setObjectName(QStringLiteral("BBdown"));
  BBdown->setGeometry(238, 36, 66, 63);
  BBdown->setIcon(QIcon(Pictures::down64()));
  BBdown->setIconSize(QSize(48, 48));
  PBok = OkButton(*this, 120, 150, 103, 22);
  // The arrows change level_ first and then redraw the label. The label is never read back: OK
  // takes its answer from level_, so the two differ if a change is not followed by Show.
  connect(BBup, &QToolButton::clicked, this, [this] {
    level_.Up();
    Show();
  });
  connect(BBdown, &QToolButton::clicked, this, [this] {
    level_.Down();
    Show();
  });
  connect(PBok, &QPushButton::clicked, this, [this] {
    ADF::sSHARE = level_.Answer();
    accept();
  });
  ADF::sSHARE = std::string();
  Show();
}

// Copies the level to the label; this is not QWidget::show and does not make the window visible.
// The constructor calls it too, so the caption "1" gives way to the level that level_ starts with.
void WindowSoortNiveau::Show() { LBniveau->setText(QString::number(level_.Level())); }

WindowPeriodeBB::WindowPeriodeBB(QWidget* parent) : QDialog(parent) {
  FixedDialog(*this, "Beginperiode", 343, 182);
  auto* group = new QGroupBox(QStringLiteral("Kies periode beginbalans"), this);
  group->setGeometry(9, 11, 324, 127);
  PMperiode = new QComboBox(group);
  PMperiode->setObjectName(QStringLiteral("PMperiode"));
  PMperiode->setGeometry(77, 36, 154, 37);
  PBok = OkButton(*this, 120, 150, 103, 22);
  connect(PBok, &QPushButton::clicked, this, [this] {
    // The answer is the row's text itself. With no periods to choose from the index is -1 and OK
    // gives the same empty answer as closing.
    ADF::sSHARE = PMperiode->currentIndex() < 0 ? std::string() : PMperiode->currentText().toStdString();
    accept();
  });
  ADF::sSHARE = std::string();
  for (const auto& p : analysis::OpeningBalancePeriods(WorkingDatabase())) PMperiode->addItem(Q(p));
  // The first period is preselected, so pressing OK at once answers with the first one that
  // OpeningBalancePeriods gave.
  if (PMperiode->count() > 0) PMperiode->setCurrentIndex(0);
}

WindowSoortkeuze::WindowSoortkeuze(QWidget* parent) : QDialog(parent) {
  FixedDialog(*this, "Wijze van verrijken", 343, 182);
  GroupBox1 = new QGroupBox(QStringLiteral("Wijze van verrijken"), this);
  GroupBox1->setGeometry(9, 11, 324, 127);
  RBoptie1 = new QRadioButton(QStringLiteral("Op basis TransID"), GroupBox1);
  RBoptie1->setGeometry(12, 36, 285, 20);
  RBoptie1->setChecked(true);
  RBoptie2 = new QRadioButton(QStringLiteral("Op basis TransID en docRef"), GroupBox1);
  RBoptie2->setGeometry(12, 68, 285, 20);
  PBok = OkButton(*this, 120, 150, 103, 22);
  connect(PBok, &QPushButton::clicked, this, [this] {
    // One flag is enough: the two buttons exclude each other and the first starts checked, so
    // false means the second option.
    ADF::sSHARE = analysis::TwoOptionAnswer(RBoptie1->isChecked());
    accept();
  });
  // The request has to be parsed before the slot is emptied below. Its texts replace the captions
  // set above, and the emptying keeps a dialog closed without OK from returning the request as if
  // it were the answer.
  const auto request = analysis::ParseTwoOptionRequest(ADF::sSHARE.get());
  setWindowTitle(Q(request.title));
  GroupBox1->setTitle(Q(request.title));
  RBoptie1->setText(Q(request.first));
  RBoptie2->setText(Q(request.second));
  ADF::sSHARE = std::string();
}

// Radio buttons exclude each other within their parent, so the two group boxes give two
// independent choices. Each starts with one button checked, which is why OK passes on just one
// flag per pair: effDate or trDt, and month or week.
WindowSoortPeriode::WindowSoortPeriode(QWidget* parent) : QDialog(parent) {
  FixedDialog(*this, "Soort periode", 353, 378);
  auto* dates = new QGroupBox(QStringLiteral("Op basis van soort datum: effDate of trDt"), this);
  dates->setGeometry(9, 11, 324, 127);
  RBeffectief = new QRadioButton(QStringLiteral("effDate"), dates);
  RBeffectief->setGeometry(12, 36, 285, 20);
  RBeffectief->setChecked(true);
  RBtrdate = new QRadioButton(QStringLiteral("trDt"), dates);
  RBtrdate->setGeometry(12, 68, 285, 20);
  auto* kinds = new QGroupBox(QStringLiteral("Soort periode"), this);
  kinds->setGeometry(9, 150, 324, 127);
  RBmaand = new QRadioButton(QStringLiteral("maand"), kinds);
  RBmaand->setGeometry(12, 36, 285, 20);
  RBmaand->setChecked(true);
  RBweek = new QRadioButton(QStringLiteral("week"), kinds);
  RBweek->setGeometry(12, 68, 285, 20);
  PBok = OkButton(*this, 118, 311, 103, 22);
  // Opening leaves sSHARE alone: the caller empties it beforehand.
  connect(PBok, &QPushButton::clicked, this, [this] {
    ADF::sSHARE = analysis::PeriodKindAnswer(RBeffectief->isChecked(), RBmaand->isChecked());
    accept();
  });
}

namespace {

// An open modal dialog is preferred as parent, so that the new one stacks above it; otherwise the
// active window serves, which may be null. The result of exec is not needed, since the slot tells
// whether there is an answer. The dialog lives on the stack and is gone when the text is returned.
template <typename Dialog>
std::string AskWith() {
  QWidget* parent = QApplication::activeModalWidget();
  if (!parent) parent = QApplication::activeWindow();
  Dialog d(parent);
  d.exec();
  // Closed without OK: the slot stays as the dialog emptied it.
  return ADF::sSHARE.get();
}

}  // namespace

std::string AskSubledgerKind() { return AskWith<WindowSoortSubledger>(); }
std::string AskMappingLevel() { return AskWith<WindowSoortNiveau>(); }
std::string AskOpeningPeriod() { return AskWith<WindowPeriodeBB>(); }
std::string AskPeriodKind() { return AskWith<WindowSoortPeriode>(); }
std::string AskTwoOption(const std::string& request) {
  // Has to come before AskWith, because the constructor reads the request and then clears it.
  ADF::sSHARE = request;
  return AskWith<WindowSoortkeuze>();
}

}  // namespace sorvex::ui
