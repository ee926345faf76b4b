/*
 * Checks the chart of a ledger account from the options answer to the window that shows it. The
 * first tests call the parser and the table builder directly with made-up day sums. The
 * ChartDatabase tests go through ShowGraph, which asks for options, sums the lines of the account
 * per day and hands the table over in global slots; recorders take the place of the windows and
 * the messages. Because those slots and the data directory are shared by the whole program, the
 * fixture sets them before each test. The last test charts a table supplied by the caller, without
 * a database.
 */
#include "viewer/ledger_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"
#include "viewer/drill_test_support.h"

using namespace sorvex;
using namespace sorvex::test;
using namespace sorvex::viewer;

namespace {

using ChartRows = std::vector<std::vector<std::string>>;

ChartRows RowsOf(const Dataset& d) {
  ChartRows out;
  for (std::int64_t r = 1; r <= d.rowcount; ++r) out.push_back({d.GetCell(r, 1), d.GetCell(r, 2)});
  return out;
}

// Fixes the date column and switches the trend line off, since the table builder tests vary only
// the sign and the running total. The third value is the trend line, not the running total.
ChartOptions Options(bool sign, bool cumulative) { return {"trDt", sign, false, cumulative}; }

}  // namespace

TEST(LedgerChart, OptionsAnswer) {
  // Column and flags are read without regard to case, but the column comes back in the spelling of
  // the database.
  const auto o = ParseChartOptions("EFFDATE|TRUE|false|True");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->dateColumn, "effDate");
  EXPECT_TRUE(o->changeSign);
  EXPECT_FALSE(o->trendLine);
  EXPECT_TRUE(o->cumulative);
  // The empty part after the last bar still counts as the fourth part, so this answer is valid and
  // its flags are merely off.
  const auto p = ParseChartOptions("trDt|ja|1|");
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->changeSign || p->trendLine || p->cumulative) << "only \"true\" means yes";
  // An answer needs exactly four parts and a known date column. Three or five parts fail, and
  // "1|2|3|4" has the right number but no such column.
  for (const char* bad : {"", "trDt", "trDt|true|true", "trDt|true|true|true|true", "Datum|true|true|true",
                          "1|2|3|4"})
    EXPECT_FALSE(ParseChartOptions(bad)) << bad;
}

TEST(LedgerChart, DaySumsPerDayOrRunning) {
  // The negative middle sum tells both modes apart: per day it stays -30, while the running total
  // goes 100, 70, 120. Changing the sign negates either result.
  const std::vector<DaySum> sums = {{"2023-01-10", 100}, {"2023-02-10", -30}, {"2023-03-10", 50}};
  struct Case { bool sign, cumulative; std::vector<std::string> want; };
  const std::vector<Case> cases = {
      {false, true, {"100", "70", "120"}},
      {false, false, {"100", "-30", "50"}},
      {true, true, {"-100", "-70", "-120"}},
      {true, false, {"-100", "30", "-50"}},
  };
  for (const auto& c : cases) {
    const Dataset t = BuildLedgerChart(sums, Options(c.sign, c.cumulative));
    ASSERT_EQ(t.colcount, 2);
    EXPECT_EQ(t.GetHead(1), "Date");
    EXPECT_EQ(t.GetType(1), kTypeDate);
    EXPECT_EQ(t.GetHead(2), "Data");
    EXPECT_EQ(t.GetType(2), kTypeAmount);
    EXPECT_EQ(RowsOf(t), (ChartRows{{"2023-01-10", c.want[0]}, {"2023-02-10", c.want[1]}, {"2023-03-10", c.want[2]}}));
  }
  // Cents stay cents however many are added.
  std::vector<DaySum> cents;
  // The day is padded to two digits because the builder refuses other date forms. 0.1 has no exact
  // binary form, so repeated addition of doubles can drift; the 28th running total must still read
  // exactly 2.8.
  for (int d = 1; d <= 28; ++d) cents.push_back({"2023-02-" + std::string(d < 10 ? "0" : "") + std::to_string(d), 0.1});
  EXPECT_EQ(BuildLedgerChart(cents, Options(false, true)).GetCell(28, 2), "2.8");
}

TEST(LedgerChart, OneDateGetsASecondPointAtTheEndOfItsYear) {
  // With a single date the builder repeats the amount on 31 December of that year, so the chart
  // has two points.
  EXPECT_EQ(RowsOf(BuildLedgerChart({{"2023-05-17", 250}}, Options(false, true))),
            (ChartRows{{"2023-05-17", "250"}, {"2023-12-31", "250"}}));
  // The second point is added even when the only date is already 31 December, giving the same row
  // twice. The changed sign applies to both.
  EXPECT_EQ(RowsOf(BuildLedgerChart({{"2023-12-31", 250}}, Options(true, false))),
            (ChartRows{{"2023-12-31", "-250"}, {"2023-12-31", "-250"}}));
  // Without sums there is no date to extend, so the table stays empty.
  EXPECT_EQ(BuildLedgerChart({}, Options(false, true)).rowcount, 0);
}

TEST(LedgerChart, EmptyOrUnreadableDatesFail) {
  // The bad date follows a good one, so one unusable line must fail the whole table instead of
  // being skipped. 30 February is refused with and without a time, and a valid day followed by
  // anything but a time is refused too.
  for (const std::optional<std::string>& date :
       std::vector<std::optional<std::string>>{std::nullopt, "", "2023-02-30", "17-05-2023", "2023-02-30T10:00:00",
                                               "2023-01-01X"})
    EXPECT_THROW(BuildLedgerChart({{"2023-01-01", 1}, {date, 2}}, Options(false, true)), ChartDataError);
}

namespace {

// A working database with the lines of one account over a few dates.
class ChartDatabase : public ::testing::Test {
 protected:
  // Points the program at a temporary directory with its own data.sqlite and clears the filters,
  // which would otherwise carry over from an earlier test and limit the sums.
  void SetUp() override {
    oldData_ = DECLenFUNCTIES::fappDATA;
    DECLenFUNCTIES::fappDATA = dir_.path();
    DeclaratiesADF::sFILTERentity = std::string();
    DeclaratiesADF::sFILTERyear = std::string();
    DeclaratiesADF::bTrendLineOn = false;
    ASSERT_EQ(database::CreateTableSet(dir_ / "data.sqlite", database::TableSetKind::Financial),
              database::CreateOutcome::Complete);
    db::Connection c(dir_ / "data.sqlite");
    // Debit adds and credit subtracts, so 10 January on account 1000 gives 80 + 20 - 30 = 70. One
    // line lacks effDate, one belongs to the company B'2, and the 999 on account 2000 must not
    // show up in the sums of 1000.
    c.exec("INSERT INTO Transactieregels (accID, trDt, effDate, amnt, amntTp, companyIdent, fiscalYear) VALUES "
           "('1000', '2023-01-10', '2023-01-09', 80, 'D', 'A', '2023'),"
           "('1000', '2023-01-10', '2023-01-09', 20, 'D', 'A', '2023'),"
           "('1000', '2023-01-10', '2023-01-09', 30, 'C', 'A', '2023'),"
           "('1000', '2023-02-10', NULL, 100, 'C', 'A', '2023'),"
           "('1000', '2023-03-10', '2023-03-10', 50, 'D', 'B''2', '2023'),"
           "('1000', '2024-03-10', '2024-03-10', 5, 'D', 'A', '2024'),"
           "('2000', '2023-01-10', '2023-01-10', 999, 'D', 'A', '2023')");
  }
  // Runs before dir_ is destroyed, so the global path no longer points at the temporary directory
  // once that is gone.
  void TearDown() override {
    DECLenFUNCTIES::fappDATA = oldData_;
    DeclaratiesADF::sFILTERentity = std::string();
    DeclaratiesADF::sFILTERyear = std::string();
  }
  TempDir dir_;
  std::filesystem::path oldData_;
};

}  // namespace

TEST_F(ChartDatabase, CourseOfAnAccount) {
  DrillRecorders rec;
  NotifierRecorder said;
  // The parts are date column, sign, trend line and running total, so this asks for a trend line
  // over a running total.
  rec.windows->chartAnswer = "trDt|false|true|true";
  DeclaratiesADF::ShowGraph("1000", false);
  EXPECT_EQ(rec.windows->optionQuestions, 1);
  ASSERT_EQ(rec.windows->shown.size(), 1u);
  const Shown& s = rec.windows->shown[0];
  EXPECT_EQ(s.window, "chart");
  EXPECT_EQ(s.title, "Verloop grootboekrekening #1000 over de tijd");
  EXPECT_EQ(s.instruct, "1");
  EXPECT_TRUE(s.trendLine);
  // The day sums 70, -100, 50 and 5 run on to 70, -30, 20 and 25. Without a filter the lines of
  // both companies and both years count together.
  EXPECT_EQ(RowsOf(*s.result),
            (ChartRows{{"2023-01-10", "70"}, {"2023-02-10", "-30"}, {"2023-03-10", "20"}, {"2024-03-10", "25"}}));
  EXPECT_TRUE(said.messages().empty());
}

TEST_F(ChartDatabase, TheMainFilterLimitsTheSums) {
  DrillRecorders rec;
  // The quote in B'2 must survive the building of the condition. Only the line of 50 passes both
  // filters, and with the sign changed it becomes -50. As a single date it also gets the point at
  // the end of 2023, though no running total was asked for.
  DeclaratiesADF::sFILTERentity = DeclaratiesADF::BuildInCondition("companyIdent", {"B'2"});
  DeclaratiesADF::sFILTERyear = DeclaratiesADF::BuildInCondition("fiscalYear", {"2023"});
  rec.windows->chartAnswer = "trDt|true|false|false";
  DeclaratiesADF::ShowGraph("1000", false);
  ASSERT_EQ(rec.windows->shown.size(), 1u);
  EXPECT_FALSE(rec.windows->shown[0].trendLine);
  EXPECT_EQ(RowsOf(*rec.windows->shown[0].result), (ChartRows{{"2023-03-10", "-50"}, {"2023-12-31", "-50"}}));
}

// The readers store an xs:dateTime whole: such a line counts on its day,
// with the lines of that day stored without a time or with another one.
TEST_F(ChartDatabase, ADateWithATimeCountsOnItsDay) {
  {
    db::Connection c(dir_ / "data.sqlite");
    // Three spellings of 10 January must fall on one day: 10 + 5 - 1 = 14. With 2 on the 9th and
    // -4 on 1 February the running total is 2, 16, 12. The effDate values hold the same days
    // without a time, so both columns must give the same chart.
    c.exec("INSERT INTO Transactieregels (accID, trDt, effDate, amnt, amntTp, companyIdent, fiscalYear) VALUES "
           "('3000', '2017-01-10T10:30:00', '2017-01-10', 10, 'D', 'A', '2017'),"
           "('3000', '2017-01-10', '2017-01-10', 5, 'D', 'A', '2017'),"
           "('3000', '2017-01-10 08:00', '2017-01-10', 1, 'C', 'A', '2017'),"
           "('3000', '2017-01-09T23:59:59+01:00', '2017-01-09', 2, 'D', 'A', '2017'),"
           "('3000', '2017-02-01T00:00:00', '2017-02-01', 4, 'C', 'A', '2017')");
  }
  const struct {
    const char* answer;
    ChartRows rows;
  } cases[] = {
      {"trDt|false|false|true", {{"2017-01-09", "2"}, {"2017-01-10", "16"}, {"2017-02-01", "12"}}},
      {"trDt|true|false|false", {{"2017-01-09", "-2"}, {"2017-01-10", "-14"}, {"2017-02-01", "4"}}},
      {"effDate|false|false|true", {{"2017-01-09", "2"}, {"2017-01-10", "16"}, {"2017-02-01", "12"}}},
  };
  for (const auto& c : cases) {
    // New recorders for each case keep the count of shown windows at one and the messages
    // separate.
    DrillRecorders rec;
    NotifierRecorder said;
    rec.windows->chartAnswer = c.answer;
    DeclaratiesADF::ShowGraph("3000", false);
    ASSERT_EQ(rec.windows->shown.size(), 1u) << c.answer;
    EXPECT_EQ(RowsOf(*rec.windows->shown[0].result), c.rows) << c.answer;
    EXPECT_TRUE(said.messages().empty()) << c.answer;
  }
}

TEST_F(ChartDatabase, ALineWithoutTheChosenDateStopsTheChart) {
  DrillRecorders rec;
  NotifierRecorder said;
  // The line of 10 February has no effDate. Leaving it out would chart a wrong total, so the user
  // gets the failure message and no chart.
  rec.windows->chartAnswer = "effDate|false|false|true";
  DeclaratiesADF::ShowGraph("1000", false);
  EXPECT_TRUE(rec.windows->shown.empty());
  EXPECT_EQ(said.messages(), (std::vector<std::string>{kChartFailure}));
}

TEST_F(ChartDatabase, NoChartWithoutDataOrWithoutAnAnswer) {
  DrillRecorders rec;
  NotifierRecorder said;
  auto earlier = std::make_shared<Dataset>(MarkedResult("eerder"));
  DeclaratiesADF::Dshare = earlier;

  // Closed without an answer: a stale answer of another dialog is not used.
  DeclaratiesADF::sVALUE = "trDt|false|false|true";
  rec.windows->chartAnswer = "";
  DeclaratiesADF::ShowGraph("1000", false);
  EXPECT_TRUE(rec.windows->shown.empty());
  EXPECT_TRUE(said.messages().empty());

  // An answer of another form.
  rec.windows->chartAnswer = "Ja";
  DeclaratiesADF::ShowGraph("1000", false);
  EXPECT_TRUE(rec.windows->shown.empty());
  EXPECT_EQ(said.messages(), (std::vector<std::string>{kChartFailure}));

  // No working database: no question, no chart on the earlier table.
  DECLenFUNCTIES::fappDATA = dir_ / "elders";
  // The answer is valid again, so only the missing database can stop the chart. The count of
  // questions stays at 2, from the two calls above, which shows that the database is tried before
  // the dialog opens.
  rec.windows->chartAnswer = "trDt|false|false|true";
  DeclaratiesADF::ShowGraph("1000", false);
  EXPECT_TRUE(rec.windows->shown.empty());
  EXPECT_EQ(rec.windows->optionQuestions, 2);
  ASSERT_EQ(said.messages().size(), 2u);
  // rfind from position 0 tests for a prefix, because the rest of the message depends on the
  // database error.
  EXPECT_EQ(said.messages()[1].rfind("Databasefout: ", 0), 0u);
  // None of the three failed attempts may replace the table that was handed over earlier.
  EXPECT_EQ(DeclaratiesADF::Dshare.get(), earlier);
}

TEST_F(ChartDatabase, AnAccountWithoutLinesChartsAnEmptyTableAndAFailingWindowSaysSo) {
  DrillRecorders rec;
  NotifierRecorder said;
  // The recorder notes the window and then reports that it did not open. The message thus comes
  // from the window, not from the account without lines, whose empty table still has its two
  // columns.
  rec.windows->chartOpens = false;
  DeclaratiesADF::ShowGraph("9999", false);
  ASSERT_EQ(rec.windows->shown.size(), 1u);
  EXPECT_EQ(rec.windows->shown[0].result->colcount, 2);
  EXPECT_EQ(rec.windows->shown[0].result->rowcount, 0);
  EXPECT_EQ(said.messages(), (std::vector<std::string>{kChartFailure}));
}

TEST(LedgerChartList, ChartsTheCallersTableUnderTheCallersTitle) {
  DrillRecorders rec;
  auto table = std::make_shared<Dataset>();
  table->AddHead("Date", kTypeDate);
  table->AddHead("Data", kTypeAmount);
  table->AddRow({"2023-01-01", "5"});
  // With true as second argument ShowGraph takes the table from DsInput, and title and trend line
  // from the slots as the caller set them. No options are asked, because the table is already
  // complete.
  DeclaratiesADF::DsInput = table;
  DeclaratiesADF::sWindowName = "Verloop grafische mutaties - op basis (x)";
  DeclaratiesADF::sInstruct = "1";
  DeclaratiesADF::bTrendLineOn = true;
  DeclaratiesADF::ShowGraph("", true);
  EXPECT_EQ(rec.windows->optionQuestions, 0);
  ASSERT_EQ(rec.windows->shown.size(), 1u);
  EXPECT_EQ(rec.windows->shown[0].result, table) << "the same table, not a copy";
  EXPECT_EQ(rec.windows->shown[0].title, "Verloop grafische mutaties - op basis (x)");
  EXPECT_TRUE(rec.windows->shown[0].trendLine);
}
