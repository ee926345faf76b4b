/*
 * Shows a modal dialog that collects an address preference and an overwrite option, runs
 * FillTaxRegistrationCountry on data.sqlite with them, reports the outcome and closes. Instance
 * hands out one shared window. Closing deletes that window, which sets the QPointer back to null,
 * so the next call builds a new one with the default choices.
 */
#include "viewer/ui/window_country_update.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "core/module_state.h"
#include "core/ui/fit_captions.h"
#include "core/user_notifier.h"
#include "viewer/country_update.h"

namespace sorvex::viewer::ui {

QPointer<WindowCountryUpdate> WindowCountryUpdate::instance_;

WindowCountryUpdate::WindowCountryUpdate(QWidget* parent) : QDialog(parent) {
  setObjectName("WindowCountryUpdate");
  setWindowTitle("taxRegistrationCountry update");
  setFixedSize(422, 268);
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  // Instance depends on this: without it a closed window would stay alive and come back with its
  // earlier choices.
  setAttribute(Qt::WA_DeleteOnClose);
  LBuitleg = new QLabel(
      "Met deze functie kun je de taxRegistrationCountry kolom vullen binnen de relatietabel op basis straatadres / "
      "postadres. U kunt kiezen welke als eerst wordt gebruikt en of bestaande waarde dienen te worden "
      "overschreven.\n",
      this);
  LBuitleg->setObjectName("LBuitleg");
  LBuitleg->setGeometry(20, 7, 382, 79);
  LBuitleg->setWordWrap(true);
  PMsoortAdres = new QComboBox(this);
  PMsoortAdres->setObjectName("PMsoortAdres");
  PMsoortAdres->setGeometry(20, 98, 152, 22);
  // The order of the entries matters, because PBuitvoeren_Action passes the index and not the
  // text: 0 for "Streetadres", 1 for "Postaladres".
  PMsoortAdres->addItems({"Streetadres", "Postaladres"});
  LBsoort = new QLabel(" << kiest op basis welke adres eerst", this);
  LBsoort->setObjectName("LBsoort");
  LBsoort->setGeometry(191, 98, 211, 20);
  CBoverschrijven = new QCheckBox("Overschrijven bestaande inhoud?", this);
  CBoverschrijven->setObjectName("CBoverschrijven");
  CBoverschrijven->setGeometry(20, 138, 271, 20);
  PBuitvoeren = new QPushButton("Uitvoeren", this);
  PBuitvoeren->setObjectName("PBuitvoeren");
  PBuitvoeren->setGeometry(49, 209, 130, 30);
  // In a dialog Qt lets Enter press an auto-default button. With this off for both buttons, Enter
  // in another control does not start the update.
  PBuitvoeren->setAutoDefault(false);
  PBannuleren = new QPushButton("Annuleren", this);
  PBannuleren->setObjectName("PBannuleren");
  PBannuleren->setGeometry(236, 209, 130, 30);
  PBannuleren->setAutoDefault(false);
  sorvex::ui::FitCaptions(this);
  // The calls form one chain, so their order counts: check box, address choice, run, cancel.
  setTabOrder(CBoverschrijven, PMsoortAdres);
  setTabOrder(PMsoortAdres, PBuitvoeren);
  setTabOrder(PBuitvoeren, PBannuleren);
  connect(PBuitvoeren, &QPushButton::clicked, this, [this] { PBuitvoeren_Action(); });
  connect(PBannuleren, &QPushButton::clicked, this, &QDialog::close);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    // Adding the screen's own origin keeps the window centred on a primary screen that does not
    // start at 0,0. On 1920 by 1080 at the origin it opens at 749, 406.
    move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
  }
}

WindowCountryUpdate* WindowCountryUpdate::Instance(QWidget* parent) {
  // The parent counts only when a window is built; one that still exists keeps the parent it has.
  if (!instance_) instance_ = new WindowCountryUpdate(parent);
  return instance_;
}

void WindowCountryUpdate::ShowModal(QWidget* parent) { Instance(parent)->exec(); }

void WindowCountryUpdate::PBuitvoeren_Action() {
  // Runs on the window thread, so the dialog does not respond until the update returns. The report
  // is shown before the dialog closes.
  const CountryUpdateOutcome out = FillTaxRegistrationCountry(DECLenFUNCTIES::fappDATA / "data.sqlite",
                                                              PMsoortAdres->currentIndex(), CBoverschrijven->isChecked());
  Notifier().Message(CountryUpdateReport(out));
  close();
}

}  // namespace sorvex::viewer::ui
