#pragma once
// The rules every audit-file writer (XAF 2.0, 3.x and 4.0, the flat CLAIR
// file and FEC) applies to a journal line's side, amount and transaction
// date, so that one source gives the same lines in every format and a file's
// totals are the sum of its lines to the cent:
// - side "D" or "C" as stored, without blanks around it (named where it had
//   them); "d"/"c" as capitals (named); no side: from
//   the amount's sign, the magnitude written (named); any other side: the
//   line is left out (named).
// - an amount that was not stored (NULL, empty), is no number or is too
//   large to be written to the cent: the line is left out (named).
// - the transaction date is trDt; without a usable one the line's effDate,
//   else the date of its transaction's first dated line (named); without any
//   the line is left out (named). No date is made up.
// - amounts are rounded to cents half away from zero. Where that moves a
//   transaction's balance away from its stored balance, the difference goes
//   one cent at a time onto the lines whose rounding moved them most the other
//   way (largest remainder), named, so the transaction stays balanced.
// - totals are sums of the written cents, never of binary floating values.
// - a transaction (a number, or the lines without one) is balanced per date
//   and period it is booked in (BookingPart): writers that keep a
//   transaction within one write each part as a transaction of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/db.h"
#include "core/stored_date.h"
#include "database/query_indexes.h"
#include "formats/xaf_write/xaf_fit_notes.h"

namespace sorvex::xafwrite {

// Amounts from this size on are not written: cents are kept as whole numbers
// and a stored number keeps no more digits than that.
inline constexpr double kLargestAmount = 1e15;

// The texts under which the changes are named, the same in every writer.
namespace linekind {
inline constexpr std::string_view kSideLowerCase = "amntTp in kleine letter vervangen door hoofdletter";
inline constexpr std::string_view kSidePadded = "amntTp met spaties of regeleinden eromheen: zonder geschreven";
inline constexpr std::string_view kSideFromSign =
    "amntTp ontbrak: afgeleid uit het teken van amnt (negatief: C, zonder teken geschreven)";
inline constexpr std::string_view kSideUnknown = "amntTp is geen D of C: regel niet geschreven";
inline constexpr std::string_view kNoAmount = "amnt ontbrak (niet opgeslagen bij het inlezen): regel niet geschreven";
inline constexpr std::string_view kNotANumber = "amnt is geen getal: regel niet geschreven";
inline constexpr std::string_view kTooLarge =
    "amnt heeft 16 of meer cijfers voor de komma: regel niet geschreven";
inline constexpr std::string_view kNoDate = "geen geldige trDt en geen geldige effDate: regel niet geschreven";
inline constexpr std::string_view kDateFromEffDate =
    "trDt ontbrak of is geen geldige datum: de boekdatum (effDate) geschreven";
inline constexpr std::string_view kDateFromTransaction =
    "trDt en effDate ontbraken: de datum van de transactie (de eerste regel met een datum) geschreven";
inline constexpr std::string_view kTrDtTime = "trDt met een tijd: alleen de dag geschreven";
inline constexpr std::string_view kEffDateTime = "effDate met een tijd: alleen de dag geschreven";
inline constexpr std::string_view kRounded = "amnt had meer dan twee decimalen: afgerond op centen";
inline constexpr std::string_view kRoundingMoved =
    "afronden op centen bracht de transactie uit evenwicht: het verschil op de regel met het grootste "
    "afrondingsverschil gezet";
}  // namespace linekind

// The columns of a line query the rules read, and those the report names a
// line by (journal/number/line).
struct LineRuleColumns {
  int rowid = -1, amnt = -1, amntTp = -1, trDt = -1, effDate = -1;
  int jrnID = -1, trnr = -1, nr = -1;
};

struct LineDecision {
  enum class Fate { Written, NoAmount, NotANumber, TooLarge, SideUnknown, NoDate };
  Fate fate = Fate::Written;
  bool debit = true;
  // The amount written, in cents, signed as written (a side taken from the
  // sign gives the magnitude); with the transaction's rounding share.
  std::int64_t cents = 0;
  std::optional<CalendarDate> date;  // the transaction date written
  bool sidePadded = false, sideLowerCase = false, sideFromSign = false, dateFromEffDate = false, dateFromTransaction = false,
       rounded = false, moved = false;
  bool trDtTime = false;  // trDt carried a time the file has no room for

  bool written() const { return fate == Fate::Written; }
  // cents on the other side when negative, as files without signs write it.
  std::int64_t magnitude() const { return cents < 0 ? -cents : cents; }
  bool debitUnsigned() const { return cents < 0 ? !debit : debit; }
};

// Cents as text with two decimals, exactly: -123456 gives "-1234.56".
std::string CentsText(std::int64_t cents, char point);

// The decision for one line, without the transaction's rounding share.
LineDecision DecideLine(const db::Statement& row, const LineRuleColumns& c);

struct LineTotals {
  std::int64_t rows = 0;   // every stored line, also those left out
  std::int64_t lines = 0;  // the lines written
  std::int64_t debit = 0, credit = 0;                  // cents, signed as written
  std::int64_t debitUnsigned = 0, creditUnsigned = 0;  // cents, negatives on the other side
};

// What makes the lines of a journal one transaction in a written file: the
// transaction number, or (XAF 2.0 from a flat file whose lines lack numbers)
// the document reference. The plan balances the same groups the writer
// writes.
enum class LineGroups { ByNumber, ByDocument };

// One pass over the lines (Transactieregels as the connection sees it)
// before a file is written: the totals of what will be written and the
// rounding shares of the transactions (journal, company, year, number or
// document reference, and booking part; the lines without one of one journal
// and part are one transaction).
class LinePlan {
 public:
  explicit LinePlan(db::Connection& conn, LineGroups groups = LineGroups::ByNumber);
  const LineTotals& Totals() const { return totals_; }
  // The decision for the line at the row's position, with its share.
  LineDecision Decide(const db::Statement& row, const LineRuleColumns& c) const;

 private:
  LineTotals totals_;
  std::unordered_map<std::int64_t, std::int64_t> shares_;  // rowid -> cents added to the line's written amount
  std::unordered_map<std::int64_t, CalendarDate> dates_;   // rowid -> its transaction's date, for a line without one
};

// Names what the decision changed under the line's LineWhere. A line left
// out is named with its stored amount and side.
void NoteDecision(FitNotes& notes, const LineDecision& d, const db::Statement& row, const LineRuleColumns& c);

// Names a stored date of which only the day is written, with its value:
// `kind` as the linekind texts word it, under the line's LineWhere.
void NoteTimeDropped(FitNotes& notes, std::string_view kind, std::string_view stored, const db::Statement& row,
                     const LineRuleColumns& c);

// The key of a line for the report: journal/number/line.
std::string LineWhere(const db::Statement& row, const LineRuleColumns& c);

// The date and period a line is booked in: a written transaction keeps to
// one, so a number (or a run of lines without one) that spans two is written
// as two. The day written (trDt, else effDate) and the period number without
// blanks; empty for a line without either date (it stays in the part before
// it).
std::string BookingPart(std::string_view trDt, std::string_view effDate, std::string_view period);
// Whether a line of booking part `part` stays in the transaction whose part
// is `open`: the same part, or a line without a trDt of its own (its part is
// empty), which is booked where its transaction is.
bool JoinsPart(std::string_view part, std::string_view open);
// The order of the lines within a number by booking part (the day of trDt,
// else of effDate, then the period), those without either after the dated
// ones (they join the part before them). The journal
// walk's queries spell out the same order.
inline constexpr std::string_view kBookingOrder = SVX_LINE_BOOKING_DAY ", periodNumber";
// The same in words for the report: "2016-01-05, periode 1".
std::string BookingPartText(std::string_view part);

}  // namespace sorvex::xafwrite
