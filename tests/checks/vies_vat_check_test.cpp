/*
 * Checks the VAT number lookup from raw input to verdict. The number is first tidied and judged
 * locally; only a number that passes is sent as a SOAP request, here to a local HTTPS server with
 * a canned reply. The outcome is left in the checker's fields, where bError separates a failed
 * exchange from a number that was refused or found not valid.
 */
#include "checks/vies_vat_check.h"

#include <gtest/gtest.h>

#include "support/local_https_server.h"

namespace {

using sorvex::test::LocalHttpsServer;

// Binds the ns2 prefix, so the inner text can use ns2 elements without declaring it.
std::string Reply(const std::string& inner) {
  return "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body>"
         "<ns2:checkVatResponse xmlns:ns2=\"urn:ec.europa.eu:taxud:vies:services:checkVat:types\">" +
         inner + "</ns2:checkVatResponse></env:Body></env:Envelope>";
}

// A copy of the checker's fields after the call; number may differ from the input, because the
// check rewrites it.
struct Outcome {
  bool result, error;
  std::string falseCode, name, address, number, country;
};

// Without a server the address is one where a request would fail, which suits only numbers refused
// locally.
Outcome Check(const std::string& number, LocalHttpsServer* server) {
  VIESVATcheck c;
  c.sVATnumber = number;
  if (server) {
    c.serviceAddress = server->address("/taxation_customs/vies/services/checkVatService");
    c.caFile = server->certificate().string();
  } else {
    c.serviceAddress = "https://127.0.0.1:1/";  // never reached by local refusals
  }
  c.timeout = std::chrono::milliseconds(3000);
  c.connectTimeout = std::chrono::milliseconds(3000);
  const bool r = c.bValidateVATNumber();
  return {r, c.bError, c.sFalseCode, c.sName, c.sAdress, c.sVATnumber, c.sCountry};
}

TEST(VIESVATcheck, LocalChecksRefuseWithoutAsking) {
  // A format refusal leaves the country empty, while a refused country is reported in capitals.
  // The number loses its dots but keeps its case: gr.123.456 becomes gr123456 with country GR.
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"B01", "Invallid format TaxRegnr", "B01", ""},
      {"123456789B00", "Invallid format TaxRegnr", "123456789B00", ""},
      {"123456789X01", "Invallid format TaxRegnr", "123456789X01", ""},
      {"", "Invallid format TaxRegnr", "", ""},
      {"1", "Invallid format TaxRegnr", "1", ""},
      {"GB123456789", "Is geen nummer EU land", "GB123456789", "GB"},
      {"gr.123.456", "Is geen nummer EU land", "gr123456", "GR"},
  };
  for (const auto& [in, code, number, country] : cases) {
    const Outcome o = Check(in, nullptr);
    EXPECT_FALSE(o.result) << in;
    // A failed connection would set bError, so false here shows that no request was tried.
    EXPECT_FALSE(o.error) << in;
    EXPECT_EQ(o.falseCode, code) << in;
    EXPECT_EQ(o.number, number) << in;
    EXPECT_EQ(o.country, country) << in;
  }
}

TEST(VIESVATcheck, RequestCarriesTheCountryAndNumber) {
  LocalHttpsServer server(200, Reply("<ns2:valid>true</ns2:valid><ns2:name> ACME BV </ns2:name>"
                                     "<ns2:address>\nStraat 1\n1234 AB Plaats\n</ns2:address>"));
  // Each row holds the input, the number sent and the number kept. Without a country NL is put in
  // front and the case is left alone. With one, the country is cut off and the rest is sent in
  // capitals: nl123456789b01 sends 123456789B01, yet the kept number is unchanged. XML special
  // characters are escaped in the request only.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"123456789B01", "123456789B01", "NL123456789B01"},
      {"123456789b01", "123456789b01", "NL123456789b01"},
      {"nl123456789b01", "123456789B01", "nl123456789b01"},
      {"NL.123.456.789.B01", "123456789B01", "NL123456789B01"},
      {"1B01", "1B01", "NL1B01"},
      {"XI<&>", "&lt;&amp;&gt;", "XI<&>"},
  };
  for (const auto& [in, sent, after] : cases) {
    const Outcome o = Check(in, &server);
    EXPECT_TRUE(o.result) << in;
    EXPECT_EQ(o.number, after);
    EXPECT_EQ(o.name, "ACME BV");
    // White space around the name and address is trimmed; the line break inside the address stays.
    EXPECT_EQ(o.address, "Straat 1\n1234 AB Plaats");
    // The server is shared by all rows, so the request is read right after its own check.
    const std::string request = server.lastRequest();
    EXPECT_NE(request.find("POST /taxation_customs/vies/services/checkVatService"), std::string::npos);
    EXPECT_NE(request.find("SOAPAction: urn:checkVat"), std::string::npos);
    EXPECT_NE(request.find(std::string("<urn:vatNumber>") + sent + "</urn:vatNumber>"), std::string::npos) << in;
  }
}

TEST(VIESVATcheck, EveryReplyHasItsOutcome) {
  struct Case {
    int status;
    std::string body;
    bool result, error;
    const char* falseCode;
  };
  // A reply without a verdict counts as not found, not as an error, and the verdict is accepted
  // with a capital: True. Status 500 and a body that is not XML are errors, each with its own
  // message.
  const Case cases[] = {
      {200, Reply("<ns2:valid>false</ns2:valid><ns2:name>---</ns2:name>"), false, false, "NOT VALID"},
      {200, Reply("<ns2:countryCode>NL</ns2:countryCode>"), false, false, "Nummer niet gevonden"},
      {200, Reply("<ns2:valid>True</ns2:valid>"), true, false, ""},
      {500, "<soap:Fault>MS_MAX_CONCURRENT_REQ</soap:Fault>", false, true, "Probleem met vebinding VIES check"},
      {200, "dit is geen xml <", false, true, "Fout opgetreden"},
  };
  for (const auto& k : cases) {
    LocalHttpsServer server(k.status, k.body);
    const Outcome o = Check("NL123456789B01", &server);
    EXPECT_EQ(o.result, k.result) << k.body;
    EXPECT_EQ(o.error, k.error) << k.body;
    EXPECT_EQ(o.falseCode, k.falseCode) << k.body;
    // Holds for the first row too, where the service sends dashes as the name.
    EXPECT_EQ(o.name, "");
  }
}

TEST(VIESVATcheck, FailedExchangesSayWhy) {
  // A certificate the client does not trust.
  LocalHttpsServer server(200, Reply("<ns2:valid>true</ns2:valid>"));
  VIESVATcheck c;
  c.sVATnumber = "NL123456789B01";
  // caFile is left unset on purpose of this case, so the server's own certificate is not accepted.
  c.serviceAddress = server.address();
  EXPECT_FALSE(c.bValidateVATNumber());
  EXPECT_TRUE(c.bError);
  // Finding the text at position 0 means that the message starts with it.
  EXPECT_EQ(c.sError.rfind("Error: ", 0), 0u);
  EXPECT_EQ(c.sFalseCode.rfind("Geen verbinding met de VIES-dienst: ", 0), 0u);
  // The reason for the failure must follow the fixed opening words.
  EXPECT_GT(c.sFalseCode.size(), std::string("Geen verbinding met de VIES-dienst: ").size());

  // A service that never answers.
  LocalHttpsServer silent(200, "", true);
  VIESVATcheck t;
  t.sVATnumber = "NL123456789B01";
  t.serviceAddress = silent.address();
  // With the certificate accepted, the missing answer is what makes this check fail.
  t.caFile = silent.certificate().string();
  // Keeps the wait short; the call returns with an error once the time is up.
  t.timeout = std::chrono::milliseconds(300);
  EXPECT_FALSE(t.bValidateVATNumber());
  EXPECT_TRUE(t.bError);

  // Not https: nothing is sent.
  VIESVATcheck h;
  h.sVATnumber = "NL123456789B01";
  h.serviceAddress = "http://127.0.0.1:1/";
  EXPECT_FALSE(h.bValidateVATNumber());
  // The message names the scheme rather than a failed connection, so the address was refused
  // before connecting.
  EXPECT_EQ(h.sFalseCode, "Het adres van de BTW-controledienst moet met https:// beginnen.");
}

}  // namespace
