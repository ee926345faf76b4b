#pragma once
// The course of one ledger account over time: per date the day's balance
// or the running balance, as the table the chart window draws (columns
// "Date" and "Data").
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/dataset.h"
#include "core/db.h"
#include "core/guarded.h"

namespace sorvex::viewer {

inline constexpr const char* kChartFailure = "Fout opgetreden. Probeer met andere datuminstelling";

// The answer of the chart options dialog: the date column, "|", then
// "true"/"false" for changing the sign, the trend line and cumulative.
struct ChartOptions {
  std::string dateColumn;  // "trDt" or "effDate"
  bool changeSign = false;
  bool trendLine = false;
  bool cumulative = false;
};
// Nothing when the answer does not have that form.
std::optional<ChartOptions> ParseChartOptions(std::string_view answer);

// A chart value as the chart table holds it: plain, without the binary
// noise of adding cents.
std::string ChartNumber(double value);

// The chart table of a shown result: its "Saldo" summed per text of the
// chosen date column (ignoring case; a date with a time counts as its
// day), ascending, signed and cumulated as the options say.
Dataset ChartInputFromResult(const Dataset& shown, const ChartOptions& options);

struct DaySum {
  std::optional<std::string> date;  // as stored; NULL when the line has none
  double sum = 0;                   // debit lines positive, the others negative
};

// The account's lines summed per value of the date column, in date order,
// under the main filter and, when one is given, of that administration only.
// Throws db::Error when the query fails.
std::vector<DaySum> LedgerDaySums(db::Connection& c, const std::string& account, const std::string& dateColumn,
                                  const std::string& company = {});

class ChartDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The chart table of the day sums, one point per day (a date with a time is
// its day); a single day gets a second point on 31 December of its year.
// Throws ChartDataError for an empty or unreadable date.
Dataset BuildLedgerChart(const std::vector<DaySum>& sums, const ChartOptions& options);

}  // namespace sorvex::viewer

namespace DeclaratiesADF {

// The title the chart window writes above the plot: the account number and
// name of a ledger chart, the list's name for a chart of a list.
inline sorvex::Guarded<std::string> sChartTitle;

// From the working database (fromList false): asks for the chart options,
// builds the course of the account and opens the chart window. From the
// list (true): opens the chart window on the table already in DsInput.
// A company narrows the account to that administration's account.
void ShowGraph(const std::string& account, bool fromList, const std::string& company = {});

}  // namespace DeclaratiesADF
