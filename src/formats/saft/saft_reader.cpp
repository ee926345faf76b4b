// The element state machine of the SAF-T reader and its field mappings.
#include "formats/saft/saft_reader.h"

#include <algorithm>
#include <cstdio>

#include "core/module_state.h"
#include "core/normalisers.h"
#include "core/text.h"
#include "database/format_recognition.h"
#include "formats/xml/line_rules.h"

namespace sorvex::saft {

using namespace xmlimport;

namespace {

void setSection(const char* status) {
  DeclaratiesADF::sADFstatus = std::string(status);
  DeclaratiesADF::iADFcurrent.store(0, std::memory_order_relaxed);
}

void progressRow() { DeclaratiesADF::iADFcurrent.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

XMLsaft::XMLsaft(FileState& file, FinancialInserters& rows)
    : XmlAuditReader(file),
      rows_(rows),
      DBrecHeader(Algemeen::kCount),
      DBrecAdress(Adressen::kCount),
      DBrecLedger(Grootboek::kCount),
      DBrecCS(Relaties::kCount),
      DBrecBANKacc(Bankrekeningen::kCount),
      DBrecJRNL(Dagboek::kCount),
      DBrecTRAN(Transacties::kCount),
      DBrecLINE(Transactieregels::kCount),
      DBrecOther(BTWdetails::kCount),
      DBrecVATcode(BTWcodes::kCount) {}

std::unique_ptr<XmlAuditReader> MakeSaftReader(FileState& file) {
  return std::make_unique<XMLsaft>(file, file.run.shared<FinancialInserters>());
}

void XMLsaft::recordTag(Tag t) {
  sDataIN.clear();
  sXMLtag = t;
}

void XMLsaft::companyAndYear(Record& row, int companyCol, int yearCol) const {
  row.set(companyCol, sCompanyID);
  if (yearCol >= 0) row.set(yearCol, sJaar);
}

namespace {

// Why a root element cannot start a financial SAF-T file; empty when it can.
std::string RefusedRoot(std::string_view name, std::string_view localName, const char* ns) {
  // A cash-register SAF-T file has none of the financial parts: read as one,
  // it would leave only its header behind.
  if (ns && database::IsSaftNamespace(ns) && std::string_view(ns).find("CashRegister") != std::string_view::npos)
    return "Dit is een SAF-T-kassabestand (namespace " + std::string(ns) +
           "), geen financiele SAF-T-auditfile. Het bestand is niet ingelezen.";
  if (localName != "AuditFile")
    return "Het bestand begint met het element <" + std::string(name) +
           "> in plaats van <AuditFile>; het is geen SAF-T-auditfile.";
  if (!ns || !*ns)
    return "Het element <" + std::string(name) +
           "> staat in geen enkele namespace; een SAF-T-auditfile declareert de namespace van zijn land of "
           "versie. Het bestand is niet ingelezen.";
  const std::string_view n(ns);
  if (!database::IsSaftNamespace(n))
    return "Het element <" + std::string(name) + "> staat in de namespace " + std::string(n) +
           ", die geen SAF-T-namespace is; het bestand is geen SAF-T-auditfile en is niet ingelezen.";
  return {};
}

}  // namespace

std::string XMLsaft::MissingParts() const {
  if (rootName_.empty()) return "Het bestand bevat geen enkel XML-element; het is geen SAF-T-auditfile.";
  if (!rootRead_)
    return "Het bestand begint met het element <" + rootName_ +
           "> in plaats van <AuditFile>; het is geen SAF-T-auditfile.";
  if (!headerRead_)
    return "Het bestand bevat geen <Header> (met de gegevens van de onderneming); het is geen volledige "
           "SAF-T-auditfile.";
  return {};
}

void XMLsaft::StartElement(std::string_view name, const char** attributes) {
  bData = true;
  const Tag t = LookupTag(ReduceName(name));
  if (rootName_.empty()) rootName_ = name;
  switch (iXMLfase) {
    case 0:
      if (t == Tag::AuditFile) {
        // The namespace of the root: its default one, or that of its prefix.
        const char* ns = AttributeValue(attributes, "xmlns");
        const auto colon = name.find(':');
        if (colon != std::string_view::npos)
          ns = AttributeValue(attributes, "xmlns:" + std::string(name.substr(0, colon)));
        // Only a SAF-T root is read; nothing of another file reaches the tables.
        if (const std::string refused = RefusedRoot(name, LocalName(name), ns); !refused.empty())
          throw UnreadableContent(refused);
        rootRead_ = true;
        bEndTag = false;
        sHulp = ns;
        iXMLfase = 1;
      }
      return;
    case 1:
      if (t == Tag::Header) {
        headerRead_ = true;
        companyIdRead_ = false;
        heldHeaderAddresses_.clear();
        DBrecHeader.clear();
        DBrecHeader.set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
        iXMLfase = 2;
      } else if (t == Tag::MasterFiles) {
        setSection("REL");
        iXMLfase = 4;
      } else if (t == Tag::GeneralLedgerEntries) {
        setSection("TRAN");
        iXMLfase = 12;
      }
      return;
    case 2:
      if (t == Tag::Address || t == Tag::CompanyAddress) {
        DBrecAdress.clear();
        DBrecAdress.set(Adressen::custSupID, "****");
        DBrecAdress.set(Adressen::ADRESsoort, "S");
        DBrecAdress.set(Adressen::ADRESstatus, "C");
        iXMLfase = 3;
      } else {
        recordTag(t);
      }
      return;
    case 4:
      switch (t) {
        case Tag::Account:
        case Tag::GeneralLedger:
          DBrecLedger.clear();
          standardAccount_.clear();
          master_ = Open::Account;
          iXMLfase = 5;
          return;
        case Tag::Customer:
        case Tag::Supplier:
          DBrecCS.clear();
          DBrecCS.set(Relaties::CUSTstatus, "C");
          DBrecCS.set(Relaties::custSupTp, t == Tag::Customer ? "C" : "S");
          sStore1.clear();
          sStore2.clear();
          sStore3.clear();
          heldAddresses_.clear();
          heldBanks_.clear();
          master_ = Open::Relation;
          iXMLfase = 5;
          return;
        case Tag::TaxCodeDetails:
          DBrecVATcode.clear();
          iXMLfase = 17;
          return;
        default: return;
      }
    case 5:
      if (master_ == Open::Relation && (t == Tag::Address || t == Tag::BillingAddress)) {
        DBrecAdress.clear();
        DBrecAdress.set(Adressen::ADRESstatus, "C");
        partIsBank_ = false;
        iXMLfase = 6;
      } else if (master_ == Open::Relation && t == Tag::BankAccount) {
        DBrecBANKacc.clear();
        DBrecBANKacc.set(Bankrekeningen::custSupID, sStore1);
        DBrecBANKacc.set(Bankrekeningen::BANKstatus, "C");
        partIsBank_ = true;
        iXMLfase = 6;
      } else {
        recordTag(t);
      }
      return;
    case 12:
      if (t == Tag::Journal) {
        DBrecJRNL.clear();
        // The journal id comes from this journal only.
        sHulp.clear();
        iXMLfase = 13;
      } else {
        recordTag(t);
      }
      return;
    case 13:
      if (t == Tag::Transaction) {
        DBrecTRAN.clear();
        DBrecTRAN.set(Transacties::jrnID, sHulp);
        // Each transaction hands its lines its own values only.
        sStore1.clear();
        sStore2.clear();
        sStore3.clear();
        sStore4.clear();
        sStore7.clear();
        iXMLfase = 14;
      } else if (t != Tag::subledger) {
        recordTag(t);
      }
      return;
    case 14:
      if (t == Tag::Line) {
        namespace L = Transactieregels;
        DBrecLINE.clear();
        DBrecLINE.set(L::jrnID, sHulp);
        DBrecLINE.set(L::Trnr, sStore1);
        DBrecLINE.set(L::periodNumber, sStore2);
        DBrecLINE.set(L::trDt, sStore3);
        DBrecLINE.set(L::Trdesc, sStore7);
        DBrecLINE.set(L::sourceID, sStore4);
        DBrecLINE.set(L::userID, sStore5);
        sStore6.clear();
        lineTax_.clear();
        iXMLfase = 15;
      } else {
        recordTag(t);
      }
      return;
    case 15:
      switch (t) {
        case Tag::currency:
          taxOpen_ = false;
          iXMLfase = 16;
          return;
        case Tag::DebitAmount:
        case Tag::CreditAmount:
          DBrecLINE.set(Transactieregels::amntTp, t == Tag::DebitAmount ? "D" : "C");
          recordTag(t);
          return;
        case Tag::TaxInformation:
          DBrecOther.clear();
          DBrecOther.set(BTWdetails::Trnr, DBrecTRAN.get(Transacties::nr));
          DBrecOther.set(BTWdetails::jrnID, sHulp);
          DBrecOther.set(BTWdetails::nr, sStore6);
          DBrecOther.set(BTWdetails::Soort, "T");
          taxOpen_ = true;
          iXMLfase = 16;
          return;
        default: recordTag(t); return;
      }
    case 3:
    case 6:
    case 16:
    case 17: recordTag(t); return;
    default: return;
  }
}

void XMLsaft::EndElement(std::string_view name) {
  bData = false;
  const Tag ending = LookupTag(ReduceName(name));
  const Tag current = sXMLtag;
  if (current != Tag::None && current != Tag::Unknown) {
    finishText();
    field(current, sDataIN);
  }
  if (iXMLfase == 2 || iXMLfase == 3 || iXMLfase == 5 || iXMLfase == 6 || iXMLfase >= 12) sXMLtag = Tag::None;
  close(ending);
  sDataIN.clear();
}

void XMLsaft::field(Tag t, std::string_view text) {
  switch (iXMLfase) {
    case 2: headerField(t, text); return;
    case 3: {
      namespace A = Adressen;
      switch (t) {
        case Tag::AddressDetail:
        case Tag::StreetName: DBrecAdress.set(A::streetname, text); return;
        case Tag::Number: DBrecAdress.set(A::number, text); return;
        case Tag::Region: DBrecAdress.set(A::region, text); return;
        case Tag::City: DBrecAdress.set(A::city, text); return;
        case Tag::PostalCode: DBrecAdress.set(A::postalCode, text); return;
        case Tag::Country: DBrecAdress.set(A::country, text); return;
        default: return;
      }
    }
    case 5: masterField(t, text); return;
    case 6: partField(t, text); return;
    case 12:
      if (t == Tag::NumberOfEntries) {
        DeclaratiesADF::iADFtotal.store(std::max<std::int64_t>(0, LeadingWholeNumber(text)));
        DeclaratiesADF::iADFcurrent.store(0, std::memory_order_relaxed);
      }
      return;
    case 13:
      if (t == Tag::JournalID) {
        DBrecJRNL.set(Dagboek::jrnID, text);
        sHulp = text;
      } else if (t == Tag::Description) {
        DBrecJRNL.set(Dagboek::desc, text);
      } else if (t == Tag::Type) {
        DBrecJRNL.set(Dagboek::jrnTp, DeclaratiesADF::sDagboektype(TrimView(text)));
      }
      return;
    case 14: {
      namespace T = Transacties;
      switch (t) {
        case Tag::TransactionID:
          DBrecTRAN.set(T::nr, text);
          sStore1 = text;
          return;
        case Tag::Description:
          DBrecTRAN.set(T::desc, text);
          sStore7 = text;
          return;
        case Tag::Period:
          DBrecTRAN.set(T::periodNumber, text);
          sStore2 = text;
          return;
        case Tag::TransactionDate:
          // The lines carry the date as the transaction stored it.
          setDate(DBrecTRAN, T::trDt, "TransactionDate", text);
          sStore3 = DBrecTRAN.isSet(T::trDt) ? std::string(text) : std::string();
          return;
        case Tag::SourceID:
          DBrecTRAN.set(T::sourceID, text);
          sStore4 = text;
          return;
        default: return;
      }
    }
    case 15: lineField(t, text); return;
    case 16: {
      if (!taxOpen_) return;  // a currency block: nothing of it is stored
      namespace V = BTWdetails;
      switch (t) {
        case Tag::TaxType: DBrecOther.set(V::Soort, text); return;
        case Tag::TaxCode: DBrecOther.set(V::vatID, text); return;
        case Tag::TaxPercentage: setAmount(DBrecOther, V::vatPerc, "TaxPercentage", text); return;
        case Tag::Amount: setAmount(DBrecOther, V::vatAmnt, "TaxAmount", text); return;
        default: return;
      }
    }
    case 17:
      if (t == Tag::TaxCode)
        DBrecVATcode.set(BTWcodes::vatID, text);
      else if (t == Tag::Description)
        DBrecVATcode.set(BTWcodes::vatDesc, text);
      return;
    default: return;
  }
}

void XMLsaft::headerField(Tag t, std::string_view text) {
  namespace H = Algemeen;
  switch (t) {
    case Tag::AuditFileVersion: DBrecHeader.set(H::ADFtype, std::string(text) + "SAFT"); return;
    case Tag::CompanyID:
      companyIdRead_ = true;
      sCompanyID = CompanyIdentRule(text, file_.run.options);
      DBrecHeader.set(H::companyIdent, sCompanyID);
      return;
    case Tag::TaxRegistrationNumber: DBrecHeader.set(H::taxRegIdent, text); return;
    case Tag::CompanyName:
    case Tag::Name:
    case Tag::SoftwareCompanyName: DBrecHeader.set(H::companyName, text); return;
    case Tag::FiscalYear:
    case Tag::PeriodStartYear:
      DBrecHeader.set(H::fiscalYear, text);
      sJaar = text;
      return;
    case Tag::PeriodStart: periodStart_ = TrimView(text); return;
    case Tag::PeriodEnd: periodEnd_ = TrimView(text); return;
    case Tag::PeriodEndYear: periodEndYear_ = TrimView(text); return;
    case Tag::StartDate:
    case Tag::SelectionStartDate: DBrecHeader.set(H::startDate, text); return;
    case Tag::EndDate:
    case Tag::SelectionEndDate: DBrecHeader.set(H::endDate, text); return;
    case Tag::CurrencyCode:
    case Tag::DefaultCurrencyCode: DBrecHeader.set(H::curCode, text); return;
    case Tag::DateCreated:
    case Tag::AuditFileDateCreated: DBrecHeader.set(H::dateCreated, text); return;
    case Tag::ProductID:
    case Tag::SoftwareID: DBrecHeader.set(H::softwareDesc, text); return;
    case Tag::ProductVersion:
    case Tag::SoftwareVersion: DBrecHeader.set(H::softwareVersion, text); return;
    default: return;
  }
}

void XMLsaft::masterField(Tag t, std::string_view text) {
  if (master_ == Open::Account) {
    namespace G = Grootboek;
    switch (t) {
      case Tag::AccountID: DBrecLedger.set(G::accID, text); return;
      case Tag::AccountDescription: DBrecLedger.set(G::accDesc, text); return;
      case Tag::AccountType: DBrecLedger.set(G::accTp, LedgerKind(text)); return;
      case Tag::StandardAccountID: standardAccount_ = TrimView(text); return;
      case Tag::LeadCode: DBrecLedger.set(G::leadCode, text); return;
      case Tag::LeadDescription: DBrecLedger.set(G::leadDescription, text); return;
      default: return;
    }
  }
  if (master_ != Open::Relation) return;
  namespace R = Relaties;
  switch (t) {
    case Tag::SupplierID:
    case Tag::CustomerID:
      sStore1 = std::string(DBrecCS.get(R::custSupTp)) + std::string(TrimView(text));
      DBrecCS.set(R::custSupID, sStore1);
      return;
    case Tag::CompanyName:
    case Tag::Name: DBrecCS.set(R::custSupName, text); return;
    case Tag::Contact: DBrecCS.set(R::contact, text); return;
    case Tag::FirstName: sStore2 = text; return;
    case Tag::LastName: sStore3 = text; return;
    case Tag::Telephone: DBrecCS.set(R::telephone, text); return;
    case Tag::Fax: DBrecCS.set(R::fax, text); return;
    case Tag::Email: DBrecCS.set(R::eMail, text); return;
    case Tag::Website: DBrecCS.set(R::website, text); return;
    case Tag::RegistrationNumber: DBrecCS.set(R::commerceNr, text); return;
    case Tag::TaxRegistrationNumber:
    case Tag::SupplierTaxID:
    case Tag::CustomerTaxID: DBrecCS.set(R::taxRegIdent, text); return;
    default: return;
  }
}

void XMLsaft::partField(Tag t, std::string_view text) {
  if (partIsBank_) {
    namespace B = Bankrekeningen;
    switch (t) {
      case Tag::IBANNumber:
      case Tag::BankAccountNumber: DBrecBANKacc.set(B::bankAccNr, text); return;
      case Tag::BIC: DBrecBANKacc.set(B::bankIdCd, text); return;
      default: return;
    }
  }
  namespace A = Adressen;
  switch (t) {
    case Tag::StreetName:
    case Tag::AddressDetail: DBrecAdress.set(A::streetname, text); return;
    case Tag::Number: DBrecAdress.set(A::number, text); return;
    case Tag::NumberExtension: DBrecAdress.set(A::numberExtension, text); return;
    case Tag::Property: DBrecAdress.set(A::property, text); return;
    case Tag::City: DBrecAdress.set(A::city, text); return;
    case Tag::PostalCode: DBrecAdress.set(A::postalCode, text); return;
    case Tag::Region: DBrecAdress.set(A::region, text); return;
    case Tag::Country: DBrecAdress.set(A::country, text); return;
    case Tag::AddressType: DBrecAdress.set(A::ADRESsoort, text == "StreetAddress" ? "S" : "P"); return;
    default: return;
  }
}

void XMLsaft::lineField(Tag t, std::string_view text) {
  namespace L = Transactieregels;
  switch (t) {
    case Tag::RecordID:
      DBrecLINE.set(L::nr, text);
      sStore6 = text;
      return;
    case Tag::AccountID: DBrecLINE.set(L::accID, text); return;
    case Tag::SourceDocumentID: DBrecLINE.set(L::docRef, text); return;
    case Tag::ValueDate: setDate(DBrecLINE, L::effDate, "ValueDate", text); return;
    case Tag::Description: DBrecLINE.set(L::desc, text); return;
    case Tag::DebitAmount:
      setAmount(DBrecLINE, L::amnt, "DebitAmount", text);
      DBrecLINE.set(L::amntTp, "D");
      return;
    case Tag::CreditAmount:
      if (!text.empty() && text != "0.00") setAmount(DBrecLINE, L::amnt, "CreditAmount", text);
      return;
    case Tag::Amount: setAmount(DBrecLINE, L::amnt, "Amount", text); return;
    case Tag::ReferenceNumber: DBrecLINE.set(L::recRef, text); return;
    case Tag::CurrencyCode: DBrecLINE.set(L::curCode, text); return;
    case Tag::CurrencyAmount: setAmount(DBrecLINE, L::curAmnt, "CurrencyAmount", text); return;
    case Tag::SupplierID: DBrecLINE.set(L::custSupID, "S" + std::string(TrimView(text))); return;
    case Tag::CustomerID: DBrecLINE.set(L::custSupID, "C" + std::string(TrimView(text))); return;
    default: return;
  }
}

void XMLsaft::close(Tag t) {
  switch (iXMLfase) {
    case 1:
      if (t == Tag::AuditFile) {
        iXMLfase = 0;
        bEndTag = true;
      }
      return;
    case 2:
      if (t == Tag::Header) {
        const std::string_view start = DBrecHeader.get(Algemeen::startDate);
        if (DBrecHeader.get(Algemeen::fiscalYear).empty() && !start.empty()) {
          sJaar = start.substr(0, 4);
          DBrecHeader.set(Algemeen::fiscalYear, sJaar);
        }
        selectionDates();
        // Without a CompanyID the file gets a generated identifier, as the
        // other formats do, so separate files stay separate administrations.
        if (!companyIdRead_) {
          sCompanyID = CompanyIdentRule("", file_.run.options);
          DBrecHeader.set(Algemeen::companyIdent, sCompanyID);
        }
        insert(rows_.algemeen, DBrecHeader);
        for (Record& a : heldHeaderAddresses_) {
          a.set(Adressen::companyIdent, sCompanyID);
          insert(rows_.adressen, a);
        }
        heldHeaderAddresses_.clear();
        iXMLfase = 1;
      }
      return;
    case 3:
      if (t == Tag::Address || t == Tag::CompanyAddress) {
        // Stored when the header ends, under its company identifier.
        heldHeaderAddresses_.push_back(DBrecAdress);
        iXMLfase = 2;
      }
      return;
    case 4:
      if (t == Tag::MasterFiles) iXMLfase = 1;
      return;
    case 5:
      if (master_ == Open::Account && (t == Tag::Account || t == Tag::GeneralLedger)) {
        // A type that names no kind ("GL"): the class of the national
        // standard account tells, 1 and 2 being the balance sheet.
        if (!IsLedgerKind(DBrecLedger.get(Grootboek::accTp)) && !standardAccount_.empty() &&
            standardAccount_.front() >= '1' && standardAccount_.front() <= '8')
          DBrecLedger.set(Grootboek::accTp, standardAccount_.front() <= '2' ? "B" : "P");
        companyAndYear(DBrecLedger, Grootboek::companyIdent, Grootboek::fiscalYear);
        insert(rows_.grootboek, DBrecLedger);
        master_ = Open::None;
        iXMLfase = 4;
      } else if (master_ == Open::Relation && (t == Tag::Customer || t == Tag::Supplier)) {
        endRelation();
      }
      return;
    case 6:
      if (!partIsBank_ && (t == Tag::Address || t == Tag::BillingAddress)) {
        if (DBrecAdress.get(Adressen::ADRESsoort).empty()) DBrecAdress.set(Adressen::ADRESsoort, "S");
        companyAndYear(DBrecAdress, Adressen::companyIdent, Adressen::fiscalYear);
        if (sStore1.empty()) {
          heldAddresses_.push_back(DBrecAdress);  // the relation's id comes later
        } else {
          DBrecAdress.set(Adressen::custSupID, sStore1);
          insert(rows_.adressen, DBrecAdress);
        }
        iXMLfase = 5;
      } else if (partIsBank_ && t == Tag::BankAccount) {
        companyAndYear(DBrecBANKacc, Bankrekeningen::companyIdent, Bankrekeningen::fiscalYear);
        if (sStore1.empty())
          heldBanks_.push_back(DBrecBANKacc);
        else
          insert(rows_.bankrekeningen, DBrecBANKacc);
        iXMLfase = 5;
      }
      return;
    case 12:
      if (t == Tag::GeneralLedgerEntries) iXMLfase = 1;
      return;
    case 13:
      if (t == Tag::Journal) {
        companyAndYear(DBrecJRNL, Dagboek::companyIdent, Dagboek::fiscalYear);
        insert(rows_.dagboek, DBrecJRNL);
        iXMLfase = 12;
      }
      return;
    case 14:
      if (t == Tag::Transaction) {
        sStore7.clear();
        companyAndYear(DBrecTRAN, Transacties::companyIdent, Transacties::fiscalYear);
        insert(rows_.transacties, DBrecTRAN);
        iXMLfase = 13;
      }
      return;
    case 15:
      if (t == Tag::Line) endLine();
      return;
    case 16:
      if (t == Tag::currency && !taxOpen_) {
        iXMLfase = 15;
      } else if (t == Tag::TaxInformation && taxOpen_) {
        companyAndYear(DBrecOther, BTWdetails::companyIdent, BTWdetails::fiscalYear);
        lineTax_.push_back(DBrecOther);
        taxOpen_ = false;
        iXMLfase = 15;
      }
      return;
    case 17:
      if (t == Tag::TaxCodeDetails) {
        companyAndYear(DBrecVATcode, BTWcodes::companyIdent, BTWcodes::fiscalYear);
        insert(rows_.btwcodes, DBrecVATcode);
        iXMLfase = 4;
      }
      return;
    default: return;
  }
}

// A header that selects by periods instead of dates (as the Norwegian one
// does) gets the dates of those periods, taken as months.
void XMLsaft::selectionDates() {
  namespace H = Algemeen;
  const auto month = [](const std::string& m) {
    const std::int64_t n = LeadingWholeNumber(m);
    return m.find_first_not_of("0123456789") == std::string::npos && n >= 1 && n <= 12 ? n : 0;
  };
  const auto year = [](std::string_view y) {
    return y.size() == 4 && y.find_first_not_of("0123456789") == std::string_view::npos ? std::string(y)
                                                                                          : std::string();
  };
  char buf[16];
  const std::string startYear = year(TrimView(DBrecHeader.get(H::fiscalYear)));
  if (DBrecHeader.get(H::startDate).empty() && !startYear.empty() && month(periodStart_) != 0) {
    std::snprintf(buf, sizeof buf, "%s-%02lld-01", startYear.c_str(), static_cast<long long>(month(periodStart_)));
    DBrecHeader.set(H::startDate, buf);
  }
  const std::string endYear = year(periodEndYear_.empty() ? std::string_view(startYear) : periodEndYear_);
  if (DBrecHeader.get(H::endDate).empty() && !endYear.empty() && month(periodEnd_) != 0) {
    const int m = static_cast<int>(month(periodEnd_));
    const int y = std::stoi(endYear);
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, kDays[m - 1] + (m == 2 && leap ? 1 : 0));
    DBrecHeader.set(H::endDate, buf);
  }
}

void XMLsaft::endRelation() {
  namespace R = Relaties;
  if (DBrecCS.get(R::contact).empty()) {
    const std::string name = sStore2 + " " + sStore3;
    DBrecCS.set(R::contact, TrimView(name));
  }
  companyAndYear(DBrecCS, R::companyIdent, R::fiscalYear);
  insert(rows_.relaties, DBrecCS);
  progressRow();
  // What came before the relation's id is stored under it now.
  for (Record& a : heldAddresses_) {
    a.set(Adressen::custSupID, sStore1);
    insert(rows_.adressen, a);
  }
  for (Record& b : heldBanks_) {
    b.set(Bankrekeningen::custSupID, sStore1);
    insert(rows_.bankrekeningen, b);
  }
  heldAddresses_.clear();
  heldBanks_.clear();
  master_ = Open::None;
  iXMLfase = 4;
}

void XMLsaft::endLine() {
  namespace L = Transactieregels;
  namespace V = BTWdetails;
  const bool negative = MoveSignToSide(DBrecLINE, L::amnt, L::amntTp);
  if (negative && DBrecLINE.isSet(L::curAmnt)) DropMinus(DBrecLINE.slot(L::curAmnt));
  for (Record& tax : lineTax_) {
    SetVatSide(tax, V::vatAmnt, V::vatAmntTp, negative, DBrecLINE.get(L::amntTp));
    insert(rows_.btwdetails, tax);
  }
  // The line keeps the values of its last tax information.
  if (!lineTax_.empty()) {
    const Record& last = lineTax_.back();
    CopyColumn(last, V::vatID, DBrecLINE, L::vatID);
    CopyColumn(last, V::vatPerc, DBrecLINE, L::vatPerc);
    CopyColumn(last, V::vatAmnt, DBrecLINE, L::vatAmnt);
    CopyColumn(last, V::vatAmntTp, DBrecLINE, L::vatAmntTp);
  }
  companyAndYear(DBrecLINE, L::companyIdent, L::fiscalYear);
  insert(rows_.transactieregels, DBrecLINE);
  progressRow();
  iXMLfase = 14;
}

}  // namespace sorvex::saft
