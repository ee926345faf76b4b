/*
 * Carries one line at a time from the journal query to the output: the shared rules decide on it,
 * and the writing methods then use that decision. KeepLine therefore has to come first for each
 * line. Around a transaction head the order is BeginHead, the head's elements, HeadWritten; the
 * date and key set by the first serve as fallback and as place in the notes for the lines that
 * follow.
 */
#include "formats/xaf_write/xaf_transaction_lines.h"

#include "core/error_report.h"
#include "core/stored_date.h"

namespace sorvex::xafwrite {

namespace ADF = DeclaratiesADF;

TransactionLines::Cols::Cols(const db::Statement& st) {
  const Columns c(st);
  trnr = c["Trnr"], jrnID = c["jrnID"], trDesc = c["Trdesc"], periodNumber = c["periodNumber"];
  trDt = c["trDt"], effDate = c["effDate"], sourceID = c["sourceID"], userID = c["userID"];
  nr = c["nr"], accID = c["accID"], docRef = c["docRef"], desc = c["desc"];
  amnt = c["amnt"], amntTp = c["amntTp"];
  vatID = c["vatID"], vatPerc = c["vatPerc"], vatAmnt = c["vatAmnt"], vatAmntTp = c["vatAmntTp"];
  curCode = c["curCode"], curAmnt = c["curAmnt"], rowid = c["svx_rowid"];
}

// Members are initialised in the order the header declares them: c_ needs the prepared lines_, and
// keys_ and rules_ copy positions out of c_. keys_ also holds the address of numbers_.
TransactionLines::TransactionLines(WriteContext& ctx)
    : ctx_(ctx),
      lines_(ctx.conn.prepare(kJournalLinesByNumber)),
      c_(lines_),
      numbers_(ctx.conn),
      keys_(c_.trnr, &numbers_),
      rules_{c_.rowid, c_.amnt, c_.amntTp, c_.trDt, c_.effDate, c_.jrnID, c_.trnr, c_.nr},
      transactionNr_(ctx.valueFit.Resolve("transaction", "nr")),
      lineNr_(ctx.valueFit.Resolve("trLine", "nr")),
      curCode_(ctx.valueFit.Resolve("currency", "curCode")) {}

// The decision is noted for a line that is left out as well, and stays in line_ until the next
// call.
bool TransactionLines::KeepLine() {
  line_ = ctx_.Lines().Decide(lines_, rules_);
  NoteDecision(ctx_.fits, line_, lines_, rules_);
  return line_.written();
}

// The order here is the order of head_; a column added to one needs its place in the other.
int TransactionLines::headColumn(std::size_t i) const {
  const int cols[] = {c_.trDesc, c_.periodNumber, c_.trDt, c_.sourceID, c_.userID};
  return cols[i];
}

// Copies the texts, since the statement moves on while further lines are compared with them. The
// first line without an nr gets number 1 again.
void TransactionLines::HeadWritten() {
  lineCounter_ = 0;
  for (std::size_t i = 0; i < std::size(head_); ++i) head_[i] = Text(lines_, headColumn(i));
  headReported_ = false;
}

void TransactionLines::checkSameHead(const std::string& key) {
  for (std::size_t i = 0; i < std::size(head_); ++i) {
    const std::string_view value = Text(lines_, headColumn(i));
    // An empty value loses nothing under the first head. A filled one against an empty head does:
    // "Huur" on the second line, with no description on the first, is reported.
    if (value.empty() || value == head_[i]) continue;
    headReported_ = true;
    AddWriteErrorHead(ctx_, kMergedTransactionNumber,
                      "transactienummer komt meer dan eens voor met een andere datum, omschrijving, periode, "
                      "bron of gebruiker: " + key);
    ErrorModule::AddERRORrow("Transnr./dagboek         : " + key + " / " + std::string(Text(lines_, c_.jrnID)));
    ErrorModule::AddERRORrow("Alle regels zijn geschreven, onder een transactie met de gegevens van de eerste.");
    ErrorModule::AddERRORrow("");
    return;
  }
}

void TransactionLines::WriteTransactionDate() {
  // KeepLine left out every line without a date.
  if (line_.date) ctx_.out.Date(5, "trDt", *line_.date);
}

// Called while the first line of the transaction is current, so its date becomes the
// transaction's. PeriodNumber reads both fields.
void TransactionLines::BeginHead(std::string_view key) {
  trDate_ = line_.date;
  trKey_.assign(Text(lines_, c_.jrnID));
  trKey_ += '/';
  trKey_ += key;
}

void TransactionLines::noteLine(std::string_view kind) {
  std::string where = trKey_;
  where += '/';
  where += Text(lines_, c_.nr);
  ctx_.fits.Note(kind, "regels", where);
}

// A readable stored date wins. An unreadable one is first reported as an error and then, like a
// missing one, replaced by the date of the transaction's first line, with a note.
void TransactionLines::WriteEffDate() {
  const auto stored = Text(lines_, c_.effDate);
  if (!stored.empty()) {
    if (auto d = ReadStoredDate(stored)) {
      ctx_.out.Date(6, "effDate", *d);
      if (StoredTimeDropped(stored)) NoteTimeDropped(ctx_.fits, linekind::kEffDateTime, stored, lines_, rules_);
      return;
    }
    dateError(stored, "effDate");
  }
  if (trDate_) {
    ctx_.out.Date(6, "effDate", *trDate_);
    noteLine(stored.empty() ? "effDate ontbrak: de transactiedatum (trDt) geschreven"
                            : "effDate geen datum: de transactiedatum (trDt) geschreven");
    return;
  }
  noteLine("effDate ontbrak en er is geen transactiedatum: niet geschreven (het bestand voldoet daar niet aan het "
           "schema)");
}

// Sets side_ for WriteVatAmount, which must come later for the same line; before this call it
// still holds the previous line's side.
void TransactionLines::WriteAmountAndSide() {
  side_ = line_.debit ? 'D' : 'C';
  ctx_.out.Unescaped(6, "amnt", CentsText(line_.cents, '.'));
  ctx_.out.Unescaped(6, "amntTp", line_.debit ? "D" : "C");
}

void TransactionLines::WriteVatAmount() {
  // With no amount stored, a stored vatAmntTp is not looked at: the zero takes the line's side.
  if (EmptyText(lines_, c_.vatAmnt)) {
    ctx_.out.Amount(7, "vatAmnt", 0.0);
    ctx_.out.Unescaped(7, "vatAmntTp", side_ == 'D' ? "D" : "C");
    noteLine("vatAmnt ontbrak bij de btw-code: 0.00 geschreven, met de zijde van de regel");
    return;
  }
  WriteLineAmount(7, "vatAmnt", c_.vatAmnt);
  const std::string_view tp = Text(lines_, c_.vatAmntTp);
  // Only the exact capitals count. An "X" or an empty text on a credit line is written as "C" and
  // noted.
  if (tp == "D" || tp == "C") {
    ctx_.out.Unescaped(7, "vatAmntTp", tp);
    return;
  }
  ctx_.out.Unescaped(7, "vatAmntTp", side_ == 'D' ? "D" : "C");
  noteLine("vatAmntTp " + std::string(tp.empty() ? "leeg" : tp) + " is geen D of C: de zijde van de regel geschreven");
}

// AddLineSiteRows ends the block, so no empty row follows here as it does in dateError.
void TransactionLines::ReportNoNumber(std::string_view tag, int col) {
  AddWriteErrorHead(ctx_, kAmountErrorNumber,
                    "bedrag is geen getal en is niet geschreven: " + std::string(Text(lines_, col)));
  AddLineSiteRows(lines_, c_.trnr, c_.jrnID, tag);
}

// Only reports; what happens to the element is up to the caller: WriteEffDate falls back to the
// transaction date, WriteLineDate leaves the element out.
void TransactionLines::dateError(std::string_view stored, std::string_view kind) {
  AddWriteErrorHead(ctx_, kDateErrorNumber, DateErrorMessage(stored));
  ErrorModule::AddERRORrow("Regel                             : " + std::to_string(ADF::iADFcurrent.load()));
  ErrorModule::AddERRORrow("Foutieve Datum            : " + std::string(stored));
  ErrorModule::AddERRORrow("Transnr./dagboek         : " + std::string(Text(lines_, c_.trnr)) + " / " +
                           std::string(Text(lines_, c_.jrnID)));
  ErrorModule::AddERRORrow("Soort datum.                 : " + std::string(kind));
  ErrorModule::AddERRORrow("");
}

}  // namespace sorvex::xafwrite
