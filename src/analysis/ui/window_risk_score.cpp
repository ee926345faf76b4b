/*
 * Lays out the risk test settings by hand and moves their values between the controls and a text
 * record. On opening, the values set in the constructor are read, handed to Load together with the
 * stored record, and applied to the controls again. Both buttons first rebuild sInstructies from
 * the controls: OK stores it and closes, while the run button puts it in sSHARE, sets the task
 * number and calls the runner that the program installed. SwitchOf and FieldOf tie the record's
 * keys to the controls for reading as well as applying, so a new test needs its key there.
 */
#include "analysis/ui/window_risk_score.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "core/module_state.h"
#include "core/ui/fit_captions.h"
#include "core/settings_store.h"
#include "core/user_notifier.h"
#include "database/ravavide.h"

namespace sorvex::analysis::ui {

using sorvex::ui::FitCaptions;

// A QPointer turns null when its window is deleted. As the window deletes itself on closing,
// Instance can tell a live window from one that is gone.
QPointer<WindowRiskScore> WindowRiskScore::instance_;

namespace {

QFont Bold(QWidget* w) {
  QFont f = w->font();
  f.setBold(true);
  return f;
}

QLabel* Label(QWidget* parent, const char* name, const char* text, QRect r) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(name);
  l->setGeometry(r);
  l->setFont(Bold(l));
  return l;
}

// The box starts ticked, and that state is the starting value that LaadStartWaardes reads. A box
// that should start off has to be cleared by the caller, as CBforceerDB is.
QCheckBox* Check(QWidget* parent, const char* name, const char* text, QRect r, const char* tip = nullptr,
                 bool bold = false) {
  auto* c = new QCheckBox(QString::fromUtf8(text), parent);
  c->setObjectName(name);
  c->setGeometry(r);
  c->setChecked(true);
  if (tip) c->setToolTip(QString::fromUtf8(tip));
  if (bold) c->setFont(Bold(c));
  return c;
}

// The mask has one '9' per allowed digit. With the default of 1 a weight is a single digit from 0
// to 9 or empty; the amount threshold passes 15 and so takes up to fifteen digits.
QLineEdit* Field(QWidget* parent, const char* name, const char* text, QRect r, int digits = 1) {
  auto* e = new QLineEdit(QString::fromUtf8(text), parent);
  e->setObjectName(name);
  e->setGeometry(r);
  e->setAlignment(Qt::AlignCenter);
  e->setFont(Bold(e));
  // Digits only, so a value never holds the record's separator; the mask
  // allows an empty field.
  e->setInputMask(QString(digits, QChar('9')));
  e->setText(QString::fromUtf8(text));
  return e;
}

}  // namespace

WindowRiskScore::WindowRiskScore(QWidget* parent) : QDialog(parent) {
  setObjectName("WindowRiskScore");
  setWindowTitle("Risicoclassificatie berekenen");
  setFixedSize(848, 482);
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  // Closing destroys the window and its controls, so it must be created with new, and a pointer
  // from Instance must not be kept beyond that.
  setAttribute(Qt::WA_DeleteOnClose);
  LBtest = Label(this, "LBtest", "Risico tests:", {32, 30, 152, 20});
  LBscore = Label(this, "LBscore", "Score (z2>9)", {249, 30, 103, 20});
  LBscore2 = Label(this, "LBscore2", "Score (z2>16)", {385, 30, 103, 20});
  LBscore3 = Label(this, "LBscore3", "Score (z2>25)", {530, 30, 103, 20});
  CBzscore = Check(this, "CBzscore", "Z-score", {32, 55, 205, 20}, "Flag voor outliers binnen grootboekrekening");
  TFzscore1 = Field(this, "TFzscore1", "1", {249, 53, 80, 22});
  TFzscore2 = Field(this, "TFzscore2", "2", {385, 53, 80, 22});
  TFzscore3 = Field(this, "TFzscore3", "3", {530, 53, 80, 22});
  LBscore1 = Label(this, "LBscore1", "Score", {249, 95, 80, 20});
  CBzeldzaam = Check(this, "CBzeldzaam", "Weinig gebruik rekening", {32, 120, 205, 20},
                     "Indien rekening minder dan 10 transacties heeft (wordt niet meegenomen bij Z-Score!)");
  TFzeldzaam = Field(this, "TFzeldzaam", "1", {249, 120, 80, 22});
  CBamount = Check(this, "CBamount", "Omvang bedrag", {32, 152, 205, 20}, "Flag als absolute bedrag hoger is.");
  TFamount = Field(this, "TFamount", "1", {249, 152, 80, 22});
  LBbedrag = Label(this, "LBbedrag", "Indien absoluut bedrag hoger dan:", {362, 153, 238, 20});
  TFamnthigher = Field(this, "TFamnthigher", "100000", {612, 151, 149, 22}, 15);
  CBround = Check(this, "CBround", "Ronde bedragen", {32, 184, 205, 20},
                  "Flag indien er sprake van een rondbedrag, bijvoorbeel 1.000.");
  TFround = Field(this, "TFround", "1", {249, 182, 80, 22});
  CBzoektermen = Check(this, "CBzoektermen", "Zoektermen", {32, 216, 205, 20},
                       "Flag indien bepaalde term voorkomt. Zie ook menu instellingen.");
  TFzoekterm = Field(this, "TFzoekterm", "1", {249, 214, 80, 22});
  CBnegatief = Check(this, "CBnegatief", "Negatief", {32, 248, 205, 20},
                     "Flag indien een bedrag negatief is ingevoerd. Bijvoorbeeld -/-1.000 als omzet. Dus amnt had "
                     "oorspronkelijk in ADF een min-teken!");
  TFnegatief = Field(this, "TFnegatief", "1", {249, 246, 80, 22});
  CBweekend = Check(this, "CBweekend", "Weekend", {32, 280, 205, 20},
                    "Flag indien transactie op een zaterdag of zondag is geboekt.");
  TFweekend = Field(this, "TFweekend", "1", {249, 278, 80, 22});
  GBweekendenfeestdag = new QGroupBox("Weekend en feestdag flag op basis van:", this);
  GBweekendenfeestdag->setObjectName("GBweekendenfeestdag");
  GBweekendenfeestdag->setGeometry(353, 280, 445, 52);
  GBweekendenfeestdag->setFont(Bold(GBweekendenfeestdag));
  // Turns window coordinates into group box coordinates by taking off the box's corner (353, 280).
  // RBtrdt at left 363 lands at x 10, and all three at y 304 - 280 = 24. Moving the box means
  // changing these numbers too.
  const auto radio = [this](const char* name, const char* text, int left) {
    auto* r = new QRadioButton(text, GBweekendenfeestdag);
    r->setObjectName(name);
    r->setFont(font());
    // Positions are given within the window; the group box holds them.
    r->setGeometry(left - 353, 304 - 280, 113, 20);
    return r;
  };
  RBtrdt = radio("RBtrdt", "Trdate", 363);
  RBeffdate = radio("RBeffdate", "Effdate", 499);
  RBbeidedates = radio("RBbeidedates", "Beide", 654);
  // Effdate is the starting basis, and Apply falls back on it as well.
  RBeffdate->setChecked(true);
  CBfeestdag = Check(this, "CBfeestdag", "Feestdag", {32, 312, 205, 20},
                     "Flag indien transactie op een feestdag is geboekt.");
  TFfeestdag = Field(this, "TFfeestdag", "1", {249, 310, 80, 22});
  CBdagb = Check(this, "CBdagb", "Dagboek", {32, 344, 205, 20},
                 "Flag indien er sprake is van memoriaal boek (handmatige boekingen). Meestal type 'M'.");
  TFdagboek = Field(this, "TFdagboek", "1", {249, 342, 80, 22});
  CBdagbTpM = Check(this, "CBdagbTpM", "JrnTp M(emoriaal)", {362, 344, 135, 20}, nullptr, true);
  CBdagbTpZ = Check(this, "CBdagbTpZ", "JrnTp Z (general)", {538, 344, 135, 20}, nullptr, true);
  PBuitvoeren = new QPushButton("Risico analyse uitvoeren", this);
  PBuitvoeren->setObjectName("PBuitvoeren");
  PBuitvoeren->setGeometry(55, 408, 219, 40);
  PBuitvoeren->setFont(Bold(PBuitvoeren));
  // Buttons in a dialog are auto-default unless told otherwise. With this off here and on PBok,
  // Enter in a field neither starts a run nor stores the settings.
  PBuitvoeren->setAutoDefault(false);
  CBforceerDB = Check(this, "CBforceerDB", "Forceer database update", {307, 418, 158, 20});
  // Check ticks every box it makes; recreating the database has to be asked for.
  CBforceerDB->setChecked(false);
  PBok = new QPushButton("OK", this);
  PBok->setObjectName("PBok");
  PBok->setGeometry(579, 408, 219, 40);
  PBok->setFont(Bold(PBok));
  PBok->setAutoDefault(false);
  connect(PBok, &QPushButton::clicked, this, [this] { PBok_Action(); });
  connect(PBuitvoeren, &QPushButton::clicked, this, [this] { PBuitvoeren_Action(); });
  // The keyboard walks the controls in the order of their tab indexes, not
  // in the order they were made.
  const QWidget* order[] = {CBzscore,   CBround,     CBzoektermen, CBnegatief, CBweekend,    CBfeestdag,
                            TFround,    PBok,        TFzoekterm,   TFnegatief, TFweekend,    TFfeestdag,
                            RBtrdt,     RBeffdate,   RBbeidedates, PBuitvoeren, CBdagb,      TFdagboek,
                            CBdagbTpM,  CBdagbTpZ,   CBamount,     TFamount,   TFamnthigher, CBzeldzaam,
                            TFzeldzaam, TFzscore1,   TFzscore2,    TFzscore3,  CBforceerDB};
  // Each call places the second widget right after the first, so the pairs have to be linked from
  // front to back. The 29 controls need 28 links, hence the bound i + 1. A new control takes its
  // place in the chain by being added to the array.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i)
    setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
  FitCaptions(this);
  // Comes last because loading reads and sets the controls through their member pointers, which
  // hold no valid value until the lines above have assigned them.
  Event_Open();
}

// The parent counts only when a window is made; one that is already open keeps the parent it has.
WindowRiskScore* WindowRiskScore::Instance(QWidget* parent) {
  if (!instance_) instance_ = new WindowRiskScore(parent);
  return instance_;
}

// The window has been deleted by the time exec returns. A later call therefore builds a new one,
// which loads the stored settings again.
void WindowRiskScore::ShowModal(QWidget* parent) { Instance(parent)->exec(); }

// The static is made on first use, so the program can assign the runner through the reference at
// any time. Until then it is empty, which PBuitvoeren_Action tests for.
std::function<void(QWidget*)>& WindowRiskScore::TaskWindowRunner() {
  static std::function<void(QWidget*)> runner;
  return runner;
}

void WindowRiskScore::Event_Open() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The screen's own origin is added, so the window also centres on a screen that does not start
    // at 0. At 1920 by 1080 from (0, 0) the 848 by 482 window goes to (536, 299).
    const QRect s = screen->geometry();
    move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
  }
  LaadStartWaardes();
}

// Gives null for a key it does not know. Apply skips those, but Read uses the result unchecked, so
// every key of kRiskTestKeys and kRiskJournalTypeKeys must be in this map. CBforceerDB is left out
// and so never enters the record.
QCheckBox* WindowRiskScore::SwitchOf(std::string_view key) const {
  const std::pair<std::string_view, QCheckBox*> map[] = {
      {"feestdag", CBfeestdag}, {"sign", CBnegatief},  {"round", CBround},      {"weekend", CBweekend},
      {"zterm", CBzoektermen},  {"z2", CBzscore},      {"dagb", CBdagb},        {"amnt", CBamount},
      {"rare", CBzeldzaam},     {"dagbTpM", CBdagbTpM}, {"dagbTpZ", CBdagbTpZ}};
  for (const auto& [k, c] : map)
    if (k == key) return c;
  return nullptr;
}

// The same rule holds here for kRiskFieldKeys. The z-score test has three weights, one per
// threshold column, and "amntsize" is the amount limit rather than a weight.
QLineEdit* WindowRiskScore::FieldOf(std::string_view key) const {
  const std::pair<std::string_view, QLineEdit*> map[] = {
      {"fct_feestdag", TFfeestdag}, {"fct_sign", TFnegatief},   {"fct_round", TFround},
      {"fct_weekend", TFweekend},   {"fct_zterm", TFzoekterm},  {"fct_dagb", TFdagboek},
      {"fct_amnt", TFamount},       {"fct_rare", TFzeldzaam},   {"fct_zscore1", TFzscore1},
      {"fct_zscore2", TFzscore2},   {"fct_zscore3", TFzscore3}, {"amntsize", TFamnthigher}};
  for (const auto& [k, e] : map)
    if (k == key) return e;
  return nullptr;
}

RiskWindowValues WindowRiskScore::Read() const {
  RiskWindowValues v;
  for (auto k : kRiskTestKeys) v.switches[std::string(k)] = SwitchOf(k)->isChecked();
  for (auto k : kRiskJournalTypeKeys) v.switches[std::string(k)] = SwitchOf(k)->isChecked();
  for (auto k : kRiskFieldKeys) v.fields[std::string(k)] = FieldOf(k)->text().toStdString();
  // One letter stands for the basis: E for Effdate, T for Trdate, and B when neither of those is
  // checked. Apply turns it back and takes any other text, an empty one included, as Effdate.
  const char basis = RBeffdate->isChecked() ? 'E' : RBtrdt->isChecked() ? 'T' : 'B';
  v.date.assign(1, basis);
  return v;
}

// Changes just the controls whose keys occur in the maps; unknown keys are ignored. The fields'
// input masks still apply to the texts set here.
void WindowRiskScore::Apply(const RiskWindowValues& v) {
  for (const auto& [k, on] : v.switches)
    if (QCheckBox* c = SwitchOf(k)) c->setChecked(on);
  for (const auto& [k, text] : v.fields)
    if (QLineEdit* e = FieldOf(k)) e->setText(QString::fromStdString(text));
  (v.date == "T" ? RBtrdt : v.date == "B" ? RBbeidedates : RBeffdate)->setChecked(true);
}

// Read comes first so that Load starts from a full set of values. On opening those are the
// constructor's; called later, they would be whatever the user has entered by then.
void WindowRiskScore::LaadStartWaardes() {
  RiskWindowValues v = Read();
  v.Load(DECLenFUNCTIES::sGetALGEMEEN(std::string(kRiskSettingTag)));
  Apply(v);
}

void WindowRiskScore::Makeinstuctions() { sInstructies = Read().Make(); }

// The record is rebuilt first, since sInstructies may be empty or from an earlier run. Closing
// comes last because it leads to the window's deletion.
void WindowRiskScore::PBok_Action() {
  Makeinstuctions();
  DECLenFUNCTIES::SetALGEMEEN(std::string(kRiskSettingTag), sInstructies);
  close();
}

// Stores nothing in the settings; the values reach the task through sSHARE alone. The slot and the
// task number must both be set before the runner is called.
void WindowRiskScore::PBuitvoeren_Action() {
  if (CBforceerDB->isChecked()) {
    RAVavide r;
    r.fDatabase = DECLenFUNCTIES::fappDATA / "data.sqlite";
    try {
      if (!r.CreateDatabase(true)) Notifier().Message("De risicotabel kon niet opnieuw worden aangemaakt.");
    } catch (const std::exception& e) {
      Notifier().Message(std::string("Fout met aanmaken database. Fout : ") + e.what());
    }
    // Cleared whether recreating worked or failed, so the next run does not recreate the table
    // unless the box is ticked again. A failure is reported and the run goes on.
    CBforceerDB->setChecked(false);
  }
  Makeinstuctions();
  DeclaratiesADF::sSHARE = sInstructies;
  DECLenFUNCTIES::iTaskprogressBar = 60;
  // Calling an empty std::function throws, so an unset runner leads to a message instead.
  if (auto& run = TaskWindowRunner())
    run(this);
  else
    Notifier().Message("Deze functie is in deze versie nog niet beschikbaar.");
}

}  // namespace sorvex::analysis::ui
