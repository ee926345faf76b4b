/*
 * Checks one VAT number in two stages: first its form and country prefix locally, then a SOAP
 * request whose XML answer is read with XPath. bValidateVATNumber drives both and returns at the
 * first failure, so a number that fails locally causes no network traffic. Its results are left in
 * the object's fields: sName and sAdress for a valid number, sFalseCode for a refusal, and bError
 * with sError when the service or its answer failed. A caller sets sVATnumber first, and may set
 * the address, time-outs and certificate file.
 */
#include "checks/vies_vat_check.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "core/http_client.h"
#include "core/settings_store.h"
#include "core/text.h"

namespace {

constexpr const char* kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kTypesNs = "urn:ec.europa.eu:taxud:vies:services:checkVat:types";

// These are the prefixes used in VAT numbers, which are not all ISO country codes: Greece is EL,
// so "GR" is refused, and XI stands for Northern Ireland.
constexpr const char* kEUPrefixes[] = {"AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "EL", "ES",
                                       "FI", "FR", "HR", "HU", "IE", "IT", "LT", "LU", "LV", "MT",
                                       "NL", "PL", "PT", "RO", "SE", "SI", "SK", "XI"};

std::string Upper(std::string s) {
  // toupper is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the cast.
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Works one character at a time on the source text, so the "&" of an entity it has just written is
// not escaped again.
std::string Escape(const std::string& s) {
  std::string out;
  for (char ch : s) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += ch;
    }
  }
  return out;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The text of the first node the query finds, "" without one.
std::string FirstText(xmlXPathContext* ctx, const char* query, bool& failed) {
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> found(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(query), ctx), &xmlXPathFreeObject);
  if (!found) {
    // The flag is set when a query cannot be evaluated, not when it finds nothing. It is never
    // reset here, so one flag can gather the result of several calls.
    failed = true;
    return {};
  }
  if (!found->nodesetval || found->nodesetval->nodeNr == 0) return {};
  xmlNode* node = found->nodesetval->nodeTab[0];
  if (!node->children || !node->children->content) return {};
  return reinterpret_cast<const char*>(node->children->content);
}

}  // namespace

std::string VIESServiceAddress() {
  std::string v = DECLenFUNCTIES::sGetALGEMEEN(kVIESServiceSetting);
  return v.empty() ? std::string(kDefaultVIESService) : v;
}

bool VIESVATcheck::IsLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

bool VIESVATcheck::bCheckStartwithCountryCode() const {
  return sVATnumber.size() >= 2 && IsLetter(sVATnumber[0]) && IsLetter(sVATnumber[1]);
}

bool VIESVATcheck::bIsEUcountry(const std::string& prefix) {
  return std::any_of(std::begin(kEUPrefixes), std::end(kEUPrefixes),
                     [&](const char* p) { return sorvex::EqualsNoCase(prefix, p); });
}

std::string VIESVATcheck::Envelope(const std::string& country, const std::string& number) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + "<soap:Envelope xmlns:soap=\"" + kEnvelopeNs +
         "\" xmlns:urn=\"" + kTypesNs + "\"><soap:Body><urn:checkVat><urn:countryCode>" + Escape(country) +
         "</urn:countryCode><urn:vatNumber>" + Escape(number) +
         "</urn:vatNumber></urn:checkVat></soap:Body></soap:Envelope>";
}

// Changes sVATnumber in place: points are removed and a Dutch number without a prefix gets "NL",
// so text built from it afterwards shows the completed number.
bool VIESVATcheck::bValidateVATNumber() {
  sVATnumber.erase(std::remove(sVATnumber.begin(), sVATnumber.end(), '.'), sVATnumber.end());
  std::string number;
  if (bCheckStartwithCountryCode()) {
    sCountry = Upper(sVATnumber.substr(0, 2));
    number = Upper(sVATnumber.substr(2));
  } else {
    const size_t n = sVATnumber.size();
    // Without a country prefix only the Dutch ending is accepted: a B, then two digits from 01 to
    // 99. For "123456789B01" n is 12, position 9 holds the B and the tail "01" gives 1. An ending
    // of "B00" is refused. Requiring n > 3 leaves at least one character before the B.
    bool dutch = n > 3 && (sVATnumber[n - 3] == 'B' || sVATnumber[n - 3] == 'b');
    if (dutch) {
      const std::string tail = sVATnumber.substr(n - 2);
      const bool digits = std::isdigit(static_cast<unsigned char>(tail[0])) &&
                          std::isdigit(static_cast<unsigned char>(tail[1]));
      // stoi throws on text that does not start with a number, so it runs only after both
      // characters proved to be digits.
      const int value = digits ? std::stoi(tail) : 0;
      dutch = value >= 1 && value <= 99;
    }
    if (!dutch) {
      sFalseCode = "Invallid format TaxRegnr";
      return false;
    }
    number = sVATnumber;
    sCountry = "NL";
    sVATnumber = "NL" + sVATnumber;
  }
  if (!bIsEUcountry(sCountry)) {
    sFalseCode = "Is geen nummer EU land";
    return false;
  }

  const std::string address = serviceAddress.empty() ? VIESServiceAddress() : serviceAddress;
  if (address.rfind("https://", 0) != 0) {
    // The number goes to no service that is not reached over HTTPS.
    bError = true;
    sError = "Error: geen https-adres";
    sFalseCode = "Het adres van de BTW-controledienst moet met https:// beginnen.";
    return false;
  }
  sorvex::http::Request request;
  request.url = address;
  request.timeout = timeout;
  request.connectTimeout = connectTimeout;
  request.maxBytes = 256 * 1024;
  request.caFile = caFile;
  const sorvex::http::Response reply = sorvex::http::Post(
      request, Envelope(sCountry, number),
      {"Content-Type: text/xml; charset=utf-8", "SOAPAction: urn:checkVat"});
  if (!reply.ok) {
    bError = true;
    sError = "Error: " + reply.error;
    sFalseCode = "Geen verbinding met de VIES-dienst: " + reply.error;
    return false;
  }
  if (reply.status != 200) {
    bError = true;
    sError = "HTTP Error: " + std::to_string(reply.status);
    sFalseCode = "Probleem met vebinding VIES check";
    return false;
  }
  // XML_PARSE_NONET keeps the parser from fetching anything over the network, and the other two
  // options stop libxml2 from printing its messages.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(reply.body.data(), static_cast<int>(reply.body.size()), "vies.xml", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      &xmlFreeDoc);
  auto parseFailure = [&](const std::string& why) {
    bError = true;
    sError = "XML Parse Error: " + why;
    sFalseCode = "Fout opgetreden";
    return false;
  };
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    // libxml2 may have no error recorded, or one without a message, so there is a fallback text.
    // Trim removes the line break that its messages usually end with.
    return parseFailure(e && e->message ? Trim(e->message) : "geen XML");
  }
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(xmlXPathNewContext(doc.get()),
                                                                        &xmlXPathFreeContext);
  if (!ctx) return parseFailure("geen XPath");
  xmlXPathRegisterNs(ctx.get(), reinterpret_cast<const xmlChar*>("env"), reinterpret_cast<const xmlChar*>(kEnvelopeNs));
  // XPath matches on the namespace address, so "ns2" is a name for the queries below and the reply
  // may use another prefix.
  xmlXPathRegisterNs(ctx.get(), reinterpret_cast<const xmlChar*>("ns2"), reinterpret_cast<const xmlChar*>(kTypesNs));
  bool failed = false;
  const std::string valid = FirstText(ctx.get(), "//ns2:valid", failed);
  const bool isValid = sorvex::EqualsNoCase(valid, "TRUE");
  std::string name, addr;
  if (isValid) {
    name = Trim(FirstText(ctx.get(), "//ns2:name", failed));
    addr = Trim(FirstText(ctx.get(), "//ns2:address", failed));
  }
  // Tested before sName and sAdress are assigned, so a failed query does not leave half a result
  // in them.
  if (failed) return parseFailure("XPath-vraag mislukt");
  sName = name;
  sAdress = addr;
  bError = false;
  if (isValid) return true;
  // An answer with no "valid" element, such as a SOAP fault sent with status 200, ends up as not
  // found. An element with any text other than "true" counts as not valid.
  sFalseCode = valid.empty() ? "Nummer niet gevonden" : "NOT VALID";
  return false;
}
