// The element state machine of the XAF 4.0 reader: which element starts or
// ends in which phase, and what that does. The field mappings are in the
// files beside this one.
#include "formats/xaf4/xaf4_reader.h"

#include <stdexcept>

#include "core/module_state.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "database/format_recognition.h"

namespace sorvex::xaf4 {

using namespace xmlimport;

XMLxaf4::XMLxaf4(FileState& file, FinancialInserters& rows)
    : XmlAuditReader(file),
      rows_(rows),
      scopes_(IsXaf4Namespace),
      DBrecHeader(Algemeen::kCount),
      DBrecAdress(Adressen::kCount),
      DBrecCS(Relaties::kCount),
      DBrecLedger(Grootboek::kCount),
      DBrecVATcode(BTWcodes::kCount),
      DBrecPeriod(Perioden::kCount),
      DBrecOther(BTWdetails::kCount),
      DBrecJRNL(Dagboek::kCount),
      DBrecTRAN(Transacties::kCount),
      DBrecLINE(Transactieregels::kCount) {
  laterPartOfSet_ = file.run.options.bMultipleOpgedeeld && file.fileNumber > 1;
  openTags_.reserve(16);
}

std::unique_ptr<XmlAuditReader> MakeXaf4Reader(FileState& file) {
  return std::make_unique<XMLxaf4>(file, file.run.shared<FinancialInserters>());
}

Tag XMLxaf4::tagOf(std::string_view name) const {
  const QualifiedName q = scopes_.resolve(name);
  switch (q.ns) {
    case NameSpace::None:
    case NameSpace::Wanted: return LookupTag(q.local);
    case NameSpace::Other: return Tag::Unknown;
    case NameSpace::Unbound: break;
  }
  const std::string prefix(name.substr(0, name.find(':')));
  throw UnreadableContent("Het element <" + std::string(name) + "> gebruikt het voorvoegsel \"" + prefix +
                           "\", maar het bestand declareert dat voorvoegsel niet (xmlns:" + prefix +
                           "). Het bestand is daarom niet te lezen.");
}

void XMLxaf4::recordTag(Tag t) {
  sDataIN.clear();
  sXMLtag = t;
}

void XMLxaf4::progressRow() { DeclaratiesADF::iADFcurrent.fetch_add(1, std::memory_order_relaxed); }

std::string XMLxaf4::periodNumber(std::string_view text) const {
  return file_.run.options.bPeriode ? DeclaratiesADF::sPeriode(text) : std::string(text);
}

void XMLxaf4::setCompanyAndYear(Record& row, int companyCol, int yearCol) const {
  row.set(companyCol, sCompanyID);
  if (yearCol >= 0) row.set(yearCol, sJaar);
}

// The section whose start is being handled is read past: nothing in it is
// stored, the phase stays, and a field inside it is never taken for one of
// the company.
void XMLxaf4::passOver() { passOverDepth_ = openTags_.size(); }

namespace {

void setSection(const char* status, bool resetCount) {
  DeclaratiesADF::sADFstatus = std::string(status);
  if (resetCount) DeclaratiesADF::iADFcurrent.store(0, std::memory_order_relaxed);
}

}  // namespace

void XMLxaf4::StartElement(std::string_view name, const char** attributes) {
  bData = true;
  if (rootName_.empty() && openTags_.empty()) {
    rootName_ = name;
    const auto colon = name.find(':');
    const std::string declaration =
        colon == std::string_view::npos ? std::string("xmlns") : "xmlns:" + std::string(name.substr(0, colon));
    const char* uri = AttributeValue(attributes, declaration);
    rootUri_ = uri ? uri : "";
  }
  scopes_.enter(attributes);
  const Tag t = tagOf(name);
  openTags_.push_back(t);
  if (passOverDepth_ != 0) return;
  switch (iXMLfase) {
    case kOutside:
      if (t == Tag::auditfile) {
        // Only as the root element is it the audit file's.
        rootRead_ = rootRead_ || openTags_.size() == 1;
        bEndTag = false;
        iXMLfase = kAuditfile;
      }
      return;
    case kAuditfile: startInAuditfile(t); return;
    case kHeader:
    case kCompanyAddress:
    case kRelationAddress:
    case kMasterItem:
    case kObLine:
    case kLineDetail: recordTag(t); return;
    case kCompany: startInCompany(t); return;
    case kMasterList: startInMasterList(t); return;
    case kRelation: startInRelation(t); return;
    case kOpeningBalance: startInOpeningBalance(t); return;
    case kTransactions: startInTransactions(t); return;
    case kJournal: startInJournal(t); return;
    case kTransaction: startInTransaction(t); return;
    case kLine: startInLine(t); return;
    default: return;
  }
}

std::string XMLxaf4::MissingParts() const {
  if (!rootRead_ && EqualsNoCase(LocalName(rootName_), "auditfile"))
    return "Het hoofdelement <" + rootName_ + "> hoort bij de namespace \"" + rootUri_ +
           "\" en niet bij die van XAF 4.0 (een namespace met \"" + std::string(database::kXaf4Mark) +
           "\"); het is geen XAF 4.0-auditfile.";
  return DescribeMissingParts("XAF 4.0", rootName_, rootRead_, headerRead_, companyRead_);
}

void XMLxaf4::startInAuditfile(Tag t) {
  if (t == Tag::header) {
    headerRead_ = true;
    DBrecHeader.clear();
    hasHeader_ = true;
    DBrecHeader.set(Algemeen::ADFtype, "40");
    DBrecHeader.set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
    iXMLfase = kHeader;
  } else if (t == Tag::company) {
    companyRead_ = true;
    iXMLfase = kCompany;
  }
}

void XMLxaf4::startInCompany(Tag t) {
  switch (t) {
    case Tag::streetAddress:
      DBrecAdress.clear();
      DBrecAdress.set(Adressen::custSupID, "****");
      DBrecAdress.set(Adressen::ADRESsoort, "S");
      DBrecAdress.set(Adressen::ADRESstatus, "C");
      iXMLfase = kCompanyAddress;
      return;
    case Tag::customersSuppliers:
      setSection("REL", true);
      // A later part of a split set passes over its relations when asked to.
      if (laterPartOfSet_ && !file_.run.options.bCheckRelaties)
        passOver();
      else
        iXMLfase = kMasterList;
      return;
    case Tag::generalLedger:
      setSection("GRB", true);
      iXMLfase = kMasterList;
      return;
    case Tag::vatCodes:
    case Tag::periods: iXMLfase = kMasterList; return;
    case Tag::openingBalance: beginOpeningBalance(); return;
    case Tag::transactions:
      setSection("TRAN", true);
      iXMLfase = kTransactions;
      return;
    default: recordTag(t); return;
  }
}

void XMLxaf4::startInMasterList(Tag t) {
  switch (t) {
    case Tag::customerSupplier:
      DBrecCS.clear();
      DBrecCS.set(Relaties::CUSTstatus, "C");
      // A relation's address takes this relation's id, never the one before.
      sStore1.clear();
      iXMLfase = kRelation;
      return;
    case Tag::ledgerAccount: DBrecLedger.clear(); break;
    case Tag::vatCode: DBrecVATcode.clear(); break;
    case Tag::period: DBrecPeriod.clear(); break;
    default: return;  // ignored, its text never stored
  }
  masterItem_ = t;
  iXMLfase = kMasterItem;
}

void XMLxaf4::startInRelation(Tag t) {
  if (t == Tag::streetAddress) {
    DBrecAdress.clear();
    DBrecAdress.set(Adressen::custSupID, sStore1);
    DBrecAdress.set(Adressen::ADRESsoort, "S");
    DBrecAdress.set(Adressen::ADRESstatus, "C");
    iXMLfase = kRelationAddress;
  } else {
    recordTag(t);
  }
}

void XMLxaf4::EndElement(std::string_view) {
  bData = false;
  // Expat reports only well-formed ends: the element ending is the last one
  // opened.
  const std::size_t depth = openTags_.size();
  const Tag ending = depth ? openTags_.back() : Tag::Unknown;
  if (depth) openTags_.pop_back();
  scopes_.leave();
  if (passOverDepth_ != 0) {
    if (depth == passOverDepth_) passOverDepth_ = 0;
    sXMLtag = Tag::None;
    sDataIN.clear();
    return;
  }

  const Tag field = sXMLtag;
  sXMLtag = Tag::None;
  if (field != Tag::None && field != Tag::Unknown) {
    finishText();
    const std::string_view text = sDataIN;
    switch (iXMLfase) {
      case kHeader: headerField(field, text); break;
      case kCompany: companyField(field, text); break;
      case kCompanyAddress: addressField(field, text, false); break;
      case kRelation: relationField(field, text); break;
      case kRelationAddress: addressField(field, text, true); break;
      case kMasterItem: masterItemField(field, text); break;
      case kOpeningBalance: openingBalanceField(field, text); break;
      case kObLine: openingLineField(field, text); break;
      case kTransactions:
        if (field == Tag::linesCount) openingBalanceField(field, text);
        break;
      case kJournal: journalField(field, text); break;
      case kTransaction: transactionField(field, text); break;
      case kLine: lineField(field, text); break;
      case kLineDetail: lineDetailField(field, text); break;
      default: break;
    }
  }
  endContainer(ending);
  sDataIN.clear();
}

void XMLxaf4::endContainer(Tag t) {
  switch (iXMLfase) {
    case kAuditfile:
      if (t == Tag::auditfile) {
        iXMLfase = kOutside;
        bEndTag = true;
      }
      return;
    case kHeader:
      if (t == Tag::header) iXMLfase = kAuditfile;
      return;
    case kCompany:
      if (t == Tag::company) {
        if (file_.bFirst && hasHeader_) insert(rows_.algemeen, DBrecHeader);
        iXMLfase = kAuditfile;
      }
      return;
    case kCompanyAddress:
      if (t == Tag::streetAddress) {
        DBrecAdress.set(Adressen::companyIdent, sCompanyID);
        if (file_.bFirst) insert(rows_.adressen, DBrecAdress);
        iXMLfase = kCompany;
      }
      return;
    case kMasterList:
      if (t == Tag::customersSuppliers || t == Tag::generalLedger || t == Tag::vatCodes || t == Tag::periods)
        iXMLfase = kCompany;
      return;
    case kRelation:
      if (t == Tag::customerSupplier) {
        if (DBrecCS.get(Relaties::custSupTp).empty()) DBrecCS.set(Relaties::custSupTp, "B");
        setCompanyAndYear(DBrecCS, Relaties::companyIdent, Relaties::fiscalYear);
        insert(rows_.relaties, DBrecCS);
        progressRow();
        iXMLfase = kMasterList;
      }
      return;
    case kRelationAddress:
      if (t == Tag::streetAddress) {
        setCompanyAndYear(DBrecAdress, Adressen::companyIdent, Adressen::fiscalYear);
        insert(rows_.adressen, DBrecAdress);
        iXMLfase = kRelation;
      }
      return;
    case kMasterItem:
      if (t != Tag::ledgerAccount && t != Tag::vatCode && t != Tag::period) return;
      // Only the item that opened the phase is written: a stray end of
      // another kind never writes a record that was not started.
      if (t == masterItem_) {
        if (t == Tag::ledgerAccount) {
          setCompanyAndYear(DBrecLedger, Grootboek::companyIdent, Grootboek::fiscalYear);
          insert(rows_.grootboek, DBrecLedger);
          progressRow();
        } else if (file_.bFirst && t == Tag::vatCode) {
          setCompanyAndYear(DBrecVATcode, BTWcodes::companyIdent, BTWcodes::fiscalYear);
          insert(rows_.btwcodes, DBrecVATcode);
        } else if (file_.bFirst) {
          setCompanyAndYear(DBrecPeriod, Perioden::companyIdent, Perioden::fiscalYear);
          insert(rows_.perioden, DBrecPeriod);
        }
      }
      masterItem_ = Tag::None;
      iXMLfase = kMasterList;
      return;
    case kOpeningBalance:
      if (t == Tag::openingBalance) endOpeningBalance();
      return;
    case kObLine:
      if (t == Tag::obLine) endOpeningLine();
      return;
    case kTransactions:
      if (t == Tag::transactions) iXMLfase = kCompany;
      return;
    case kJournal:
      if (t == Tag::journal) endJournal();
      return;
    case kTransaction:
      if (t == Tag::transaction) endTransaction();
      return;
    case kLine:
      if (t == Tag::trLine) endLine();
      return;
    case kLineDetail:
      if (t == Tag::vat) {
        if (hasVat_) {
          setCompanyAndYear(DBrecOther, BTWdetails::companyIdent, BTWdetails::fiscalYear);
          insert(rows_.btwdetails, DBrecOther);
          hasVat_ = false;  // one row per vat element
        }
        iXMLfase = kLine;
      } else if (t == Tag::currency) {
        iXMLfase = kLine;
      }
      return;
    default: return;
  }
}

}  // namespace sorvex::xaf4
