// The element state machine of the XAF 3 reader: which element starts or
// ends in which phase, and what that does. The fields of the phases are in
// xaf3_fields.cpp.
#include "formats/xaf3/xaf3_reader.h"

#include "core/module_state.h"
#include "core/text.h"
#include "database/migration.h"
#include "formats/xml/line_rules.h"

namespace sorvex::xaf3 {

using namespace xmlimport;

namespace {

// The last n characters of UTF-8 text.
std::string_view lastChars(std::string_view s, int n) {
  std::size_t i = s.size();
  while (n > 0 && i > 0) {
    --i;
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) --n;
  }
  return s.substr(i);
}

}  // namespace

XMLxaf3::XMLxaf3(FileState& file, FinancialInserters& rows) : FinancialReader(file, rows), maps_(phaseMaps()) {}

std::unique_ptr<XmlAuditReader> MakeXaf3Reader(FileState& file) {
  return std::make_unique<XMLxaf3>(file, file.run.shared<FinancialInserters>());
}

void XMLxaf3::ensureHeader() {
  // A company without a header before it still gets its row.
  if (hasHeader_) return;
  hasHeader_ = true;
  DBrecHeader.clear();
  // The version ends the namespace; a "/" after it is no part of it (the
  // file is recognised as XAF 3 all the same).
  std::string_view ns = sHulp;
  while (!ns.empty() && ns.back() == '/') ns.remove_suffix(1);
  DBrecHeader.set(Algemeen::ADFtype, lastChars(ns, 3));
  DBrecHeader.set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
}

void XMLxaf3::StartElement(std::string_view name, const char** attributes) {
  bData = true;
  const Tag t = LookupTag(name);
  if (rootName_.empty() && openTags_.empty()) rootName_ = name;
  openTags_.push_back(t);
  switch (iXMLfase) {
    case 0:
      if (t == Tag::auditfile) {
        // Only as the root element is it the audit file's.
        rootRead_ = rootRead_ || openTags_.size() == 1;
        // The default namespace names the version; a prefixed root names it
        // in the declaration of its own prefix.
        const char* ns = AttributeValue(attributes, "xmlns");
        if (!ns) {
          const auto colon = name.find(':');
          if (colon != std::string_view::npos)
            ns = AttributeValue(attributes, "xmlns:" + std::string(name.substr(0, colon)));
        }
        sHulp = ns ? ns : "";
        bEndTag = false;
        iXMLfase = 1;
      }
      return;
    case 1:
      if (t == Tag::header) {
        if (headerRead_) RefuseSecondPart(name);
        headerRead_ = true;
        ensureHeader();
        iXMLfase = 2;
      } else if (t == Tag::company) {
        if (companyRead_) RefuseSecondPart(name);
        companyRead_ = true;
        // companyIdent is optional: a company without it gets the code made
        // up for one without an identifier, as an empty one does; the
        // element replaces it where it comes.
        if (!file_.run.options.bUniekeCompanyID) sCompanyID = database::RowCompanyCode("");
        iXMLfase = 3;
      }
      return;
    case 2:
    case 4:
    case 7:
    case 9:
    case 11:
    case 16:
    case 19:
    case 20: recordTag(t); return;
    case 3: startInCompany(t); return;
    case 5: startInMasterList(t); return;
    case 6: startInRelation(t); return;
    case 8:
      if (t == Tag::changeInfo) {
        DBrecLogboek.clear();
        DBrecLogboek.set(Logboek::ID, carried(Carry::AccountId));
        DBrecLogboek.set(Logboek::LOGsoort, "GRB");
        iXMLfase = 9;
      } else {
        recordTag(t);
      }
      return;
    case 10: startInOpeningBalance(t, name); return;
    case 12: startInTransactions(t, name); return;
    case 13: startInJournal(t, name); return;
    case 14: startInTransaction(t, name); return;
    case 15: startInLine(t); return;
    case 17: startInSubledger(t); return;
    case 18: startInSubledgerLine(t); return;
    default: return;
  }
}

std::string XMLxaf3::MissingParts() const {
  return DescribeMissingParts("XAF 3", rootName_, rootRead_, headerRead_, companyRead_);
}

void XMLxaf3::startAddress(Tag t, std::string_view owner, int phase) {
  DBrecAdress.clear();
  DBrecAdress.set(Adressen::custSupID, owner);
  DBrecAdress.set(Adressen::ADRESsoort, t == Tag::streetAddress ? "S" : "P");
  DBrecAdress.set(Adressen::ADRESstatus, "C");
  iXMLfase = phase;
}

void XMLxaf3::startInCompany(Tag t) {
  switch (t) {
    case Tag::streetAddress:
    case Tag::postalAddress: startAddress(t, "****", 4); return;
    case Tag::customersSuppliers:
      section("REL");
      // A later part of a split set passes over its relations when asked to.
      iXMLfase = (laterPartOfSet_ && !file_.run.options.bCheckRelaties) ? 3 : 5;
      return;
    case Tag::generalLedger:
      section("GRB");
      iXMLfase = 5;
      return;
    case Tag::basics:
    case Tag::vatCodes:
    case Tag::periods: iXMLfase = 5; return;
    case Tag::openingBalance:
      hasJRNL_ = true;
      // Of a set read as one administration only the first file's opening
      // balance is read; a later one is passed over in phase 3.
      if (startOpeningBalance()) iXMLfase = 10;
      return;
    case Tag::transactions:
      section("TRAN");
      iXMLfase = 12;
      return;
    default: recordTag(t); return;
  }
}

void XMLxaf3::startInMasterList(Tag t) {
  switch (t) {
    case Tag::customerSupplier:
      DBrecCS.clear();
      DBrecCS.set(Relaties::CUSTstatus, "C");
      // A relation's address, bank account and change log take this
      // relation's id, never the one before.
      carried(Carry::RelationId).clear();
      iXMLfase = 6;
      return;
    case Tag::ledgerAccount:
      DBrecLedger.clear();
      hasLedger_ = true;
      iXMLfase = 8;
      return;
    case Tag::basic:
    case Tag::vatCode:
    case Tag::period:
      DBrecBasic.clear();
      DBrecVATcode.clear();
      DBrecPeriod.clear();
      hasMasterItem_ = true;
      iXMLfase = 8;
      return;
    default: return;  // ignored, its text never stored
  }
}

void XMLxaf3::startInRelation(Tag t) {
  const std::string& owner = carried(Carry::RelationId);
  switch (t) {
    case Tag::streetAddress:
    case Tag::postalAddress: startAddress(t, owner, 7); return;
    case Tag::bankAccount:
      DBrecBANKacc.clear();
      DBrecBANKacc.set(Bankrekeningen::custSupID, owner);
      DBrecBANKacc.set(Bankrekeningen::BANKstatus, "C");
      iXMLfase = 7;
      return;
    case Tag::changeInfo:
      DBrecLogboek.clear();
      DBrecLogboek.set(Logboek::ID, owner);
      DBrecLogboek.set(Logboek::LOGsoort, "REL");
      iXMLfase = 7;
      return;
    default: recordTag(t); return;
  }
}

void XMLxaf3::startInOpeningBalance(Tag t, std::string_view name) {
  if (t == Tag::obLine) {
    hasLINE_ = true;
    startOpeningLine();
    iXMLfase = 11;
  } else if (t == Tag::obSubledgers) {
    // The lines take the type of the obSubledger they stand in; none before
    // the first type.
    carried(Carry::SubledgerType).clear();
    newOpeningSubledgerLine();
    iXMLfase = 20;
  } else {
    notALine(name, false);
    recordTag(t);
  }
}

void XMLxaf3::newOpeningSubledgerLine() {
  DBrecSbLine.clear();
  hasSbLine_ = true;
}

void XMLxaf3::startInTransactions(Tag t, std::string_view name) {
  if (t == Tag::journal) {
    DBrecJRNL.clear();
    hasJRNL_ = true;
    // The journal id comes from this journal's own jrnID, never from the
    // journal read before it.
    carried(Carry::JournalId).clear();
    iXMLfase = 13;
  } else if (t == Tag::subledgers) {
    iXMLfase = 13;
  } else {
    outsideTransaction(t, name);
  }
}

// A line outside a transaction has no transaction number or date of its own
// in XAF 3: it is named with its count, never stored without them nor
// silently dropped.
void XMLxaf3::outsideTransaction(Tag t, std::string_view name) {
  notALine(name, t == Tag::trLine);
  recordTag(t == Tag::trLine ? Tag::Unknown : t);
}

void XMLxaf3::startInJournal(Tag t, std::string_view name) {
  if (t == Tag::transaction) {
    hasTRAN_ = true;
    startTransaction();
    iXMLfase = 14;
  } else if (t == Tag::subledger) {
    DBrecSubadm.clear();
    hasSubadm_ = true;
    DBrecSubadm.set(Subadministratie::sbSoort, "C");
    carried(Carry::SubledgerType).clear();
    iXMLfase = 17;
  } else {
    outsideTransaction(t, name);
  }
}

void XMLxaf3::startInTransaction(Tag t, std::string_view name) {
  if (t == Tag::trLine) {
    hasLINE_ = true;
    startLine();
    iXMLfase = 15;
  } else {
    notALine(name, false);
    recordTag(t);
  }
}

void XMLxaf3::startInLine(Tag t) {
  if (t == Tag::currency) {
    iXMLfase = 16;
  } else if (t == Tag::vat) {
    startLineVat();
    hasOther_ = true;
    iXMLfase = 16;
  } else {
    recordTag(t);
  }
}

void XMLxaf3::startInSubledger(Tag t) {
  if (t == Tag::sbLine) {
    DBrecSbLine.clear();
    hasSbLine_ = true;
    DBrecSbLine.set(Subadmregel::sbType, carried(Carry::SubledgerType));
    carried(Carry::LineNr).clear();
    iXMLfase = 18;
  } else {
    recordTag(t);
  }
}

void XMLxaf3::startInSubledgerLine(Tag t) {
  if (t == Tag::currency) {
    iXMLfase = 19;
  } else if (t == Tag::vat) {
    DBrecOther.clear();
    hasOther_ = true;
    DBrecOther.set(BTWdetails::jrnID, carried(Carry::SubledgerType));
    DBrecOther.set(BTWdetails::nr, carried(Carry::LineNr));
    DBrecOther.set(BTWdetails::Soort, "S");
    iXMLfase = 19;
  } else {
    recordTag(t);
  }
}

void XMLxaf3::EndElement(std::string_view name) {
  bData = false;
  // Expat only reports well-formed ends: the element ending is the last one
  // opened.
  Tag ending = Tag::Unknown;
  if (!openTags_.empty()) {
    ending = openTags_.back();
    openTags_.pop_back();
  } else {
    ending = LookupTag(name);
  }
  const Tag field = sXMLtag;
  sXMLtag = Tag::None;
  if (field != Tag::None && field != Tag::Unknown) {
    finishText();
    if (const FieldMap* map = maps_[static_cast<std::size_t>(iXMLfase)]) {
      // The company's fields go to the header row, made if none came.
      if (iXMLfase == 3 && (*map)[field].used) ensureHeader();
      applyField(*map, field, sDataIN);
    }
  }
  endContainer(ending);
  sDataIN.clear();
}

void XMLxaf3::endContainer(Tag t) {
  switch (iXMLfase) {
    case 1:
      if (t == Tag::auditfile) {
        iXMLfase = 0;
        bEndTag = true;
      }
      return;
    case 2:
      if (t == Tag::header) iXMLfase = 1;
      return;
    case 3:
      if (t == Tag::company) {
        if (hasHeader_ && DBrecHeader.get(Algemeen::companyIdent).empty() && !sCompanyID.empty())
          DBrecHeader.set(Algemeen::companyIdent, sCompanyID);
        if (file_.bFirst && hasHeader_) insert(rows_.algemeen, DBrecHeader);
        iXMLfase = 1;
      }
      return;
    case 4:
      if (t == Tag::streetAddress || t == Tag::postalAddress) {
        setCompanyAddressKeys(DBrecAdress);
        if (file_.bFirst) insert(rows_.adressen, DBrecAdress);
        iXMLfase = 3;
      }
      return;
    case 5:
      // The basics stand in the ledger, or in some files in the company itself.
      if (t == Tag::customersSuppliers || t == Tag::generalLedger || t == Tag::vatCodes || t == Tag::periods ||
          (t == Tag::basics && !openTags_.empty() && openTags_.back() == Tag::company))
        iXMLfase = 3;
      return;
    case 6:
      if (t == Tag::customerSupplier) {
        storeRelation();
        iXMLfase = 5;
      }
      return;
    case 7:
      if (t == Tag::streetAddress || t == Tag::postalAddress) {
        store(Rec::Address);
        iXMLfase = 6;
      } else if (t == Tag::bankAccount) {
        store(Rec::Bank);
        iXMLfase = 6;
      } else if (t == Tag::changeInfo) {
        store(Rec::Log);
        iXMLfase = 6;
      }
      return;
    case 8:
      if (t == Tag::ledgerAccount) {
        if (hasLedger_) {
          store(Rec::Ledger);
          countRow();
        }
        iXMLfase = 5;
      } else if (t == Tag::basic || t == Tag::vatCode || t == Tag::period) {
        if (file_.bFirst && hasMasterItem_)
          store(t == Tag::basic ? Rec::Basic : t == Tag::vatCode ? Rec::VatCode : Rec::Period);
        iXMLfase = 5;
      }
      return;
    case 9:
      if (t == Tag::changeInfo) {
        store(Rec::Log);
        iXMLfase = 8;
      }
      return;
    case 10:
      if (t == Tag::openingBalance) {
        iXMLfase = 3;
        hasTRAN_ = true;
        storeOpeningTransaction();
      }
      return;
    case 11:
      if (t == Tag::obLine) {
        storeOpeningLine();
        iXMLfase = 10;
      }
      return;
    case 12:
      if (t == Tag::transactions) iXMLfase = 3;
      return;
    case 13:
      if (t == Tag::journal) {
        if (hasJRNL_) storeJournal();
        iXMLfase = 12;
      } else if (t == Tag::subledgers) {
        iXMLfase = 12;
      }
      return;
    case 14:
      if (t == Tag::transaction) {
        carried(Carry::Description).clear();
        if (hasTRAN_) store(Rec::Transaction);
        iXMLfase = 13;
      }
      return;
    case 15:
      if (t == Tag::trLine) {
        if (hasLINE_) endLine();
        iXMLfase = 14;
      }
      return;
    case 16: endLineDetail(t, 15); return;
    case 17:
      if (t == Tag::subledger) {
        if (hasSubadm_) store(Rec::Subledger);
        iXMLfase = 13;
      }
      return;
    case 18:
      if (t == Tag::sbLine) {
        if (hasSbLine_) {
          store(Rec::SubledgerLine);
          countRow();
        }
        iXMLfase = 17;
      }
      return;
    case 19: endLineDetail(t, 18); return;
    case 20:
      if (t == Tag::obSbLine) {
        setCompanyAndYear(Rec::SubledgerLine);
        DBrecSbLine.set(Subadmregel::jrnID, "*BB*");
        if (DBrecSbLine.get(Subadmregel::trNr).empty()) DBrecSbLine.set(Subadmregel::trNr, "*");
        insert(rows_.subadmregel, DBrecSbLine);
        newOpeningSubledgerLine();
        DBrecSbLine.set(Subadmregel::sbType, carried(Carry::SubledgerType));
      } else if (t == Tag::obSubledgers) {
        iXMLfase = 10;
      }
      return;
    default: return;
  }
}

// Amounts are stored without sign; a minus turns the side around, and the
// line keeps which sign the file gave.
void XMLxaf3::endLine() {
  namespace L = Transactieregels;
  const std::string asRead(DBrecLINE.get(L::amnt));
  const bool noSide = SideFromSign(DBrecLINE, L::amnt, L::amntTp);
  const bool minus = MinusTurnsSide(DBrecLINE, L::amnt, L::amntTp);
  if (noSide)
    file_.run.notes.named(kSideFromSign, where() + ", rekening " + std::string(DBrecLINE.get(L::accID)) + ", amnt \"" +
                                             asRead + "\": opgeslagen als " + std::string(DBrecLINE.get(L::amntTp)));
  DBrecLINE.set(L::amntOriginalSign, minus ? "N" : "P");
  store(Rec::Line);
  countRow();
}

// End of a line's currency or vat (phases 16 and 19): back to the line.
void XMLxaf3::endLineDetail(Tag t, int linePhase) {
  if (t == Tag::vat && hasOther_) {
    store(Rec::LineVat);
    hasOther_ = false;  // one row per vat element
  }
  if (t == Tag::vat || t == Tag::currency) iXMLfase = linePhase;
}

}  // namespace sorvex::xaf3
