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
#include "database/query_indexes.h"
#include "formats/xaf_write/line_rules.h"
#include "formats/xaf_write/own_numbers.h"
#include "formats/xaf_write/xaf_write_context.h"

namespace sorvex::xafwrite {

// Lines of one journal of one company and year, so that a journal code
// shared by several companies or years writes each line once; NULL and
// empty company or year are the same administration. Ordered by transaction
// number (the journal index made at import follows it, booking part
// included) or by document reference.
// Within a number the lines come by booking part (date and period), those
// without a trDt last, as the line plan orders them (kBookingOrder). Only the columns some
// XAF writer reads: every further column costs a decode per line.
#define SVX_JOURNAL_LINE_COLUMNS                                                                                   \
  "SELECT rowid AS svx_rowid, Trnr, jrnID, periodNumber, trDt, Trdesc, sourceID, userID, nr, accID, docRef, "     \
  "effDate, Settdate, desc, amnt, amntTp, recRef, matchKeyID, custSupID, invRef, orderRef, receivingDocRef, "   \
  "shipDocRef, costID, prodID, projID, artGrpID, workCostArrRef, bankAccNr, offsetBankAccNr, curCode, curAmnt, " \
  "vatID, vatPerc, vatAmnt, vatAmntTp "
inline constexpr const char* kJournalLinesByNumber =
    SVX_JOURNAL_LINE_COLUMNS
    "FROM Transactieregels WHERE jrnID IS ?1 AND ifnull(companyIdent, '') = ?2 AND ifnull(fiscalYear, '') = ?3 "
    "ORDER BY Trnr, " SVX_LINE_BOOKING_DAY ", periodNumber, nr";
inline constexpr const char* kJournalLinesByDocument =
    SVX_JOURNAL_LINE_COLUMNS
    "FROM Transactieregels WHERE jrnID IS ?1 AND ifnull(companyIdent, '') = ?2 AND ifnull(fiscalYear, '') = ?3 "
    "ORDER BY docRef, " SVX_LINE_BOOKING_DAY ", periodNumber, nr";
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
// that follow each other in a journal in one booking part (date and period)
// are one transaction (a balanced pair stays together); with `numbers` their
// key is one of the writer's own ("*000001*", never one the journal holds),
// else the empty text.
class TransactionKeys {
 public:
  TransactionKeys(int column, JournalNumbers* numbers) : column_(column), numbers_(numbers) {}
  std::string Of(const db::Statement& row, std::string_view part) {
    std::string key(Text(row, column_));
    const bool wasBlank = blank_;
    // Blanks alone are no number: a reader takes them back as none.
    blank_ = TrimView(key).empty();
    if (!blank_) return key;
    const bool samePart = wasBlank && JoinsPart(part, part_);
    if (!samePart) part_.assign(part);
    if (!numbers_) return std::string();
    if (!samePart) made_ = numbers_->Next(OwnNumbers::Form::Blank);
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
  std::string part_;  // of the open run of lines without a key
};

// BookingPart of consecutive lines: the lines of a transaction mostly carry
// the same dates and period, whose part is then not worked out again.
class BookingParts {
 public:
  const std::string& Of(std::string_view trDt, std::string_view effDate, std::string_view period) {
    if (!known_ || trDt != trDt_ || effDate != effDate_ || period != period_) {
      trDt_.assign(trDt);
      effDate_.assign(effDate);
      period_.assign(period);
      part_ = BookingPart(trDt, effDate, period);
      known_ = true;
    }
    return part_;
  }

 private:
  bool known_ = false;
  std::string trDt_, effDate_, period_, part_;
};

// Names the lines of a journal written as one transaction because they had
// no number, with their date and period (`part`) and count (`cents`: their
// written balance, debit less credit, named when not zero). A run of such
// lines is cut where its date or period changes: each part is named.
void NoteLinesWithoutNumber(WriteContext& ctx, const JournalKey& journal, std::string_view part, std::int64_t lines,
                            std::int64_t cents);
// Names a written transaction whose lines do not balance (`cents`: debit
// less credit as written).
void NoteUnbalancedTransaction(WriteContext& ctx, const JournalKey& journal, std::string_view key,
                               std::int64_t cents);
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
  const Columns columns(lines);
  const int trDtColumn = columns["trDt"], effDateColumn = columns["effDate"], periodColumn = columns["periodNumber"];
  // A format that holds one transaction per date and period writes a number
  // booked in more than one as a transaction per part.
  constexpr bool splitsNumbers = requires { format.SplitsNumbersByPart(); };
  // A format that promises balanced transactions names each one that is not.
  constexpr bool namesUnbalanced = requires { format.NamesUnbalanced(); };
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
  std::string openKey, openPart, part;
  BookingParts parts;
  bool open = false;
  bool caseNoted = false;  // the open transaction joined a number of other case
  // Of the open transaction, when its lines have no number.
  bool blank = false;
  std::int64_t lineCount = 0, cents = 0;
  std::string written;  // the key the open transaction was opened under
  const auto close = [&] {
    format.CloseTransaction();
    if (blank)
      NoteLinesWithoutNumber(ctx, key, openPart, lineCount, cents);
    else if (namesUnbalanced && cents != 0)
      NoteUnbalancedTransaction(ctx, key, written, cents);
  };
  format.Keys().Restart(key);
  while (ahead ? prefetch.Next(lines) : lines.step()) {
    ++ctx.linesWalked;
    if (!format.KeepLine()) {
      DeclaratiesADF::iADFcurrent.fetch_add(1);
      ctx.RowDone();
      continue;
    }
    part = parts.Of(Text(lines, trDtColumn), Text(lines, effDateColumn), Text(lines, periodColumn));
    std::string trKey = format.Keys().Of(lines, part);
    const bool sameKey = open && EqualsNoCase(trKey, openKey);
    const bool samePart = JoinsPart(part, openPart);
    const bool lineBlank = format.Keys().Blank();
    if (!sameKey || (!samePart && (lineBlank || splitsNumbers))) {
      if (open) close();
      // The format names a number it writes in two parts; the lines without
      // one are named per part when it closes.
      format.OpenTransaction(trKey);
      written = trKey;
      openKey = std::move(trKey);
      openPart = part;
      open = true;
      caseNoted = false;
      blank = lineBlank;
      lineCount = cents = 0;
    } else {
      if (!caseNoted && trKey != openKey) {
        NoteNumbersOfOtherCase(ctx, key, openKey, trKey);
        caseNoted = true;
      }
      if (!part.empty()) openPart = part;
      format.SameTransaction(openKey);
    }
    ++lineCount;
    cents += format.SignedCents();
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
