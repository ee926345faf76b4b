// The element state machine of the SAF-T reader and its hooks; its fields
// are in saft_fields.cpp.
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

XMLsaft::XMLsaft(FileState& file, FinancialInserters& rows)
    : FinancialReader(file, rows), maps_(maps()), balances_(file.run.shared<SaftAccountBalances>()) {
  // The closing balances are checked once every file of the run is read
  // (a split set's lines add up over its parts).
  if (!balances_.registered) {
    balances_.registered = true;
    SaftAccountBalances* balances = &balances_;
    ImportNotes* notes = &file.run.notes;
    file.run.atEnd.push_back([balances, notes] { balances->name(*notes); });
  }
}

std::unique_ptr<XmlAuditReader> MakeSaftReader(FileState& file) {
  return std::make_unique<XMLsaft>(file, file.run.shared<FinancialInserters>());
}

namespace {

constexpr std::string_view kNoAmountElement =
    "Regels met geen DebitAmount en geen CreditAmount: opgeslagen zonder bedrag.";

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
        const char* ns = DeclaredNamespace(name, attributes);
        // Only a SAF-T root is read; nothing of another file reaches the tables.
        if (const std::string refused = RefusedRoot(name, LocalName(name), ns); !refused.empty())
          throw UnreadableContent(refused);
        rootRead_ = true;
        chart_ = ChartOfNamespace(ns);
        bEndTag = false;
        iXMLfase = 1;
      }
      return;
    case 1:
      if (t == Tag::Header) {
        if (headerRead_) RefuseSecondPart(name);
        headerRead_ = true;
        companyIdRead_ = false;
        heldHeaderAddresses_.clear();
        DBrecHeader.clear();
        DBrecHeader.set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
        iXMLfase = 2;
      } else if (t == Tag::MasterFiles) {
        section("REL");
        iXMLfase = 4;
      } else if (t == Tag::GeneralLedgerEntries) {
        section("TRAN");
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
          for (int side = 0; side < 2; ++side) {
            opening_[side].clear();
            closing_[side].clear();
          }
          closingStated_ = false;
          groupingCategory_.clear();
          groupingCode_.clear();
          master_ = Open::Account;
          iXMLfase = 5;
          return;
        case Tag::Customer:
        case Tag::Supplier:
          DBrecCS.clear();
          DBrecCS.set(Relaties::CUSTstatus, "C");
          DBrecCS.set(Relaties::custSupTp, t == Tag::Customer ? "C" : "S");
          carried(Carry::RelationId).clear();
          firstName_.clear();
          lastName_.clear();
          heldAddresses_.clear();
          heldBanks_.clear();
          master_ = Open::Relation;
          iXMLfase = 5;
          return;
        case Tag::TaxCodeDetails:
          DBrecVATcode.clear();
          iXMLfase = 17;
          return;
        case Tag::TaxonomyReference: recordTag(t); return;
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
        DBrecBANKacc.set(Bankrekeningen::custSupID, carried(Carry::RelationId));
        DBrecBANKacc.set(Bankrekeningen::BANKstatus, "C");
        partIsBank_ = true;
        iXMLfase = 6;
      } else {
        recordTag(t);
      }
      return;
    case 12:
      if (t == Tag::Journal) {
        inLines_ = false;  // a list of lines holds no journal
        DBrecJRNL.clear();
        // The journal id comes from this journal only.
        carried(Carry::JournalId).clear();
        iXMLfase = 13;
      } else {
        outsideTransaction(t, name);
      }
      return;
    case 13:
      if (t == Tag::Transaction) {
        inLines_ = false;  // a list of lines holds no transaction
        startTransaction();
        transactionRelation_.clear();
        balance_.start();
        iXMLfase = 14;
      } else if (t != Tag::subledger) {
        outsideTransaction(t, name);
      }
      return;
    case 14:
      if (t == Tag::Line || t == Tag::DebitLine || t == Tag::CreditLine) {
        startLine();
        lineTax_.clear();
        besideAmount_.clear();
        amountBlock_ = Tag::None;
        lineHasAmountElement_ = false;
        lineTag_ = t;
        // A line of one side: its amount element (DebitAmount or
        // CreditAmount) holds the plain amount.
        if (t != Tag::Line) DBrecLINE.set(Transactieregels::amntTp, t == Tag::DebitLine ? "D" : "C");
        // The transaction's relation, until the line names its own.
        if (!transactionRelation_.empty()) DBrecLINE.set(Transactieregels::custSupID, transactionRelation_);
        iXMLfase = 15;
      } else if (t == Tag::Lines && !inLines_) {
        inLines_ = true;
      } else if (inLines_) {
        notALine(name, true);
        recordTag(Tag::Unknown);
      } else {
        // A field of the transaction holds text only; an element holding
        // elements stands where lines stand.
        if (!maps_.transaction[t].used) notALine(name, false);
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
        case Tag::CreditAmount: {
          namespace L = Transactieregels;
          // A second amount element of the line: the first is kept aside, not
          // replaced.
          if (besideAmount_.empty() && DBrecLINE.isSet(L::amnt) && !IsZeroAmount(DBrecLINE.get(L::amnt))) {
            besideAmount_ = DBrecLINE.get(L::amnt);
            besideSide_ = DBrecLINE.get(L::amntTp);
            DBrecLINE.unset(L::amnt);
          }
          DBrecLINE.set(L::amntTp, t == Tag::DebitAmount ? "D" : "C");
          amountBlock_ = t;
          lineHasAmountElement_ = true;
          recordTag(t);
          return;
        }
        case Tag::Analysis:
          // A share of the line for a cost centre, project or the like: its
          // amount and currency are not the line's.
          iXMLfase = 18;
          return;
        case Tag::TaxInformation:
          startLineVat();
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

// A line outside a transaction has no transaction number, date or period of
// its own in any SAF-T layout: it is named with its count, never stored
// without them nor silently dropped.
void XMLsaft::outsideTransaction(Tag t, std::string_view name) {
  if (t == Tag::Lines && !inLines_) {
    inLines_ = true;
  } else if (inLines_ || t == Tag::Line || t == Tag::DebitLine || t == Tag::CreditLine) {
    notALine(name, true);
    recordTag(Tag::Unknown);
  } else {
    notALine(name, false);
    recordTag(t);
  }
}

void XMLsaft::EndElement(std::string_view name) {
  bData = false;
  const Tag ending = LookupTag(ReduceName(name));
  const Tag current = sXMLtag;
  if (current != Tag::None && current != Tag::Unknown) {
    finishText();
    if (iXMLfase == 15 && current == Tag::Amount && amountBlock_ == Tag::None) {
      // The line's amount stands in its DebitAmount or CreditAmount only.
      if (!TrimView(sDataIN).empty())
        file_.run.notes.otherForm(where(), "Amount", TrimView(sDataIN),
                                  "(buiten DebitAmount en CreditAmount): niet als bedrag van de regel gelezen");
    } else if (iXMLfase == 4 && current == Tag::TaxonomyReference) {
      taxonomyReference_ = TrimView(sDataIN);
    } else if (const FieldMap* map = fieldsOfPhase()) {
      applyField(*map, current, sDataIN);
    }
  }
  if ((iXMLfase >= 2 && iXMLfase <= 6) || iXMLfase >= 12) sXMLtag = Tag::None;
  close(ending);
  sDataIN.clear();
}

const FieldMap* XMLsaft::fieldsOfPhase() const {
  switch (iXMLfase) {
    case 2: return &maps_.header;
    case 3: return &maps_.headerAddress;
    case 5:
      if (master_ == Open::Account) return &maps_.account;
      return master_ == Open::Relation ? &maps_.relation : nullptr;
    case 6: return partIsBank_ ? &maps_.bank : &maps_.relationAddress;
    case 12: return &maps_.entries;
    case 13: return &maps_.journal;
    case 14: return &maps_.transaction;
    case 15: return &maps_.line;
    case 16: return taxOpen_ ? &maps_.tax : nullptr;  // a currency block: nothing of it is stored
    case 17: return &maps_.taxCode;
    default: return nullptr;
  }
}

void XMLsaft::fieldHook(std::uint8_t hook, std::string_view text, std::string_view) {
  namespace L = Transactieregels;
  switch (hook) {
    case kVersion: DBrecHeader.set(Algemeen::ADFtype, std::string(text) + "SAFT"); return;
    case kCompanyId: companyIdRead_ = true; return;
    case kPeriodStart: periodStart_ = TrimView(text); return;
    case kPeriodEnd: periodEnd_ = TrimView(text); return;
    case kPeriodEndYear: periodEndYear_ = TrimView(text); return;
    case kAddressType: DBrecAdress.set(Adressen::ADRESsoort, text == "StreetAddress" ? "S" : "P"); return;
    case kStandardAccount: standardAccount_ = TrimView(text); return;
    case kRelationId: {
      std::string& id = carried(Carry::RelationId);
      id = std::string(DBrecCS.get(Relaties::custSupTp)) + std::string(takeId(xmlimport::IdKind::Relation, text));
      DBrecCS.set(Relaties::custSupID, id);
      return;
    }
    case kFirstName: firstName_ = text; return;
    case kLastName: lastName_ = text; return;
    case kDebitAmount: DBrecLINE.set(L::amntTp, "D"); return;
    case kCreditAmount:
      if (!text.empty() && text != "0.00") setAmount(DBrecLINE, L::amnt, "CreditAmount", text);
      return;
    case kLineSupplier: DBrecLINE.set(L::custSupID, "S" + std::string(TrimmedIds::Trimmed(text))); return;
    case kLineCustomer: DBrecLINE.set(L::custSupID, "C" + std::string(TrimmedIds::Trimmed(text))); return;
    case kTransactionSupplier: transactionRelation_ = "S" + std::string(TrimmedIds::Trimmed(text)); return;
    case kTransactionCustomer: transactionRelation_ = "C" + std::string(TrimmedIds::Trimmed(text)); return;
    case kOpeningDebit: opening_[0] = balanceAmount("OpeningDebitBalance", text); return;
    case kOpeningCredit: opening_[1] = balanceAmount("OpeningCreditBalance", text); return;
    case kClosingDebit:
      closing_[0] = balanceAmount("ClosingDebitBalance", text);
      closingStated_ = true;
      return;
    case kClosingCredit:
      closing_[1] = balanceAmount("ClosingCreditBalance", text);
      closingStated_ = true;
      return;
    case kGroupingCategory: groupingCategory_ = TrimView(text); return;
    case kGroupingCode: groupingCode_ = TrimView(text); return;
    case kRelationOpeningDebit: DBrecCS.set(Relaties::opBalTp, "D"); return;
    case kRelationOpeningCredit: DBrecCS.set(Relaties::opBalTp, "C"); return;
    case kRelationClosingDebit: DBrecCS.set(Relaties::clBalTp, "D"); return;
    case kRelationClosingCredit: DBrecCS.set(Relaties::clBalTp, "C"); return;
    default: return;
  }
}

void XMLsaft::close(Tag t) {
  switch (iXMLfase) {
    case 1:
      if (t == Tag::AuditFile) {
        for (const auto& [account, sum] : lineSums_) balances_.account(sCompanyID, sJaar, account).lines += sum;
        lineSums_.clear();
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
        // The opening balance is dated at the start of the file's period.
        carried(Carry::StartDate) = DBrecHeader.get(Algemeen::startDate);
        // Without a CompanyID the file gets a generated identifier, as the
        // other formats do, so separate files stay separate administrations.
        if (!companyIdRead_) {
          sCompanyID = CompanyIdentRule("", file_.run.options);
          DBrecHeader.set(Algemeen::companyIdent, sCompanyID);
        }
        insert(rows_.algemeen, DBrecHeader);
        for (Record& a : heldHeaderAddresses_) {
          setCompanyAddressKeys(a);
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
      if (t == Tag::MasterFiles) {
        storeOpeningBalance();
        iXMLfase = 1;
      }
      return;
    case 5:
      if (master_ == Open::Account && (t == Tag::Account || t == Tag::GeneralLedger)) {
        endAccount();
        master_ = Open::None;
        iXMLfase = 4;
      } else if (master_ == Open::Relation && (t == Tag::Customer || t == Tag::Supplier)) {
        endRelation();
      }
      return;
    case 6:
      if (!partIsBank_ && (t == Tag::Address || t == Tag::BillingAddress)) {
        if (DBrecAdress.get(Adressen::ADRESsoort).empty()) DBrecAdress.set(Adressen::ADRESsoort, "S");
        setCompanyAndYear(Rec::Address);
        if (carried(Carry::RelationId).empty()) {
          heldAddresses_.push_back(DBrecAdress);  // the relation's id comes later
        } else {
          DBrecAdress.set(Adressen::custSupID, carried(Carry::RelationId));
          insert(rows_.adressen, DBrecAdress);
        }
        iXMLfase = 5;
      } else if (partIsBank_ && t == Tag::BankAccount) {
        setCompanyAndYear(Rec::Bank);
        if (carried(Carry::RelationId).empty())
          heldBanks_.push_back(DBrecBANKacc);
        else
          insert(rows_.bankrekeningen, DBrecBANKacc);
        iXMLfase = 5;
      }
      return;
    case 12:
      if (t == Tag::Lines && inLines_) {
        inLines_ = false;
      } else if (t == Tag::GeneralLedgerEntries) {
        inLines_ = false;
        iXMLfase = 1;
      }
      return;
    case 13:
      if (t == Tag::Lines && inLines_) {
        inLines_ = false;
      } else if (t == Tag::Journal) {
        inLines_ = false;
        store(Rec::Journal);
        iXMLfase = 12;
      }
      return;
    case 14:
      if (t == Tag::Lines && inLines_) {
        inLines_ = false;
      } else if (t == Tag::Transaction) {
        inLines_ = false;
        carried(Carry::Description).clear();
        transactionRelation_.clear();  // its relation is its lines' only
        balance_.close(file_.run.notes, where(), carried(Carry::JournalId), DBrecTRAN.get(Transacties::nr));
        store(Rec::Transaction);
        // NumberOfEntries, the total, counts transactions.
        countRow();
        iXMLfase = 13;
      }
      return;
    case 15:
      if (t == lineTag_) endLine();
      if (t == amountBlock_) amountBlock_ = Tag::None;
      return;
    case 16:
      if (t == Tag::currency && !taxOpen_) {
        iXMLfase = 15;
      } else if (t == Tag::TaxInformation && taxOpen_) {
        setCompanyAndYear(Rec::LineVat);
        lineTax_.push_back(DBrecOther);
        taxOpen_ = false;
        iXMLfase = 15;
      }
      return;
    case 17:
      if (t == Tag::TaxCodeDetails) {
        store(Rec::VatCode);
        iXMLfase = 4;
      }
      return;
    case 18:
      if (t == Tag::Analysis) iXMLfase = 15;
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
    const std::string name = firstName_ + " " + lastName_;
    DBrecCS.set(R::contact, TrimView(name));
  }
  store(Rec::Relation);
  countRow();
  // What came before the relation's id is stored under it now.
  const std::string& id = carried(Carry::RelationId);
  for (Record& a : heldAddresses_) {
    a.set(Adressen::custSupID, id);
    insert(rows_.adressen, a);
  }
  for (Record& b : heldBanks_) {
    b.set(Bankrekeningen::custSupID, id);
    insert(rows_.bankrekeningen, b);
  }
  heldAddresses_.clear();
  heldBanks_.clear();
  master_ = Open::None;
  iXMLfase = 4;
}

// A line with an amount under DebitAmount and under CreditAmount books
// their difference (each with its sign), and says so; a second one that is
// empty or zero leaves the first as it was.
void XMLsaft::takeDifference() {
  namespace L = Transactieregels;
  const std::string other = DBrecLINE.isSet(L::amnt) ? std::string(DBrecLINE.get(L::amnt)) : std::string();
  const std::string otherSide(DBrecLINE.get(L::amntTp));
  if (other.empty() || IsZeroAmount(other)) {
    DBrecLINE.set(L::amnt, besideAmount_);
    DBrecLINE.set(L::amntTp, besideSide_);
    besideAmount_.clear();
    return;
  }
  const auto negated = [](const std::string& a) { return a.starts_with('-') ? a.substr(1) : "-" + a; };
  // Debit less credit: each amount counts on its own element's side.
  const std::string first = besideSide_ == "C" ? negated(besideAmount_) : besideAmount_;
  std::string amount = AmountDifference(first, otherSide == "C" ? other : negated(other));
  const bool toCredit = DropMinus(amount);
  const std::string asRead = (besideSide_ == "C" ? "credit " : "debet ") + besideAmount_ + ", " +
                             (otherSide == "C" ? "credit " : "debet ") + other;
  DBrecLINE.set(L::amnt, amount);
  DBrecLINE.set(L::amntTp, toCredit ? "C" : "D");
  file_.run.notes.otherForm(where(), "DebitAmount en CreditAmount", asRead,
                            "(beide met een bedrag): het verschil opgeslagen, " +
                                std::string(toCredit ? "credit " : "debet ") + amount);
  besideAmount_.clear();
}

void XMLsaft::endLine() {
  namespace L = Transactieregels;
  namespace V = BTWdetails;
  if (!besideAmount_.empty()) takeDifference();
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
  // Its amount, if any, stands where no line amount belongs: its transaction
  // would balance by the missing amount without a word.
  if (!lineHasAmountElement_)
    file_.run.notes.named(kNoAmountElement, where() + ", AccountID " + std::string(DBrecLINE.get(L::accID)));
  store(Rec::Line);
  if (DBrecLINE.isSet(L::amnt)) {
    const std::string_view account = DBrecLINE.get(L::accID);
    auto it = lineSums_.find(account);
    if (it == lineSums_.end()) it = lineSums_.emplace(std::string(account), 0).first;
    const __int128 a = TransactionBalance::Millionths(DBrecLINE.get(L::amnt));
    it->second += DBrecLINE.get(L::amntTp) == "C" ? -a : a;
  }
  balance_.add(DBrecLINE.isSet(L::amnt) ? DBrecLINE.get(L::amnt) : std::string_view(), DBrecLINE.get(L::amntTp),
               DBrecLINE.get(L::nr), DBrecLINE.get(L::accID));
  iXMLfase = 14;
}

std::string XMLsaft::balanceAmount(std::string_view field, std::string_view text) {
  Record value(1);
  setAmount(value, 0, field, text);
  return std::string(value.get(0));
}

void XMLsaft::endAccount() {
  namespace G = Grootboek;
  const std::string accID(DBrecLedger.get(G::accID));
  // A type that names no kind ("GL"): the chart the file's codes follow
  // tells, from the standard account, the tax return's post the account is
  // grouped under, or the account's own code.
  if (!IsLedgerKind(DBrecLedger.get(G::accTp))) {
    std::string_view kind;
    switch (chart_) {
      case Chart::Portuguese:
        // Only the national charts number their accounts by class ("O":
        // another framework).
        if (taxonomyReference_ != "O") kind = KindOfChartCode(chart_, accID);
        break;
      case Chart::Romanian:
        kind = KindOfChartCode(chart_, standardAccount_.empty() ? std::string_view(accID) : standardAccount_);
        break;
      case Chart::Norwegian:
      case Chart::Other:
        kind = KindOfChartCode(chart_, standardAccount_);
        if (kind.empty() && groupingCategory_.starts_with("RF-")) kind = KindOfChartCode(chart_, groupingCode_);
        break;
    }
    if (!kind.empty())
      DBrecLedger.set(G::accTp, kind);
    else
      file_.run.notes.named(kAccountWithoutKind, where() + ", rekening " + accID);
  }
  store(Rec::Ledger);
  // A Portuguese account that adds up others (of the first degree, or an
  // aggregate) states their sums: it has no lines and no balance of its own.
  const bool aggregate = chart_ == Chart::Portuguese && !groupingCategory_.empty() &&
                         groupingCategory_ != "GM" && groupingCategory_ != "AM";
  if (aggregate || accID.empty()) return;
  const auto signedOf = [](const std::string (&sides)[2]) {
    return TransactionBalance::Millionths(sides[0]) - TransactionBalance::Millionths(sides[1]);
  };
  SaftAccountBalances::Account& a = balances_.account(sCompanyID, sJaar, accID);
  if (a.stated) return;  // stated before (an earlier part of the set, or twice): that one holds
  a.stated = true;
  a.where = where();
  a.opening = signedOf(opening_);
  a.closingStated = closingStated_;
  a.closing = signedOf(closing_);
  for (int side = 0; side < 2; ++side)
    if (!opening_[side].empty() && !IsZeroAmount(opening_[side]))
      openingLines_.push_back({accID, opening_[side], side == 0 ? "D" : "C"});
}

void XMLsaft::storeOpeningBalance() {
  namespace L = Transactieregels;
  if (openingLines_.empty()) return;
  if (startOpeningBalance()) {
    carried(Carry::Date) = carried(Carry::StartDate);
    // An opening balance that does not balance is named as any entry is.
    TransactionBalance opening;
    opening.start();
    for (const OpeningLine& o : openingLines_) {
      startOpeningLine();
      DBrecLINE.set(L::accID, o.account);
      DBrecLINE.set(L::amnt, o.amount);
      DBrecLINE.set(L::amntTp, o.side);
      MoveSignToSide(DBrecLINE, L::amnt, L::amntTp);
      storeOpeningLine();
      opening.add(DBrecLINE.get(L::amnt), DBrecLINE.get(L::amntTp), "beginsaldo", o.account);
    }
    carried(Carry::Date) = carried(Carry::StartDate);
    storeOpeningTransaction();
    opening.close(file_.run.notes, where(), "*BB*", "*");
  }
  openingLines_.clear();
}

}  // namespace sorvex::saft
