// Header, company, relations with their addresses, ledger accounts, VAT
// codes and periods.
#include <cstdio>

#include "core/module_state.h"
#include "core/normalisers.h"
#include "core/text.h"
#include "formats/xaf4/xaf4_reader.h"

namespace sorvex::xaf4 {

using namespace xmlimport;

// Repeated calls are harmless: once hasHeader_ is set, the values already in the record stay.
// startInAuditfile resets the flag first to force a fresh record.
void XMLxaf4::ensureHeader() {
  // A company without a header before it still gets its row.
  if (hasHeader_) return;
  hasHeader_ = true;
  // Clearing comes before the two fixed columns are set, otherwise it would wipe them too.
  DBrecHeader.clear();
  DBrecHeader.set(Algemeen::ADFtype, "40");
  DBrecHeader.set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
}

// Stores one header field by its tag. Fiscal year, start date and software name are also kept
// outside the record, so they outlast it; tags not listed are ignored.
void XMLxaf4::headerField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::fiscalYear:
      // The trimmed year goes both to sJaar and to the row, so " 2023 " gives "2023" in each.
      sJaar = TrimView(text);
      DBrecHeader.set(Algemeen::fiscalYear, sJaar);
      return;
    case Tag::startDate:
      sStartDataADF = text;
      DBrecHeader.set(Algemeen::startDate, text);
      return;
    case Tag::endDate: DBrecHeader.set(Algemeen::endDate, text); return;
    case Tag::curCode: DBrecHeader.set(Algemeen::curCode, text); return;
    case Tag::dateCreated: DBrecHeader.set(Algemeen::dateCreated, text); return;
    case Tag::softwareDesc:
      DBrecHeader.set(Algemeen::softwareDesc, text);
      // The description replaces whatever software name was there before, so the name starts anew
      // with each header that gives one.
      DeclaratiesADF::sADFsoftware = std::string(text);
      return;
    case Tag::softwareVersion:
      DBrecHeader.set(Algemeen::softwareVersion, text);
      // The version is added after a space to the name set by softwareDesc: "Pakket" and "2.1"
      // become "Pakket 2.1". This relies on the description coming first, as a later one replaces
      // the whole string.
      DeclaratiesADF::sADFsoftware = DeclaratiesADF::sADFsoftware.get() + " " + std::string(text);
      return;
    case Tag::RGSVersion: DBrecHeader.set(Algemeen::RGSVersion, text); return;
    default: return;
  }
}

// The company identifier of every row of the file: the trimmed Commercenr,
// or the next number of the job when every company is to get its own.
void XMLxaf4::setCompanyIdent(std::string_view text) {
  sCompanyID = TrimView(text);
  if (file_.run.options.bUniekeCompanyID) {
    // fetch_add returns the number before raising it, so each call takes a different one: at 7
    // this company gets 7 and the next gets 8.
    const auto n = DeclaratiesADF::iUniekeCompID.fetch_add(1);
    char buf[32];
    // The width of four is a minimum: 7 becomes "0007", while 12345 keeps all five digits. The
    // buffer has room for any long long.
    std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(n));
    sCompanyID = buf;
  }
  // The Commercenr column keeps the text as it was passed in; only companyIdent takes the trimmed
  // or numbered form.
  DBrecHeader.set(Algemeen::Commercenr, text);
  DBrecHeader.set(Algemeen::companyIdent, sCompanyID);
}

// The first switch lets only the four company fields through, so that another tag never starts a
// header row; the second stores the value.
void XMLxaf4::companyField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::commerceNr:
    case Tag::companyName:
    case Tag::taxRegistrationCountry:
    case Tag::taxRegIdent: break;
    default: return;
  }
  // This must precede the stores below, because starting a header clears the record.
  ensureHeader();
  switch (t) {
    case Tag::commerceNr: setCompanyIdent(text); return;
    case Tag::companyName: DBrecHeader.set(Algemeen::companyName, text); return;
    case Tag::taxRegistrationCountry: DBrecHeader.set(Algemeen::taxRegistrationCountry, text); return;
    case Tag::taxRegIdent: DBrecHeader.set(Algemeen::taxRegIdent, text); return;
    default: return;
  }
}

// Fills the address record that is currently open, without clearing or storing it. The same tags
// serve every kind of address, so the caller decides whether the country is normalised.
void XMLxaf4::addressField(Tag t, std::string_view text, bool normaliseCountry) {
  switch (t) {
    case Tag::streetname: DBrecAdress.set(Adressen::streetname, text); return;
    case Tag::number: DBrecAdress.set(Adressen::number, text); return;
    case Tag::numberExtension: DBrecAdress.set(Adressen::numberExtension, text); return;
    case Tag::city: DBrecAdress.set(Adressen::city, text); return;
    case Tag::postalCode: DBrecAdress.set(Adressen::postalCode, text); return;
    case Tag::country:
      // With the flag set the country passes through sLand; without it the text is stored as
      // given.
      if (normaliseCountry)
        DBrecAdress.set(Adressen::country, DeclaratiesADF::sLand(text));
      else
        DBrecAdress.set(Adressen::country, text);
      return;
    default: return;
  }
}

void XMLxaf4::relationField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::custSupID:
      // The trimmed id is kept in sStore1 as well, where it survives a clear of the relation
      // record.
      sStore1 = TrimView(text);
      DBrecCS.set(Relaties::custSupID, sStore1);
      return;
    case Tag::custSupName: DBrecCS.set(Relaties::custSupName, text); return;
    case Tag::eMail: DBrecCS.set(Relaties::eMail, text); return;
    // commerceNr and the tax fields share their tags with the company's, but here they belong to
    // the relation, so the tag alone does not tell which record is meant.
    case Tag::commerceNr: DBrecCS.set(Relaties::commerceNr, text); return;
    case Tag::taxRegistrationCountry: DBrecCS.set(Relaties::taxRegistrationCountry, text); return;
    case Tag::taxRegIdent: DBrecCS.set(Relaties::taxRegIdent, text); return;
    case Tag::custSupTp: DBrecCS.set(Relaties::custSupTp, text); return;
    // Balance amounts go through setAmount, which also receives the element's name; their side
    // codes are stored as plain text.
    case Tag::opBalDesc: setAmount(DBrecCS, Relaties::opBalDesc, "opBalDesc", text); return;
    case Tag::opBalTp: DBrecCS.set(Relaties::opBalTp, text); return;
    case Tag::clBalDesc: setAmount(DBrecCS, Relaties::clBalDesc, "clBalDesc", text); return;
    case Tag::clBalTp: DBrecCS.set(Relaties::clBalTp, text); return;
    default: return;
  }
}

void XMLxaf4::masterItemField(Tag t, std::string_view text) {
  // Each field goes to the record of its own kind, whatever item is open.
  switch (t) {
    case Tag::accID:
      // The trimmed account id stays in sHulp besides going to the ledger record.
      sHulp = TrimView(text);
      DBrecLedger.set(Grootboek::accID, sHulp);
      return;
    case Tag::accDesc:
    // Both spellings of the description element fill the same column.
    case Tag::accDesct: DBrecLedger.set(Grootboek::accDesc, text); return;
    case Tag::accTp: DBrecLedger.set(Grootboek::accTp, text); return;
    case Tag::RGScode: DBrecLedger.set(Grootboek::leadReference, text); return;

    case Tag::vatID: DBrecVATcode.set(BTWcodes::vatID, text); return;
    case Tag::vatDesc: DBrecVATcode.set(BTWcodes::vatDesc, text); return;
    case Tag::vatToPayAccID: DBrecVATcode.set(BTWcodes::vatToPayAccID, text); return;
    case Tag::vatToClaimAccID: DBrecVATcode.set(BTWcodes::vatToClaimAccID, text); return;

    // The period number is converted by periodNumber before it is stored, unlike the description
    // and dates, which go in as text.
    case Tag::periodNumber: DBrecPeriod.set(Perioden::periodNumber, periodNumber(text)); return;
    case Tag::periodDesc: DBrecPeriod.set(Perioden::periodDesc, text); return;
    case Tag::startDatePeriod: DBrecPeriod.set(Perioden::startDatePeriod, text); return;
    case Tag::endDatePeriod: DBrecPeriod.set(Perioden::endDatePeriod, text); return;
    default: return;
  }
}

}  // namespace sorvex::xaf4
