/*
 * Makes new tables and clipboard text out of a table that is already shown, which is only read.
 * For the top/bottom and range filters, an answer of fields separated by '|' is first parsed into
 * a choice, which then drives the row selection. Pivoting groups rows by their cell text and
 * totals the numeric columns, while ticking off turns amounts into whole fixed-point units so that
 * opposite amounts can be paired without rounding. Column and row arguments are mostly counted
 * from 0, whereas the table's own accessors count from 1, hence the many + 1 steps. Nothing is
 * kept between calls.
 */
#include "viewer/result_reshape.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <unordered_map>

#include "core/amount_text.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "viewer/list_display.h"
#include "viewer/result_commands.h"

namespace sorvex::viewer {

namespace {

// Takes a row counted from 0 and adds the 1 that Cell expects; the column loop already counts from
// 1.
std::vector<std::string> RowCells(const Dataset& s, std::int64_t row) {
  std::vector<std::string> cells;
  cells.reserve(static_cast<std::size_t>(s.colcount));
  for (std::int64_t c = 1; c <= s.colcount; ++c) cells.emplace_back(s.Cell(row + 1, c));
  return cells;
}

// Row and column are both counted from 0 here, unlike in Cell.
double ValueAt(const Dataset& s, std::int64_t row, std::int64_t column) {
  return ReadNumber(s.Cell(row + 1, column + 1));
}

// Empty fields are kept and the result has at least one element, so callers may read f[0]
// unchecked: "t||5" gives "t", "" and "5", and an empty text gives one empty field.
std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    out.emplace_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) return out;
    start = bar + 1;
  }
}

}  // namespace

// Fields are highest, lowest and count: "1|0|1.000" asks for the highest 1000 rows and no lowest
// ones. Missing fields read as false or 0; an empty answer gives no choice at all.
std::optional<TopBottomChoice> ParseTopBottomAnswer(std::string_view answer) {
  if (answer.empty()) return std::nullopt;
  const auto f = Split(answer);
  TopBottomChoice c;
  c.highest = f[0] == "1";
  c.lowest = f.size() > 1 && f[1] == "1";
  // A count typed with grouping ("1.000") is a thousand rows.
  const AmountReading typed = f.size() > 2 ? ReadTypedNumber(f[2]) : AmountReading{};
  // Text that is not accepted as a typed number still gets a second reading by ReadNumber; a
  // missing field counts as 0.
  const double n = typed.kind == AmountReading::Kind::Number ? ReadNumber(typed.text) : f.size() > 2 ? ReadNumber(f[2]) : 0;
  // Casting a double outside the int64 range is undefined, so the value is clamped to just inside
  // it first; NaN and infinity become 0.
  c.count = std::isfinite(n) ? static_cast<std::int64_t>(std::clamp(n, -9e18, 9e18)) : 0;
  return c;
}

// Sorts value and row number pairs ascending, then copies rows from the front for the lowest and
// from the back for the highest. Both blocks come out in ascending order, lowest block first. They
// are taken independently: with values 5, 1, 3 and count 2, the result is 1, 3, 3, 5.
Dataset TopBottom(const Dataset& shown, std::int64_t column, std::int64_t count, bool highest, bool lowest) {
  Dataset d = SameHeads(shown);
  std::vector<std::pair<double, std::int64_t>> pairs;
  for (std::int64_t r = 0; r < shown.rowcount; ++r) pairs.emplace_back(ValueAt(shown, r, column), r);
  // Values that are not numbers compare equal to everything: they keep their place.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto p = static_cast<std::int64_t>(pairs.size());
  // The smaller of count and the number of rows bounds the loop, so a count beyond the table gives
  // every row and a count of 0 or less gives none.
  if (lowest)
    for (std::int64_t j = 0; j < std::min(count, p); ++j) d.AddRow(RowCells(shown, pairs[static_cast<std::size_t>(j)].second));
  if (highest && count > 0)
    for (std::int64_t i = std::max<std::int64_t>(0, p - count); i < p; ++i)
      d.AddRow(RowCells(shown, pairs[static_cast<std::size_t>(i)].second));
  return d;
}

std::string TopBottomName(std::string_view heading) { return "Top/Laagste uit kolom " + std::string(heading); }

// An empty or unreadable count is taken as 0, so stepping up gives "1" and stepping down stays at
// "0".
std::string StepCount(std::string_view count, bool up) {
  const AmountReading typed = ReadTypedNumber(count);
  const double n = typed.kind == AmountReading::Kind::Number ? ReadNumber(typed.text) : 0;
  // The field takes digits and a grouping point, so the text is a whole number or empty.
  std::int64_t next = static_cast<std::int64_t>(up ? n + 1 : n - 1);
  if (next == -1) next = 0;
  return std::to_string(next);
}

// The first field picks the comparison: ">" or "<", "t" for between, "n" for not between, in
// either case. "n|100|200" becomes "tussen" with negate set and bounds 100 and 200. An unknown
// code gives no choice.
std::optional<RangeChoice> ParseRangeAnswer(std::string_view answer) {
  if (answer.empty()) return std::nullopt;
  const auto f = Split(answer);
  RangeChoice c;
  const std::string code = ToLowerUtf8(f[0]);
  if (code == ">" || code == "<") {
    c.comparison = code;
  } else if (code == "t" || code == "n") {
    c.comparison = "tussen";
    c.negate = code == "n";
  } else {
    return std::nullopt;
  }
  // A missing or empty field is 0. A refused one is 0 as well, but leaves a message in c.refused,
  // so a returned choice can still carry a refusal.
  const auto value = [&](std::size_t i, const char* label) {
    if (f.size() <= i) return 0.0;
    const AmountReading r = ReadTypedNumber(f[i]);
    if (r.kind == AmountReading::Kind::Empty) return 0.0;
    // Only the first refusal is kept, so with two bad fields the message is about value 1, which
    // is read first.
    if (r.kind != AmountReading::Kind::Number && c.refused.empty()) {
      c.refused = std::string(label) + " \"" + f[i] + "\" " +
                  (r.reason == kTypedNumberAmbiguous ? "kan twee dingen betekenen: " + TypedNumberAdvice(f[i]) + "."
                                                     : std::string("is geen getal. Schrijf bijvoorbeeld 18.000,00."));
    }
    return r.kind == AmountReading::Kind::Number ? ReadNumber(r.text) : 0.0;
  };
  c.value1 = value(1, "Waarde 1");
  c.value2 = value(2, "Waarde 2");
  return c;
}

// The bounds of "tussen" are inclusive, while ">" and "<" are strict. If value1 is above value2 no
// number lies between, so the plain filter is empty.
Dataset NumberRange(const Dataset& shown, std::int64_t column, const RangeChoice& choice) {
  Dataset d = SameHeads(shown);
  for (std::int64_t r = 0; r < shown.rowcount; ++r) {
    const double x = ValueAt(shown, r, column);
    bool holds = false;
    if (choice.comparison == ">") holds = x > choice.value1;
    else if (choice.comparison == "<") holds = x < choice.value1;
    else if (choice.comparison == "tussen") holds = choice.value1 <= x && x <= choice.value2;
    // Negate flips the test: for not between 100 and 200, 150 holds and is dropped, while 250 does
    // not hold and is kept.
    if (holds != choice.negate) TakeRow(shown, r, d);
  }
  Finish(shown, d);
  return d;
}

// A negated range on a column headed Saldo is named "Filter (niet tussen) op kolom Saldo".
std::string RangeName(const RangeChoice& choice, std::string_view heading) {
  return "Filter (" + std::string(choice.negate ? "niet " : "") + choice.comparison + ") op kolom " +
         std::string(heading);
}

// Judges a key against the text before it is typed, with caret as the insertion point. Digits and
// backspace pass anywhere.
bool RangeKeyAllowed(std::string_view text, std::int64_t caret, char key) {
  if (key == '\b' || (key >= '0' && key <= '9')) return true;
  // The caret is brought within the text because substr throws when its start lies beyond the end.
  const std::size_t at = static_cast<std::size_t>(std::clamp<std::int64_t>(caret, 0, static_cast<std::int64_t>(text.size())));
  const bool comma = text.find(',') != std::string_view::npos;
  // Points group thousands before the one decimal comma ("18.000,00").
  if (key == '.') return text.substr(0, at).find(',') == std::string_view::npos;
  // In "18.000" a comma is refused at caret 2, as a point would follow it, and accepted at caret
  // 6.
  if (key == ',') return !comma && text.substr(at).find('.') == std::string_view::npos;
  if (key == '-') return caret == 0 && text.find('-') == std::string_view::npos;
  return false;
}

// Groups on the exact cell text, case included, and gives one row per group in order of first
// appearance. The result holds the pivot column, then the company and year columns if needed, then
// the totals.
Dataset PivotByColumn(const Dataset& shown, std::int64_t column) {
  // Rows of several administrations (told by the table's own company and
  // year columns) are grouped per administration as well: one key of two
  // companies or years is never one total.
  std::vector<std::int64_t> apart;  // 0-based company and year columns
  // Takes the first column with each heading. The pivot column is passed over, since it is already
  // part of the key.
  for (const char* head : {"companyIdent", "fiscalYear"})
    for (std::int64_t c = 1; c <= shown.colcount; ++c)
      if (c - 1 != column && EqualsNoCase(shown.GetHead(c), head)) {
        apart.push_back(c - 1);
        break;
      }
  // Looks for a second administration and stops as soon as one is found. With fewer than two the
  // extra columns are dropped, so a table of one company and year is grouped by the pivot column
  // alone.
  if (!apart.empty()) {
    std::set<std::string> seen;
    for (std::int64_t r = 0; r < shown.rowcount && seen.size() < 2; ++r) {
      std::string admin;
      // The separator keeps neighbouring fields apart: without it "1" with "23" and "12" with "3"
      // would give the same text.
      for (std::int64_t c : apart) admin += std::string(shown.Cell(r + 1, c + 1)) + '\x1f';
      seen.insert(admin);
    }
    if (seen.size() < 2) apart.clear();
  }
  const auto isApart = [&](std::int64_t c) { return std::find(apart.begin(), apart.end(), c) != apart.end(); };
  std::vector<std::int64_t> values;  // 0-based columns that are totalled
  // Only columns of type 2 or 5 are totalled. Company and year are left out even when they have
  // such a type, as they belong to the key.
  for (std::int64_t c = 1; c <= shown.colcount; ++c)
    if ((shown.GetType(c) == 2 || shown.GetType(c) == 5) && !isApart(c - 1)) values.push_back(c - 1);
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::vector<std::string>> keys;
  std::vector<std::vector<ExactSum>> totals;
  std::string joined;  // reused: most rows add to a group already there
  for (std::int64_t r = 0; r < shown.rowcount; ++r) {
    joined.assign(shown.Cell(r + 1, column + 1));
    for (std::int64_t c : apart) {
      joined += '\x1f';
      joined += shown.Cell(r + 1, c + 1);
    }
    // The index maps the joined key to a position shared by keys and totals, so those two must
    // grow together.
    auto it = index.find(joined);
    if (it == index.end()) {
      std::vector<std::string> key{std::string(shown.Cell(r + 1, column + 1))};
      for (std::int64_t c : apart) key.emplace_back(shown.Cell(r + 1, c + 1));
      it = index.emplace(joined, keys.size()).first;
      keys.push_back(std::move(key));
      totals.emplace_back(values.size());
    }
    auto& t = totals[it->second];
    for (std::size_t j = 0; j < values.size(); ++j) t[j].Add(ValueAt(shown, r, values[j]));
  }
  Dataset d;
  d.AddHead(shown.GetHead(column + 1), 1);
  for (std::int64_t c : apart) d.AddHead(shown.GetHead(c + 1), 1);
  for (std::int64_t c : values) d.AddHead(shown.GetHead(c + 1), shown.GetType(c + 1));
  // Cells must follow the order in which the heads were added: key fields first, then totals.
  for (std::size_t g = 0; g < keys.size(); ++g) {
    std::vector<std::string> row = keys[g];
    for (const ExactSum& v : totals[g]) row.push_back(TotalCell(v.Value()));
    d.AddRow(std::move(row));
  }
  return d;
}

std::string PivotName(std::int64_t column) { return "Draaitabel op kolom " + std::to_string(column); }

// Collects the digits as text and scales them by moving the decimal point, so no binary rounding
// occurs. With kAmountScale as S, "12.5" gives digits 125 and shift S - 1, thus 125 followed by S
// - 1 zeros. Reading stops at the first character that does not fit.
std::optional<AmountUnits> ReadAmountUnits(std::string_view text) {
  // The grammar of ReadNumber: blanks, a sign, digits with an optional
  // point and decimals, an optional exponent; a text without a number is 0.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string digits;  // without leading zeros
  int pointShift = 0;  // decimals among the digits
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    any = true;
    if (!digits.empty() || text[i] != '0') digits += text[i];
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      any = true;
      digits += text[i];
      ++pointShift;
    }
  }
  if (!any) return AmountUnits{0};
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // A separate index is used because an "e" without digits after it is no exponent: "5e" is
    // simply 5.
    std::size_t k = i + 1;
    bool expNegative = false;
    if (k < text.size() && (text[k] == '-' || text[k] == '+')) expNegative = text[k++] == '-';
    if (k < text.size() && text[k] >= '0' && text[k] <= '9') {
      // The exponent stops growing once it reaches 100000, which prevents overflow on long input
      // while the remaining digits are still passed over.
      for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k)
        if (exponent < 100000) exponent = exponent * 10 + (text[k] - '0');
      if (expNegative) exponent = -exponent;
    }
  }
  // Value = digits * 10^(exponent - pointShift); in units of 10^-kAmountScale.
  long shift = exponent - pointShift + kAmountScale;
  // Decimals can leave zeros in front, as "0.05" gives "05". They must go before the length is
  // compared with the limit, and a plain zero is 0 whatever its exponent.
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return AmountUnits{0};
  digits.erase(0, first);
  // Digits below one unit are cut off toward zero.
  if (shift < 0) {
    // With shift -2, "12345" keeps "123", while "12" has nothing left and becomes 0.
    if (static_cast<long>(digits.size()) + shift <= 0) return AmountUnits{0};
    digits.resize(digits.size() - static_cast<std::size_t>(-shift));
    shift = 0;
  }
  // Tested before any multiplication, so an amount that is too long never reaches the arithmetic
  // below.
  if (static_cast<long>(digits.size()) + shift > kAmountDigits) return std::nullopt;  // beyond what is held
  AmountUnits v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  for (long k = 0; k < shift; ++k) v *= 10;
  return negative ? -v : v;
}

// The sum must be strictly less than one cent from zero: 100.00 and -99.995 cancel, 100.00 and
// -99.99 do not.
bool AmountsCancel(AmountUnits a, AmountUnits b) {
  const AmountUnits sum = a + b;
  return sum < kCentUnits && sum > -kCentUnits;
}

// Walks the rows in order and pairs each free one with the earliest later row of the same group
// that cancels it. A row is used once: for 100, -100, -100 the first two are flagged and the third
// is not. Groups compare without regard to case, and rows beyond the end of groups share the empty
// group.
std::vector<bool> TickOffFlags(const std::vector<std::optional<AmountUnits>>& amounts,
                               const std::vector<std::string>* groups) {
  const std::size_t n = amounts.size();
  std::vector<bool> flags(n, false);
  // Bucketed by whole cents (rounded down), the partner of a sits in one of
  // the few buckets around -a; the exact test decides within them.
  auto floorCents = [](AmountUnits v) {
    AmountUnits q = v / kCentUnits;
    // Integer division rounds toward zero, so a negative amount with a remainder needs one step
    // down: -1.5 cents belongs in bucket -2, not -1.
    if (v % kCentUnits != 0 && v < 0) --q;
    return q;
  };
  using Key = std::pair<std::string, AmountUnits>;
  std::vector<std::string> group(n);
  if (groups)
    for (std::size_t i = 0; i < n && i < groups->size(); ++i) group[i] = ToLowerUtf8((*groups)[i]);
  std::map<Key, std::set<std::size_t>> buckets;
  for (std::size_t i = 0; i < n; ++i)
    if (amounts[i]) buckets[{group[i], floorCents(*amounts[i])}].insert(i);
  for (std::size_t i = 0; i < n; ++i) {
    if (!amounts[i]) continue;  // a value that cannot be held cancels nothing
    const AmountUnits v = *amounts[i];
    // This also stops a zero amount from cancelling itself; two separate zero rows can still pair.
    buckets[{group[i], floorCents(v)}].erase(i);  // a processed row is never a later partner
    if (flags[i]) continue;
    const AmountUnits want = floorCents(-v);
    std::size_t best = n;
    // A partner is less than a cent away from -v, so its bucket is at most one off; two either way
    // covers that.
    for (AmountUnits d = -2; d <= 2; ++d) {
      auto it = buckets.find({group[i], want + d});
      if (it == buckets.end()) continue;
      for (std::size_t j : it->second) {
        // Row numbers in a set ascend, so nothing further in this bucket can beat the best partner
        // found so far.
        if (j >= best) break;
        if (AmountsCancel(v, *amounts[j])) {
          best = j;
          break;
        }
      }
    }
    if (best == n) continue;
    flags[i] = flags[best] = true;
    // The partner leaves its bucket so that no later row can claim it again.
    buckets[{group[best], floorCents(*amounts[best])}].erase(best);
  }
  return flags;
}

// Goes through text so that doubles follow the same cut-off and size limit as cell amounts; NaN
// and infinity become values that cancel nothing.
std::vector<bool> TickOffFlags(const std::vector<double>& amounts, const std::vector<std::string>* groups) {
  std::vector<std::optional<AmountUnits>> units;
  units.reserve(amounts.size());
  for (double a : amounts)
    units.push_back(std::isfinite(a) ? ReadAmountUnits(PlainNumber(a)) : std::nullopt);
  return TickOffFlags(units, groups);
}

// amountColumn is counted from 0, but groupColumn from 1, where 0 or less means no grouping. All
// rows are kept, with a last column "Match" holding "true" or "false".
Dataset TickOff(const Dataset& shown, std::int64_t amountColumn, std::int64_t groupColumn) {
  std::vector<std::optional<AmountUnits>> amounts;
  std::vector<std::string> groups;
  for (std::int64_t r = 0; r < shown.rowcount; ++r) {
    amounts.push_back(ReadAmountUnits(shown.Cell(r + 1, amountColumn + 1)));
    if (groupColumn > 0) groups.emplace_back(shown.Cell(r + 1, groupColumn));
  }
  const std::vector<bool> flags = TickOffFlags(amounts, groupColumn > 0 ? &groups : nullptr);
  Dataset d = SameHeads(shown);
  d.AddHead("Match", 7);
  for (std::int64_t r = 0; r < shown.rowcount; ++r) {
    std::vector<std::string> row = RowCells(shown, r);
    row.push_back(flags[static_cast<std::size_t>(r)] ? "true" : "false");
    d.AddRow(std::move(row));
  }
  return d;
}

// rows holds row numbers of shown, counted from 0, and ticked runs parallel to it. The result
// follows the order of rows; entries without a tick value are kept and numbers outside the table
// are skipped.
Dataset WithoutTicked(const Dataset& shown, const std::vector<std::int64_t>& rows, const std::vector<bool>& ticked) {
  Dataset d = SameHeads(shown);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i < ticked.size() && ticked[i]) continue;
    if (rows[i] < 0 || rows[i] >= shown.rowcount) continue;
    d.AddRow(RowCells(shown, rows[i]));
  }
  return d;
}

namespace {

void AppendClipboardLine(std::string& out, const std::vector<std::string>& cells) {
  for (std::size_t c = 0; c < cells.size(); ++c) {
    AppendClipboardCell(out, cells[c]);
    out += c + 1 < cells.size() ? "\t" : "\r\n";
  }
}

}  // namespace

// Writes a heading line and then each row. With no rows the sink is not called at all, not even
// for the headings. The same cells vector is handed to cellsOf each time, still holding the
// previous row, so cellsOf must replace its contents.
void AllRowsTextTo(const std::vector<std::string>& headings, std::int64_t rows,
                   const std::function<void(std::int64_t, std::vector<std::string>&)>& cellsOf, TextSink& sink) {
  if (rows <= 0) return;
  // Lines gather in a small buffer that goes to the sink when full, so the
  // text is held once, in the sink's own buffer.
  constexpr std::size_t kChunk = 1 << 16;
  std::string chunk;
  chunk.reserve(kChunk + 4096);
  std::size_t handed = 0;
  AppendClipboardLine(chunk, headings);
  std::vector<std::string> cells;
  // The first rows tell how long a line is; the sink is sized for all of
  // them (a little over), so it grows only where they mislead.
  constexpr std::int64_t kSample = 256;
  bool reserved = false;
  for (std::int64_t r = 0; r < rows; ++r) {
    if (r == kSample) {
      // The heading counts as a line, hence the + 1. If 257 lines took 25,700 bytes, a line is 100
      // bytes, and 9,999 rows reserve about 1,050,000.
      const double perLine = static_cast<double>(handed + chunk.size()) / static_cast<double>(kSample + 1);
      sink.Reserve(static_cast<std::size_t>(perLine * 1.05 * static_cast<double>(rows + 1)));
      reserved = true;
    }
    cellsOf(r, cells);
    AppendClipboardLine(chunk, cells);
    if (chunk.size() >= kChunk) {
      // Long lines can fill the buffer before the sample is complete. The sink then gets a first
      // size for this chunk, and the estimate still follows at row 256.
      if (!reserved) {
        sink.Reserve(chunk.size());
        reserved = true;
      }
      sink.Append(chunk);
      handed += chunk.size();
      chunk.clear();
    }
  }
  // Short results end before the sample does, so their exact size is known here.
  if (!reserved) sink.Reserve(chunk.size());
  sink.Append(chunk);
}

std::string AllRowsText(const std::vector<std::string>& headings, std::int64_t rows,
                        const std::function<void(std::int64_t, std::vector<std::string>&)>& cellsOf) {
  struct StringSink : TextSink {
    std::string text;
    void Reserve(std::size_t bytes) override { text.reserve(bytes); }
    void Append(std::string_view chunk) override { text += chunk; }
  } sink;
  AllRowsTextTo(headings, rows, cellsOf, sink);
  // The text is a member of a local object, which is not moved implicitly on return; without the
  // move it would be copied.
  return std::move(sink.text);
}

std::string AllRowsText(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows) {
  return AllRowsText(headings, static_cast<std::int64_t>(rows.size()),
                     [&rows](std::int64_t r, std::vector<std::string>& cells) {
                       cells = rows[static_cast<std::size_t>(r)];
                     });
}

// Every cell is followed by a tab, the last one too, and there is no line break.
std::string RowText(const std::vector<std::string>& cells) {
  std::string out;
  for (const std::string& c : cells) {
    AppendClipboardCell(out, c);
    out += '\t';
  }
  return out;
}

}  // namespace sorvex::viewer
