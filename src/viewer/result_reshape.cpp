#include "viewer/result_reshape.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <unordered_map>

#include "core/number_text.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "viewer/result_commands.h"

namespace sorvex::viewer {

namespace {

std::vector<std::string> RowCells(const Dataset& s, std::int64_t row) {
  std::vector<std::string> cells;
  cells.reserve(static_cast<std::size_t>(s.colcount));
  for (std::int64_t c = 1; c <= s.colcount; ++c) cells.emplace_back(s.Cell(row + 1, c));
  return cells;
}

double ValueAt(const Dataset& s, std::int64_t row, std::int64_t column) {
  return ReadNumber(s.Cell(row + 1, column + 1));
}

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

std::optional<TopBottomChoice> ParseTopBottomAnswer(std::string_view answer) {
  if (answer.empty()) return std::nullopt;
  const auto f = Split(answer);
  TopBottomChoice c;
  c.highest = f[0] == "1";
  c.lowest = f.size() > 1 && f[1] == "1";
  const double n = f.size() > 2 ? ReadNumber(f[2]) : 0;
  c.count = std::isfinite(n) ? static_cast<std::int64_t>(std::clamp(n, -9e18, 9e18)) : 0;
  return c;
}

Dataset TopBottom(const Dataset& shown, std::int64_t column, std::int64_t count, bool highest, bool lowest) {
  Dataset d = SameHeads(shown);
  std::vector<std::pair<double, std::int64_t>> pairs;
  for (std::int64_t r = 0; r < shown.rowcount; ++r) pairs.emplace_back(ValueAt(shown, r, column), r);
  // Values that are not numbers compare equal to everything: they keep their place.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto p = static_cast<std::int64_t>(pairs.size());
  if (lowest)
    for (std::int64_t j = 0; j < std::min(count, p); ++j) d.AddRow(RowCells(shown, pairs[static_cast<std::size_t>(j)].second));
  if (highest && count > 0)
    for (std::int64_t i = std::max<std::int64_t>(0, p - count); i < p; ++i)
      d.AddRow(RowCells(shown, pairs[static_cast<std::size_t>(i)].second));
  return d;
}

std::string TopBottomName(std::string_view heading) { return "Top/Laagste uit kolom " + std::string(heading); }

std::string StepCount(std::string_view count, bool up) {
  const double n = ReadNumber(count);
  // The field takes digits only, so the text is a whole number or empty.
  std::int64_t next = static_cast<std::int64_t>(up ? n + 1 : n - 1);
  if (next == -1) next = 0;
  return std::to_string(next);
}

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
  c.value1 = f.size() > 1 ? ReadNumber(f[1]) : 0;
  c.value2 = f.size() > 2 ? ReadNumber(f[2]) : 0;
  return c;
}

Dataset NumberRange(const Dataset& shown, std::int64_t column, const RangeChoice& choice) {
  Dataset d = SameHeads(shown);
  for (std::int64_t r = 0; r < shown.rowcount; ++r) {
    const double x = ValueAt(shown, r, column);
    bool holds = false;
    if (choice.comparison == ">") holds = x > choice.value1;
    else if (choice.comparison == "<") holds = x < choice.value1;
    else if (choice.comparison == "tussen") holds = choice.value1 <= x && x <= choice.value2;
    if (holds != choice.negate) TakeRow(shown, r, d);
  }
  Finish(shown, d);
  return d;
}

std::string RangeName(const RangeChoice& choice, std::string_view heading) {
  return "Filter (" + std::string(choice.negate ? "niet " : "") + choice.comparison + ") op kolom " +
         std::string(heading);
}

bool RangeKeyAllowed(std::string_view text, std::int64_t caret, char key) {
  if (key == '\b' || (key >= '0' && key <= '9')) return true;
  if (key == '.' || key == ',') return text.find_first_of(".,") == std::string_view::npos;
  if (key == '-') return caret == 0 && text.find('-') == std::string_view::npos;
  return false;
}

Dataset PivotByColumn(const Dataset& shown, std::int64_t column) {
  std::vector<std::int64_t> values;  // 0-based columns that are totalled
  for (std::int64_t c = 1; c <= shown.colcount; ++c)
    if (shown.GetType(c) == 2 || shown.GetType(c) == 5) values.push_back(c - 1);
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::string> keys;
  std::vector<std::vector<CompensatedSum>> totals;
  for (std::int64_t r = 0; r < shown.rowcount; ++r) {
    std::string key(shown.Cell(r + 1, column + 1));
    auto [it, added] = index.try_emplace(key, keys.size());
    if (added) {
      keys.push_back(std::move(key));
      totals.emplace_back(values.size());
    }
    auto& t = totals[it->second];
    for (std::size_t j = 0; j < values.size(); ++j) t[j].Add(ValueAt(shown, r, values[j]));
  }
  Dataset d;
  d.AddHead(shown.GetHead(column + 1), 1);
  for (std::int64_t c : values) d.AddHead(shown.GetHead(c + 1), shown.GetType(c + 1));
  for (std::size_t g = 0; g < keys.size(); ++g) {
    std::vector<std::string> row{keys[g]};
    for (const CompensatedSum& v : totals[g]) row.push_back(PlainNumber(v.Value()));
    d.AddRow(std::move(row));
  }
  return d;
}

std::string PivotName(std::int64_t column) { return "Draaitabel op kolom " + std::to_string(column); }

std::vector<bool> TickOffFlags(const std::vector<double>& amounts, const std::vector<std::string>* groups) {
  const std::size_t n = amounts.size();
  std::vector<bool> flags(n, false);
  // Amounts up to this size are bucketed by cents; beyond it doubles are
  // further apart than a cent, so only the exact opposite can cancel.
  constexpr double kCentRange = 1e13;
  using Key = std::tuple<std::string, bool, double>;
  auto keyOf = [](double v) -> std::pair<bool, double> {
    if (std::fabs(v) < kCentRange) return {false, std::nearbyint(v * 100.0)};
    return {true, v};
  };
  std::vector<std::string> group(n);
  if (groups)
    for (std::size_t i = 0; i < n && i < groups->size(); ++i) group[i] = ToLowerUtf8((*groups)[i]);
  std::map<Key, std::set<std::size_t>> buckets;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(amounts[i])) continue;  // cancels nothing
    const auto [big, k] = keyOf(amounts[i]);
    buckets[{group[i], big, k}].insert(i);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const double v = amounts[i];
    if (!std::isfinite(v)) continue;
    const auto [big, k] = keyOf(v);
    auto own = buckets.find({group[i], big, k});
    own->second.erase(i);  // a processed row is never a later partner
    if (flags[i]) continue;
    const auto [wantBig, want] = keyOf(-v);
    std::size_t best = n;
    auto look = [&](bool b, double key) {
      auto it = buckets.find({group[i], b, key});
      if (it == buckets.end()) return;
      for (std::size_t j : it->second) {
        if (j >= best) break;
        if (std::fabs(amounts[j] + v) < 0.01) {
          best = j;
          break;
        }
      }
    };
    if (wantBig) {
      look(true, want);
    } else {
      for (double d = -2; d <= 2; ++d) look(false, want + d);
      // Near the edge of the cent range the partner may sit in the other kind.
      if (std::fabs(v) > kCentRange - 1) look(true, -v);
    }
    if (best == n) continue;
    flags[i] = flags[best] = true;
    const auto [bb, bk] = keyOf(amounts[best]);
    buckets[{group[best], bb, bk}].erase(best);
  }
  return flags;
}

Dataset TickOff(const Dataset& shown, std::int64_t amountColumn, std::int64_t groupColumn) {
  std::vector<double> amounts;
  std::vector<std::string> groups;
  for (std::int64_t r = 0; r < shown.rowcount; ++r) {
    amounts.push_back(ValueAt(shown, r, amountColumn));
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

Dataset WithoutTicked(const Dataset& shown, const std::vector<std::int64_t>& rows, const std::vector<bool>& ticked) {
  Dataset d = SameHeads(shown);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i < ticked.size() && ticked[i]) continue;
    if (rows[i] < 0 || rows[i] >= shown.rowcount) continue;
    d.AddRow(RowCells(shown, rows[i]));
  }
  return d;
}

std::string AllRowsText(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows) {
  if (rows.empty()) return {};
  std::string out;
  for (std::size_t c = 0; c < headings.size(); ++c) out += headings[c] + (c + 1 < headings.size() ? "\t" : "\r\n");
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) out += DeclaratiesADF::NonASCIIReplace(row[c]) + (c + 1 < row.size() ? "\t" : "\r\n");
  return out;
}

std::string RowText(const std::vector<std::string>& cells) {
  std::string out;
  for (const std::string& c : cells) out += DeclaratiesADF::NonASCIIReplace(c) + "\t";
  return out;
}

}  // namespace sorvex::viewer
