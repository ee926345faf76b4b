#pragma once
// The walk the XAF writers share over the transaction lines: every journal
// row once per journal id, company and year, then a journal for the lines
// that no journal row holds; within a journal the lines in query order,
// grouped into transactions by a key column. What each element looks like
// is left to the format.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/module_state.h"
#include "core/text.h"
#include "formats/xaf_write/own_numbers.h"
#include "formats/xaf_write/xaf_write_context.h"

namespace sorvex::xafwrite {

// Lines of one journal of one company and year, so that a journal code
// shared by several companies or years writes each line once; NULL and
// empty company or year are the same administration. Ordered by transaction
// number (the index made at import follows it) or by document reference.
// Only the columns some XAF writer reads: every further column costs a
// decode per line.
#define SVX_JOURNAL_LINE_COLUMNS                                                                                   \
  "SELECT rowid AS svx_rowid, Trnr, jrnID, periodNumber, trDt, Trdesc, sourceID, userID, nr, accID, docRef, "     \
  "effDate, Settdate, desc, amnt, amntTp, recRef, matchKeyID, custSupID, invRef, orderRef, receivingDocRef, "   \
  "shipDocRef, costID, prodID, projID, artGrpID, workCostArrRef, bankAccNr, offsetBankAccNr, curCode, curAmnt, " \
  "vatID, vatPerc, vatAmnt, vatAmntTp "
inline constexpr const char* kJournalLinesByNumber =
    SVX_JOURNAL_LINE_COLUMNS
    "FROM Transactieregels WHERE jrnID IS ?1 AND ifnull(companyIdent, '') = ?2 AND ifnull(fiscalYear, '') = ?3 "
    "ORDER BY Trnr, nr";
inline constexpr const char* kJournalLinesByDocument =
    SVX_JOURNAL_LINE_COLUMNS
    "FROM Transactieregels WHERE jrnID IS ?1 AND ifnull(companyIdent, '') = ?2 AND ifnull(fiscalYear, '') = ?3 "
    "ORDER BY docRef, nr";
#undef SVX_JOURNAL_LINE_COLUMNS

// jrnID (NULL kept apart from empty), company and year.
using JournalKey = std::tuple<std::optional<std::string>, std::string, std::string>;

// A journal as the walk hands it to the format. For lines without a journal
// row only jrnID is set.
struct JournalRow {
  std::string_view jrnID, desc, jrnTp, offsetAccID, bankAccNr;
  bool fromLines = false;
};

// The transaction key of a line: the text of one column. Lines without one
// that follow each other in a journal are one transaction (a balanced pair
// stays together); with `numbers` their key is one of the writer's own
// ("*000001*", never one the journal holds), else the empty text.
class TransactionKeys {
 public:
  TransactionKeys(int column, JournalNumbers* numbers) : column_(column), numbers_(numbers) {}
  std::string Of(const db::Statement& row) {
    std::string key(Text(row, column_));
    const bool wasBlank = blank_;
    // Blanks alone are no number: a reader takes them back as none.
    blank_ = TrimView(key).empty();
    if (!blank_) return key;
    if (!numbers_) return std::string();
    if (!wasBlank) made_ = numbers_->Next(OwnNumbers::Form::Blank);
    return made_;
  }
  // Whether the line last given a key had none of its own.
  bool Blank() const { return blank_; }
  // A new journal: its lines without a key get a new one.
  void Restart(const JournalKey& journal) {
    blank_ = false;
    if (numbers_) numbers_->Journal(std::get<0>(journal));
  }

 private:
  int column_;
  JournalNumbers* numbers_;
  bool blank_ = false;
  std::string made_;
};

// Names the lines of a journal written as one transaction because they had
// no number (`cents`: their written balance, debit less credit, named when
// not zero).
void NoteLinesWithoutNumber(WriteContext& ctx, const JournalKey& journal, std::int64_t lines, std::int64_t cents);
// Names a transaction whose lines carry numbers that differ in case only
// ("A1", "a1"): one key, so written as one transaction.
void NoteNumbersOfOtherCase(WriteContext& ctx, const JournalKey& journal, std::string_view written,
                            std::string_view joined);

// The rows of the journals: calls Journal(const JournalRow&, const
// JournalKey&) for each; the callee writes the journal with its lines.
// Lines whose journal has no row of their company and year come last under
// a journal of their own id, so that every line counted is also written.
void ForEachJournal(WriteContext& ctx, const std::function<void(const JournalRow&, const JournalKey&)>& journal);

// The lines of one journal, grouped: a line whose key equals the open
// transaction's (in any case) joins it, else the open one is closed and a
// new one begun. The format gives:
//   db::Statement& Lines();          the prepared line query
//   TransactionKeys& Keys();
//   bool KeepLine();                 false for a line the shared line rules leave out
//                                    (it opens no transaction)
//   std::int64_t SignedCents();      the kept line's written amount, debit positive
//   void OpenTransaction(const std::string& key);
//   void SameTransaction(const std::string& key);   a further line of it
//   void WriteLine();
//   void CloseTransaction();
// Each line counts one for the progress counter.
template <class Format>
void WriteJournalLines(WriteContext& ctx, Format& format, const JournalKey& key) {
  db::Statement& lines = format.Lines();
  lines.reset();
  lines.bind(1, std::get<0>(key));
  lines.bind(2, std::get<1>(key));
  lines.bind(3, std::get<2>(key));
  LinePrefetch& prefetch = ctx.Prefetch();
  const bool ahead = prefetch.Start(lines, std::get<0>(key), std::get<1>(key), std::get<2>(key));
  // Also when the writing stops early: no row of a dropped batch stays served.
  struct Finish {
    LinePrefetch& prefetch;
    db::Statement& lines;
    ~Finish() {
      lines.Serve(nullptr);
      prefetch.Finish();
    }
  } finish{prefetch, lines};
  std::string openKey;
  bool open = false;
  bool caseNoted = false;  // the open transaction joined a number of other case
  // Of the open transaction, when its lines have no number.
  bool blank = false;
  std::int64_t blankLines = 0, blankCents = 0;
  const auto close = [&] {
    format.CloseTransaction();
    if (blank) NoteLinesWithoutNumber(ctx, key, blankLines, blankCents);
  };
  format.Keys().Restart(key);
  while (ahead ? prefetch.Next(lines) : lines.step()) {
    ++ctx.linesWalked;
    if (!format.KeepLine()) {
      DeclaratiesADF::iADFcurrent.fetch_add(1);
      ctx.RowDone();
      continue;
    }
    std::string trKey = format.Keys().Of(lines);
    if (!open || !EqualsNoCase(trKey, openKey)) {
      if (open) close();
      format.OpenTransaction(trKey);
      openKey = std::move(trKey);
      open = true;
      caseNoted = false;
      blank = format.Keys().Blank();
      blankLines = blankCents = 0;
    } else {
      if (!caseNoted && trKey != openKey) {
        NoteNumbersOfOtherCase(ctx, key, openKey, trKey);
        caseNoted = true;
      }
      format.SameTransaction(openKey);
    }
    if (blank) {
      ++blankLines;
      blankCents += format.SignedCents();
    }
    format.WriteLine();
    DeclaratiesADF::iADFcurrent.fetch_add(1);
    ctx.RowDone();
  }
  lines.reset();
  if (open) close();
}

// Whether a journal type may be written: empty, or in the schema's list
// (B C G M O P S T Y Z). Another one is left out and noted.
bool JournalTypeFits(std::string_view jrnTp, WriteContext& ctx, std::string_view jrnID);

// The rows that say where a line's value failed: row count, transaction
// number and journal, the field; ends the block.
void AddLineSiteRows(const db::Statement& row, int trnr, int jrnID, std::string_view field);

}  // namespace sorvex::xafwrite
