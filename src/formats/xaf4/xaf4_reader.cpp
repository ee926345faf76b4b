// The element state machine of the XAF 4.0 reader: which element starts or
// ends in which phase, and what that does. The fields of the phases are in
// xaf4_fields.cpp.
#include "formats/xaf4/xaf4_reader.h"

#include <cstdio>
#include <stdexcept>

#include "core/module_state.h"
#include "core/text.h"
#include "database/format_recognition.h"
#include "database/migration.h"
#include "formats/xml/line_rules.h"

namespace sorvex::xaf4 {

using namespace xmlimport;

XMLxaf4::XMLxaf4(FileState& file, FinancialInserters& rows)
    : FinancialReader(file, rows), maps_(phaseMaps()) {
  openTags_.reserve(16);
}

std::unique_ptr<XmlAuditReader> MakeXaf4Reader(FileState& file) {
  return std::make_unique<XMLxaf4>(file, file.run.shared<FinancialInserters>());
}

// The section whose start is being handled is read past: nothing in it is
// stored, the phase stays, and a field inside it is never taken for one of
// the company.
void XMLxaf4::passOver() { passOverDepth_ = openTags_.size(); }

void XMLxaf4::ensureHeader() {
  // A company without a header before it still gets its row.
  if (hasHeader_) return;
  hasHeader_ = true;
  DBrecHeader.clear();
  DBrecHeader.set(Algemeen::ADFtype, "40");
  DBrecHeader.set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
}

namespace {

// The code the rows carry: the file's own number; none where it has none,
// except beside other files read as
// separate administrations, where a made-up code keeps the companies apart,
// as it does for one whose number another company of the read also gives.
std::string CompanyCode(std::string_view commerceNr) {
  const std::string_view own = TrimView(commerceNr);
  const bool separate = DeclaratiesADF::bOPTIONmultiple.load() && !DeclaratiesADF::bMultipleOpgedeeld.load();
  if (own.empty() && !separate) return {};
  return database::RowCompanyCode(own);
}

}  // namespace

// The company identifier of every row of the file: the trimmed Commercenr,
// or the next number of the job when every company is to get its own.
void XMLxaf4::fieldHook(std::uint8_t hook, std::string_view value, std::string_view) {
  if (hook != kCompanyIdentHook) return;
  sCompanyID = CompanyCode(value);
  if (file_.run.options.bUniekeCompanyID) sCompanyID = database::UniqueCompanyCode();
  DBrecHeader.set(Algemeen::companyIdent, sCompanyID);
}

void XMLxaf4::StartElement(std::string_view name, const char** attributes) {
  bData = true;
  if (rootName_.empty() && openTags_.empty()) {
    rootName_ = name;
    const char* uri = DeclaredNamespace(name, attributes);
    rootUri_ = uri ? uri : "";
    // The import hands over the elements of the root's namespace only; the
    // root's must be XAF 4.0's (or none, as some files write it).
    rootInXaf4_ = rootUri_.empty() || IsXaf4Namespace(rootUri_);
  }
  const Tag t = rootInXaf4_ ? LookupTag(LocalName(name)) : Tag::Unknown;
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
    case kOpeningBalance:
      if (t == Tag::obLine) {
        startOpeningLine();
        iXMLfase = kObLine;
      } else {
        notALine(name, false);
        recordTag(t);
      }
      return;
    case kTransactions: startInTransactions(t, name); return;
    case kJournal: startInJournal(t, name); return;
    case kTransaction: startInTransaction(t, name); return;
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
    if (headerRead_) RefuseSecondPart("header");
    headerRead_ = true;
    hasHeader_ = false;
    ensureHeader();
    iXMLfase = kHeader;
  } else if (t == Tag::company) {
    if (companyRead_) RefuseSecondPart("company");
    companyRead_ = true;
    if (!file_.run.options.bUniekeCompanyID) sCompanyID = CompanyCode("");
    iXMLfase = kCompany;
  }
}

void XMLxaf4::startAddress(std::string_view owner, int phase) {
  DBrecAdress.clear();
  DBrecAdress.set(Adressen::custSupID, owner);
  DBrecAdress.set(Adressen::ADRESsoort, "S");
  DBrecAdress.set(Adressen::ADRESstatus, "C");
  iXMLfase = phase;
}

void XMLxaf4::startInCompany(Tag t) {
  switch (t) {
    case Tag::streetAddress: startAddress("****", kCompanyAddress); return;
    case Tag::customersSuppliers:
      section("REL");
      // A later part of a split set passes over its relations when asked to.
      if (laterPartOfSet_ && !file_.run.options.bCheckRelaties)
        passOver();
      else
        iXMLfase = kMasterList;
      return;
    case Tag::generalLedger:
      section("GRB");
      iXMLfase = kMasterList;
      return;
    case Tag::vatCodes:
    case Tag::periods: iXMLfase = kMasterList; return;
    case Tag::openingBalance:
      // Of a set read as one administration only the first file's opening
      // balance is read.
      if (startOpeningBalance())
        iXMLfase = kOpeningBalance;
      else
        passOver();
      return;
    case Tag::transactions:
      section("TRAN");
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
      carried(Carry::RelationId).clear();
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
  if (t == Tag::streetAddress)
    startAddress(carried(Carry::RelationId), kRelationAddress);
  else
    recordTag(t);
}

// A line outside a transaction has no transaction number or date of its own
// in XAF 4.0: it is named with its count, never stored without them nor
// silently dropped.
void XMLxaf4::outsideTransaction(Tag t, std::string_view name) {
  notALine(name, t == Tag::trLine);
  recordTag(t == Tag::trLine ? Tag::Unknown : t);
}

void XMLxaf4::startInTransactions(Tag t, std::string_view name) {
  if (t != Tag::journal) {
    outsideTransaction(t, name);
    return;
  }
  DBrecJRNL.clear();
  // The journal id comes from this journal's own jrnID, never from the
  // journal read before it.
  carried(Carry::JournalId).clear();
  iXMLfase = kJournal;
}

void XMLxaf4::startInJournal(Tag t, std::string_view name) {
  if (t != Tag::transaction) {
    outsideTransaction(t, name);
    return;
  }
  startTransaction();
  iXMLfase = kTransaction;
}

void XMLxaf4::startInTransaction(Tag t, std::string_view name) {
  if (t != Tag::trLine) {
    notALine(name, false);
    recordTag(t);
    return;
  }
  startLine();
  iXMLfase = kLine;
}

void XMLxaf4::startInLine(Tag t) {
  if (t == Tag::currency) {
    iXMLfase = kLineDetail;
  } else if (t == Tag::vat) {
    startLineVat();
    hasVat_ = true;
    iXMLfase = kLineDetail;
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
    if (const FieldMap* map = maps_[static_cast<std::size_t>(iXMLfase)]) {
      // The company's fields go to the header row, made if none came.
      if (iXMLfase == kCompany && (*map)[field].used) ensureHeader();
      applyField(*map, field, sDataIN);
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
        if (hasHeader_ && DBrecHeader.get(Algemeen::companyIdent).empty() && !sCompanyID.empty())
          DBrecHeader.set(Algemeen::companyIdent, sCompanyID);
        if (file_.bFirst && hasHeader_) insert(rows_.algemeen, DBrecHeader);
        iXMLfase = kAuditfile;
      }
      return;
    case kCompanyAddress:
      if (t == Tag::streetAddress) {
        setCompanyAddressKeys(DBrecAdress);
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
        storeRelation();
        iXMLfase = kMasterList;
      }
      return;
    case kRelationAddress:
      if (t == Tag::streetAddress) {
        store(Rec::Address);
        iXMLfase = kRelation;
      }
      return;
    case kMasterItem:
      if (t != Tag::ledgerAccount && t != Tag::vatCode && t != Tag::period) return;
      // Only the item that opened the phase is written: a stray end of
      // another kind never writes a record that was not started.
      if (t == masterItem_) {
        if (t == Tag::ledgerAccount) {
          store(Rec::Ledger);
          countRow();
        } else if (file_.bFirst) {
          store(t == Tag::vatCode ? Rec::VatCode : Rec::Period);
        }
      }
      masterItem_ = Tag::None;
      iXMLfase = kMasterList;
      return;
    case kOpeningBalance:
      if (t == Tag::openingBalance) {
        iXMLfase = kCompany;
        storeOpeningTransaction();
      }
      return;
    case kObLine:
      if (t == Tag::obLine) {
        storeOpeningLine();
        iXMLfase = kOpeningBalance;
      }
      return;
    case kTransactions:
      if (t == Tag::transactions) iXMLfase = kCompany;
      return;
    case kJournal:
      if (t == Tag::journal) {
        storeJournal();
        iXMLfase = kTransactions;
      }
      return;
    case kTransaction:
      if (t == Tag::transaction) {
        carried(Carry::Description).clear();
        store(Rec::Transaction);
        iXMLfase = kJournal;
      }
      return;
    case kLine:
      if (t == Tag::trLine) endLine();
      return;
    case kLineDetail:
      if (t == Tag::vat) {
        if (hasVat_) {
          store(Rec::LineVat);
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

// Line amounts are stored without sign: a minus turns the side around. The
// sign the file gave is not kept.
void XMLxaf4::endLine() {
  namespace L = Transactieregels;
  const std::string asRead(DBrecLINE.get(L::amnt));
  const bool noSide = SideFromSign(DBrecLINE, L::amnt, L::amntTp);
  MinusTurnsSide(DBrecLINE, L::amnt, L::amntTp);
  if (noSide)
    file_.run.notes.named(xmlimport::kSideFromSign, where() + ", rekening " + std::string(DBrecLINE.get(L::accID)) +
                                                        ", amnt \"" + asRead + "\": opgeslagen als " +
                                                        std::string(DBrecLINE.get(L::amntTp)));
  store(Rec::Line);
  countRow();
  iXMLfase = kTransaction;
}

}  // namespace sorvex::xaf4
