// The opening balance (journal "*BB*", transaction "*", one line per obLine),
// journals, transactions and transaction lines with their currency and VAT.
#include "core/module_state.h"
#include "core/text.h"
#include "formats/xaf4/xaf4_reader.h"

namespace sorvex::xaf4 {

using namespace xmlimport;

// Makes up a journal row for the opening balance, which has no journal of its own in the file.
// From here to endOpeningBalance, sStore1 holds a date and sStore2 the description.
void XMLxaf4::beginOpeningBalance() {
  DeclaratiesADF::sADFstatus = std::string("OPENB");
  DBrecJRNL.clear();
  DBrecJRNL.set(Dagboek::jrnID, "*BB*");
  DBrecJRNL.set(Dagboek::desc, "*Beginbalans*");
  DBrecJRNL.set(Dagboek::jrnTp, "O");
  setCompanyAndYear(DBrecJRNL, Dagboek::companyIdent, Dagboek::fiscalYear);
  // Asks per company and year, so several files or parts with an opening balance do not each add a
  // "*BB*" row.
  if (file_.run.firstJournal("*BB*", sCompanyID, sJaar)) insert(rows_.dagboek, DBrecJRNL);
  // Of a set read as one administration only the first file's opening
  // balance is read.
  if (laterPartOfSet_) {
    passOver();
    return;
  }
  // Clearing both keeps values of an earlier part of the file out of the lines. If opBalDate is
  // missing, the date stays empty and endOpeningLine fills it in.
  sStore1.clear();
  sStore2.clear();
  iXMLfase = kOpeningBalance;
}

// Each obLine starts a fresh row with the fixed journal and transaction keys. The date and
// description are copied at this moment, so opBalDate and opBalDesc only reach lines that follow
// them in the file.
void XMLxaf4::startInOpeningBalance(Tag t) {
  if (t != Tag::obLine) {
    recordTag(t);
    return;
  }
  DBrecLINE.clear();
  DBrecLINE.set(Transactieregels::jrnID, "*BB*");
  DBrecLINE.set(Transactieregels::Trnr, "*");
  DBrecLINE.set(Transactieregels::periodNumber, "0");
  DBrecLINE.set(Transactieregels::trDt, sStore1);
  DBrecLINE.set(Transactieregels::effDate, sStore1);
  const std::string_view desc = sStore2.empty() ? std::string_view("Beginbalans") : std::string_view(sStore2);
  DBrecLINE.set(Transactieregels::Trdesc, desc);
  DBrecLINE.set(Transactieregels::desc, desc);
  // The first line takes the opening-balance date, every later one the
  // file's start date.
  sStore1 = sStartDataADF;
  iXMLfase = kObLine;
}

void XMLxaf4::openingBalanceField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::linesCount:
      // The count is not stored in a table: it sets the progress total, and the current count
      // starts again from zero.
      DeclaratiesADF::iADFtotal.store(LeadingWholeNumber(text), std::memory_order_relaxed);
      DeclaratiesADF::iADFcurrent.store(0, std::memory_order_relaxed);
      return;
    case Tag::opBalDate: sStore1 = text; return;
    case Tag::opBalDesc: sStore2 = text; return;
    default: return;
  }
}

void XMLxaf4::openingLineField(Tag t, std::string_view text) {
  switch (t) {
    case Tag::nr: DBrecLINE.set(Transactieregels::nr, text); return;
    case Tag::accID: DBrecLINE.set(Transactieregels::accID, TrimView(text)); return;
    case Tag::amnt: setAmount(DBrecLINE, Transactieregels::amnt, "amnt", text); return;  // a minus sign stays
    case Tag::amntTp: DBrecLINE.set(Transactieregels::amntTp, text); return;
    default: return;
  }
}

void XMLxaf4::endOpeningLine() {
  // The order matters: trDt gets its fallback first, because effDate then copies trDt. With both
  // empty and a start date of 2023-01-01, both become 2023-01-01.
  if (DBrecLINE.get(Transactieregels::trDt).empty()) DBrecLINE.set(Transactieregels::trDt, sStartDataADF);
  if (DBrecLINE.get(Transactieregels::effDate).empty())
    DBrecLINE.set(Transactieregels::effDate, DBrecLINE.get(Transactieregels::trDt));
  setCompanyAndYear(DBrecLINE, Transactieregels::companyIdent, Transactieregels::fiscalYear);
  insert(rows_.transactieregels, DBrecLINE);
  progressRow();
  iXMLfase = kOpeningBalance;
}

// The transaction row is added after its lines. Its nr "*" and jrnID "*BB*" must equal the Trnr
// and jrnID that startInOpeningBalance gives each line, as these tie them together.
void XMLxaf4::endOpeningBalance() {
  iXMLfase = kCompany;
  DBrecTRAN.clear();
  DBrecTRAN.set(Transacties::nr, "*");
  DBrecTRAN.set(Transacties::jrnID, "*BB*");
  DBrecTRAN.set(Transacties::desc, sStore2);
  DBrecTRAN.set(Transacties::periodNumber, file_.run.options.bPeriode ? "00" : "0");
  DBrecTRAN.set(Transacties::trDt, sStore1);
  setCompanyAndYear(DBrecTRAN, Transacties::companyIdent, Transacties::fiscalYear);
  insert(rows_.transacties, DBrecTRAN);
}

// sHulp holds the id of the open journal. Its transactions, lines and VAT rows copy it, so it is
// emptied before a new journal begins.
void XMLxaf4::startInTransactions(Tag t) {
  if (t != Tag::journal) {
    recordTag(t);
    return;
  }
  DBrecJRNL.clear();
  // The journal id comes from this journal's own jrnID, never from the
  // ledger account or journal read before it.
  sHulp.clear();
  iXMLfase = kJournal;
}

// An empty jrnID gets a placeholder, and that value in sHulp also protects the substitute
// description: for an empty jrnID followed by desc "Sales", the desc is ignored. When desc comes
// first, the empty jrnID overwrites it, with the same result.
void XMLxaf4::journalField(Tag t, std::string_view text) {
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
      if (sHulp != "*EMPTY*") DBrecJRNL.set(Dagboek::desc, text);
      return;
    case Tag::jrnTp: DBrecJRNL.set(Dagboek::jrnTp, text); return;
    case Tag::offsetAccID: DBrecJRNL.set(Dagboek::offsetAccID, text); return;
    default: return;
  }
}

// One Dagboek row per journal, company and year of the run: a journal that
// comes again (in this file or a later part of the set) adds its entries only.
// Its row is offered to the table all the same, which keeps the first and
// notes a repeat with other fields.
void XMLxaf4::endJournal() {
  // firstJournal stands on the left so that it is called for every journal, also when isSet alone
  // would decide. A journal with a jrnID is thus always offered to the table, and one without any
  // jrnID only when firstJournal accepts it.
  if (file_.run.firstJournal(DBrecJRNL.get(Dagboek::jrnID), sCompanyID, sJaar) || DBrecJRNL.isSet(Dagboek::jrnID)) {
    setCompanyAndYear(DBrecJRNL, Dagboek::companyIdent, Dagboek::fiscalYear);
    insert(rows_.dagboek, DBrecJRNL);
  }
  iXMLfase = kTransactions;
}

// The store fields pass the transaction's values to its lines: sStore1 the number, sStore2 the
// period, sStore3 the date, sStore4 the source, sStore5 the user and sStore7 the description.
// sStore6 is the line number and is cleared per line.
void XMLxaf4::startInJournal(Tag t) {
  if (t != Tag::transaction) {
    recordTag(t);
    return;
  }
  DBrecTRAN.clear();
  DBrecTRAN.set(Transacties::jrnID, sHulp);
  // Each transaction hands its lines its own values only.
  sStore1.clear();
  sStore2.clear();
  sStore3.clear();
  sStore4.clear();
  sStore5.clear();
  sStore7.clear();
  iXMLfase = kTransaction;
}

// Each value is kept twice, in DBrecTRAN for the transaction's own row and in a store field for
// its lines. A line copies the store fields when it starts, so a field that comes after a trLine
// does not reach that line.
void XMLxaf4::transactionField(Tag t, std::string_view text) {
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
      // The converted period goes to both places, so the transaction and its lines hold the same
      // text.
      sStore2 = periodNumber(text);
      DBrecTRAN.set(Transacties::periodNumber, sStore2);
      return;
    case Tag::trDt:
      sStore3 = text;
      DBrecTRAN.set(Transacties::trDt, text);
      return;
    case Tag::Source:
      sStore4 = text;
      DBrecTRAN.set(Transacties::sourceID, text);
      return;
    case Tag::User:
      sStore5 = text;
      DBrecTRAN.set(Transacties::userID, text);
      return;
    default: return;
  }
}

// Runs at the end tag, so the transaction's row is inserted after the rows of its lines. Going
// back to kJournal lets the next transaction start.
void XMLxaf4::endTransaction() {
  sStore7.clear();
  setCompanyAndYear(DBrecTRAN, Transacties::companyIdent, Transacties::fiscalYear);
  insert(rows_.transacties, DBrecTRAN);
  iXMLfase = kJournal;
}

void XMLxaf4::startInTransaction(Tag t) {
  if (t != Tag::trLine) {
    recordTag(t);
    return;
  }
  namespace L = Transactieregels;
  DBrecLINE.clear();
  DBrecLINE.set(L::jrnID, sHulp);
  DBrecLINE.set(L::Trnr, sStore1);
  DBrecLINE.set(L::periodNumber, sStore2);
  DBrecLINE.set(L::trDt, sStore3);
  DBrecLINE.set(L::Trdesc, sStore7);
  DBrecLINE.set(L::sourceID, sStore4);
  DBrecLINE.set(L::userID, sStore5);
  // Without this, a line that has no nr would pass the number of the line before it to its VAT
  // row.
  sStore6.clear();
  iXMLfase = kLine;
}

// Currency and vat share one phase, as their field names do not overlap. A vat element also starts
// a BTWdetails row with the keys of its line. The line number comes from sStore6, so it is filled
// only if nr came before vat.
void XMLxaf4::startInLine(Tag t) {
  if (t == Tag::currency) {
    iXMLfase = kLineDetail;
  } else if (t == Tag::vat) {
    DBrecOther.clear();
    hasVat_ = true;
    DBrecOther.set(BTWdetails::Trnr, DBrecTRAN.get(Transacties::nr));
    DBrecOther.set(BTWdetails::jrnID, sHulp);
    DBrecOther.set(BTWdetails::nr, sStore6);
    DBrecOther.set(BTWdetails::Soort, "T");
    iXMLfase = kLineDetail;
  } else {
    recordTag(t);
  }
}

void XMLxaf4::lineField(Tag t, std::string_view text) {
  namespace L = Transactieregels;
  switch (t) {
    case Tag::nr:
      sStore6 = text;
      DBrecLINE.set(L::nr, text);
      return;
    case Tag::accID: DBrecLINE.set(L::accID, TrimView(text)); return;
    case Tag::docRef: DBrecLINE.set(L::docRef, text); return;
    case Tag::effDate: DBrecLINE.set(L::effDate, text); return;
    case Tag::settDate: DBrecLINE.set(L::Settdate, text); return;
    case Tag::desc: DBrecLINE.set(L::desc, text); return;
    case Tag::amnt: setAmount(DBrecLINE, L::amnt, "amnt", text); return;
    case Tag::amntTp: DBrecLINE.set(L::amntTp, text); return;
    case Tag::custSupID:
      // A blank reference leaves the column unset instead of storing an empty text.
      if (!TrimView(text).empty()) DBrecLINE.set(L::custSupID, TrimView(text));
      return;
    case Tag::invRef: DBrecLINE.set(L::invRef, text); return;
    case Tag::receivingDocRef: DBrecLINE.set(L::receivingDocRef, text); return;
    case Tag::shipDocRef: DBrecLINE.set(L::shipDocRef, text); return;
    case Tag::cost: DBrecLINE.set(L::costID, text); return;
    case Tag::product: DBrecLINE.set(L::prodID, text); return;
    case Tag::project: DBrecLINE.set(L::projID, text); return;
    case Tag::workCostArrRef: DBrecLINE.set(L::workCostArrRef, text); return;
    case Tag::bankAccNr: DBrecLINE.set(L::bankAccNr, text); return;
    case Tag::offsetBankAccNr: DBrecLINE.set(L::offsetBankAccNr, text); return;
    default: return;
  }
}

// The shared function gets both records, because a VAT field can belong to the line and to its VAT
// row. The lambda lets it store amounts through this reader's own setAmount.
void XMLxaf4::lineDetailField(Tag t, std::string_view text) {
  SetLineCurrencyOrVat(t, text, DBrecLINE, DBrecOther,
                       [this](Record& r, int c, std::string_view f, std::string_view v) { setAmount(r, c, f, v); });
}

// Line amounts are stored without sign: a minus turns the side around. The
// sign the file gave is not kept.
void XMLxaf4::endLine() {
  namespace L = Transactieregels;
  const std::string_view amnt = DBrecLINE.get(L::amnt);
  if (!amnt.empty() && amnt.front() == '-') {
    // Any side other than C, also an empty one, is treated as debit and becomes C. So "-12.50"
    // with D is stored as "12.50" with C, and "-12.50" with "c" as "12.50" with D.
    const bool credit = EqualsNoCase(DBrecLINE.get(L::amntTp), "C");
    DBrecLINE.set(L::amntTp, credit ? "D" : "C");
    DBrecLINE.slot(L::amnt).erase(0, 1);
  }
  setCompanyAndYear(DBrecLINE, L::companyIdent, L::fiscalYear);
  insert(rows_.transactieregels, DBrecLINE);
  progressRow();
  iXMLfase = kTransaction;
}

}  // namespace sorvex::xaf4
