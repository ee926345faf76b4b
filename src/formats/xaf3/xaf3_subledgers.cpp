// Subledgers inside the transactions: the head row, its lines and the VAT
// of those lines.
#include "core/text.h"
#include "formats/xaf3/xaf3_reader.h"

namespace sorvex::xaf3 {

using namespace xmlimport;

// A line copies the subledger's sbType_ the moment it opens, so sbType has to come before the
// first sbLine in the file; otherwise the line gets the empty value that startInJournal set.
void XMLxaf3::startInSubledger(Tag t) {
  if (t == Tag::sbLine) {
    DBrecSbLine.clear();
    hasSbLine_ = true;
    DBrecSbLine.set(Subadmregel::sbType, sbType_);
    // Emptied per line, so that a VAT row of a line without nr does not take the number of the
    // line before it.
    sbLineNr_.clear();
    iXMLfase = 18;
  } else {
    recordTag(t);
  }
}

void XMLxaf3::subledgerField(Tag t, std::string_view text) {
  namespace S = Subadministratie;
  switch (t) {
    case Tag::sbType:
      // Kept beside the record because each later line, and each VAT row of those lines, is
      // stamped with it.
      sbType_ = text;
      DBrecSubadm.set(S::sbType, text);
      return;
    case Tag::sbDesc: DBrecSubadm.set(S::sbDesc, text); return;
    case Tag::linesCount: DBrecSubadm.set(S::linesCount, text); return;
    case Tag::totalDebit: setAmount(DBrecSubadm, S::totalDebit, "totalDebit", text); return;
    case Tag::totalCredit: setAmount(DBrecSubadm, S::totalCredit, "totalCredit", text); return;
    default: return;
  }
}

// Both currency and vat lead to phase 19, but only vat opens a row of its own; currency values end
// up on the line itself.
void XMLxaf3::startInSubledgerLine(Tag t) {
  if (t == Tag::currency) {
    iXMLfase = 19;
  } else if (t == Tag::vat) {
    DBrecOther.clear();
    hasOther_ = true;
    // For a subledger the jrnID column holds the subledger type, not a journal id, and Soort "S"
    // sets the row apart from the "T" rows of startInLine. With type "X1" and line nr 3 the row
    // gets jrnID "X1", nr "3". The line's nr must therefore be read before its vat.
    DBrecOther.set(BTWdetails::jrnID, sbType_);
    DBrecOther.set(BTWdetails::nr, sbLineNr_);
    DBrecOther.set(BTWdetails::Soort, "S");
    iXMLfase = 19;
  } else {
    recordTag(t);
  }
}

// Works in two steps: the first switch takes currency and VAT leaves wherever they stand, the
// second takes the line's own fields. inDetail tells whether the leaf sits inside currency or vat.
void XMLxaf3::subledgerLineField(Tag t, std::string_view text, bool inDetail) {
  namespace L = Subadmregel;
  namespace V = BTWdetails;
  switch (t) {
    case Tag::curCode: DBrecSbLine.set(L::curCode, text); return;
    case Tag::curAmnt: setAmount(DBrecSbLine, L::curAmnt, "curAmnt", text); return;
    case Tag::vatID:
      DBrecSbLine.set(L::vatID, text);
      if (inDetail) DBrecOther.set(V::vatID, text);
      return;
    case Tag::vatPerc:
      setAmount(DBrecSbLine, L::vatPerc, "vatPerc", text);
      // Copies what setAmount has just stored, so line and VAT row hold the same percentage; it
      // has to stay after that call.
      if (inDetail) CopyColumn(DBrecSbLine, L::vatPerc, DBrecOther, V::vatPerc);
      return;
    // Inside the line's vat they belong to the VAT row alone.
    case Tag::vatAmnt:
      if (inDetail)
        setAmount(DBrecOther, V::vatAmnt, "vatAmnt", text);
      else
        setAmount(DBrecSbLine, L::vatAmnt, "vatAmnt", text);
      return;
    case Tag::vatAmntTp:
      if (inDetail)
        DBrecOther.set(V::vatAmntTp, text);
      else
        DBrecSbLine.set(L::vatAmntTp, text);
      return;
    default: break;
  }
  // Without this return a desc or amnt nested in a detail would be written to the line, and a
  // nested nr would also change sbLineNr_.
  if (inDetail) return;  // other leaves of currency and vat are ignored
  switch (t) {
    case Tag::nr:
      sbLineNr_ = text;
      DBrecSbLine.set(L::nr, text);
      return;
    case Tag::jrnID: DBrecSbLine.set(L::jrnID, TrimView(text)); return;
    case Tag::trNr: DBrecSbLine.set(L::trNr, text); return;
    case Tag::trLineNr: DBrecSbLine.set(L::trLineNr, text); return;
    case Tag::custSupID:
      // A blank id leaves the column as clear() left it instead of storing an empty text.
      if (!TrimView(text).empty()) DBrecSbLine.set(L::custSupID, TrimView(text));
      return;
    case Tag::desc: DBrecSbLine.set(L::desc, text); return;
    case Tag::amnt: setAmount(DBrecSbLine, L::amnt, "amnt", text); return;
    case Tag::amntTp: DBrecSbLine.set(L::amntTp, text); return;
    case Tag::docRef: DBrecSbLine.set(L::docRef, text); return;
    case Tag::recRef: DBrecSbLine.set(L::recRef, text); return;
    case Tag::matchKeyID: DBrecSbLine.set(L::matchKeyID, text); return;
    case Tag::invRef: DBrecSbLine.set(L::invRef, text); return;
    case Tag::invPurSalTp: DBrecSbLine.set(L::invPurSalTp, text); return;
    case Tag::invTp: DBrecSbLine.set(L::invTp, text); return;
    case Tag::invDt: DBrecSbLine.set(L::invDt, text); return;
    case Tag::invDueDt: DBrecSbLine.set(L::invDueDt, text); return;
    case Tag::mutTp: DBrecSbLine.set(L::mutTp, text); return;
    case Tag::costID: DBrecSbLine.set(L::costID, text); return;
    case Tag::prodID: DBrecSbLine.set(L::prodID, text); return;
    case Tag::projID: DBrecSbLine.set(L::projID, text); return;
    case Tag::artGrpID: DBrecSbLine.set(L::artGrpID, text); return;
    case Tag::qntityID: DBrecSbLine.set(L::qntityID, text); return;
    case Tag::qntity: setAmount(DBrecSbLine, L::qntity, "qntity", text); return;
    default: return;
  }
}

}  // namespace sorvex::xaf3
