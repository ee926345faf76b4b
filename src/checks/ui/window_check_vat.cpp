/*
 * Shows two modal windows that take their input from the shared ADF::sSHARE. The first copies a
 * VAT number from it into a VIESVATcheck, runs that check on a worker thread, and has the outcome
 * posted back to the window thread, where Finished shows it. The second splits the shared text on
 * "|" and offers it for copying. ShowTaxNumberDetails fills sSHARE before it opens that second
 * window, because the constructor reads it at once.
 */
#include "checks/ui/window_check_vat.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "checks/tax_numbers.h"
#include "core/module_state.h"
#include "core/text.h"

namespace ADF = DeclaratiesADF;

namespace sorvex::ui {

namespace {

QPushButton* Button(QWidget* parent, const char* text, int x, int y, int w, int h) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setGeometry(x, y, w, h);
  // Inside a QDialog a push button is auto-default unless told otherwise, and Enter could then
  // press it.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// The number and the address are set before the thread starts, because the worker reads the check
// object without a lock.
WindowCheckVAT::WindowCheckVAT(QWidget* parent, std::unique_ptr<VIESVATcheck> check)
    : QDialog(parent), check_(check ? std::move(check) : std::make_unique<VIESVATcheck>()) {
  setWindowTitle(QStringLiteral("BTW nummer check"));
  setFixedSize(418, 232);
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  PBok = Button(this, "OK", 153, 183, 112, 29);
  TAoutput = new QPlainTextEdit(this);
  TAoutput->setGeometry(20, 20, 378, 134);
  TAoutput->setReadOnly(true);
  TAoutput->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TAoutput->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  TAoutput->setStyleSheet(QStringLiteral("background: white; color: black;"));
  setTabOrder(PBok, TAoutput);
  connect(PBok, &QPushButton::clicked, this, &QDialog::close);

  if (const QScreen* screen = QApplication::primaryScreen()) {
    const QSize s = screen->size();
    move(static_cast<int>((s.width() - width()) / 2.0), static_cast<int>((s.height() - height()) / 2.0));
  }
  TAoutput->setPlainText(QStringLiteral("Bezig met opvragen...\n\nEven geduld a.u.b...."));
  check_->sVATnumber = ADF::sSHARE.get();
  if (check_->serviceAddress.empty()) check_->serviceAddress = VIESServiceAddress();
  // The service may take seconds: the window stays responsive meanwhile.
  QPointer<WindowCheckVAT> self(this);
  // The worker uses a plain pointer into check_. It stays valid because the destructor joins the
  // thread before the members are destroyed.
  VIESVATcheck* job = check_.get();
  worker_ = std::thread([self, job] {
    const bool valid = job->bValidateVATNumber();
    // Widgets may only be touched on the window thread, so the verdict is queued to qApp. Whether
    // the window still exists is tested there, when the call runs, and not when it is posted.
    QMetaObject::invokeMethod(qApp, [self, valid] {
      if (self) self->Finished(valid);
    }, Qt::QueuedConnection);
  });
}

WindowCheckVAT::~WindowCheckVAT() {
  // The check ends within its time-outs; its result is no longer shown.
  if (worker_.joinable()) worker_.join();
}

void WindowCheckVAT::ShowModal(QWidget* parent) {
  WindowCheckVAT window(parent);
  window.exec();
}

std::string WindowCheckVAT::OutcomeText(bool valid, const VIESVATcheck& check) {
  if (valid)
    return "BTW nummer " + check.sVATnumber + "\n = GELDIG\n\nNaam: " + check.sName + "\nAdres: " + check.sAdress;
  // "NOT VALID" is the one code that gets a sentence of its own. The other codes are already texts
  // for the user and are shown as they stand.
  if (EqualsNoCase(check.sFalseCode, "NOT VALID")) return "BTW nummer " + check.sVATnumber + "\n = !!! NIET GELDIG !!!\n";
  return check.sFalseCode;
}

void WindowCheckVAT::Finished(bool valid) {
  // The worker has nothing left to do after posting this call, so the join is short, and the
  // destructor then finds no thread to wait for.
  if (worker_.joinable()) worker_.join();
  TAoutput->setPlainText(QString::fromStdString(OutcomeText(valid, *check_)));
  done_ = true;
  update();
}

WindowShowExtraInfo::WindowShowExtraInfo(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Extra info"));
  setFixedSize(534, 276);
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  TAinfo = new QPlainTextEdit(this);
  TAinfo->setGeometry(20, 10, 494, 178);
  TAinfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TAinfo->setTabChangesFocus(true);
  PBklembord = Button(this, "Klembord", 40, 210, 144, 31);
  PBok = Button(this, "OK", 333, 210, 144, 31);
  QString text = QString::fromStdString(ADF::sSHARE.get());
  text.replace(QLatin1Char('|'), QLatin1Char('\n'));
  TAinfo->setPlainText(text);
  connect(PBklembord, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(TAinfo->toPlainText()); });
  connect(PBok, &QPushButton::clicked, this, &QDialog::close);
}

void ShowTaxNumberDetails(QWidget* parent, const std::string& cellText) {
  const auto details = TaxNumberDetails(cellText);
  // Without an assessment number sSHARE keeps its old value and no window opens.
  if (!details) return;
  ADF::sSHARE = *details;
  WindowShowExtraInfo window(parent);
  window.exec();
}

}  // namespace sorvex::ui
