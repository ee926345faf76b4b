/*
 * Checks that a shown result becomes chart input by adding up its amounts per day of the chosen
 * date column, with the days in order, a choice of sign and an optional running total.
 */
#include <gtest/gtest.h>

#include "viewer/ledger_chart.h"

using namespace sorvex::viewer;
using Rows = std::vector<std::vector<std::string>>;

namespace {

Rows RowsOf(const Dataset& t) {
  Rows rows;
  for (std::int64_t r = 1; r <= t.rowcount; ++r) rows.push_back({t.GetCell(r, 1), t.GetCell(r, 2)});
  return rows;
}

TEST(ChartInput, FromAShownResult) {
  Dataset shown;
  shown.AddHead("accID", 4);
  shown.AddHead("TRDT", 3);
  shown.AddHead("effDate", 3);
  shown.AddHead("saldo", 2);
  for (const auto& r : Rows{{"1", "2024-02-01", "2024-01-01", "10.1"},
                            {"1", "2024-01-15", "2024-01-01", "-3"},
                            {"1", "2024-02-01", "2024-03-01", "0.2"},
                            {"1", "2024-01-15", "2024-03-01", "x"},
                            // A date with a time counts on its day.
                            {"1", "2024-02-01T09:15:00", "2024-03-01 12:00", "1"}})
    shown.AddRow(std::vector<std::string>(r.begin(), r.end()));
  // By trDt, 2024-02-01 gets 10.1 + 0.2 + 1 = 11.3, while the text x adds nothing to the -3 of
  // 2024-01-15. The last flag makes it run on: -3 + 11.3 = 8.3. By effDate with all flags set, 7.1
  // and 1.2 change sign and run on to -8.3.
  const struct {
    ChartOptions options;
    Rows rows;
  } cases[] = {
      {{"trDt", false, false, false}, {{"2024-01-15", "-3"}, {"2024-02-01", "11.3"}}},
      {{"trDt", false, false, true}, {{"2024-01-15", "-3"}, {"2024-02-01", "8.3"}}},
      {{"effDate", true, true, true}, {{"2024-01-01", "-7.1"}, {"2024-03-01", "-8.3"}}},
  };
  for (const auto& c : cases) {
    const Dataset t = ChartInputFromResult(shown, c.options);
    EXPECT_EQ(t.sHead, (std::vector<std::string>{"Date", "Data"}));
    EXPECT_EQ(t.stype, (std::vector<std::int64_t>{3, 2}));
    EXPECT_EQ(RowsOf(t), c.rows) << c.options.dateColumn << c.options.cumulative;
  }
  // Without the asked date column one row remains, with an empty date and amount 0.
  Dataset none;
  none.AddHead("x", 1);
  none.AddRow({"a"});
  EXPECT_EQ(RowsOf(ChartInputFromResult(none, {"trDt", false, false, true})), (Rows{{"", "0"}}));
}

}  // namespace
