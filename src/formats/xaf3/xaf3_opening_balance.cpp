// The opening balance: journal "*BB*", transaction "*", one line per obLine,
// and the opening-balance subledger lines.
#include "core/module_state.h"
#include "core/text.h"
#include "formats/xaf3/xaf3_reader.h"

namespace sorvex::xaf3 {

using namespace xmlimport;

void XMLxaf3::beginOpeningBalance() {
  DeclaratiesADF::sADFstatus = std::string("OPENB");
  DBrecJRNL.clear();
  hasJRNL_ = true;
  DBrecJRNL.set(Dagboek::jrnID, "*BB*");
  DBrecJRNL.set(Dagboek::desc, "*Beginbalans*");
  DBrecJRNL.set(Dagboek::jrnTp, "O");
  setCompanyAndYear(DBrecJRNL, Dagboek::companyIdent, Dagboek::fiscalYear);
  if (file_.run.firstJournal("*BB*", sCompanyID, sJaar)) insert(rows_.dagboek, DBrecJRNL);
  // Of a set read as one administration only the first file's opening
  // balance is read; a later one is passed over in phase 3.
  if (laterPartOfSet_) return;
  sStore1.clear();
  sStore2.clear();
  iXMLfase = 10;
}

void XMLxaf3::startInOpeningBalance(Tag t) {
  if (t == Tag::obLine) {
    DBrecLINE.clear();
    hasLINE_ = true;
    DBrecLINE.set(Transactieregels::jrnID, "*BB*");
    DBrecLINE.set(Transactieregels::Trnr, "*");
    DBrecLINE.set(Transactieregels::periodNumber, "0");
    DBrecLINE.set(Transactieregels::trDt, sStore1);
    DBrecLINE.set(Transactieregels::effDate, sStore1);
    const std::string_view desc = sStore2.empty() ? std::string_view("Beginbalans") : std::string_view(sStore2);
    DBrecLINE.set(Transactieregels::Trdesc, desc);
    DBrecLINE.set(Transactieregels::desc, desc);
    sStore1 = sStartDataADF;
    iXMLfase = 11;
  } else if (t == Tag::obSubledgers) {
    // The lines take the type of the obSubledger they stand in; none before
    // the first type.
    sbType_.clear();
    newOpeningSubledgerLine();
    iXMLfase = 20;
  } else {
    recordTag(t);
  }
}

void XMLxaf3::openingBalanceField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::linesCount:
      DeclaratiesADF::iADFtotal.store(LeadingWholeNumber(text), std::memory_order_relaxed);
      DeclaratiesADF::iADFcurrent.store(0, std::memory_order_relaxed);
      return;
    case Tag::opBalDate: sStore1 = text; return;
    case Tag::opBalDesc: sStore2 = text; return;
    default: return;
  }
}

void XMLxaf3::openingLineField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::nr: DBrecLINE.set(Transactieregels::nr, text); return;
    case Tag::accID: DBrecLINE.set(Transactieregels::accID, TrimView(text)); return;
    case Tag::amnt: setAmount(DBrecLINE, Transactieregels::amnt, "amnt", text); return;
    case Tag::amntTp: DBrecLINE.set(Transactieregels::amntTp, text); return;
    default: return;
  }
}

void XMLxaf3::newOpeningSubledgerLine() {
  DBrecSbLine.clear();
  hasSbLine_ = true;
}

void XMLxaf3::openingSubledgerField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::sbType:
      sbType_ = text;
      DBrecSbLine.set(Subadmregel::sbType, text);
      return;
    case Tag::jrnID: return;  // every opening-balance line is booked in "*BB*"
    case Tag::obLineNr: DBrecSbLine.set(Subadmregel::trLineNr, text); return;
    default: subledgerLineField(t, text, false); return;
  }
}

}  // namespace sorvex::xaf3
