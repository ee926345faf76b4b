#include "formats/xaf_write/line_rules.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/amount_text.h"
#include "core/number_text.h"
#include "core/text.h"

namespace sorvex::xafwrite {

namespace {

// Units of the exact stored value: 10^-12, enough for any stored decimals
// that matter to a cent.
constexpr int kExactDecimals = 12;
constexpr std::int64_t kUnitsPerCent = 10'000'000'000;  // 10^10

std::string_view text(const db::Statement& st, int col) {
  return col < 0 || st.isNull(col) ? std::string_view() : st.getTextView(col);
}

std::optional<CalendarDate> dateIn(const db::Statement& st, int col) {
  const auto t = text(st, col);
  if (t.empty()) return std::nullopt;
  return ReadStoredDate(t);
}

// The decision without the transaction's share; `residual` is the stored
// value less the written cents, in units of 10^-12, signed as written.
LineDecision decide(const db::Statement& row, const LineRuleColumns& c, std::int64_t& residual) {
  using Fate = LineDecision::Fate;
  LineDecision d;
  residual = 0;
  double v = 0;
  switch (row.columnType(c.amnt)) {
    case SQLITE_NULL: d.fate = Fate::NoAmount; return d;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: v = row.getDouble(c.amnt); break;
    case SQLITE_TEXT: {
      const AmountReading a = ReadAmount(row.getTextView(c.amnt));
      if (a.kind == AmountReading::Kind::Empty) {
        d.fate = Fate::NoAmount;
        return d;
      }
      if (a.kind != AmountReading::Kind::Number) {
        d.fate = Fate::NotANumber;
        return d;
      }
      v = ReadNumber(a.text);
      break;
    }
    default: d.fate = Fate::NotANumber; return d;
  }
  if (!std::isfinite(v) || std::fabs(v) >= kLargestAmount) {
    d.fate = Fate::TooLarge;
    return d;
  }
  const std::string_view stored = text(row, c.amntTp);
  // The one trimming rule of codes: a side with blanks around it is the side.
  const std::string_view tp = TrimView(stored);
  d.sidePadded = tp.size() != stored.size() && !tp.empty();
  if (tp == "D" || tp == "C") {
    d.debit = tp == "D";
  } else if (tp == "d" || tp == "c") {
    d.debit = tp == "d";
    d.sideLowerCase = true;
  } else if (tp.empty()) {
    d.debit = v >= 0;
    v = std::fabs(v);
    d.sideFromSign = true;
  } else {
    d.fate = Fate::SideUnknown;
    return d;
  }
  // The shared rounding of every written amount, half away from zero; an
  // amount stored as whole cents is those cents, without a rest.
  if (const auto cents = WholeUnits(v, 2)) {
    d.cents = *cents;
  } else {
    d.cents = static_cast<std::int64_t>(DecimalUnits(AmountForXml(v), 2));
    residual = static_cast<std::int64_t>(DecimalUnits(PlainNumber(v), kExactDecimals) -
                                         static_cast<__int128>(d.cents) * kUnitsPerCent);
  }
  d.rounded = residual != 0;
  d.date = dateIn(row, c.trDt);
  if (d.date) d.trDtTime = StoredTimeDropped(text(row, c.trDt));
  if (!d.date) {
    d.date = dateIn(row, c.effDate);
    // The plan may still give it its transaction's date.
    if (!d.date) d.fate = Fate::NoDate;
    d.dateFromEffDate = d.date.has_value();
  }
  return d;
}

void addLine(LineTotals& totals, bool debit, std::int64_t cents) {
  ++totals.lines;
  (debit ? totals.debit : totals.credit) += cents;
  const bool debitUnsigned = cents < 0 ? !debit : debit;
  (debitUnsigned ? totals.debitUnsigned : totals.creditUnsigned) += cents < 0 ? -cents : cents;
}

// The totals in one pass in table order, without sorting: enough when no
// line needs its transaction (every amount whole cents, so no rounding to
// balance; every numbered line dated). Nothing when one does.
std::optional<LineTotals> totalsWithoutTransactions(db::Connection& conn, std::string_view group) {
  auto st = conn.prepare("SELECT amnt, amntTp, trDt, effDate, " + std::string(group) + " FROM Transactieregels");
  const LineRuleColumns c{-1, 0, 1, 2, 3};
  LineTotals totals;
  while (st.step()) {
    std::int64_t residual = 0;
    const LineDecision d = decide(st, c, residual);
    ++totals.rows;
    if (residual != 0 || (d.fate == LineDecision::Fate::NoDate && !text(st, 4).empty())) return std::nullopt;
    if (d.written()) addLine(totals, d.debit, d.cents);
  }
  return totals;
}

std::int64_t roundedCents(std::int64_t units) {
  const std::int64_t whole = units / kUnitsPerCent, rest = units % kUnitsPerCent;
  if (2 * (rest < 0 ? -rest : rest) >= kUnitsPerCent) return whole + (units < 0 ? -1 : 1);
  return whole;
}

}  // namespace

std::string CentsText(std::int64_t cents, char point) {
  const bool negative = cents < 0;
  const std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string s = std::to_string(m / 100);
  s += point;
  const auto rest = m % 100;
  s += static_cast<char>('0' + rest / 10);
  s += static_cast<char>('0' + rest % 10);
  return negative ? "-" + s : s;
}

LineDecision DecideLine(const db::Statement& row, const LineRuleColumns& c) {
  std::int64_t residual = 0;
  return decide(row, c, residual);
}

LinePlan::LinePlan(db::Connection& conn, LineGroups groups) {
  const std::string group = groups == LineGroups::ByDocument ? "docRef" : "Trnr";
  if (auto totals = totalsWithoutTransactions(conn, group)) {
    totals_ = *totals;
    return;
  }
  // Grouped by journal, number (or document), company and year (in the order
  // of the journal index, so a large table grouped by number needs no full
  // sort).
  // Lines without a usable trDt come last within their number, so that they
  // join the part before them rather than open one (the walk orders alike).
  auto st = conn.prepare(
      "SELECT rowid, amnt, amntTp, trDt, effDate, jrnID IS NULL, ifnull(jrnID, ''), ifnull(companyIdent, ''), "
      "ifnull(fiscalYear, ''), ifnull(" + group + ", ''), periodNumber FROM Transactieregels ORDER BY jrnID, " +
      group + ", 8, 9, " + std::string(kBookingOrder) + ", rowid");
  const LineRuleColumns c{0, 1, 2, 3, 4};
  struct Member {
    std::int64_t rowid, cents, residual;  // residual signed as written
    bool debit;
    bool undated;
  };
  std::vector<Member> current;
  std::optional<CalendarDate> groupDate;  // of the first dated line of the open transaction
  // The lines without a number of each journal (company and year) are one
  // transaction per run of one booking part, as the writers group them; NULL
  // and empty numbers come apart in this order, so each journal's open run
  // is kept here.
  struct BlankRun {
    std::string part;
    std::vector<Member> lines;
  };
  std::map<std::string, BlankRun> blank;
  std::string key, next, base, openBase, part, openPart;
  const auto add = [this](const Member& m, std::int64_t cents) { addLine(totals_, m.debit, cents); };
  const auto close = [&](std::vector<Member>& group, std::optional<CalendarDate>& date) {
    // A line without a date of its own takes its transaction's; without one
    // it is left out.
    std::erase_if(group, [&](const Member& m) {
      if (!m.undated) return false;
      if (!date) return true;
      dates_[m.rowid] = *date;
      return false;
    });
    date.reset();
    // The stored balance less the written one, debit positive.
    std::int64_t rest = 0;
    for (const auto& m : group) rest += m.debit ? m.residual : -m.residual;
    const std::int64_t k = group.size() > 1 ? roundedCents(rest) : 0;
    std::vector<std::int64_t> share(group.size(), 0);
    if (k != 0) {
      const std::int64_t step = k > 0 ? 1 : -1;
      std::vector<std::size_t> order(group.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      const auto pull = [&](std::size_t i) { return (group[i].debit ? group[i].residual : -group[i].residual) * step; };
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return pull(a) > pull(b); });
      for (std::int64_t n = 0; n < (k > 0 ? k : -k) && n < static_cast<std::int64_t>(order.size()); ++n) {
        const std::size_t i = order[static_cast<std::size_t>(n)];
        share[i] = group[i].debit ? step : -step;
        shares_[group[i].rowid] = share[i];
      }
    }
    for (std::size_t i = 0; i < group.size(); ++i) add(group[i], group[i].cents + share[i]);
    group.clear();
  };
  std::optional<CalendarDate> noDate;
  bool first = true;
  while (st.step()) {
    std::int64_t residual = 0;
    const LineDecision d = decide(st, c, residual);
    ++totals_.rows;
    const std::string_view trnr = text(st, 9);
    base.assign(st.getInt(5) ? "\x01" : "\x02");
    for (int col : {6, 7, 8}) {
      base += text(st, col);
      base += '\x1f';
    }
    if (TrimView(trnr).empty()) {
      // No date is taken from other lines that merely lack a number too.
      if (!d.written()) continue;
      BlankRun& run = blank[base];
      part = BookingPart(text(st, 3), text(st, 4), text(st, 10));
      if (!run.lines.empty() && !JoinsPart(part, run.part)) close(run.lines, noDate);
      if (run.lines.empty() || !JoinsPart(part, run.part)) run.part = part;
      run.lines.push_back({st.getInt(0), d.cents, residual, d.debit, false});
      continue;
    }
    base += trnr;
    part = BookingPart(text(st, 3), text(st, 4), text(st, 10));
    const bool joins = !first && base == openBase && JoinsPart(part, openPart);
    if (!first && !joins) close(current, groupDate);
    if (!joins) {
      openBase = base;
      openPart = part;
    }
    first = false;
    const bool undated = d.fate == LineDecision::Fate::NoDate;
    if (d.written() && !groupDate) groupDate = d.date;
    if (d.written() || undated) current.push_back({st.getInt(0), d.cents, residual, d.debit, undated});
  }
  close(current, groupDate);
  for (auto& [journal, run] : blank) close(run.lines, noDate);
}

LineDecision LinePlan::Decide(const db::Statement& row, const LineRuleColumns& c) const {
  LineDecision d = DecideLine(row, c);
  if (d.fate == LineDecision::Fate::NoDate && c.rowid >= 0) {
    if (const auto it = dates_.find(row.getInt(c.rowid)); it != dates_.end()) {
      d.fate = LineDecision::Fate::Written;
      d.date = it->second;
      d.dateFromTransaction = true;
    }
  }
  if (d.written() && c.rowid >= 0 && !shares_.empty()) {
    if (const auto it = shares_.find(row.getInt(c.rowid)); it != shares_.end()) {
      d.cents += it->second;
      d.moved = true;
    }
  }
  return d;
}

std::string LineWhere(const db::Statement& row, const LineRuleColumns& c) {
  std::string w(text(row, c.jrnID));
  w += '/';
  w += text(row, c.trnr);
  w += '/';
  w += text(row, c.nr);
  return w;
}

bool JoinsPart(std::string_view part, std::string_view open) {
  return part == open || part.empty();
}

std::string BookingPart(std::string_view trDt, std::string_view effDate, std::string_view period) {
  // Without a date of its own a line is booked where its transaction is.
  auto d = trDt.empty() ? std::nullopt : ReadStoredDate(trDt);
  if (!d && !effDate.empty()) d = ReadStoredDate(effDate);
  if (!d) return {};
  std::string part = IsoDateText(*d);
  part += '\x1f';
  part += TrimView(period);
  return part;
}

std::string BookingPartText(std::string_view part) {
  const auto at = part.find('\x1f');
  const std::string_view date = part.substr(0, at);
  const std::string_view period = at == std::string_view::npos ? std::string_view() : part.substr(at + 1);
  std::string out(date.empty() ? std::string_view("geen datum") : date);
  out += ", periode ";
  out += period.empty() ? std::string_view("leeg") : period;
  return out;
}

void NoteDecision(FitNotes& notes, const LineDecision& d, const db::Statement& row, const LineRuleColumns& c) {
  using Fate = LineDecision::Fate;
  constexpr std::string_view unit = "regels";
  // Most lines are written as stored: nothing to name, no key to form.
  if (d.written() && !d.sidePadded && !d.sideLowerCase && !d.sideFromSign && !d.dateFromEffDate && !d.dateFromTransaction &&
      !d.rounded && !d.moved && !d.trDtTime)
    return;
  const std::string where = LineWhere(row, c);
  if (!d.written()) {
    std::string amount;
    switch (row.columnType(c.amnt)) {
      case SQLITE_NULL: amount = "geen bedrag"; break;
      case SQLITE_INTEGER:
      case SQLITE_FLOAT: amount = PlainNumber(row.getDouble(c.amnt)); break;
      default: amount = std::string(row.getTextView(c.amnt)); break;
    }
    const std::string key = std::string(where) + " (" + amount + " " + std::string(text(row, c.amntTp)) + ")";
    std::string_view kind;
    switch (d.fate) {
      case Fate::NoAmount: kind = linekind::kNoAmount; break;
      case Fate::NotANumber: kind = linekind::kNotANumber; break;
      case Fate::TooLarge: kind = linekind::kTooLarge; break;
      case Fate::SideUnknown: kind = linekind::kSideUnknown; break;
      case Fate::NoDate: kind = linekind::kNoDate; break;
      case Fate::Written: break;
    }
    notes.Note(kind, unit, key);
    return;
  }
  if (d.sidePadded) notes.Note(linekind::kSidePadded, unit, where);
  if (d.sideLowerCase) notes.Note(linekind::kSideLowerCase, unit, where);
  if (d.sideFromSign) notes.Note(linekind::kSideFromSign, unit, where);
  if (d.dateFromEffDate) notes.Note(linekind::kDateFromEffDate, unit, where);
  if (d.dateFromTransaction) notes.Note(linekind::kDateFromTransaction, unit, where);
  if (d.rounded) notes.Note(linekind::kRounded, unit, where);
  if (d.moved) notes.Note(linekind::kRoundingMoved, unit, where);
  if (d.trDtTime) notes.Note(linekind::kTrDtTime, unit, where + " (" + std::string(text(row, c.trDt)) + ")");
}

void NoteTimeDropped(FitNotes& notes, std::string_view kind, std::string_view stored, const db::Statement& row,
                     const LineRuleColumns& c) {
  notes.Note(kind, "regels", LineWhere(row, c) + " (" + std::string(stored) + ")");
}

}  // namespace sorvex::xafwrite
