/*
 * Drives the two windows that take their input from the shared string DeclaratiesADF::sSHARE: one
 * looks up a VAT number, the other shows details. The lookup runs against a local server, so the
 * string must be set before the window is built, and the event loop has to run before the verdict
 * is read.
 */
#include "checks/ui/window_check_vat.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/module_state.h"
#include "support/local_https_server.h"

namespace {

using namespace sorvex;

// The checker accepts the local server only because caFile names its certificate.
std::unique_ptr<VIESVATcheck> Against(const test::LocalHttpsServer& server) {
  auto c = std::make_unique<VIESVATcheck>();
  c->serviceAddress = server.address();
  c->caFile = server.certificate().string();
  return c;
}

// Polls for about three seconds at most, with events handled in between. After that it returns
// whatever text is there, so a lookup that hangs fails in the caller's comparison.
std::string Wait(ui::WindowCheckVAT& w) {
  for (int i = 0; i < 300 && !w.Done(); ++i) QTest::qWait(10);
  return w.TAoutput->toPlainText().toStdString();
}

TEST(WindowCheckVat, ShowsWaitingThenTheVerdict) {
  const std::string ns = "xmlns:ns2=\"urn:ec.europa.eu:taxud:vies:services:checkVat:types\"";
  test::LocalHttpsServer valid(200, "<r " + ns + "><ns2:valid>true</ns2:valid><ns2:name>ACME</ns2:name></r>");
  DeclaratiesADF::sSHARE = std::string("123.456.789.B01");
  ui::WindowCheckVAT w(nullptr, Against(valid));
  EXPECT_EQ(w.windowTitle(), "BTW nummer check");
  // Has to come before Wait, while no events have been handled yet.
  EXPECT_EQ(w.TAoutput->toPlainText(), "Bezig met opvragen...\n\nEven geduld a.u.b....");
  EXPECT_EQ(Wait(w), "BTW nummer NL123456789B01\n = GELDIG\n\nNaam: ACME\nAdres: ");
  // The dots are dropped and NL is added for the lookup only; the shared string stays as it was,
  // and the next two windows read it again.
  EXPECT_EQ(DeclaratiesADF::sSHARE.get(), "123.456.789.B01");

  test::LocalHttpsServer invalid(200, "<r " + ns + "><ns2:valid>false</ns2:valid></r>");
  ui::WindowCheckVAT n(nullptr, Against(invalid));
  EXPECT_EQ(Wait(n), "BTW nummer NL123456789B01\n = !!! NIET GELDIG !!!\n");

  test::LocalHttpsServer busy(500, "fault");
  ui::WindowCheckVAT b(nullptr, Against(busy));
  EXPECT_EQ(Wait(b), "Probleem met vebinding VIES check");
}

TEST(WindowCheckVat, ExtraInfoShowsOneFieldPerLineAndCopiesIt) {
  DeclaratiesADF::sSHARE = std::string("|Omzetbelasting||Fiscaalnummer : 1|");
  ui::WindowShowExtraInfo w;
  EXPECT_EQ(w.windowTitle(), "Extra info");
  // Each bar becomes a line break, so empty fields remain as empty lines.
  EXPECT_EQ(w.TAinfo->toPlainText(), "\nOmzetbelasting\n\nFiscaalnummer : 1\n");
  // The button copies the text as edited in the window, not the shared string.
  w.TAinfo->setPlainText("bewerkt");
  w.PBklembord->click();
  EXPECT_EQ(QApplication::clipboard()->text(), "bewerkt");
  EXPECT_EQ(DeclaratiesADF::sSHARE.get(), "|Omzetbelasting||Fiscaalnummer : 1|");
}

}  // namespace
