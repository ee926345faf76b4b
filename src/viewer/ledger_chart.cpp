#include "viewer/ledger_chart.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "analysis/analysis_runner.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/stored_date.h"
#include "core/text.h"
#include "core/user_notifier.h"
#include "viewer/drill_windows.h"

namespace sorvex::viewer {

namespace {

std::vector<std::string_view> Fields(std::string_view text) { return SplitAt(text, '|'); }

}  // namespace

std::string ChartNumber(double value) { return PlainNumber(RoundHalfAway(value, 6)); }

std::optional<ChartOptions> ParseChartOptions(std::string_view answer) {
  const auto f = Fields(answer);
  if (f.size() != 4) return std::nullopt;
  ChartOptions o;
  if (EqualsNoCase(f[0], "trDt")) {
    o.dateColumn = "trDt";
  } else if (EqualsNoCase(f[0], "effDate")) {
    o.dateColumn = "effDate";
  } else {
    return std::nullopt;
  }
  o.changeSign = EqualsNoCase(f[1], "true");
  o.trendLine = EqualsNoCase(f[2], "true");
  o.cumulative = EqualsNoCase(f[3], "true");
  return o;
}

std::vector<DaySum> LedgerDaySums(db::Connection& c, const std::string& account, const std::string& dateColumn,
                                  const std::string& company) {
  // The column name comes from the fixed pair; the account is bound.
  if (dateColumn != "trDt" && dateColumn != "effDate") throw db::Error(1, "unknown date column " + dateColumn);
  const std::string col = "Transactieregels." + dateColumn;
  auto st = c.prepare("SELECT " + col + ", exact_sum(" + analysis::SignedExpr("Transactieregels") +
                      ") FROM Transactieregels WHERE Transactieregels.accID = ?" +
                      analysis::MainFilter("Transactieregels", analysis::FilterForm::And) +
                      (company.empty() ? "" : " AND Transactieregels.companyIdent = ?") + " GROUP BY " + col +
                      " ORDER BY " + col);
  st.bind(1, account);
  if (!company.empty()) st.bind(2, company);
  std::vector<DaySum> out;
  while (st.step()) out.push_back({st.getOptText(0), st.isNull(1) ? 0.0 : st.getDouble(1)});
  return out;
}

Dataset BuildLedgerChart(const std::vector<DaySum>& sums, const ChartOptions& options) {
  Dataset table;
  table.AddHead("Date", kTypeDate);
  table.AddHead("Data", kTypeAmount);
  const double sign = options.changeSign ? -1 : 1;
  // A date with a time is its day: the sums of one day, stored with
  // different times or none, are one point. Days as ISO text sort by date.
  std::map<std::string, ExactSum> days;
  for (const auto& day : sums) {
    const auto date = day.date ? ReadStoredDate(*day.date) : std::nullopt;
    if (!date) throw ChartDataError("date");
    days[IsoDateText(*date)].Add(day.sum * sign);
  }
  ExactSum balance;
  for (const auto& [day, sum] : days) {
    const double value = sum.Value();
    balance.Add(value);
    table.AddRow({day, ChartNumber(options.cumulative ? balance.Value() : value)});
  }
  if (table.rowcount == 1) {
    const std::string first = table.GetCell(1, 1);
    table.AddRow({first.substr(0, 4) + "-12-31", table.GetCell(1, 2)});
  }
  return table;
}

Dataset ChartInputFromResult(const Dataset& shown, const ChartOptions& options) {
  const std::int64_t dateCol = shown.SearchCol(options.dateColumn);
  const std::int64_t amountCol = shown.SearchCol("Saldo");
  const double sign = options.changeSign ? -1 : 1;
  std::vector<std::string> dates;
  std::vector<ExactSum> sums;
  std::unordered_map<std::string, std::size_t> index;  // by the date in lower case
  for (std::int64_t r = 1; r <= shown.rowcount; ++r) {
    // A missing column reads as empty cells.
    std::string date = dateCol < 0 ? std::string() : std::string(shown.Cell(r, dateCol + 1));
    // A date with a time counts on its day.
    if (const auto day = ReadStoredDate(date)) date = IsoDateText(*day);
    const double amount = amountCol < 0 ? 0 : ReadNumber(shown.Cell(r, amountCol + 1)) * sign;
    auto [it, added] = index.try_emplace(sorvex::ToLowerUtf8(date), dates.size());
    if (added) {
      dates.push_back(date);
      sums.emplace_back();
    }
    sums[it->second].Add(amount);
  }
  std::vector<std::size_t> order(dates.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return sorvex::ToLowerUtf8(dates[a]) < sorvex::ToLowerUtf8(dates[b]); });
  Dataset table;
  table.AddHead("Date", kTypeDate);
  table.AddHead("Data", kTypeAmount);
  ExactSum running;
  for (std::size_t i : order) {
    running.Add(sums[i].Value());
    table.AddRow({dates[i], ChartNumber(options.cumulative ? running.Value() : sums[i].Value())});
  }
  return table;
}

}  // namespace sorvex::viewer

namespace DeclaratiesADF {

using namespace sorvex::viewer;

namespace {

// "1100 Bank": the number and the name the ledger gives it under the main
// filter; names that differ between administrations are all listed.
std::string ChartTitle(sorvex::db::Connection& c, const std::string& account, const std::string& company) {
  std::string names;
  try {
    auto st = c.prepare("SELECT DISTINCT accDesc FROM Grootboek WHERE accID = ?" +
                        sorvex::analysis::MainFilter("Grootboek", sorvex::analysis::FilterForm::And) +
                        (company.empty() ? "" : " AND companyIdent = ?") + " ORDER BY accDesc LIMIT 4");
    st.bind(1, account);
    if (!company.empty()) st.bind(2, company);
    while (st.step()) {
      const std::string name = st.getText(0);
      if (!name.empty()) names += (names.empty() ? "" : " / ") + name;
    }
  } catch (const sorvex::db::Error&) {
    // Without a ledger the number alone names the chart.
  }
  return names.empty() ? account : account + " " + names;
}

void OpenChart() {
  if (!Windows()->ShowChart()) sorvex::Notifier().Message(kChartFailure);
}

}  // namespace

void ShowGraph(const std::string& account, bool fromList, const std::string& company) {
  if (fromList) {
    Dshare = DsInput.get();
    sChartTitle = sWindowName;
    OpenChart();
    return;
  }
  sorvex::db::Connection c;
  try {
    c = sorvex::analysis::OpenWorkingDatabase(DECLenFUNCTIES::fappDATA / "data.sqlite");
  } catch (const sorvex::db::Error& e) {
    // Without data there is nothing to chart; the chart window would show
    // whatever an earlier chart left behind.
    sorvex::Notifier().Message(std::string("Databasefout: ") + e.what());
    return;
  }
  // The dialog answers in the shared slot and leaves it alone when closed
  // without an answer: an empty slot then means no chart.
  sVALUE = std::string();
  Windows()->AskChartOptions();
  const std::string answer = sVALUE.get();
  if (answer.empty()) return;
  const auto options = ParseChartOptions(answer);
  if (!options) {
    sorvex::Notifier().Message(kChartFailure);
    return;
  }
  Dataset table;
  try {
    table = BuildLedgerChart(LedgerDaySums(c, account, options->dateColumn, company), *options);
  } catch (const std::exception&) {
    sorvex::Notifier().Message(kChartFailure);
    return;
  }
  sChartTitle = ChartTitle(c, account, company);
  c.close();
  bTrendLineOn = options->trendLine;
  Dshare = std::make_shared<Dataset>(std::move(table));
  sInstruct = "1";
  sWindowName = "Verloop grootboekrekening #" + account + " over de tijd";
  OpenChart();
}

}  // namespace DeclaratiesADF
