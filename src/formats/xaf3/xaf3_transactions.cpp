// Journals, transactions, transaction lines with their VAT and currency.
#include "core/text.h"
#include "formats/xaf3/xaf3_reader.h"

namespace sorvex::xaf3 {

using namespace xmlimport;

// A journal and the subledgers container share phase 13, so startInJournal handles the children of
// both. Only a journal opens a row and resets sHulp, which carries the journal id from
// journalField to the transactions, lines and VAT rows below it.
void XMLxaf3::startInTransactions(Tag t) {
  if (t == Tag::journal) {
    DBrecJRNL.clear();
    hasJRNL_ = true;
    // The journal id comes from this journal's own jrnID, never from the
    // ledger account or journal read before it.
    sHulp.clear();
    iXMLfase = 13;
  } else if (t == Tag::subledgers) {
    iXMLfase = 13;
  } else {
    recordTag(t);
  }
}

void XMLxaf3::startInJournal(Tag t) {
  if (t == Tag::transaction) {
    DBrecTRAN.clear();
    hasTRAN_ = true;
    // The id is copied when the transaction opens, so the journal's jrnID must have been read by
    // then.
    DBrecTRAN.set(Transacties::jrnID, sHulp);
    // Each transaction hands its lines its own values only.
    sStore1.clear();
    sStore2.clear();
    sStore3.clear();
    sStore4.clear();
    sStore5.clear();
    sStore7.clear();
    iXMLfase = 14;
  } else if (t == Tag::subledger) {
    DBrecSubadm.clear();
    hasSubadm_ = true;
    DBrecSubadm.set(Subadministratie::sbSoort, "C");
    // Keeps the type of the previous subledger off the lines of this one.
    sbType_.clear();
    iXMLfase = 17;
  } else {
    recordTag(t);
  }
}

// An empty jrnID is replaced by the marker "*EMPTY*", in the row and in sHulp, so the transactions
// and lines that follow still carry the same id as their journal row. A journal with no jrnID
// element at all does not get the marker.
void XMLxaf3::journalField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::jrnID:
      if (text.empty()) {
        DBrecJRNL.set(Dagboek::jrnID, "*EMPTY*");
        DBrecJRNL.set(Dagboek::desc, "**** MISSING LEDGER NAME ****");
        sHulp = "*EMPTY*";
      } else {
        DBrecJRNL.set(Dagboek::jrnID, text);
        sHulp = text;
      }
      return;
    case Tag::desc:
      // With the marker set, the row keeps its placeholder description and the file's own desc is
      // dropped.
      if (sHulp != "*EMPTY*") DBrecJRNL.set(Dagboek::desc, text);
      return;
    case Tag::jrnTp: DBrecJRNL.set(Dagboek::jrnTp, text); return;
    case Tag::offsetAccID: DBrecJRNL.set(Dagboek::offsetAccID, text); return;
    case Tag::bankAccNr: DBrecJRNL.set(Dagboek::bankAccNr, text); return;
    default: return;
  }
}

// Each line repeats data of its transaction: sStore1 is the number, sStore2 the period, sStore3
// the date, sStore4 the source, sStore5 the user and sStore7 the description. With nr 12 and
// period 3, every trLine read after them gets Trnr 12 and periodNumber 3. A transaction field that
// follows a trLine reaches only the lines after it.
void XMLxaf3::startInTransaction(Tag t) {
  if (t == Tag::trLine) {
    DBrecLINE.clear();
    hasLINE_ = true;
    DBrecLINE.set(Transactieregels::jrnID, sHulp);
    DBrecLINE.set(Transactieregels::Trnr, sStore1);
    DBrecLINE.set(Transactieregels::periodNumber, sStore2);
    DBrecLINE.set(Transactieregels::trDt, sStore3);
    DBrecLINE.set(Transactieregels::Trdesc, sStore7);
    DBrecLINE.set(Transactieregels::sourceID, sStore4);
    DBrecLINE.set(Transactieregels::userID, sStore5);
    sStore6.clear();
    iXMLfase = 15;
  } else {
    recordTag(t);
  }
}

// The fields that lines repeat are stored twice, in DBrecTRAN and in an sStore member. amnt and
// amntTp go to the transaction alone, since lines have their own.
void XMLxaf3::transactionField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::nr:
      sStore1 = text;
      DBrecTRAN.set(Transacties::nr, text);
      return;
    case Tag::desc:
      sStore7 = text;
      DBrecTRAN.set(Transacties::desc, text);
      return;
    case Tag::periodNumber:
      // The converted period is what is kept, so the transaction and its lines show the same value
      // rather than the raw text.
      sStore2 = periodNumber(text);
      DBrecTRAN.set(Transacties::periodNumber, sStore2);
      return;
    case Tag::trDt:
      sStore3 = text;
      DBrecTRAN.set(Transacties::trDt, text);
      return;
    case Tag::amnt: setAmount(DBrecTRAN, Transacties::amnt, "amnt", text); return;
    case Tag::amntTp: DBrecTRAN.set(Transacties::amntTp, text); return;
    case Tag::sourceID:
      sStore4 = text;
      DBrecTRAN.set(Transacties::sourceID, text);
      return;
    case Tag::userID:
      sStore5 = text;
      DBrecTRAN.set(Transacties::userID, text);
      return;
    default: return;
  }
}

// As in a subledger line, currency and vat share one phase and only vat opens a row.
void XMLxaf3::startInLine(Tag t) {
  if (t == Tag::currency) {
    iXMLfase = 16;
  } else if (t == Tag::vat) {
    DBrecOther.clear();
    hasOther_ = true;
    // Transaction number, journal id and line number together tie the VAT row to its line. The
    // number is read back from DBrecTRAN, which must stay filled while lines are read, and sStore6
    // is set only if the line's nr came before its vat.
    DBrecOther.set(BTWdetails::Trnr, DBrecTRAN.get(Transacties::nr));
    DBrecOther.set(BTWdetails::jrnID, sHulp);
    DBrecOther.set(BTWdetails::nr, sStore6);
    DBrecOther.set(BTWdetails::Soort, "T");
    iXMLfase = 16;
  } else {
    recordTag(t);
  }
}

void XMLxaf3::lineField(Tag t, std::string_view text) {
  namespace L = Transactieregels;
  switch (t) {
    case Tag::nr:
      sStore6 = text;
      DBrecLINE.set(L::nr, text);
      return;
    // Account and relation ids are trimmed, unlike the other texts of the line, so surrounding
    // blanks do not make them differ from the same id elsewhere. A blank custSupID is not stored
    // at all.
    case Tag::accID: DBrecLINE.set(L::accID, TrimView(text)); return;
    case Tag::custSupID:
      if (!TrimView(text).empty()) DBrecLINE.set(L::custSupID, TrimView(text));
      return;
    case Tag::docRef: DBrecLINE.set(L::docRef, text); return;
    case Tag::effDate: DBrecLINE.set(L::effDate, text); return;
    case Tag::desc: DBrecLINE.set(L::desc, text); return;
    case Tag::amnt: setAmount(DBrecLINE, L::amnt, "amnt", text); return;
    case Tag::amntTp: DBrecLINE.set(L::amntTp, text); return;
    case Tag::recRef: DBrecLINE.set(L::recRef, text); return;
    case Tag::matchKeyID: DBrecLINE.set(L::matchKeyID, text); return;
    case Tag::invRef: DBrecLINE.set(L::invRef, text); return;
    case Tag::orderRef: DBrecLINE.set(L::orderRef, text); return;
    case Tag::receivingDocRef: DBrecLINE.set(L::receivingDocRef, text); return;
    case Tag::shipDocRef: DBrecLINE.set(L::shipDocRef, text); return;
    case Tag::costID: DBrecLINE.set(L::costID, text); return;
    case Tag::prodID: DBrecLINE.set(L::prodID, text); return;
    case Tag::projID: DBrecLINE.set(L::projID, text); return;
    case Tag::artGrpID: DBrecLINE.set(L::artGrpID, text); return;
    case Tag::workCostArrRef: DBrecLINE.set(L::workCostArrRef, text); return;
    case Tag::qntityID: DBrecLINE.set(L::qntityID, text); return;
    case Tag::qntity: setAmount(DBrecLINE, L::qntity, "qntity", text); return;
    case Tag::bankAccNr: DBrecLINE.set(L::bankAccNr, text); return;
    case Tag::bankIdCd: DBrecLINE.set(L::bankIdCd, text); return;
    default: return;
  }
}

// Passes both records, as a leaf in phase 16 may come from currency or from vat. The lambda lends
// the helper this reader's setAmount, so detail amounts are handled the same way as those in
// lineField.
void XMLxaf3::lineDetailField(Tag t, std::string_view text) {
  SetLineCurrencyOrVat(t, text, DBrecLINE, DBrecOther,
                       [this](Record& r, int c, std::string_view f, std::string_view v) { setAmount(r, c, f, v); });
}

}  // namespace sorvex::xaf3
