// Header, company and the company's own addresses.
#include <cstdio>

#include "core/module_state.h"
#include "core/normalisers.h"
#include "core/text.h"
#include "database/migration.h"
#include "formats/xaf3/xaf3_reader.h"
#include "formats/xml/line_rules.h"

namespace sorvex::xaf3 {

using namespace xmlimport;

namespace {

// The last n characters of UTF-8 text.
std::string_view lastChars(std::string_view s, int n) {
  std::size_t i = s.size();
  while (n > 0 && i > 0) {
    --i;
    // Continuation bytes (10xxxxxx) are stepped over without counting, so the cut falls on the
    // first byte of a character. For "a€" and n = 1 the loop passes two continuation bytes and
    // stops at the lead byte, giving the three bytes of "€". Text shorter than n comes back whole.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) --n;
  }
  return s.substr(i);
}

}  // namespace

void XMLxaf3::ensureHeader() {
  // A company without a header before it still gets its row.
  if (hasHeader_) return;
  hasHeader_ = true;
  DBrecHeader.clear();
  // The version ends the namespace; a "/" after it is no part of it (the
  // file is recognised as XAF 3 all the same).
  std::string_view ns = sHulp;
  while (!ns.empty() && ns.back() == '/') ns.remove_suffix(1);
  // sHulp must still hold the namespace that StartElement took from the root. One ending in "3.2/"
  // is stored as "3.2".
  DBrecHeader.set(Algemeen::ADFtype, lastChars(ns, 3));
  DBrecHeader.set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
}

void XMLxaf3::headerField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::fiscalYear:
      sJaar = TrimView(text);
      DBrecHeader.set(Algemeen::fiscalYear, sJaar);
      return;
    case Tag::startDate:
      // Kept outside the row as well, because startInOpeningBalance reads it for the dates of
      // opening lines.
      sStartDataADF = text;
      DBrecHeader.set(Algemeen::startDate, text);
      return;
    case Tag::endDate: DBrecHeader.set(Algemeen::endDate, text); return;
    case Tag::curCode: DBrecHeader.set(Algemeen::curCode, text); return;
    case Tag::dateCreated: DBrecHeader.set(Algemeen::dateCreated, text); return;
    case Tag::softwareDesc:
      DBrecHeader.set(Algemeen::softwareDesc, text);
      DeclaratiesADF::sADFsoftware = std::string(text);
      return;
    case Tag::softwareVersion:
      DBrecHeader.set(Algemeen::softwareVersion, text);
      // Appends to what softwareDesc stored: "Pakket" and then "2" give "Pakket 2". In the reverse
      // order the description would overwrite the version.
      DeclaratiesADF::sADFsoftware = DeclaratiesADF::sADFsoftware.get() + " " + std::string(text);
      return;
    default: return;
  }
}

void XMLxaf3::setCompanyIdent(std::string_view text) {
  // Row and member take the same result of the rule, so the journal check of the opening balance
  // uses the code stored in the header.
  sCompanyID = CompanyIdentRule(text, file_.run.options);
  DBrecHeader.set(Algemeen::companyIdent, sCompanyID);
}

void XMLxaf3::companyField(Tag t, std::string_view text) {
  switch (t) {
    // Filters before ensureHeader, so that a tag without a column here does not create a header
    // row.
    case Tag::companyIdent:
    case Tag::companyName:
    case Tag::taxRegistrationCountry:
    case Tag::taxRegIdent: break;
    default: return;
  }
  ensureHeader();
  switch (t) {
    case Tag::companyIdent: setCompanyIdent(text); return;
    case Tag::companyName: DBrecHeader.set(Algemeen::companyName, text); return;
    case Tag::taxRegistrationCountry: DBrecHeader.set(Algemeen::taxRegistrationCountry, text); return;
    case Tag::taxRegIdent: DBrecHeader.set(Algemeen::taxRegIdent, text); return;
    default: return;
  }
}

// Fills DBrecAdress only. The owner and the kind of address are set by startAddress, which also
// clears the previous address.
void XMLxaf3::addressField(Tag t, std::string_view text, bool normaliseCountry) {
  switch (t) {
    case Tag::streetname: DBrecAdress.set(Adressen::streetname, text); return;
    case Tag::number: DBrecAdress.set(Adressen::number, text); return;
    case Tag::numberExtension: DBrecAdress.set(Adressen::numberExtension, text); return;
    case Tag::property: DBrecAdress.set(Adressen::property, text); return;
    case Tag::city: DBrecAdress.set(Adressen::city, text); return;
    case Tag::postalCode: DBrecAdress.set(Adressen::postalCode, text); return;
    case Tag::region: DBrecAdress.set(Adressen::region, text); return;
    case Tag::country:
      if (normaliseCountry)
        DBrecAdress.set(Adressen::country, DeclaratiesADF::sLand(text));
      else
        DBrecAdress.set(Adressen::country, text);
      return;
    default: return;
  }
}

}  // namespace sorvex::xaf3
