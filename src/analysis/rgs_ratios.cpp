#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/administration_currencies.h"
#include "analysis/analysis_runner.h"
#include "analysis/numbered_analyses.h"
#include "core/module_state.h"
#include "core/number_text.h"

using namespace sorvex;
using namespace sorvex::analysis;

namespace {

// The balance codes in the order the formulas name them; an account counts
// under every code its RGS code begins with (so "W" takes the "WAfs" ones too).
enum Code { BLim, BEff, BVor, BPro, BVrd, BSch, BEiv, BAad, BVrz, BLas, W, WFbeRls, WAfs, WBel, kCodes };
constexpr std::array<const char*, kCodes> kCodeText = {"BLim", "BEff", "BVor", "BPro", "BVrd", "BSch", "BEiv",
                                                       "BAad", "BVrz", "BLas", "W",    "WFbeRls", "WAfs", "WBel"};

constexpr std::array<const char*, 8> kRatioLabels = {"Current Ratio",
                                                     "Quick Ratio",
                                                     "Solvabiliteit",
                                                     "Rentabiliteit eigen vermogen",
                                                     "Rentabiliteit vreemd vermogen",
                                                     "Rentabiliteit totaal vermogen",
                                                     "Winst na belastingen (cumulatief)",
                                                     "EBITDA (cumulatief)"};
constexpr const char* kOtherLabel7 = "Winst na belastingen (cummulatief)";
constexpr const char* kOtherLabel8 = "EBITDA (cummulatief)";
constexpr const char* kZeroDivisorNote = "Deler is 0, cellen leeg gelaten bij: ";

using Balances = std::array<double, kCodes>;

// A ratio's value, or nothing where its divisor is zero.
struct Value {
  std::optional<double> v;
};

// Amounts added as the decimals they are: no binary tail in a sum of cents.
double Added(std::initializer_list<double> amounts) {
  ExactSum sum;
  for (double a : amounts) sum.Add(a);
  return sum.Value();
}

Value Quotient(double numerator, double denominator) {
  if (denominator == 0) return {};
  return {numerator / denominator};
}

// The eight figures of one period; the W balances come in as read and are
// negated here, as the formulas hold them. EBITDA is the result before what
// the profit after tax has already paid: taxes, the financial result and
// depreciation are added back, not subtracted again.
std::array<Value, 8> Ratios(const Balances& s) {
  const double w = -s[W], fbe = -s[WFbeRls];
  return {{
      Quotient(s[BEff] + s[BLim] + s[BVor] + s[BPro] + s[BVrd], -s[BSch]),
      Quotient(s[BEff] + s[BLim] + s[BVor], -s[BSch]),
      Quotient(s[BEiv], s[BEiv] + s[BAad] + s[BVrz] + s[BLas] + s[BSch]),
      Quotient(w, -s[BEiv]),
      Quotient(fbe, -(s[BVrz] + s[BAad] + s[BLas] + s[BSch])),
      Quotient(fbe + w, -(s[BAad] + s[BEiv] + s[BVrz] + s[BLas] + s[BSch])),
      {w},
      {Added({w, s[WBel], s[WFbeRls], s[WAfs]})},
  }};
}

// One sum of lines: a fiscal year, a period text (nullopt for NULL) and the
// codes its account counts under.
struct LineSum {
  std::string year;
  std::optional<std::string> period;
  std::vector<int> codes;
  double sum = 0;
};

std::vector<int> CodesOf(std::string_view rgs) {
  std::vector<int> out;
  for (int k = 0; k < kCodes; ++k)
    if (rgs.starts_with(kCodeText[static_cast<size_t>(k)])) out.push_back(k);
  return out;
}

// Whether lines of period q count in the column of period p: the integer at
// the start of q against p, by the database's own comparison rules (p as a
// number when it is one, else as text, which every number precedes).
class PeriodOrder {
 public:
  explicit PeriodOrder(db::Connection& c) : st_(c.prepare("SELECT CAST(?1 AS INTEGER) <= ?2")) {}
  bool Counts(const std::string& q, const std::string& p) {
    const auto key = std::make_pair(q, p);
    if (auto it = seen_.find(key); it != seen_.end()) return it->second;
    st_.reset();
    st_.bind(1, q);
    st_.bind(2, p);
    const bool counts = st_.step() && !st_.isNull(0) && st_.getInt(0) != 0;
    seen_.emplace(key, counts);
    return counts;
  }

 private:
  db::Statement st_;
  std::map<std::pair<std::string, std::string>, bool> seen_;
};

// What the viewer's banner says about this table; the missing-code warning
// first. Nothing to say leaves an earlier text in place.
void Explain(const std::filesystem::path& file, bool checkCodes, const std::string& zeroDivisors) {
  std::string text;
  if (checkCodes && !RgsCodesComplete(file)) text = kMissingRgsWarning;
  if (!zeroDivisors.empty()) text += (text.empty() ? "" : "\n") + std::string(kZeroDivisorNote) + zeroDivisors;
  if (!text.empty()) DeclaratiesADF::sExtraInfo = text;
}

Dataset RatioTable(const std::filesystem::path& file, bool checkCodes) {
  db::Connection c;
  try {
    c = OpenWorkingDatabase(file);
  } catch (const db::Error&) {
    Explain(file, checkCodes, {});
    return Dataset{};
  }
  // The stored sums hold every year and period of the lines, and their
  // signed sums, so a million lines need not be read.
  const StoredLineSums stored(EnsureAnalysisIndexes(c));
  const std::string filter = MainFilter("Transactieregels", FilterForm::Where);

  // The periods of each fiscal year, as the lines give them.
  std::vector<std::string> years;
  std::map<std::string, std::vector<std::string>> periodsOf;
  size_t longest = 0;
  {
    db::Statement st = c.prepare(std::string("SELECT DISTINCT fiscalYear, periodNumber FROM ") +
                                 (UsingStoredLineSums() ? "svx_line_sums AS Transactieregels" : "Transactieregels") +
                                 filter);
    while (st.step()) {
      const std::string year = st.getText(0);
      const std::string period = st.getText(1);
      if (!periodsOf.contains(year)) years.push_back(year);
      periodsOf[year].push_back(period);
      longest = std::max(longest, period.size());
    }
  }
  std::sort(years.begin(), years.end());

  // One grouped pass over the lines; lines meet their account on account,
  // company and year, so a line counts once however many years are loaded.
  std::vector<LineSum> sums;
  {
    const std::string lineFilter = MainFilter("Transactieregels", FilterForm::And);
    db::Statement st = c.prepare(
        "SELECT l.fiscalYear, l.periodNumber, g.leadReference, exact_sum(l.s) FROM " +
        LineSums(" WHERE accID IN (SELECT accID FROM Grootboek WHERE leadReference GLOB 'B*' OR "
                 "leadReference GLOB 'W*')" +
                     lineFilter,
                 LineDetail::Period) +
        " l INNER JOIN Grootboek g ON " + SameAdministration("g", "l", "accID", "accID") +
        " GROUP BY l.fiscalYear, l.periodNumber, g.leadReference");
    while (st.step()) {
      if (st.isNull(3)) continue;
      LineSum s;
      s.year = st.getText(0);
      if (!st.isNull(1)) s.period = st.getText(1);
      s.codes = CodesOf(st.getTextView(2));
      if (s.codes.empty()) continue;
      s.sum = st.getDouble(3);
      sums.push_back(std::move(s));
    }
  }

  struct Column {
    std::string year, period;
  };
  std::vector<Column> columns;
  for (const auto& y : years)
    for (auto& p : OrderPeriods(periodsOf[y], longest)) columns.push_back({y, std::move(p)});

  Dataset ds;
  ds.clear();
  ds.AddHead("Ratio", 1);
  // Several years side by side: the year names its columns.
  for (const auto& col : columns)
    ds.AddHead(years.size() > 1 ? "P" + col.period + " (" + col.year + ")" : "P" + col.period, 2);
  const auto width = static_cast<std::int64_t>(columns.size() + 1);
  ds.colcount = width;
  ds.rowcount = 8;
  ds.sData.clear();
  ds.sData.resize(static_cast<size_t>(8 * width));
  for (size_t r = 0; r < kRatioLabels.size(); ++r) ds.sData[r * static_cast<size_t>(width)] = kRatioLabels[r];
  if (!checkCodes) {
    ds.sData[6 * static_cast<size_t>(width)] = kOtherLabel7;
    ds.sData[7 * static_cast<size_t>(width)] = kOtherLabel8;
  }

  PeriodOrder order(c);
  std::set<size_t> undefinedRows;
  for (size_t i = 0; i < columns.size(); ++i) {
    std::array<ExactSum, kCodes> total{};
    for (const auto& s : sums) {
      if (s.year != columns[i].year || !s.period || !order.Counts(*s.period, columns[i].period)) continue;
      for (int k : s.codes) total[static_cast<size_t>(k)].Add(s.sum);
    }
    Balances b{};
    for (size_t k = 0; k < b.size(); ++k) b[k] = total[k].Value();
    const auto values = Ratios(b);
    for (size_t r = 0; r < values.size(); ++r) {
      if (!values[r].v) {
        undefinedRows.insert(r);
        continue;
      }
      ds.sData[r * static_cast<size_t>(width) + i + 1] = PlainNumber(*values[r].v);
    }
  }
  // A column is one year of every company the filter keeps: said where
  // that is more than one, and no ratio of sums of two currencies.
  const std::vector<CoveredAdministration> covered = AdministrationsUnderFilter(c);
  c.close();
  std::map<std::optional<std::string>, std::set<std::optional<std::string>>> companiesOf;
  for (const auto& a : covered) companiesOf[a.year].insert(a.company);
  const bool sharedYears =
      std::any_of(companiesOf.begin(), companiesOf.end(), [](const auto& y) { return y.second.size() > 1; });
  const std::vector<std::string> currencies = CurrenciesOf(covered);
  if (currencies.size() > 1)
    for (std::int64_t r = 0; r < ds.rowcount; ++r)
      for (std::int64_t col = 1; col < width; ++col) ds.sData.set(static_cast<size_t>(r * width + col), "");

  std::string names;
  for (size_t r : undefinedRows) names += (names.empty() ? "" : ", ") + std::string(kRatioLabels[r]);
  Explain(file, checkCodes, names);
  const auto addNote = [](const std::string& note) {
    const std::string before = DeclaratiesADF::sExtraInfo.get();
    DeclaratiesADF::sExtraInfo = before + (before.empty() ? "" : "\n") + note;
  };
  if (sharedYears) addNote(kRatiosOverCompaniesNote);
  if (currencies.size() > 1)
    addNote("Let op: de gekozen administraties boeken in verschillende valuta (" + CurrencyList(currencies) +
            "); de ratio's zouden bedragen in die valuta optellen en zijn leeg gelaten. Kies met het filter "
            "administraties in één valuta.");
  return ds;
}

}  // namespace

Dataset ADFanalyse::DSrgsRATIO() { return RatioTable(fDatabase, true); }

Dataset ADFanalyse::DSbeneishMscore() { return RatioTable(fDatabase, false); }
