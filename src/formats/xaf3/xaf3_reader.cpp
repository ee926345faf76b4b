// The element state machine of the XAF 3 reader: which element starts or
// ends in which phase, and what that does. The field mappings of the
// sections are in the files beside this one.
#include "formats/xaf3/xaf3_reader.h"

#include "core/module_state.h"
#include "core/text.h"
#include "core/text_utilities.h"

namespace sorvex::xaf3 {

using namespace xmlimport;

XMLxaf3::XMLxaf3(FileState& file, FinancialInserters& rows)
    : XmlAuditReader(file),
      rows_(rows),
      DBrecHeader(Algemeen::kCount),
      DBrecAdress(Adressen::kCount),
      DBrecLedger(Grootboek::kCount),
      DBrecCS(Relaties::kCount),
      DBrecJRNL(Dagboek::kCount),
      DBrecTRAN(Transacties::kCount),
      DBrecLINE(Transactieregels::kCount),
      DBrecBANKacc(Bankrekeningen::kCount),
      DBrecLogboek(Logboek::kCount),
      DBrecOther(BTWdetails::kCount),
      DBrecSubadm(Subadministratie::kCount),
      DBrecSbLine(Subadmregel::kCount),
      DBrecBasic(Basics::kCount),
      DBrecVATcode(BTWcodes::kCount),
      DBrecPeriod(Perioden::kCount) {
  const auto& o = file.run.options;
  laterPartOfSet_ = o.bMultipleOpgedeeld && file.fileNumber > 1;
}

std::unique_ptr<XmlAuditReader> MakeXaf3Reader(FileState& file) {
  return std::make_unique<XMLxaf3>(file, file.run.shared<FinancialInserters>());
}

void XMLxaf3::recordTag(Tag t) {
  sDataIN.clear();
  sXMLtag = t;
}

void XMLxaf3::progressRow() { DeclaratiesADF::iADFcurrent.fetch_add(1, std::memory_order_relaxed); }

std::string XMLxaf3::periodNumber(std::string_view text) const {
  return file_.run.options.bPeriode ? DeclaratiesADF::sPeriode(text) : std::string(text);
}

void XMLxaf3::setCompanyAndYear(Record& row, int companyCol, int yearCol) const {
  row.set(companyCol, sCompanyID);
  if (yearCol >= 0) row.set(yearCol, sJaar);
}

namespace {

void setSection(const char* status, bool resetCount) {
  DeclaratiesADF::sADFstatus = std::string(status);
  if (resetCount) DeclaratiesADF::iADFcurrent.store(0, std::memory_order_relaxed);
}

}  // namespace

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
        headerRead_ = true;
        ensureHeader();
        iXMLfase = 2;
      } else if (t == Tag::company) {
        companyRead_ = true;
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
        hasLogboek_ = true;
        DBrecLogboek.set(Logboek::ID, sHulp);
        DBrecLogboek.set(Logboek::LOGsoort, "GRB");
        iXMLfase = 9;
      } else {
        recordTag(t);
      }
      return;
    case 10: startInOpeningBalance(t); return;
    case 12: startInTransactions(t); return;
    case 13: startInJournal(t); return;
    case 14: startInTransaction(t); return;
    case 15: startInLine(t); return;
    case 17: startInSubledger(t); return;
    case 18: startInSubledgerLine(t); return;
    default: return;
  }
}

std::string XMLxaf3::MissingParts() const {
  return DescribeMissingParts("XAF 3", rootName_, rootRead_, headerRead_, companyRead_);
}

void XMLxaf3::startInCompany(Tag t) {
  switch (t) {
    case Tag::streetAddress:
    case Tag::postalAddress:
      DBrecAdress.clear();
      hasAdress_ = true;
      DBrecAdress.set(Adressen::custSupID, "****");
      DBrecAdress.set(Adressen::ADRESsoort, t == Tag::streetAddress ? "S" : "P");
      DBrecAdress.set(Adressen::ADRESstatus, "C");
      iXMLfase = 4;
      return;
    case Tag::customersSuppliers:
      setSection("REL", true);
      // A later part of a split set passes over its relations when asked to.
      iXMLfase = (laterPartOfSet_ && !file_.run.options.bCheckRelaties) ? 3 : 5;
      return;
    case Tag::generalLedger:
      setSection("GRB", true);
      iXMLfase = 5;
      return;
    case Tag::basics:
    case Tag::vatCodes:
    case Tag::periods: iXMLfase = 5; return;
    case Tag::openingBalance: beginOpeningBalance(); return;
    case Tag::transactions:
      setSection("TRAN", true);
      iXMLfase = 12;
      return;
    default: recordTag(t); return;
  }
}

void XMLxaf3::startInMasterList(Tag t) {
  switch (t) {
    case Tag::customerSupplier:
      DBrecCS.clear();
      hasCS_ = true;
      DBrecCS.set(Relaties::CUSTstatus, "C");
      // A relation's address, bank account and change log take this
      // relation's id, never the one before.
      sStore1.clear();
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
      masterItem_ = t;
      iXMLfase = 8;
      return;
    default: return;  // ignored, its text never stored
  }
}

void XMLxaf3::startInRelation(Tag t) {
  switch (t) {
    case Tag::streetAddress:
    case Tag::postalAddress:
      DBrecAdress.clear();
      hasAdress_ = true;
      DBrecAdress.set(Adressen::custSupID, sStore1);
      DBrecAdress.set(Adressen::ADRESsoort, t == Tag::streetAddress ? "S" : "P");
      DBrecAdress.set(Adressen::ADRESstatus, "C");
      iXMLfase = 7;
      return;
    case Tag::bankAccount:
      DBrecBANKacc.clear();
      hasBANKacc_ = true;
      DBrecBANKacc.set(Bankrekeningen::custSupID, sStore1);
      DBrecBANKacc.set(Bankrekeningen::BANKstatus, "C");
      iXMLfase = 7;
      return;
    case Tag::changeInfo:
      DBrecLogboek.clear();
      hasLogboek_ = true;
      DBrecLogboek.set(Logboek::ID, sStore1);
      DBrecLogboek.set(Logboek::LOGsoort, "REL");
      iXMLfase = 7;
      return;
    default: recordTag(t); return;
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
    const std::string_view text = sDataIN;
    switch (iXMLfase) {
      case 2: headerField(field, text); break;
      case 3: companyField(field, text); break;
      case 4: addressField(field, text, false); break;
      case 6: relationField(field, text); break;
      case 7: relationPartField(field, text); break;
      case 8: masterItemField(field, text); break;
      case 9: changeField(field, text); break;
      case 10: openingBalanceField(field, text); break;
      case 11: openingLineField(field, text); break;
      case 12:
        if (field == Tag::linesCount) openingBalanceField(field, text);
        break;
      case 13: journalField(field, text); break;
      case 14: transactionField(field, text); break;
      case 15: lineField(field, text); break;
      case 16: lineDetailField(field, text); break;
      case 17: subledgerField(field, text); break;
      case 18: subledgerLineField(field, text, false); break;
      case 19: subledgerLineField(field, text, true); break;
      case 20: openingSubledgerField(field, text); break;
      default: break;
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
        if (file_.bFirst && hasHeader_) insert(rows_.algemeen, DBrecHeader);
        iXMLfase = 1;
      }
      return;
    case 4:
      if (t == Tag::streetAddress || t == Tag::postalAddress) {
        DBrecAdress.set(Adressen::companyIdent, sCompanyID);
        if (file_.bFirst) insert(rows_.adressen, DBrecAdress);
        iXMLfase = 3;
      }
      return;
    case 5:
      if (t == Tag::customersSuppliers || t == Tag::generalLedger || t == Tag::vatCodes || t == Tag::periods)
        iXMLfase = 3;
      return;
    case 6:
      if (t == Tag::customerSupplier) {
        if (DBrecCS.get(Relaties::custSupTp).empty()) DBrecCS.set(Relaties::custSupTp, "B");
        setCompanyAndYear(DBrecCS, Relaties::companyIdent, Relaties::fiscalYear);
        insert(rows_.relaties, DBrecCS);
        progressRow();
        iXMLfase = 5;
      }
      return;
    case 7:
      if (t == Tag::streetAddress || t == Tag::postalAddress) {
        setCompanyAndYear(DBrecAdress, Adressen::companyIdent, Adressen::fiscalYear);
        insert(rows_.adressen, DBrecAdress);
        iXMLfase = 6;
      } else if (t == Tag::bankAccount) {
        setCompanyAndYear(DBrecBANKacc, Bankrekeningen::companyIdent, Bankrekeningen::fiscalYear);
        insert(rows_.bankrekeningen, DBrecBANKacc);
        iXMLfase = 6;
      } else if (t == Tag::changeInfo) {
        setCompanyAndYear(DBrecLogboek, Logboek::companyIdent, -1);
        insert(rows_.logboek, DBrecLogboek);
        iXMLfase = 6;
      }
      return;
    case 8:
      if (t == Tag::ledgerAccount) {
        if (hasLedger_) {
          setCompanyAndYear(DBrecLedger, Grootboek::companyIdent, Grootboek::fiscalYear);
          insert(rows_.grootboek, DBrecLedger);
          progressRow();
        }
        iXMLfase = 5;
      } else if (t == Tag::basic || t == Tag::vatCode || t == Tag::period) {
        if (file_.bFirst && hasMasterItem_) {
          if (t == Tag::basic) {
            setCompanyAndYear(DBrecBasic, Basics::companyIdent, Basics::fiscalYear);
            insert(rows_.basics, DBrecBasic);
          } else if (t == Tag::vatCode) {
            setCompanyAndYear(DBrecVATcode, BTWcodes::companyIdent, BTWcodes::fiscalYear);
            insert(rows_.btwcodes, DBrecVATcode);
          } else {
            setCompanyAndYear(DBrecPeriod, Perioden::companyIdent, Perioden::fiscalYear);
            insert(rows_.perioden, DBrecPeriod);
          }
        }
        iXMLfase = 5;
      }
      return;
    case 9:
      if (t == Tag::changeInfo) {
        setCompanyAndYear(DBrecLogboek, Logboek::companyIdent, -1);
        insert(rows_.logboek, DBrecLogboek);
        iXMLfase = 8;
      }
      return;
    case 10:
      if (t == Tag::openingBalance) {
        iXMLfase = 3;
        DBrecTRAN.clear();
        hasTRAN_ = true;
        DBrecTRAN.set(Transacties::nr, "*");
        DBrecTRAN.set(Transacties::jrnID, "*BB*");
        DBrecTRAN.set(Transacties::desc, sStore2);
        DBrecTRAN.set(Transacties::periodNumber, file_.run.options.bPeriode ? "00" : "0");
        DBrecTRAN.set(Transacties::trDt, sStore1);
        setCompanyAndYear(DBrecTRAN, Transacties::companyIdent, Transacties::fiscalYear);
        insert(rows_.transacties, DBrecTRAN);
      }
      return;
    case 11:
      if (t == Tag::obLine) {
        if (DBrecLINE.get(Transactieregels::trDt).empty()) DBrecLINE.set(Transactieregels::trDt, sStartDataADF);
        if (DBrecLINE.get(Transactieregels::effDate).empty())
          DBrecLINE.set(Transactieregels::effDate, DBrecLINE.get(Transactieregels::trDt));
        setCompanyAndYear(DBrecLINE, Transactieregels::companyIdent, Transactieregels::fiscalYear);
        insert(rows_.transactieregels, DBrecLINE);
        progressRow();
        iXMLfase = 10;
      }
      return;
    case 12:
      if (t == Tag::transactions) iXMLfase = 3;
      return;
    case 13:
      if (t == Tag::journal) {
        // A journal that comes again adds its transactions only. Its row is
        // offered to the table all the same, which keeps the first and notes
        // a repeat with other fields.
        if (hasJRNL_ && (file_.run.firstJournal(DBrecJRNL.get(Dagboek::jrnID), sCompanyID, sJaar) ||
                         DBrecJRNL.isSet(Dagboek::jrnID))) {
          setCompanyAndYear(DBrecJRNL, Dagboek::companyIdent, Dagboek::fiscalYear);
          insert(rows_.dagboek, DBrecJRNL);
        }
        iXMLfase = 12;
      } else if (t == Tag::subledgers) {
        iXMLfase = 12;
      }
      return;
    case 14:
      if (t == Tag::transaction) {
        sStore7.clear();
        if (hasTRAN_) {
          setCompanyAndYear(DBrecTRAN, Transacties::companyIdent, Transacties::fiscalYear);
          insert(rows_.transacties, DBrecTRAN);
        }
        iXMLfase = 13;
      }
      return;
    case 15:
      if (t == Tag::trLine) {
        if (hasLINE_) {
          // Amounts are stored without sign; a minus turns the side around.
          const std::string_view amnt = DBrecLINE.get(Transactieregels::amnt);
          if (!amnt.empty() && amnt.front() == '-') {
            DBrecLINE.set(Transactieregels::amntOriginalSign, "N");
            const bool credit = EqualsNoCase(DBrecLINE.get(Transactieregels::amntTp), "C");
            DBrecLINE.set(Transactieregels::amntTp, credit ? "D" : "C");
            DBrecLINE.slot(Transactieregels::amnt).erase(0, 1);
          } else {
            DBrecLINE.set(Transactieregels::amntOriginalSign, "P");
          }
          setCompanyAndYear(DBrecLINE, Transactieregels::companyIdent, Transactieregels::fiscalYear);
          insert(rows_.transactieregels, DBrecLINE);
          progressRow();
        }
        iXMLfase = 14;
      }
      return;
    case 16: endLineDetail(t, 15); return;
    case 17:
      if (t == Tag::subledger) {
        if (hasSubadm_) {
          setCompanyAndYear(DBrecSubadm, Subadministratie::companyIdent, Subadministratie::fiscalYear);
          insert(rows_.subadministratie, DBrecSubadm);
        }
        iXMLfase = 13;
      }
      return;
    case 18:
      if (t == Tag::sbLine) {
        if (hasSbLine_) {
          setCompanyAndYear(DBrecSbLine, Subadmregel::companyIdent, Subadmregel::fiscalYear);
          insert(rows_.subadmregel, DBrecSbLine);
          progressRow();
        }
        iXMLfase = 17;
      }
      return;
    case 19: endLineDetail(t, 18); return;
    case 20:
      if (t == Tag::obSbLine) {
        setCompanyAndYear(DBrecSbLine, Subadmregel::companyIdent, Subadmregel::fiscalYear);
        DBrecSbLine.set(Subadmregel::jrnID, "*BB*");
        if (DBrecSbLine.get(Subadmregel::trNr).empty()) DBrecSbLine.set(Subadmregel::trNr, "*");
        insert(rows_.subadmregel, DBrecSbLine);
        newOpeningSubledgerLine();
        DBrecSbLine.set(Subadmregel::sbType, sbType_);
      } else if (t == Tag::obSubledgers) {
        iXMLfase = 10;
      }
      return;
    default: return;
  }
}

// End of a line's currency or vat (phases 16 and 19): back to the line.
void XMLxaf3::endLineDetail(Tag t, int linePhase) {
  if (t == Tag::vat && hasOther_) {
    setCompanyAndYear(DBrecOther, BTWdetails::companyIdent, BTWdetails::fiscalYear);
    insert(rows_.btwdetails, DBrecOther);
    hasOther_ = false;  // one row per vat element
  }
  if (t == Tag::vat || t == Tag::currency) iXMLfase = linePhase;
}

}  // namespace sorvex::xaf3
