/*
 * Runs the anonymising of data.sqlite in the data folder from a modal dialog, for the groups that
 * are ticked. NamesCaption fills the label on opening and again after a run, from the client names
 * found in the data and the count remembered by earlier runs. The click handler first gets the key
 * for the name check ready, and only then calls Anonymise and reports its outcome.
 */
#include "tools/privacy/ui/window_anoniem.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "core/module_state.h"
#include "core/user_notifier.h"
#include "tools/privacy/anonymise.h"
#include "tools/privacy/client_names.h"
#include "tools/privacy/lost_key.h"

namespace sorvex::tools::ui {

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 336;

QCheckBox* Box(QWidget* parent, const char* name, const char* caption, QRect geometry) {
  auto* b = new QCheckBox(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setGeometry(geometry);
  b->setChecked(true);
  return b;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, QRect geometry) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setGeometry(geometry);
  // QDialog makes its buttons auto-default, so without this Enter could start the run.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

QString NamesCaption() {
  const auto data = DECLenFUNCTIES::fappDATA / "data.sqlite";
  // As many as the label holds; the run looks for all of them.
  constexpr std::size_t kShown = 6;
  std::vector<ClientName> found = ClientNamesOf(data.string());
  // Tested first because the sizes are unsigned: with four names, 4 - 6 would wrap to a huge
  // number. Nine names give 3, shown as ", en nog 3 namen".
  const std::size_t more = found.size() > kShown ? found.size() - kShown : 0;
  // The minimum matters: resizing a list of four to six would append two empty names.
  found.resize(std::min(found.size(), kShown));
  std::string names = ClientNamesText(found);
  if (more > 0) names += ", en nog " + std::to_string(more) + (more == 1 ? " naam" : " namen");
  // Earlier names are kept as hashes, so they can be counted here but not shown.
  const std::size_t earlier = RememberedNameCount(data);
  std::string text = "Na het uitvoeren wordt in alle tabellen gezocht naar de naam van de klant: ";
  if (names.empty() && earlier == 0) {
    text += "geen naam gevonden in de administratie of het pad van het bestand.";
  } else {
    text += names;
    // With only earlier names the sentence ends "de klant: de namen van een eerdere keer."; after
    // shown names it goes on with ", en ".
    if (earlier > 0) text += std::string(names.empty() ? "" : ", en ") + "de namen van een eerdere keer";
    text += ".";
  }
  return QString::fromStdString(text);
}

}  // namespace

WindowANONIEM::WindowANONIEM(QWidget* parent) : QDialog(parent) {
  setObjectName("WindowANONIEM");
  setWindowTitle(QStringLiteral("Anoniemiseren XAF/ADF"));
  setFixedSize(kWidth, kHeight);
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->geometry();
    move(static_cast<int>((r.width() - kWidth) / 2.0), static_cast<int>((r.height() - kHeight) / 2.0));
  }
  CBalgemeen = Box(this, "CBalgemeen", "Header (bedrijfsnaam, BTWnr, adres)", {20, 20, 414, 20});
  CBrelaties = Box(this, "CBrelaties", "Relaties (namen, kvknr, e-mails, contactpersoon. adressen etc.)",
                   {20, 52, 427, 20});
  CBtransacties = Box(this, "CBtransacties", "Transactieomschrijvingen", {20, 84, 427, 20});
  CBgrootboekNummer = Box(this, "CBgrootboekNummer", "Grootboekrekening omschrijvingen", {20, 117, 427, 20});
  CBdagboekBank = Box(this, "CBdagboekBank", "Bankrekeningen uit dagboeken", {20, 150, 427, 20});
  LBnamen = new QLabel(NamesCaption(), this);
  LBnamen->setObjectName("LBnamen");
  LBnamen->setGeometry(20, 182, 500, 88);
  LBnamen->setWordWrap(true);
  LBnamen->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Names come from the data, so a "<" or "&" in one must not be read as markup.
  LBnamen->setTextFormat(Qt::PlainText);
  PBuitvoeren = Button(this, "PBuitvoeren", "Uitvoeren", {95, 278, 111, 28});
  PBannuleren = Button(this, "PBannuleren", "OK / Annuleren", {374, 278, 111, 28});
  connect(PBuitvoeren, &QPushButton::clicked, this, &WindowANONIEM::PBuitvoeren_Action);
  connect(PBannuleren, &QPushButton::clicked, this, &QDialog::reject);
}

void WindowANONIEM::ShowModal(QWidget* parent) {
  WindowANONIEM window(parent);
  window.exec();
}

void WindowANONIEM::PBuitvoeren_Action() {
  // The values go in by position and are all bool, so a swapped pair would compile and anonymise
  // the wrong group.
  const AnonChoice groups{CBalgemeen->isChecked(), CBrelaties->isChecked(), CBtransacties->isChecked(),
                          CBgrootboekNummer->isChecked(), CBdagboekBank->isChecked()};
  const auto data = DECLenFUNCTIES::fappDATA / "data.sqlite";
  // On false nothing has been changed or disabled yet, and the window stays open.
  if (!MakeCheckKeyReady(data, PrivacyCheck::Names, Notifier())) return;
  setEnabled(false);
  const AnonOutcome out = Anonymise(DECLenFUNCTIES::fappDATA / "data.sqlite", groups);
  setEnabled(true);
  // Read again, since the run works on the same database the caption was built from.
  LBnamen->setText(NamesCaption());
  Notifier().Message(AnonMessage(out));
}

}  // namespace sorvex::tools::ui
