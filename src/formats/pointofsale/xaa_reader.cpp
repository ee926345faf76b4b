// The element state machine of the point-of-sale reader.
#include "formats/pointofsale/xaa_reader.h"

#include "core/error_report.h"
#include "core/module_state.h"
#include "core/normalisers.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "formats/xml/financial_rows.h"
#include "formats/xml/line_rules.h"

namespace sorvex::pointofsale {

using xmlimport::NameTable;

namespace {

enum Tag : int {
  None,
  auditfile,
  header,
  company,
  streetAddress,
  postalAddress,
  customersSuppliers,
  customerSupplier,
  generalLedger,
  basics,
  vatCodes,
  vatCodeDetails,
  periods,
  employees,
  articles,
  ledgerAccount,
  basic,
  vatCode,
  vatCodeDetail,
  period,
  employee,
  article,
  changeInfo,
  location,
  openingBalance,
  transactions,
  cashregister,
  event,
  cashtransaction,
  ctLine,
  vat,
  currency,
  // Blocks of a transaction or line with no columns of their own.
  savings,
  discount,
  raise,
  rounding,
  payment,
  logistics,
};

Tag LookupTag(std::string_view name) {
  static const NameTable<Tag> table(
      {{"auditfile", auditfile},     {"header", header},
       {"company", company},         {"streetAddress", streetAddress},
       {"postalAddress", postalAddress}, {"customersSuppliers", customersSuppliers},
       {"customerSupplier", customerSupplier}, {"generalLedger", generalLedger},
       {"basics", basics},           {"vatCodes", vatCodes},
       {"vatCodeDetails", vatCodeDetails}, {"periods", periods},
       {"employees", employees},     {"articles", articles},
       {"ledgerAccount", ledgerAccount}, {"basic", basic},
       {"vatCode", vatCode},         {"vatCodeDetail", vatCodeDetail},
       {"period", period},           {"employee", employee},
       {"article", article},         {"changeInfo", changeInfo},
       {"location", location},       {"openingBalance", openingBalance},
       {"transactions", transactions}, {"cashregister", cashregister},
       {"event", event},             {"cashtransaction", cashtransaction},
       {"ctLine", ctLine},           {"vat", vat},
       {"currency", currency},       {"savings", savings},
       {"discount", discount},       {"raise", raise},
       {"rounding", rounding},       {"payment", payment},
       {"logistics", logistics}},
      None);
  return table.findLocal(name);
}

bool IsList(int t) {
  return t == customersSuppliers || t == generalLedger || t == basics || t == vatCodes || t == vatCodeDetails ||
         t == periods || t == employees || t == articles;
}

#define F(ns, name) std::pair<std::string_view, int>{#name, ns::name}

const NameTable<int> kHeaderFields({F(Algemeen, fiscalYear), F(Algemeen, startDate), F(Algemeen, endDate),
                                    F(Algemeen, curCode), F(Algemeen, dateCreated), F(Algemeen, compID),
                                    F(Algemeen, softwareDesc), F(Algemeen, softwareVersion)},
                                   -1);
const NameTable<int> kCompanyFields({F(Algemeen, companyIdent), F(Algemeen, companyName),
                                     F(Algemeen, taxRegistrationCountry), F(Algemeen, taxRegIdent)},
                                    -1);
const NameTable<int> kAddressFields({F(Adressen, streetname), F(Adressen, number), F(Adressen, numberExtension),
                                     F(Adressen, property), F(Adressen, city), F(Adressen, postalCode),
                                     F(Adressen, region), F(Adressen, country)},
                                    -1);
const NameTable<int> kRelationFields(
    {F(Relaties, custSupID), F(Relaties, custSupName), F(Relaties, contact), F(Relaties, telephone),
     F(Relaties, fax), F(Relaties, eMail), F(Relaties, website), F(Relaties, commerceNr),
     F(Relaties, taxRegistrationCountry), F(Relaties, taxRegIdent), F(Relaties, custSupTp),
     F(Relaties, relationshipID), F(Relaties, custSupGrpID), F(Relaties, custCreditLimit), F(Relaties, supplierLimit)},
    -1);
const NameTable<int> kLedgerFields({F(Grootboek, accID), F(Grootboek, accDesc), {"accDesct", Grootboek::accDesc},
                                    F(Grootboek, accTp), F(Grootboek, taxoRef), F(Grootboek, entryPointRef),
                                    F(Grootboek, conceptRef)},
                                   -1);
const NameTable<int> kBasicFields({F(Basics, basicType), F(Basics, basicID), F(Basics, basicDesc),
                                   F(Basics, predefinedBasicID)},
                                  -1);
const NameTable<int> kVatCodeFields({F(BTWcodes, vatID), {"vatCode", BTWcodes::vatID}, F(BTWcodes, vatDesc),
                                     F(BTWcodes, vatToPayAccID), F(BTWcodes, vatToClaimAccID),
                                     F(BTWcodes, dateOfEntry), F(BTWcodes, standardVatCode)},
                                    -1);
const NameTable<int> kPeriodFields({F(Perioden, periodNumber), F(Perioden, periodDesc), F(Perioden, startDatePeriod),
                                    F(Perioden, startTimePeriod), F(Perioden, endDatePeriod),
                                    F(Perioden, endTimePeriod)},
                                   -1);
const NameTable<int> kEmployeeFields({F(Medewerkers, empID), F(Medewerkers, dateOfEntry), F(Medewerkers, timeOfEntry),
                                      F(Medewerkers, firstName), F(Medewerkers, surname), F(Medewerkers, roleType)},
                                     -1);
const NameTable<int> kArticleFields({F(Artikelen, artID), F(Artikelen, dateOfEntry), F(Artikelen, artGroupID),
                                     F(Artikelen, artDesc)},
                                    -1);
const NameTable<int> kLocationFields({F(Locaties, name), F(Locaties, streetname), F(Locaties, number),
                                      F(Locaties, numberExtension), F(Locaties, property), F(Locaties, city),
                                      F(Locaties, postalCode), F(Locaties, region), F(Locaties, country)},
                                     -1);
const NameTable<int> kRegisterFields({F(Kassaregisters, registerID), F(Kassaregisters, regDesc),
                                      F(Kassaregisters, totTransAmntIn), F(Kassaregisters, totTransAmntEx)},
                                     -1);
const NameTable<int> kEventFields({F(Events, eventID), F(Events, eventType), F(Events, transID), F(Events, empID),
                                   F(Events, eventDate), F(Events, eventTime), F(Events, eventText)},
                                  -1);
const NameTable<int> kTransactionFields(
    {F(Kassatransacties, nr), F(Kassatransacties, transID), F(Kassatransacties, transType), F(Kassatransacties, desc),
     F(Kassatransacties, periodNumber), F(Kassatransacties, transDate), F(Kassatransacties, transTime),
     F(Kassatransacties, bookDate), F(Kassatransacties, bookTime), F(Kassatransacties, invoiceID),
     F(Kassatransacties, refID), F(Kassatransacties, transAmntIn), F(Kassatransacties, transAmntEx),
     F(Kassatransacties, totVatAmnt), F(Kassatransacties, totDscAmnt), F(Kassatransacties, totRaiseAmnt),
     F(Kassatransacties, totPaidAmnt), F(Kassatransacties, amntTp), F(Kassatransacties, jrnID),
     F(Kassatransacties, empID), F(Kassatransacties, custSupID)},
    -1);
using L = Kassatransactieregels::Column;
const NameTable<int> kLineFields(
    {F(Kassatransactieregels, nr), F(Kassatransactieregels, lineID), F(Kassatransactieregels, lineType),
     F(Kassatransactieregels, artGroupID), F(Kassatransactieregels, artID), F(Kassatransactieregels, qnt),
     F(Kassatransactieregels, lineAmntIn), F(Kassatransactieregels, lineAmntEx), F(Kassatransactieregels, amntTp),
     F(Kassatransactieregels, ppu), F(Kassatransactieregels, costPrice), F(Kassatransactieregels, costID),
     F(Kassatransactieregels, costObjID), F(Kassatransactieregels, projID), F(Kassatransactieregels, empID),
     F(Kassatransactieregels, lineAmntInAccID), F(Kassatransactieregels, stockAccID),
     F(Kassatransactieregels, costPriceAccID), F(Kassatransactieregels, cashTransLineDescr),
     F(Kassatransactieregels, lineDate), F(Kassatransactieregels, lineTime), F(Kassatransactieregels, jrnID),
     F(Kassatransactieregels, RGSRefExt)},
    -1);
// A VAT block fills its row and the same columns of the line.
const NameTable<int> kVatFields({F(BTWdetails, vatID), F(BTWdetails, vatPerc), F(BTWdetails, vatAmnt),
                                 F(BTWdetails, vatAmntTp), F(BTWdetails, vatBasAmnt)},
                                -1);
constexpr int kVatLineColumn[] = {L::vatID, L::vatPerc, L::vatAmnt, L::vatAmntTp, L::vatBasAmnt};
const NameTable<int> kCurrencyFields({F(Kassatransactieregels, curCode), F(Kassatransactieregels, curAmnt),
                                      {"curAmntREAL", Kassatransactieregels::curAmnt}},
                                     -1);

#undef F

// Header fields of a cash transaction that each of its lines repeats.
constexpr std::pair<int, int> kHeaderToLine[] = {
    {Kassatransacties::nr, L::Trnr},           {Kassatransacties::periodNumber, L::periodNumber},
    {Kassatransacties::transDate, L::transDate}, {Kassatransacties::empID, L::empID},
    {Kassatransacties::transID, L::transID},   {Kassatransacties::transType, L::transType},
    {Kassatransacties::transTime, L::transTime}, {Kassatransacties::bookDate, L::bookDate},
    {Kassatransacties::bookTime, L::bookTime}, {Kassatransacties::invoiceID, L::invoiceID},
    {Kassatransacties::refID, L::refID},       {Kassatransacties::desc, L::desc},
    {Kassatransacties::custSupID, L::custSupID}, {Kassatransacties::locationName, L::locationName},
    {Kassatransacties::registerID, L::registerID},
};

}  // namespace

XMLxaa::XMLxaa(FileState& file, PosInserters& rows)
    : RecordReader(file),
      rows_(rows),
      DBrecHeader(Algemeen::kCount),
      DBrecAdress(Adressen::kCount),
      DBrecCS(Relaties::kCount),
      DBrecLedger(Grootboek::kCount),
      // Wide enough for every master-list item; the item's own table decides
      // which of its columns exist.
      DBrecOther(8),
      DBrecLocation(Locaties::kCount),
      DBrecCashregister(Kassaregisters::kCount),
      DBrecEvent(Events::kCount),
      DBrecTRAN(Kassatransacties::kCount),
      DBrecLINE(Kassatransactieregels::kCount),
      DBrecVat(BTWdetails::kCount) {}

std::unique_ptr<xmlimport::XmlAuditReader> MakeXaaReader(FileState& file) {
  return std::make_unique<XMLxaa>(file, file.run.shared<PosInserters>());
}

void XMLxaa::stamp(Record& row, int companyCol, int yearCol) const {
  row.set(companyCol, sCompanyID);
  if (yearCol >= 0) row.set(yearCol, sJaar);
}

void XMLxaa::ensureHeader() {
  if (hasHeader_) return;
  hasHeader_ = true;
  DBrecHeader.clear();
  const std::string_view ns = sHulp;
  DBrecHeader.set(Algemeen::ADFtype, ns.size() > 3 ? ns.substr(ns.size() - 3) : ns);
  DBrecHeader.set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
}

void XMLxaa::StartElement(std::string_view name, const char** attributes) {
  bData = true;
  enter(name);
  if (skipDepth_ != 0) {
    if (inOpening_ && EqualsNoCase(xmlimport::LocalName(name), "obLine")) ++openingLines_;
    return;
  }
  const Tag t = LookupTag(name);
  switch (iXMLfase) {
    case 0:
      if (t == auditfile) {
        readRoot(name, attributes);
        iXMLfase = 1;
      }
      return;
    case 1:
      if (t == header) {
        // A second header starts the file's header afresh.
        hasHeader_ = false;
        headerRead_ = true;
        ensureHeader();
        iXMLfase = 2;
      } else if (t == company) {
        companyRead_ = true;
        ensureHeader();
        iXMLfase = 3;
      }
      return;
    case 3:
      if (!startInCompany(t)) pend(name);
      return;
    case 5: startInList(t); return;
    case 6:
      if (t == streetAddress || t == postalAddress) {
        DBrecAdress.clear();
        DBrecAdress.set(Adressen::ADRESsoort, t == streetAddress ? "S" : "P");
        DBrecAdress.set(Adressen::ADRESstatus, "C");
        iXMLfase = 7;
      }
      pend(name);
      return;
    case 8:
      if (t == changeInfo) {
        skipBlock();
        sXMLtag.clear();
        return;
      }
      pend(name);
      return;
    case 9:
      if (!startInLocation(t)) pend(name);
      return;
    case 10:
      if (!startInRegister(t)) pend(name);
      return;
    case 14:
      if (!startInTransaction(t)) pend(name);
      return;
    case 15:
      if (!startInLine(t)) pend(name);
      return;
    default: pend(name); return;  // 2, 4, 7, 11, 16
  }
}

bool XMLxaa::startInCompany(int tag) {
  switch (tag) {
    case streetAddress:
    case postalAddress:
      DBrecAdress.clear();
      DBrecAdress.set(Adressen::custSupID, "****");
      DBrecAdress.set(Adressen::ADRESsoort, tag == streetAddress ? "S" : "P");
      DBrecAdress.set(Adressen::ADRESstatus, "C");
      iXMLfase = 4;
      return true;
    case location:
      DBrecLocation.clear();
      // Registers of this location never take the previous location's name.
      sLocation.clear();
      iXMLfase = 9;
      return true;
    case openingBalance:
      // The set has no table for opening-balance lines: the journal is
      // recorded and the section passed over, so what follows reads right.
      section("OPENB", false);
      storeOpeningJournal();
      skipBlock();
      inOpening_ = true;
      openingLines_ = 0;
      return true;
    case transactions:
      section("TRAN", true);
      skipBlock();
      return true;
    default:
      if (!IsList(tag)) return false;
      if (tag == customersSuppliers) section("REL", true);
      if (tag == generalLedger) section("GRB", true);
      listDepth_ = depth();
      iXMLfase = 5;
      return true;
  }
}

void XMLxaa::storeOpeningJournal() {
  if (!file_.run.firstJournal("*BB*", sCompanyID, sJaar)) return;
  Record j(Dagboek::kCount);
  j.set(Dagboek::jrnID, "*BB*");
  j.set(Dagboek::desc, "*Beginbalans*");
  j.set(Dagboek::jrnTp, "O");
  stamp(j, Dagboek::companyIdent, Dagboek::fiscalYear);
  store(rows_.dagboek, j);
}

void XMLxaa::reportOpeningLines() const {
  ErrorModule::bIsError.store(true);
  ErrorModule::AddBlockHeading("READ", "XAA", DeclaratiesADF::sADFsoftware.get());
  ErrorModule::AddERRORrow("Bestand               : " + file_.fFileInfo.filename().string());
  ErrorModule::AddERRORrow("De beginbalans (" + std::to_string(openingLines_) +
                           " regels) is niet opgeslagen: de kassatabellen hebben geen tabel voor beginbalansregels.");
  ErrorModule::AddERRORrow("");
  ErrorModule::AddERRORrow(ErrorModule::kDashes);
}

void XMLxaa::startInList(int tag) {
  if (tag == customerSupplier) {
    DBrecCS.clear();
    DBrecCS.set(Relaties::CUSTstatus, "C");
    relationAddresses_.clear();
    iXMLfase = 6;
    return;
  }
  switch (tag) {
    case ledgerAccount:
    case basic:
    case vatCode:
    case vatCodeDetail:
    case period:
    case employee:
    case article: startItem(tag, 5); return;
    default: return;
  }
}

void XMLxaa::startItem(int tag, int returnPhase) {
  itemTag_ = tag;
  itemDepth_ = depth();
  itemReturn_ = returnPhase;
  if (tag == ledgerAccount)
    DBrecLedger.clear();
  else
    DBrecOther.clear();
  sXMLtag.clear();
  iXMLfase = 8;
}

bool XMLxaa::startInLocation(int tag) {
  if (tag == cashregister) {
    DBrecCashregister.clear();
    DBrecCashregister.set(Kassaregisters::locationName, sLocation);
    sCashRegister.clear();
    iXMLfase = 10;
    return true;
  }
  // The basics of a location are basics of the company.
  if (tag == basic) {
    startItem(tag, 9);
    return true;
  }
  return false;
}

bool XMLxaa::startInRegister(int tag) {
  if (tag == event) {
    DBrecEvent.clear();
    DBrecEvent.set(Events::locationName, sLocation);
    DBrecEvent.set(Events::registerID, sCashRegister);
    iXMLfase = 11;
    return true;
  }
  if (tag == cashtransaction) {
    DBrecTRAN.clear();
    DBrecTRAN.set(Kassatransacties::locationName, sLocation);
    DBrecTRAN.set(Kassatransacties::registerID, sCashRegister);
    iXMLfase = 14;
    return true;
  }
  return false;
}

bool XMLxaa::startInTransaction(int tag) {
  switch (tag) {
    case ctLine:
      DBrecLINE.clear();
      lineVat_.clear();
      // The line repeats its own transaction's header, never an earlier one's.
      for (const auto& [from, to] : kHeaderToLine) xmlimport::CopyColumn(DBrecTRAN, from, DBrecLINE, to);
      iXMLfase = 15;
      return true;
    case vat:
    case savings:
    case discount:
    case raise:
    case rounding:
    case payment:
    case logistics:
      // Blocks of the whole transaction: no columns of their own, and their
      // fields (empID, accID, ...) must not fill the header's.
      skipBlock();
      sXMLtag.clear();
      return true;
    default: return false;
  }
}

bool XMLxaa::startInLine(int tag) {
  switch (tag) {
    case vat:
      DBrecVat.clear();
      DBrecVat.set(BTWdetails::Soort, "T");
      vatOpen_ = true;
      iXMLfase = 16;
      return true;
    case currency:
      vatOpen_ = false;
      iXMLfase = 16;
      return true;
    case savings:
    case discount:
    case raise:
      skipBlock();
      sXMLtag.clear();
      return true;
    default: return false;
  }
}

void XMLxaa::EndElement(std::string_view name) {
  bData = false;
  leave();
  if (skipDepth_ != 0) {
    if (depth() < skipDepth_) {
      skipDepth_ = 0;
      if (inOpening_ && openingLines_ > 0) reportOpeningLines();
      inOpening_ = false;
    }
    sDataIN.clear();
    return;
  }
  const Tag t = LookupTag(name);
  const std::string pending = takePending();
  if (!pending.empty()) field(pending, sDataIN);
  endElementOf(t);
  sDataIN.clear();
}

void XMLxaa::field(std::string_view pending, std::string_view text) {
  switch (iXMLfase) {
    case 2: {
      const int c = kHeaderFields.find(pending);
      if (c == Algemeen::fiscalYear) {
        sJaar = Trim(text);
        DBrecHeader.set(c, sJaar);
        return;
      }
      setField(DBrecHeader, rows_.algemeen, c, pending, text);
      if (c == Algemeen::softwareDesc) DeclaratiesADF::sADFsoftware = std::string(text);
      if (c == Algemeen::softwareVersion)
        DeclaratiesADF::sADFsoftware = DeclaratiesADF::sADFsoftware.get() + " " + std::string(text);
      return;
    }
    case 3: {
      const int c = kCompanyFields.find(pending);
      if (c == Algemeen::companyIdent) {
        sCompanyID = xmlimport::CompanyIdentRule(text, file_.run.options);
        DBrecHeader.set(c, sCompanyID);
        return;
      }
      setField(DBrecHeader, rows_.algemeen, c, pending, text);
      return;
    }
    case 4: setField(DBrecAdress, rows_.adressen, kAddressFields.find(pending), pending, text); return;
    case 6: {
      const int c = kRelationFields.find(pending);
      if (c == Relaties::custSupID) {
        DBrecCS.set(c, Trim(text));
        return;
      }
      setField(DBrecCS, rows_.relaties, c, pending, text);
      return;
    }
    case 7: {
      const int c = kAddressFields.find(pending);
      if (c == Adressen::country) {
        DBrecAdress.set(c, DeclaratiesADF::sLand(text));
        return;
      }
      setField(DBrecAdress, rows_.adressen, c, pending, text);
      return;
    }
    case 8: itemField(pending, text); return;
    case 9: {
      const int c = kLocationFields.find(pending);
      setField(DBrecLocation, rows_.locaties, c, pending, text);
      if (c == Locaties::name) sLocation = text;
      return;
    }
    case 10: {
      const int c = kRegisterFields.find(pending);
      setField(DBrecCashregister, rows_.kassaregisters, c, pending, text);
      if (c == Kassaregisters::registerID) sCashRegister = text;
      return;
    }
    case 11: setField(DBrecEvent, rows_.events, kEventFields.find(pending), pending, text); return;
    case 14: {
      const int c = kTransactionFields.find(pending);
      if (c == Kassatransacties::periodNumber && file_.run.options.bPeriode) {
        DBrecTRAN.set(c, DeclaratiesADF::sPeriode(text));
        return;
      }
      setField(DBrecTRAN, rows_.transacties, c, pending, text);
      return;
    }
    case 15: setField(DBrecLINE, rows_.regels, kLineFields.find(pending), pending, text); return;
    case 16: {
      if (vatOpen_) {
        const int c = kVatFields.find(pending);
        if (setField(DBrecVat, rows_.btwdetails, c, pending, text))
          setField(DBrecLINE, rows_.regels, kVatLineColumn[c - BTWdetails::vatID], pending, text);
        return;
      }
      setField(DBrecLINE, rows_.regels, kCurrencyFields.find(pending), pending, text);
      return;
    }
    default: return;
  }
}

void XMLxaa::itemField(std::string_view pending, std::string_view text) {
  switch (itemTag_) {
    case ledgerAccount: {
      const int c = kLedgerFields.find(pending);
      setField(DBrecLedger, rows_.grootboek, c, pending, c == Grootboek::accID ? TrimView(text) : text);
      return;
    }
    case basic: setField(DBrecOther, rows_.basics, kBasicFields.find(pending), pending, text); return;
    case vatCode:
    case vatCodeDetail: setField(DBrecOther, rows_.btwcodes, kVatCodeFields.find(pending), pending, text); return;
    case period: {
      const int c = kPeriodFields.find(pending);
      if (c == Perioden::periodNumber && file_.run.options.bPeriode) {
        DBrecOther.set(c, DeclaratiesADF::sPeriode(text));
        return;
      }
      setField(DBrecOther, rows_.perioden, c, pending, text);
      return;
    }
    case employee: setField(DBrecOther, rows_.medewerkers, kEmployeeFields.find(pending), pending, text); return;
    case article: setField(DBrecOther, rows_.artikelen, kArticleFields.find(pending), pending, text); return;
    default: return;
  }
}

void XMLxaa::endItem() {
  iXMLfase = itemReturn_;
  switch (itemTag_) {
    case ledgerAccount:
      stamp(DBrecLedger, Grootboek::companyIdent, Grootboek::fiscalYear);
      store(rows_.grootboek, DBrecLedger);
      countRow();
      return;
    case basic:
      stamp(DBrecOther, Basics::companyIdent, Basics::fiscalYear);
      store(rows_.basics, DBrecOther);
      return;
    case vatCode:
    case vatCodeDetail:
      stamp(DBrecOther, BTWcodes::companyIdent, BTWcodes::fiscalYear);
      store(rows_.btwcodes, DBrecOther);
      return;
    case period:
      stamp(DBrecOther, Perioden::companyIdent, Perioden::fiscalYear);
      store(rows_.perioden, DBrecOther);
      return;
    case employee:
      stamp(DBrecOther, Medewerkers::companyIdent, Medewerkers::fiscalYear);
      store(rows_.medewerkers, DBrecOther);
      return;
    case article:
      stamp(DBrecOther, Artikelen::companyIdent, Artikelen::fiscalYear);
      store(rows_.artikelen, DBrecOther);
      return;
    default: return;
  }
}

void XMLxaa::endRelation() {
  iXMLfase = 5;
  if (DBrecCS.get(Relaties::custSupTp).empty()) DBrecCS.set(Relaties::custSupTp, "B");
  stamp(DBrecCS, Relaties::companyIdent, Relaties::fiscalYear);
  // The addresses take their own relation's id, wherever it stood in it.
  for (Record& a : relationAddresses_) {
    a.set(Adressen::custSupID, DBrecCS.get(Relaties::custSupID));
    stamp(a, Adressen::companyIdent, Adressen::fiscalYear);
    store(rows_.adressen, a);
  }
  relationAddresses_.clear();
  store(rows_.relaties, DBrecCS);
  countRow();
}

void XMLxaa::endElementOf(int tag) {
  switch (iXMLfase) {
    case 1:
      if (tag == auditfile) {
        iXMLfase = 0;
        bEndTag = true;
      }
      return;
    case 2:
      if (tag == header) iXMLfase = 1;
      return;
    case 3:
      if (tag != company) return;
      iXMLfase = 1;
      if (hasHeader_) store(rows_.algemeen, DBrecHeader);
      return;
    case 4:
      if (tag != streetAddress && tag != postalAddress) return;
      iXMLfase = 3;
      DBrecAdress.set(Adressen::companyIdent, sCompanyID);
      store(rows_.adressen, DBrecAdress);
      return;
    case 5:
      if (depth() < listDepth_) iXMLfase = 3;
      return;
    case 6:
      if (tag == customerSupplier) endRelation();
      return;
    case 7:
      if (tag != streetAddress && tag != postalAddress) return;
      iXMLfase = 6;
      relationAddresses_.push_back(DBrecAdress);
      return;
    case 8:
      if (depth() < itemDepth_) endItem();
      return;
    case 9:
      if (tag != location) return;
      iXMLfase = 3;
      stamp(DBrecLocation, Locaties::companyIdent, Locaties::fiscalYear);
      store(rows_.locaties, DBrecLocation);
      return;
    case 10:
      if (tag != cashregister) return;
      iXMLfase = 9;
      stamp(DBrecCashregister, Kassaregisters::companyIdent, Kassaregisters::fiscalYear);
      store(rows_.kassaregisters, DBrecCashregister);
      return;
    case 11:
      if (tag != event) return;
      iXMLfase = 10;
      stamp(DBrecEvent, Events::companyIdent, Events::fiscalYear);
      store(rows_.events, DBrecEvent);
      return;
    case 14:
      if (tag != cashtransaction) return;
      iXMLfase = 10;
      stamp(DBrecTRAN, Kassatransacties::companyIdent, Kassatransacties::fiscalYear);
      store(rows_.transacties, DBrecTRAN);
      return;
    case 15:
      if (tag != ctLine) return;
      iXMLfase = 14;
      stamp(DBrecLINE, L::companyIdent, L::fiscalYear);
      store(rows_.regels, DBrecLINE);
      // The line's VAT rows take its number and journal now that the whole
      // line is read, whatever the order of its elements.
      for (Record& v : lineVat_) {
        xmlimport::CopyColumn(DBrecTRAN, Kassatransacties::nr, v, BTWdetails::Trnr);
        xmlimport::CopyColumn(DBrecLINE, L::nr, v, BTWdetails::nr);
        if (DBrecLINE.isSet(L::jrnID))
          v.set(BTWdetails::jrnID, DBrecLINE.get(L::jrnID));
        else
          xmlimport::CopyColumn(DBrecTRAN, Kassatransacties::jrnID, v, BTWdetails::jrnID);
        stamp(v, BTWdetails::companyIdent, BTWdetails::fiscalYear);
        store(rows_.btwdetails, v);
      }
      lineVat_.clear();
      countRow();
      return;
    case 16:
      if (tag == currency && !vatOpen_) {
        iXMLfase = 15;
      } else if (tag == vat && vatOpen_) {
        iXMLfase = 15;
        // Stored with its line when the line ends.
        lineVat_.push_back(DBrecVat);
      }
      return;
    default: return;
  }
}

std::string XMLxaa::MissingParts() const {
  std::string missing = MissingRoot("XAA", "<auditfile>");
  if (missing.empty() && (!companyRead_ || !headerRead_))
    missing = std::string("Het bestand bevat ") +
              (!companyRead_ && !headerRead_ ? "geen <header> en geen <company>"
               : !headerRead_                ? "geen <header>"
                                             : "geen <company>") +
              "; het is geen volledige XAA-auditfile.";
  return missing;
}

}  // namespace sorvex::pointofsale
