/*
 * Checks the table of eight financial ratios per period that ADFanalyse computes from ledger
 * accounts and their lines. Most tests write a small database through RatioDb, run DSrgsRATIO or
 * its sibling DSbeneishMscore on it, and compare heads, cells and the banner text with values
 * worked out by hand; one test recomputes sums over the shared ledger fixture instead. The main
 * filter and the banner sExtraInfo are global, so the test fixture resets both around each test. A
 * test that needs a filter or an earlier banner sets it before asking for the table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_runner.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "database/table_sets.h"
#include "support/ledger_fixture.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"
#include "viewer/list_display.h"

using namespace sorvex;
using namespace sorvex::test;

namespace {

namespace ADF = DeclaratiesADF;

// In row order: row r of the table carries entry r - 1. DSbeneishMscore spells the last two
// differently.
const std::vector<std::string> kLabels = {"Current Ratio",
                                          "Quick Ratio",
                                          "Solvabiliteit",
                                          "Rentabiliteit eigen vermogen",
                                          "Rentabiliteit vreemd vermogen",
                                          "Rentabiliteit totaal vermogen",
                                          "Winst na belastingen (cumulatief)",
                                          "EBITDA (cumulatief)"};

// A period of nullopt is stored as NULL. The year comes last with a default, so that most lines
// can leave it out.
struct Line {
  std::string acc;
  std::optional<std::string> period;
  double amnt;
  std::string tp;
  std::string year = "2024";
};

// A working database of one company with the given accounts (number, RGS
// code per year) and lines.
class RatioDb {
 public:
  // Each account is stored once for each of the years, so eleven accounts over two years make 22
  // ledger rows. Lines keep their own year, and a line whose year is not in the list finds no
  // account to belong to.
  RatioDb(const std::vector<std::pair<std::string, std::optional<std::string>>>& accounts,
          const std::vector<Line>& lines, const std::vector<std::string>& years = {"2024"}) {
    // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(database::CreateTableSet(file(), database::TableSetKind::Financial), database::CreateOutcome::Complete);
    db::Connection c(file());
    for (const auto& y : years)
      for (const auto& [acc, rgs] : accounts)
        c.execute("INSERT INTO Grootboek (accID, leadReference, companyIdent, fiscalYear) VALUES (?, ?, 'A', ?)", acc,
                  rgs, y);
    for (const auto& l : lines)
      c.execute("INSERT INTO Transactieregels (accID, periodNumber, amnt, amntTp, companyIdent, fiscalYear) "
                "VALUES (?, ?, ?, ?, 'A', ?)",
                l.acc, l.period, l.amnt, l.tp, l.year);
  }
  std::filesystem::path file() const { return dir_ / "data.sqlite"; }
  // The object gets only the path, so the RatioDb has to stay alive until the query has run.
  ADFanalyse Analyse() const {
    ADFanalyse a;
    a.fDatabase = file();
    return a;
  }

 private:
  TempDir dir_;
};

// Rows and columns count from 1 and the heads are not among the rows, so entry 0 of the result is
// row 1.
std::vector<std::string> Column(const Dataset& ds, std::int64_t col) {
  std::vector<std::string> out;
  for (std::int64_t r = 1; r <= ds.rowcount; ++r) out.push_back(ds.GetCell(r, col));
  return out;
}

// Expected quotients pass through the same number formatting as plain cell texts, so that they can
// be compared as strings.
std::string N(double v) { return PlainNumber(v); }

class RgsRatios : public ::testing::Test {
 protected:
  // Clears what an earlier test may have left in the globals; TearDown does the same for the next
  // one, also when an ASSERT ended the test early.
  void SetUp() override {
    ADF::sExtraInfo.set("");
    LedgerFixture::SetFilter({}, {});
  }
  void TearDown() override {
    ADF::sExtraInfo.set("");
    LedgerFixture::SetFilter({}, {});
  }
};

const std::vector<std::pair<std::string, std::optional<std::string>>> kAccounts = {
    {"1000", "BLimKas"}, {"1100", "BEffAan"},   {"1200", "BVorDeb"},    {"1400", "BVrdVoo"},
    {"1600", "BSchCre"}, {"0800", "BEivGok"},   {"0900", "BLasAcl"},    {"8000", "WOmzNop"},
    {"4000", "WAfsAfs"}, {"4100", "WBelBel"},   {"4200", "WFbeRlsRls"},
};

// Amounts add up over the periods. By period 2 the liquid, securities, receivable and stock
// accounts hold 400 + 100 + 100 + 100 = 700 against a debt of 200, giving a current ratio of 3.5;
// the quick ratio leaves out the stock and gives 3. Profit is 1000 - 200 - 250 - 50 = 500, and
// adding the last three back gives an EBITDA of 1000. Period 10 raises both debt and stock by 200.
const std::vector<Line> kLines = {
    {"1000", "1", 300, "D"},  {"1100", "1", 100, "D"},  {"1400", "1", 100, "D"},  {"1600", "1", 200, "C"},
    {"0800", "1", 400, "C"},  {"0900", "1", 100, "C"},  {"1000", "2", 100, "D"},  {"1200", "2", 100, "D"},
    {"8000", "2", 1000, "C"}, {"4000", "2", 200, "D"},  {"4100", "2", 250, "D"},  {"4200", "2", 50, "D"},
    {"1600", "10", 200, "C"}, {"1400", "10", 200, "D"},
    // Another year on the same accounts: its own columns, never in 2024's.
    {"1000", "1", 5000, "D", "2023"}, {"1600", "1", 1000, "C", "2023"},
};

// Per period of 2024, the eight values worked out by hand from the lines.
const std::vector<std::vector<std::string>> kExpected2024 = {
    {N(500.0 / 200), N(400.0 / 200), N(-400.0 / -700), "0", "0", "0", "0", "0"},
    {N(700.0 / 200), N(600.0 / 200), N(-400.0 / -700), N(500.0 / 400), N(-50.0 / 300), N(450.0 / 700), "500", "1000"},
    {N(900.0 / 400), N(600.0 / 400), N(-400.0 / -900), N(500.0 / 400), N(-50.0 / 500), N(450.0 / 900), "500", "1000"},
};

TEST_F(RgsRatios, RatiosPerPeriodAreCumulativeWithinTheirYear) {
  RatioDb db(kAccounts, kLines, {"2023", "2024"});

  // One year chosen: the plain period heads, in the order of their numbers.
  LedgerFixture::SetFilter({}, {"2024"});
  Dataset ds = db.Analyse().DSrgsRATIO();
  // Sorting the periods as text would put P10 before P2.
  EXPECT_EQ(ds.sHead, (std::vector<std::string>{"Ratio", "P1", "P2", "P10"}));
  EXPECT_EQ(ds.stype, (std::vector<std::int64_t>{1, 2, 2, 2}));
  ASSERT_EQ(ds.rowcount, 8);
  EXPECT_EQ(Column(ds, 1), kLabels);
  for (std::int64_t p = 0; p < 3; ++p) EXPECT_EQ(Column(ds, p + 2), kExpected2024[p]) << ds.sHead[p + 1];
  EXPECT_EQ(ADF::sExtraInfo.get(), "");

  // Both years: each year's own columns; 2024 keeps its values, so lines
  // meet only the account of their own year.
  LedgerFixture::SetFilter({}, {});
  ds = db.Analyse().DSrgsRATIO();
  // With more than one year in the table, the year is added to each head. The single 2023 column
  // comes first, so the 2024 columns start at column 3.
  EXPECT_EQ(ds.sHead, (std::vector<std::string>{"Ratio", "P1 (2023)", "P1 (2024)", "P2 (2024)", "P10 (2024)"}));
  for (std::int64_t p = 0; p < 3; ++p) EXPECT_EQ(Column(ds, p + 3), kExpected2024[p]);
  // The 2023 lines alone give 5. Had they leaked into 2024, the comparison with the expected
  // values above would fail.
  EXPECT_EQ(Column(ds, 2)[0], N(5000.0 / 1000));

  // The other wording: equal cells but for the labels of rows 7 and 8.
  const Dataset other = db.Analyse().DSbeneishMscore();
  Dataset relabelled = ds;
  // sData is one flat list, row after row. With five columns, index 6 * 5 is the label cell of row
  // 7 and 7 * 5 that of row 8.
  relabelled.sData[6 * 5] = "Winst na belastingen (cummulatief)";
  relabelled.sData[7 * 5] = "EBITDA (cummulatief)";
  EXPECT_EQ(other.sHead, relabelled.sHead);
  EXPECT_EQ(other.sData, relabelled.sData);
}

// Stored periods are texts: 10, 2, 1, 12 must come out as 1, 2, 10, 12, and a text that is no
// number still gets its column. Without any line only the label column is left, but its eight rows
// remain.
TEST_F(RgsRatios, PeriodHeadsFollowTheNumbersOfTheirTexts) {
  struct Case {
    std::vector<std::string> stored;
    std::vector<std::string> heads;
  };
  for (const Case& k : {Case{{"10", "2", "1", "12"}, {"Ratio", "P1", "P2", "P10", "P12"}},
                        Case{{"3"}, {"Ratio", "P3"}},
                        Case{{}, {"Ratio"}},
                        Case{{"abc", "1", "202401"}, {"Ratio", "P1", "Pabc", "P202401"}}}) {
    std::vector<Line> lines;
    for (const auto& p : k.stored) lines.push_back({"1000", p, 1, "D"});
    RatioDb db({{"1000", "BLimKas"}}, lines);
    const Dataset ds = db.Analyse().DSrgsRATIO();
    EXPECT_EQ(ds.sHead, k.heads);
    EXPECT_EQ(ds.stype.size(), k.heads.size());
    EXPECT_EQ(ds.rowcount, 8);
    // The flat cell list must be full even where a ratio has no value, otherwise later cells would
    // shift to another row or column.
    EXPECT_EQ(ds.sData.size(), 8 * k.heads.size());
    EXPECT_EQ(Column(ds, 1), kLabels);
  }
}

// Row 2 is the sum of the liquid codes over a fixed debt of 100, so each
// case reads the balance of the "BLim" accounts per period.
TEST_F(RgsRatios, WhichLinesCountInAPeriod) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::optional<std::string>>> accounts;
    std::vector<Line> lines;
    std::map<std::string, std::string> quickRatio;  // head -> row 2
  };
  const std::pair<std::string, std::optional<std::string>> debt{"1600", "BSchCre"}, cash{"1000", "BLimKas"};
  // The debt falls in period 1 and counts from there on. The case with a period 0 uses its own
  // debt line in that period, because P0 would otherwise divide by zero.
  const Line debtLine{"1600", "1", 100, "C"};
  // Each expected value is the cash balance divided by 100. The lower-case d is taken off: 50 - 20
  // gives 0.3. With periods 0, 1 and abc, P0 holds 40 + 20 = 60, as abc counts as 0 there; P1 adds
  // 10 and reaches 0.7, and Pabc takes all three lines. The NULL period gets a column headed P,
  // yet its 20 is missing from that column too.
  const std::vector<Case> cases = {
      {"not D counts as credit", {debt, cash}, {debtLine, {"1000", "1", 50, "D"}, {"1000", "1", 20, "d"}},
       {{"P1", N(0.3)}}},
      {"codes in another case or after a blank count nowhere",
       {debt, cash, {"1001", " BLimKas"}, {"1002", "blimKas"}},
       {debtLine, {"1000", "1", 30, "D"}, {"1001", "1", 999, "D"}, {"1002", "1", 999, "D"}},
       {{"P1", N(0.3)}}},
      {"a later period is not in an earlier one", {debt, cash},
       {debtLine, {"1000", "1", 10, "D"}, {"1000", "2", 20, "D"}, {"1000", "10", 40, "D"}},
       {{"P1", N(0.1)}, {"P2", N(0.3)}, {"P10", N(0.7)}}},
      {"01 and 1 are two columns of the same period", {debt, cash},
       {debtLine, {"1000", "01", 10, "D"}, {"1000", "1", 20, "D"}},
       {{"P01", N(0.3)}, {"P1", N(0.3)}}},
      {"a period without number counts all, and in every period as 0", {debt, cash},
       {{"1600", "0", 100, "C"}, {"1000", "1", 10, "D"}, {"1000", "abc", 20, "D"}, {"1000", "0", 40, "D"}},
       {{"P0", N(0.6)}, {"P1", N(0.7)}, {"Pabc", N(0.7)}}},
      {"a line without period counts in none", {debt, cash},
       {debtLine, {"1000", "1", 10, "D"}, {"1000", std::nullopt, 20, "D"}},
       {{"P", N(0.1)}, {"P1", N(0.1)}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    RatioDb db(k.accounts, k.lines);
    const Dataset ds = db.Analyse().DSrgsRATIO();
    std::map<std::string, std::string> got;
    // Collected by head, so this test checks the set of columns and their values but not their
    // order.
    for (std::int64_t c = 2; c <= ds.colcount; ++c) got[ds.GetHead(c)] = ds.GetCell(2, c);
    EXPECT_EQ(got, k.quickRatio);
  }
}

// There is cash and revenue but no debt or equity, so the six ratios all divide by zero. Rows 7
// and 8 are sums, not quotients, and keep their 1000.
TEST_F(RgsRatios, AZeroDivisorLeavesAnEmptyCellAndSaysWhich) {
  RatioDb db({{"1000", "BLimKas"}, {"8000", "WOmzNop"}, {"4000", "WAfsAfs"}},
             {{"1000", "3", 1000, "D"}, {"8000", "3", 1000, "C"}});
  const Dataset ds = db.Analyse().DSrgsRATIO();
  // An undefined ratio is an empty text and not 0, which would read as a real outcome.
  EXPECT_EQ(Column(ds, 2), (std::vector<std::string>{"", "", "", "", "", "", "1000", "1000"}));
  // On screen the undefined ratios stay empty; a defined one shows as an amount.
  std::vector<std::string> shown;
  for (std::int64_t r = 1; r <= ds.rowcount; ++r) shown.push_back(viewer::DisplayText(ds.GetType(2), ds.GetCell(r, 2)));
  EXPECT_EQ(shown, (std::vector<std::string>{"", "", "", "", "", "", "1.000,00", "1.000,00"}));
  // The banner names the ratios in row order, separated by commas.
  EXPECT_EQ(ADF::sExtraInfo.get(),
            "Deler is 0, cellen leeg gelaten bij: Current Ratio, Quick Ratio, Solvabiliteit, Rentabiliteit eigen "
            "vermogen, Rentabiliteit vreemd vermogen, Rentabiliteit totaal vermogen");
}

// Only the code of account 9000 varies. No line is booked on it, so an account without a code is
// enough to raise the warning. The text set beforehand shows whether the banner was replaced or
// left alone.
TEST_F(RgsRatios, BannerForAccountsWithoutCode) {
  struct Case {
    const char* name;
    std::optional<std::string> code;
    bool beneish;
    std::string before, after;
  };
  const std::string warning = analysis::kMissingRgsWarning;
  for (const Case& k : {Case{"no code", std::nullopt, false, "", warning},
                        Case{"blanks only", "  ", false, "oud", warning},
                        Case{"a tab is a code", "\t", false, "oud", "oud"},
                        Case{"all coded keeps the text", "WOvb", false, "oud", "oud"},
                        Case{"the other wording never checks", std::nullopt, true, "oud", "oud"}}) {
    SCOPED_TRACE(k.name);
    RatioDb db({{"1000", "BLimKas"}, {"1600", "BSchCre"}, {"0800", "BEivGok"}, {"9000", k.code}},
               {{"1000", "1", 100, "D"}, {"1600", "1", 50, "C"}, {"0800", "1", 50, "C"}});
    ADF::sExtraInfo.set(k.before);
    const Dataset ds = k.beneish ? db.Analyse().DSbeneishMscore() : db.Analyse().DSrgsRATIO();
    // Rows 4 to 6 divide by nonzero balances here, so only the code check speaks.
    EXPECT_EQ(Column(ds, 2)[0], "2");
    EXPECT_EQ(ADF::sExtraInfo.get(), k.after);
  }
}

// Two kinds of failure: a file that is not there gives an empty table, while a statement the
// database rejects throws. The two wordings differ in the first kind, as only DSrgsRATIO reports
// it.
TEST_F(RgsRatios, FailurePaths) {
  TempDir dir;
  {
    NotifierRecorder rec;
    ADFanalyse a;
    a.fDatabase = dir / "missing.sqlite";
    const Dataset ds = a.DSrgsRATIO();
    EXPECT_EQ(ds.colcount, 0);
    EXPECT_EQ(ds.rowcount, 0);
    ASSERT_EQ(rec.messages().size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(rec.messages()[0].rfind("Fout bij openen database: ", 0), 0u);
    // The warning is set even though no account could be read.
    EXPECT_EQ(ADF::sExtraInfo.get(), analysis::kMissingRgsWarning);
  }
  {
    // The block before leaves the warning in the global banner. It has to go, or the two later
    // checks for an empty banner would fail on the old text.
    ADF::sExtraInfo.set("");
    NotifierRecorder rec;
    ADFanalyse a;
    a.fDatabase = dir / "missing.sqlite";
    EXPECT_EQ(a.DSbeneishMscore().colcount, 0);
    EXPECT_TRUE(rec.messages().empty());
    EXPECT_EQ(ADF::sExtraInfo.get(), "");
  }
  {
    // A database without the ledger: the statement fails and the failure
    // reaches the caller, with no banner set.
    { db::Connection c(dir / "bare.sqlite"); c.exec("CREATE TABLE Transactieregels (periodNumber TEXT)"); }
    ADFanalyse a;
    a.fDatabase = dir / "bare.sqlite";
    NotifierRecorder rec;
    EXPECT_THROW(a.DSrgsRATIO(), db::Error);
    EXPECT_EQ(ADF::sExtraInfo.get(), "");
  }
}

// The administration of two companies and two years: rows 1, 2 and 7 per
// column agree with plain sums over the lines, under each main filter.
TEST_F(RgsRatios, AgreesWithSumsOverTheLines) {
  LedgerFixture f;
  for (const auto& [e, y] : kFilterCases) {
    LedgerFixture::SetFilter(e, y);
    const Dataset ds = f.Analyse().DSrgsRATIO();
    std::set<std::string> years;
    // Which years pass the filter decides the form of the heads: with one year they carry the
    // period only, with more the year as well.
    for (const auto& l : f.lines)
      if (f.Passes(l.company, l.year)) years.insert(l.year);
    // Guards against a table without period columns, for which the loop below would check nothing.
    ASSERT_GT(ds.colcount, 1);
    for (std::int64_t col = 2; col <= ds.colcount; ++col) {
      const std::string head = ds.GetHead(col);
      std::string period = head.substr(1), year = *years.begin();
      if (years.size() > 1) {
        // For "P10 (2024)" the blank is at position 3: two characters from position 1 give 10, and
        // four from position 5 give 2024.
        const auto open = head.find(" (");
        period = head.substr(1, open - 1);
        year = head.substr(open + 2, 4);
      }
      SCOPED_TRACE(head);
      std::map<std::string, double> s;
      for (const auto& l : f.lines) {
        // Lines up to and including the column's period count, compared as numbers. std::stoi
        // throws on a text without a leading number, so the periods in the fixture must be
        // numeric.
        if (!f.Passes(l.company, l.year) || l.year != year || !l.acc || std::stoi(l.period) > std::stoi(period))
          continue;
        // The key includes company and year, since the same account number can have another code
        // elsewhere. Lines whose account is unknown or has no code are left out of the sums.
        const auto rgs = f.ledgerRgs.find({*l.acc, l.company, l.year});
        if (rgs == f.ledgerRgs.end() || !rgs->second) continue;
        for (const char* code : {"BLim", "BVor", "BSch", "W"})
          if (rgs->second->starts_with(code)) s[code] += l.Signed();
      }
      // The margin is relative for large values and never below 1e-9: at 5,000,000 a difference of
      // 0.005 still passes.
      const auto near = [](const std::string& cell, double v) {
        return std::fabs(Num(cell) - v) <= 1e-9 * std::max(1.0, std::fabs(v));
      };
      // Credits count as negative, hence the minus before the debt. Rows 1 and 2 are held to the
      // same quotient, which works only while the fixture's ledger has no stock balance that would
      // lift row 1 above row 2.
      EXPECT_TRUE(near(ds.GetCell(1, col), (s["BLim"] + s["BVor"]) / -s["BSch"])) << ds.GetCell(1, col);
      EXPECT_TRUE(near(ds.GetCell(2, col), (s["BLim"] + s["BVor"]) / -s["BSch"])) << ds.GetCell(2, col);
      EXPECT_TRUE(near(ds.GetCell(7, col), -s["W"])) << ds.GetCell(7, col);
    }
  }
}

// EBITDA is the profit after tax with taxes, the financial result and
// depreciation added back: what the revenue leaves after the other costs.
// Every case has all three non-zero; the last has interest income too, which
// the financial result nets against the interest paid.
TEST_F(RgsRatios, EbitdaAddsBackTaxesFinancialResultAndDepreciation) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> accounts = {
      {"8000", "WOmzNop"}, {"4500", "WBedHui"}, {"4000", "WAfsAfs"}, {"4100", "WBelBel"},
      {"4200", "WFbeRlsRls"}, {"4210", "WFbeRlsOrb"}, {"1000", "BLimKas"}, {"1600", "BSchCre"}};
  struct Case {
    const char* name;
    std::vector<Line> lines;
    double profitAfterTax, ebitda;
  };
  // In the first case 30000 - 13000 - 7986 - 1599.33 - 2616.70 leaves 4797.97, and adding the last
  // three back gives 17000. Received interest of 300 raises the profit but not the EBITDA. In the
  // loss case the refund and net interest are taken off again: -730 - 120 - 50 + 400 = -500, which
  // is 1000 - 1500.
  const Case cases[] = {
      {"a year as the 2017 file has it",
       {{"8000", "1", 30000, "C"}, {"4500", "1", 13000, "D"}, {"4000", "1", 7986, "D"}, {"4100", "1", 1599.33, "D"},
        {"4200", "1", 2616.70, "D"}, {"1000", "1", 4797.97, "D"}},
       4797.97, 17000},
      {"interest received beside interest paid",
       {{"8000", "1", 30000, "C"}, {"4500", "1", 13000, "D"}, {"4000", "1", 7986, "D"}, {"4100", "1", 1599.33, "D"},
        {"4200", "1", 2616.70, "D"}, {"4210", "1", 300, "C"}, {"1000", "1", 5097.97, "D"}},
       5097.97, 17000},
      {"a loss, a tax refund and more interest received than paid",
       {{"8000", "1", 1000, "C"}, {"4500", "1", 1500, "D"}, {"4000", "1", 400, "D"}, {"4100", "1", 120, "C"},
        {"4200", "1", 10, "D"}, {"4210", "1", 60, "C"}, {"1600", "1", 730, "D"}},
       -730, -500},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RatioDb db(accounts, k.lines);
    // Both wordings must give the same amounts; the label in the failure message tells which of
    // them was wrong.
    for (const Dataset& ds : {db.Analyse().DSrgsRATIO(), db.Analyse().DSbeneishMscore()}) {
      ASSERT_EQ(ds.rowcount, 8);
      // All lines are in period 1, so there is one value column beside the labels.
      ASSERT_EQ(ds.colcount, 2);
      EXPECT_NEAR(Num(ds.GetCell(7, 2)), k.profitAfterTax, 1e-9);
      EXPECT_NEAR(Num(ds.GetCell(8, 2)), k.ebitda, 1e-9) << ds.GetCell(8, 1);
    }
  }
}

// Sums of cents come out as cents: the test adds them as whole cents, the
// table's texts must be those decimals, not a double's binary tail.
TEST_F(RgsRatios, ProfitAndEbitdaAreExactDecimals) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> accounts = {
      {"8000", "WOmzNop"}, {"4500", "WBedHui"}, {"4000", "WAfsAfs"}, {"4100", "WBelBel"},
      {"4200", "WFbeRlsRls"}, {"1000", "BLimKas"}, {"1600", "BSchCre"}, {"0500", "BEivKap"}};
  // Amounts such as 30000.10 and 13000.20 have no exact binary form, so plain adding of doubles
  // can leave a tail. The small lines on cash and debt, with the equity, keep debits and credits
  // equal and the divisors nonzero.
  const std::vector<Line> lines = {{"8000", "1", 30000.10, "C"}, {"4500", "1", 13000.20, "D"}, {"4000", "1", 7986.03, "D"},
                                   {"4100", "1", 1599.33, "D"},  {"4200", "1", 2616.71, "D"},  {"1000", "1", 4797.83, "D"},
                                   {"1000", "1", 0.1, "D"},      {"1600", "1", 0.3, "C"},      {"0500", "1", 4797.63, "C"}};
  // Comes to 479783 cents, so 4797.83; the EBITDA below comes to 1699990 cents, so 16999.9.
  const long long profit = 3000010 - 1300020 - 798603 - 159933 - 261671;  // cents
  const long long ebitda = profit + 159933 + 261671 + 798603;
  // Turns cents into the shortest decimal text: 1699990 becomes 16999.90 and then 16999.9. Whole
  // amounts skip the block, so their own zeros stay. The amount must not be negative, as the
  // remainder would then bring its own minus sign.
  const auto text = [](long long cents) {
    std::string t = std::to_string(cents / 100);
    if (cents % 100) {
      // A remainder below ten needs the extra zero: 5 cents are .05, not .5.
      t += "." + std::string(cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
      while (t.back() == '0') t.pop_back();
    }
    return t;
  };
  RatioDb db(accounts, lines);
  const Dataset ds = db.Analyse().DSrgsRATIO();
  ASSERT_EQ(ds.rowcount, 8);
  // Compared as text and without a margin, unlike the test before, because a tolerance would hide
  // the very tail this test looks for.
  EXPECT_EQ(ds.GetCell(7, 2), text(profit));
  EXPECT_EQ(ds.GetCell(8, 2), text(ebitda));
}

}  // namespace
