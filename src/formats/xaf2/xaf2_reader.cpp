// The element state machine of the XAF 2.0 reader and its field mappings.
#include "formats/xaf2/xaf2_reader.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "core/module_state.h"
#include "core/normalisers.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "database/migration.h"
#include "formats/xml/line_rules.h"

namespace sorvex::xaf2 {

using namespace xmlimport;

namespace {

// VAT codes stored in this run, by code, company and year: each is stored
// once however many lines name it.
struct VatCodesWritten {
  explicit VatCodesWritten(db::Connection&) {}
  std::unordered_set<std::string> keys;
};

void setSection(const char* status) {
  DeclaratiesADF::sADFstatus = std::string(status);
  DeclaratiesADF::iADFcurrent.store(0, std::memory_order_relaxed);
}

void progressRow() { DeclaratiesADF::iADFcurrent.fetch_add(1, std::memory_order_relaxed); }

bool ReadsAsZero(std::string_view amount) {
  const std::string s(TrimView(amount));
  return std::strtod(s.c_str(), nullptr) == 0.0;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
    if (EqualsNoCase(text.substr(i, part.size()), part)) return true;
  return false;
}

}  // namespace

XMLxaf2::XMLxaf2(FileState& file, FinancialInserters& rows)
    : XmlAuditReader(file),
      rows_(rows),
      DBrecHeader(Algemeen::kCount),
      DBrecAdress(Adressen::kCount),
      DBrecLedger(Grootboek::kCount),
      DBrecCS(Relaties::kCount),
      DBrecJRNL(Dagboek::kCount),
      DBrecTRAN(Transacties::kCount),
      DBrecLINE(Transactieregels::kCount),
      DBrecOther(BTWcodes::kCount) {
  const auto& o = file.run.options;
  laterPartOfSet_ = o.bMultipleOpgedeeld && file.fileNumber > 1;
  skipRelations_ = laterPartOfSet_ && !o.bCheckRelaties;
}

std::unique_ptr<XmlAuditReader> MakeXaf2Reader(FileState& file) {
  return std::make_unique<XMLxaf2>(file, file.run.shared<FinancialInserters>());
}

void XMLxaf2::recordTag(Tag t) {
  sDataIN.clear();
  sXMLtag = t;
}

void XMLxaf2::companyAndYear(Record& row, int companyCol, int yearCol) const {
  row.set(companyCol, sCompanyID);
  row.set(yearCol, sJaar);
}

std::string XMLxaf2::MissingParts() const {
  if (rootRead_ && !headerRead_)
    return "Het bestand bevat geen <header> (met de gegevens van de onderneming); het is geen volledige "
           "XAF 2.0-auditfile.";
  return DescribeMissingParts("XAF 2.0", rootName_, rootRead_, true, true);
}

void XMLxaf2::StartElement(std::string_view name, const char**) {
  bData = true;
  const Tag t = LookupTag(name);
  if (rootName_.empty()) rootName_ = name;
  switch (iXMLfase) {
    case 0:
      if (t == Tag::auditfile) {
        rootRead_ = true;
        bEndTag = false;
        iXMLfase = 1;
      }
      return;
    case 1:
      switch (t) {
        case Tag::header:
          headerRead_ = true;
          DBrecHeader.clear();
          DBrecHeader.set(Algemeen::ADFtype, "2.0");
          DBrecHeader.set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
          DBrecAdress.clear();
          DBrecAdress.set(Adressen::custSupID, "****");
          DBrecAdress.set(Adressen::ADRESsoort, "S");
          DBrecAdress.set(Adressen::ADRESstatus, "C");
          iXMLfase = 2;
          return;
        case Tag::generalLedger:
          setSection("GRB");
          iXMLfase = 3;
          return;
        case Tag::customersSuppliers:
          setSection("REL");
          // A later part of a split set passes over its relations when asked to.
          iXMLfase = skipRelations_ ? 1 : 5;
          return;
        case Tag::transactions:
          setSection("TRAN");
          iXMLfase = 8;
          return;
        default: return;
      }
    case 3:
      if (t == Tag::ledgerAccount) {
        DBrecLedger.clear();
        iXMLfase = 4;
      }
      return;
    case 5:
      if (t == Tag::customerSupplier) {
        DBrecCS.clear();
        DBrecCS.set(Relaties::CUSTstatus, "C");
        // Addresses take this relation's id, never the one before.
        sStore1.clear();
        iXMLfase = 6;
      }
      return;
    case 6:
      if (t == Tag::streetAddress || t == Tag::postalAddress) {
        DBrecAdress.clear();
        DBrecAdress.set(Adressen::custSupID, sStore1);
        DBrecAdress.set(Adressen::ADRESsoort, t == Tag::streetAddress ? "S" : "P");
        DBrecAdress.set(Adressen::ADRESstatus, "C");
        iXMLfase = 7;
      } else {
        recordTag(t);
      }
      return;
    case 8:
      if (t == Tag::numberEntries) {
        recordTag(t);
      } else if (t == Tag::journal) {
        DBrecJRNL.clear();
        // Each journal hands its transactions its own id only.
        sStore1.clear();
        iXMLfase = 9;
      }
      return;
    case 9:
      if (t == Tag::transaction) {
        DBrecTRAN.clear();
        DBrecTRAN.set(Transacties::jrnID, sStore1);
        // Each transaction hands its lines its own values only.
        sStore2.clear();
        sStore3.clear();
        sStore4.clear();
        sStore5.clear();
        sStore7.clear();
        iXMLfase = 10;
      } else {
        recordTag(t);
      }
      return;
    case 10:
      if (t == Tag::line) {
        namespace L = Transactieregels;
        DBrecLINE.clear();
        DBrecLINE.set(L::jrnID, sStore1);
        DBrecLINE.set(L::Trnr, sStore2);
        DBrecLINE.set(L::periodNumber, sStore3);
        DBrecLINE.set(L::trDt, sStore4);
        DBrecLINE.set(L::Trdesc, sStore7);
        DBrecLINE.set(L::sourceID, sStore5);
        DBrecLINE.set(L::userID, sStore5);
        lineVat_.clear();
        amountFrom_ = AmountFrom::None;
        debitWritten_ = false;
        iXMLfase = 11;
      } else {
        recordTag(t);
      }
      return;
    case 2:
    case 4:
    case 7:
    case 11: recordTag(t); return;
    default: return;
  }
}

void XMLxaf2::EndElement(std::string_view name) {
  bData = false;
  finishText();
  const Tag field = sXMLtag;
  if (field != Tag::None && field != Tag::Unknown) this->field(field);
  if (iXMLfase == 2 || iXMLfase == 4 || iXMLfase == 6 || iXMLfase == 7 || iXMLfase == 9 || iXMLfase == 10 ||
      iXMLfase == 11)
    sXMLtag = Tag::None;
  close(LookupTag(name));
  sDataIN.clear();
}

void XMLxaf2::field(Tag t) {
  const std::string_view collected = sDataIN;
  const std::string_view text = TrimView(collected);
  switch (iXMLfase) {
    case 2: headerField(t, text, collected); return;
    case 4:
      switch (t) {
        case Tag::accountID: DBrecLedger.set(Grootboek::accID, text); return;
        case Tag::accountDesc: DBrecLedger.set(Grootboek::accDesc, text); return;
        case Tag::accountType: DBrecLedger.set(Grootboek::accTp, LedgerKind(text)); return;
        case Tag::leadCode: DBrecLedger.set(Grootboek::leadCode, text); return;
        case Tag::leadDescription: DBrecLedger.set(Grootboek::leadDescription, text); return;
        default: return;
      }
    case 6: relationField(t, text, collected); return;
    case 7: addressField(t, text); return;
    case 8:
      if (t == Tag::numberEntries) {
        sXMLtag = Tag::None;
        DeclaratiesADF::iADFtotal.store(std::max<std::int64_t>(0, LeadingWholeNumber(collected)));
        DeclaratiesADF::iADFcurrent.store(0, std::memory_order_relaxed);
      }
      return;
    case 9: journalField(t, text, collected); return;
    case 10: transactionField(t, text, collected); return;
    case 11: lineField(t, text); return;
    default: return;
  }
}

void XMLxaf2::headerField(Tag t, std::string_view text, std::string_view) {
  namespace H = Algemeen;
  switch (t) {
    case Tag::companyID:
      sCompanyID = CompanyIdentRule(text, file_.run.options);
      DBrecHeader.set(H::companyIdent, sCompanyID);
      DBrecAdress.set(Adressen::companyIdent, sCompanyID);
      return;
    case Tag::taxRegistrationNr: DBrecHeader.set(H::taxRegIdent, text); return;
    case Tag::companyName: DBrecHeader.set(H::companyName, text); return;
    case Tag::fiscalYear:
      sJaar = text;
      DBrecHeader.set(H::fiscalYear, sJaar);
      return;
    case Tag::startDate: DBrecHeader.set(H::startDate, text); return;
    case Tag::endDate: DBrecHeader.set(H::endDate, text); return;
    case Tag::currencyCode: DBrecHeader.set(H::curCode, text); return;
    case Tag::dateCreated: DBrecHeader.set(H::dateCreated, text); return;
    case Tag::productID:
      DBrecHeader.set(H::softwareDesc, text);
      DeclaratiesADF::sADFsoftware = std::string(text);
      return;
    case Tag::productVersion:
      DBrecHeader.set(H::softwareVersion, text);
      DeclaratiesADF::sADFsoftware = DeclaratiesADF::sADFsoftware.get() + " " + std::string(text);
      return;
    case Tag::companyAddress: DBrecAdress.set(Adressen::streetname, text); return;
    case Tag::companyCity: DBrecAdress.set(Adressen::city, text); return;
    case Tag::companyPostalCode: DBrecAdress.set(Adressen::postalCode, text); return;
    default: return;
  }
}

void XMLxaf2::relationField(Tag t, std::string_view text, std::string_view collected) {
  namespace R = Relaties;
  switch (t) {
    case Tag::custSupID:
      DBrecCS.set(R::custSupID, text);
      sStore1 = collected;
      return;
    case Tag::type: DBrecCS.set(R::custSupTp, DeclaratiesADF::sRelatiesoort(text)); return;
    case Tag::taxRegistrationNr: DBrecCS.set(R::taxRegIdent, text); return;
    case Tag::companyName: DBrecCS.set(R::custSupName, text); return;
    case Tag::contact: DBrecCS.set(R::contact, text); return;
    case Tag::telephone: DBrecCS.set(R::telephone, text); return;
    case Tag::fax: DBrecCS.set(R::fax, text); return;
    case Tag::email: DBrecCS.set(R::eMail, text); return;
    case Tag::website: DBrecCS.set(R::website, text); return;
    default: return;
  }
}

void XMLxaf2::addressField(Tag t, std::string_view text) {
  namespace A = Adressen;
  switch (t) {
    case Tag::streetname:
    case Tag::address: DBrecAdress.set(A::streetname, text); return;
    case Tag::number: DBrecAdress.set(A::number, text); return;
    case Tag::numberExtension: DBrecAdress.set(A::numberExtension, text); return;
    case Tag::property: DBrecAdress.set(A::property, text); return;
    case Tag::city: DBrecAdress.set(A::city, text); return;
    case Tag::postalCode: DBrecAdress.set(A::postalCode, text); return;
    case Tag::region: DBrecAdress.set(A::region, text); return;
    case Tag::country: DBrecAdress.set(A::country, DeclaratiesADF::sLand(text)); return;
    default: return;
  }
}

void XMLxaf2::journalField(Tag t, std::string_view text, std::string_view collected) {
  namespace J = Dagboek;
  switch (t) {
    case Tag::journalID:
      if (collected.empty()) {
        DBrecJRNL.set(J::jrnID, "*EMPTY*");
        DBrecJRNL.set(J::desc, "**** MISSING LEDGER NAME ****");
        sStore1 = "*EMPTY*";
      } else {
        DBrecJRNL.set(J::jrnID, text);
        sStore1 = text;
      }
      return;
    case Tag::description: {
      if (sStore1 != "*EMPTY*") DBrecJRNL.set(J::desc, text);
      // A description naming an opening balance makes an unset or memorial
      // journal an opening-balance journal.
      const std::string_view tp = DBrecJRNL.get(J::jrnTp);
      if (DeclaratiesADF::sDagboektype(collected) == "O" && (tp.empty() || tp == "M")) DBrecJRNL.set(J::jrnTp, "O");
      return;
    }
    case Tag::type:
      if (DBrecJRNL.get(J::jrnTp).empty()) DBrecJRNL.set(J::jrnTp, DeclaratiesADF::sDagboektype(text));
      return;
    default: return;
  }
}

void XMLxaf2::transactionField(Tag t, std::string_view text, std::string_view collected) {
  namespace T = Transacties;
  switch (t) {
    case Tag::transactionID:
      DBrecTRAN.set(T::nr, text);
      sStore2 = collected;
      return;
    case Tag::description:
      DBrecTRAN.set(T::desc, text);
      sStore7 = collected;
      return;
    case Tag::period:
      if (file_.run.options.bPeriode) {
        DBrecTRAN.set(T::periodNumber, DeclaratiesADF::sPeriode(text));
        sStore3 = DeclaratiesADF::sPeriode(collected);
      } else {
        DBrecTRAN.set(T::periodNumber, text);
        sStore3 = collected;
      }
      return;
    case Tag::transactionDate:
      DBrecTRAN.set(T::trDt, text);
      sStore4 = collected;
      return;
    case Tag::sourceID:
      DBrecTRAN.set(T::sourceID, text);
      sStore5 = collected;
      return;
    default: return;
  }
}

void XMLxaf2::lineField(Tag t, std::string_view text) {
  namespace L = Transactieregels;
  switch (t) {
    case Tag::recordID: DBrecLINE.set(L::nr, text); return;
    case Tag::accountID: DBrecLINE.set(L::accID, text); return;
    case Tag::documentID: DBrecLINE.set(L::docRef, text); return;
    case Tag::description: DBrecLINE.set(L::desc, text); return;
    case Tag::custSupID:
      if (!text.empty()) DBrecLINE.set(L::custSupID, text);
      return;
    case Tag::effectiveDate: {
      std::size_t length = 0;
      for (char c : sDataIN)
        if (c != ' ') ++length;
      DBrecLINE.set(L::effDate, length == 10 ? text : std::string_view());
      return;
    }
    case Tag::debitAmount:
      setAmount(DBrecLINE, L::amnt, "debitAmount", text);
      DBrecLINE.set(L::amntTp, "D");
      DBrecLINE.set(L::amntOriginalSign, "P");
      amountFrom_ = AmountFrom::Debit;
      debitWritten_ = true;
      return;
    case Tag::creditAmount:
      if (!DBrecLINE.isSet(L::amnt) || ReadsAsZero(DBrecLINE.get(L::amnt))) {
        setAmount(DBrecLINE, L::amnt, "creditAmount", text);
        DBrecLINE.set(L::amntTp, "C");
        DBrecLINE.set(L::amntOriginalSign, "P");
        amountFrom_ = AmountFrom::Credit;
      }
      return;
    case Tag::costDesc: DBrecLINE.set(L::costID, text); return;
    case Tag::productDesc: DBrecLINE.set(L::prodID, text); return;
    case Tag::projectDesc: DBrecLINE.set(L::projID, text); return;
    case Tag::currencyCode: DBrecLINE.set(L::curCode, text); return;
    case Tag::currencyDebitAmount: setAmount(DBrecLINE, L::curAmnt, "currencyDebitAmount", text); return;
    case Tag::currencyCreditAmount:
      // A zero beside the debit's currency amount does not wipe it out.
      if (!DBrecLINE.isSet(L::curAmnt) || ReadsAsZero(DBrecLINE.get(L::curAmnt)))
        setAmount(DBrecLINE, L::curAmnt, "currencyCreditAmount", text);
      return;
    case Tag::vatCode: {
      if (text.empty()) return;  // no code: nothing to name
      DBrecLINE.set(L::vatID, text);
      auto& written = file_.run.shared<VatCodesWritten>().keys;
      std::string key(text);
      key.append(1, '\x1f').append(sCompanyID).append(1, '\x1f').append(sJaar);
      if (written.insert(std::move(key)).second) {
        DBrecOther.clear();
        DBrecOther.set(BTWcodes::vatID, text);
        DBrecOther.set(BTWcodes::companyIdent, sCompanyID);
        DBrecOther.set(BTWcodes::fiscalYear, sJaar);
        insert(rows_.btwcodes, DBrecOther);
      }
      return;
    }
    case Tag::vatPercentage:
      // A rate has no side: software that writes credit VAT with a minus
      // writes its rate with one too; the side is the VAT amount's.
      setAmount(DBrecLINE, L::vatPerc, "vatPercentage", text);
      if (DBrecLINE.isSet(L::vatPerc)) DropMinus(DBrecLINE.slot(L::vatPerc));
      return;
    case Tag::vatAmount: {
      namespace V = BTWdetails;
      Record vat(V::kCount);
      setAmount(vat, V::vatAmnt, "vatAmount", text);
      CopyColumn(DBrecLINE, L::vatID, vat, V::vatID);
      vat.set(V::Trnr, DBrecLINE.get(L::Trnr));
      vat.set(V::jrnID, DBrecLINE.get(L::jrnID));
      vat.set(V::nr, DBrecLINE.get(L::nr));
      vat.set(V::companyIdent, sCompanyID);
      vat.set(V::fiscalYear, sJaar);
      lineVat_.push_back(std::move(vat));
      return;
    }
    default: return;
  }
}

void XMLxaf2::close(Tag t) {
  switch (iXMLfase) {
    case 1:
      if (t == Tag::auditfile) {
        bEndTag = true;
        iXMLfase = 0;
      }
      return;
    case 2:
      if (t == Tag::header) {
        if (file_.bFirst) {
          insert(rows_.algemeen, DBrecHeader);
          insert(rows_.adressen, DBrecAdress);
        }
        iXMLfase = 1;
      }
      return;
    case 3:
      if (t == Tag::generalLedger) iXMLfase = 1;
      return;
    case 4:
      if (t == Tag::ledgerAccount) {
        if (TrimView(sCompanyID).empty()) sCompanyID = DeclaratiesADF::sGetcompanyIdent();
        companyAndYear(DBrecLedger, Grootboek::companyIdent, Grootboek::fiscalYear);
        insert(rows_.grootboek, DBrecLedger);
        progressRow();
        iXMLfase = 3;
      }
      return;
    case 5:
      if (t == Tag::customersSuppliers) iXMLfase = 1;
      return;
    case 6:
      if (t == Tag::customerSupplier) {
        if (DBrecCS.get(Relaties::custSupTp).empty()) DBrecCS.set(Relaties::custSupTp, "B");
        if (file_.run.options.bCheckRelaties && TrimView(sCompanyID).empty())
          sCompanyID = DeclaratiesADF::sGetcompanyIdent();
        companyAndYear(DBrecCS, Relaties::companyIdent, Relaties::fiscalYear);
        insert(rows_.relaties, DBrecCS);
        progressRow();
        iXMLfase = 5;
      }
      return;
    case 7:
      if (t == Tag::streetAddress || t == Tag::postalAddress) {
        companyAndYear(DBrecAdress, Adressen::companyIdent, Adressen::fiscalYear);
        insert(rows_.adressen, DBrecAdress);
        iXMLfase = 6;
      }
      return;
    case 8:
      if (t == Tag::transactions) iXMLfase = 1;
      return;
    case 9:
      if (t == Tag::journal) endJournal();
      return;
    case 10:
      if (t == Tag::transaction) {
        companyAndYear(DBrecTRAN, Transacties::companyIdent, Transacties::fiscalYear);
        insert(rows_.transacties, DBrecTRAN);
        sStore7.clear();
        iXMLfase = 9;
      }
      return;
    case 11:
      if (t == Tag::line) endLine();
      return;
    default: return;
  }
}

void XMLxaf2::endJournal() {
  namespace J = Dagboek;
  if (DBrecJRNL.get(J::jrnTp).empty()) DBrecJRNL.set(J::jrnTp, DeclaratiesADF::sDagboektype(DBrecJRNL.get(J::desc)));
  // A journal met again adds its transactions only; its row is still offered
  // to the table, which keeps the first and notes a repeat with other fields.
  companyAndYear(DBrecJRNL, J::companyIdent, J::fiscalYear);
  file_.run.firstJournal(DBrecJRNL.get(J::jrnID), sCompanyID, sJaar);
  insert(rows_.dagboek, DBrecJRNL);
  iXMLfase = 8;
}

void XMLxaf2::endLine() {
  namespace L = Transactieregels;
  namespace V = BTWdetails;
  bool negative = false;
  if (amountFrom_ == AmountFrom::Credit && debitWritten_ && IsNegativeAmount(DBrecLINE.get(L::amnt))) {
    // Software that writes both columns writes a credit with a minus in the
    // credit column: it stays a credit.
    DropMinus(DBrecLINE.slot(L::amnt));
    negative = true;
  } else {
    negative = MoveSignToSide(DBrecLINE, L::amnt, L::amntTp);
  }
  // The currency amount stands on the line's side as well.
  if (negative && DBrecLINE.isSet(L::curAmnt)) DropMinus(DBrecLINE.slot(L::curAmnt));
  companyAndYear(DBrecLINE, L::companyIdent, L::fiscalYear);
  for (Record& vat : lineVat_) {
    SetVatSide(vat, V::vatAmnt, V::vatAmntTp, negative, DBrecLINE.get(L::amntTp));
    CopyColumn(vat, V::vatAmnt, DBrecLINE, L::vatAmnt);
    CopyColumn(vat, V::vatAmntTp, DBrecLINE, L::vatAmntTp);
    insert(rows_.btwdetails, vat);
  }
  // Opening balances of a split set are taken from its first file only.
  const bool skipOpening = laterPartOfSet_ && DeclaratiesADF::bOBonlyFirstxaf.load() &&
                           ContainsNoCase(DBrecLINE.get(L::desc), "Opening balance") &&
                           DBrecLINE.get(L::desc).find('-') != std::string_view::npos;
  if (!skipOpening) insert(rows_.transactieregels, DBrecLINE);
  progressRow();
  iXMLfase = 10;
}

}  // namespace sorvex::xaf2
