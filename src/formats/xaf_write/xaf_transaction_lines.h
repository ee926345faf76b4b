#pragma once
// What the XAF 3 and XAF 4.0 transaction writers share: the lines of a
// journal in transaction-number order, the columns both read, the
// transaction date, line dates and amounts, and the check that the lines of
// one number share one head. The elements themselves are the format's.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/stored_date.h"
#include "formats/xaf_write/xaf_journal_walk.h"

namespace sorvex::xafwrite {

class TransactionLines {
 public:
  explicit TransactionLines(WriteContext& ctx);

  db::Statement& Lines() { return lines_; }
  TransactionKeys& Keys() { return keys_; }
  // The shared line rules for the current line: false when it is left out
  // (named); what they change is named too.
  bool KeepLine();
  std::int64_t SignedCents() const { return line_.debit ? line_.cents : -line_.cents; }

  // Lines of one number that came from transactions with other heads (the
  // same number twice in a journal) are written under the first head: a
  // value that is lost so is said, once per transaction.
  void SameTransaction(const std::string& key) {
    if (!headReported_) checkSameHead(key);
  }

 protected:
  struct Cols {
    explicit Cols(const db::Statement& st);
    int trnr, jrnID, trDesc, periodNumber, trDt, effDate, sourceID, userID;
    int nr, accID, docRef, desc, amnt, amntTp, vatID, vatPerc, vatAmnt, vatAmntTp, curCode, curAmnt, rowid;
  };

  // Before the head of a transaction is written: its date and journal.
  void BeginHead(std::string_view key);
  // The period number to write for the open transaction (fitted).
  std::string_view PeriodNumber() {
    const std::string_view stored = Text(lines_, c_.periodNumber);
    if (PeriodNumberFits(stored) || !ctx_.periods) return stored;
    return ctx_.periods->Number(stored, trDate_, trKey_);
  }
  // effDate, else the transaction date (the schema requires one).
  void WriteEffDate();
  // amnt and amntTp as the shared line rules decided them.
  void WriteAmountAndSide();
  // vatAmnt and vatAmntTp inside a vat element: 0.00 on the line's side when
  // none is stored.
  void WriteVatAmount();
  // After the head of a transaction is written: keeps it for the check of
  // further lines and restarts the line numbers.
  void HeadWritten();
  // The number of a line that has no nr: the next within its transaction.
  std::int64_t NextLineNumber() { return ++lineCounter_; }
  // The nr of the open transaction and of the current line: the stored one
  // where the schema takes it; else a number of the writer's own (the next
  // line number, a running transaction number), noted.
  std::string TransactionNumber(const std::string& key);
  std::string LineNumber();
  // Whether a line's currency code is one the schema takes; the currency
  // element (code and amount) is left out and noted when not.
  bool CurrencyFits(std::string_view curCode);
  // trDt as the shared line rules decided it (trDt, else effDate); a line
  // without either is never written.
  void WriteTransactionDate();
  // A date of the line at depth 6, when one is stored.
  void WriteLineDate(int col, std::string_view tag) {
    const auto stored = Text(lines_, col);
    if (stored.empty()) return;
    if (auto d = ReadStoredDate(stored)) {
      ctx_.out.Date(6, tag, *d);
      if (StoredTimeDropped(stored))
        NoteTimeDropped(ctx_.fits, TimeDroppedNote(tag), stored, lines_, rules_);
    } else {
      dateError(stored, tag);
    }
  }
  // A stored text that is not a number is reported, not written as another
  // number.
  void WriteLineAmount(std::int64_t depth, std::string_view tag, int col) {
    if (const auto v = StoredNumber(lines_, col))
      WriteFittedAmount(depth, tag, *v);
    else
      ReportNoNumber(tag, col);
  }
  // The schema's amounts have at most 20 digits, two of them decimals: a
  // larger one is left out and noted.
  void WriteFittedAmount(std::int64_t depth, std::string_view tag, double v) {
    if (v < kAmountLimit && v > -kAmountLimit)
      ctx_.out.Amount(depth, tag, v);
    else
      noteLine(std::string(tag) + " heeft meer dan 20 cijfers: niet geschreven (het bestand voldoet daar niet aan "
                                  "het schema)");
  }
  static constexpr double kAmountLimit = 1e18;
  void ReportNoNumber(std::string_view tag, int col);

  WriteContext& ctx_;
  db::Statement lines_;
  Cols c_;

 private:
  void checkSameHead(const std::string& key);
  void dateError(std::string_view stored, std::string_view kind);
  int headColumn(std::size_t i) const;

  void noteLine(std::string_view kind);

  JournalNumbers numbers_;  // the writer's own transaction numbers, for the blank group and the too long
  TransactionKeys keys_;
  LineRuleColumns rules_;
  LineDecision line_;                   // of the current line
  std::optional<CalendarDate> trDate_;  // of the open transaction
  std::string trKey_;                   // journal/number of the open transaction
  char side_ = 'D';                     // side written for the current line
  std::int64_t lineCounter_ = 0;  // numbers of the lines of a transaction that have none
  std::string head_[5];           // description, period, date, source and user of the open transaction
  bool headReported_ = false;
  // The schema's facts of the numbers and the currency code, found once.
  int transactionNr_, lineNr_, curCode_;
  // The numbers written in the journal at hand, as a reader takes them back
  // (without the blanks around them), and that journal's id.
  std::unordered_set<std::string> writtenNumbers_;
  std::string writtenJournal_;
};

}  // namespace sorvex::xafwrite
