/*
 * Tests how journal lines get their risk flags and score, first through ScoreLine on single lines
 * with a hand-made RiskContext, then through BuildRiskClassification on a database. The settings
 * travel as one text record: the first group parses it with Context, the second puts it in the
 * global sSHARE with ShareScope before the run. RiskRows reads the written table back for
 * comparison. The last test checks that the results stored for the summaries agree with the table
 * after each run and lose that status when the table changes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/analysis_indexes.h"
#include "analysis/risk_classification.h"
#include "core/module_state.h"
#include "support/fraud_fixture.h"
#include "support/notifier_scope.h"
#include "support/settings_fixture.h"

using namespace sorvex::test;
using namespace sorvex::analysis;
namespace ADF = DeclaratiesADF;

namespace {

// Weights by powers of two, so a score shows which flags it adds up.
constexpr const char* kAllOn =
    "feestdag|true|sign|true|round|true|weekend|true|zterm|true|z2|true|dagb|true|amnt|true|rare|true|date|B|"
    "dagbTpM|true|dagbTpZ|true|fct_feestdag|1|fct_sign|2|fct_round|4|fct_weekend|8|fct_zterm|16|fct_dagb|32|"
    "fct_amnt|64|fct_rare|128|fct_zscore1|256|fct_zscore2|512|fct_zscore3|1024|amntsize|50000";

// Every row of the table, z2_abs to six decimals.
std::vector<std::vector<std::string>> RiskRows(FraudDb& db) {
  // The order of the columns matters to the tests: index 8 is Words and index 15 is RiskScore. Six
  // decimals make z2_abs comparable as text.
  std::vector<std::vector<std::string>> out;
  auto st = db.Open().prepare(
      "SELECT trRowID, printf('%.6f', z2_abs), flag_Z2, flag_Round, roundScore, flag_jrnID, flag_sign, flag_words, "
      "Words, amnt, flag_weekend, flag_holiday, flag_error, flag_amnt, flag_rare, RiskScore FROM "
      "RisicoclassificatieTR ORDER BY trRowID");
  while (st.step()) {
    std::vector<std::string> row;
    // The bound equals the number of selected columns; a column added to the query needs a higher
    // bound too.
    for (int i = 0; i < 16; ++i) row.push_back(st.getText(i));
    out.push_back(std::move(row));
  }
  return out;
}

// Clears the global in the destructor, so the record also disappears when a failing ASSERT leaves
// the test early.
struct ShareScope {
  explicit ShareScope(std::string s) { ADF::sSHARE = std::move(s); }
  ~ShareScope() { ADF::sSHARE = std::string(); }
};

// Fills in the settings only. Statistics, terms and holidays stay empty until a test adds them, so
// the tests that need them cannot fire by accident.
RiskContext Context(const std::string& record) {
  RiskContext cx;
  cx.settings = ReadRiskSettings(record);
  return cx;
}

}  // namespace

TEST(RiskScoring, RoundLevels) {
  // The level follows divisibility, not size: 150000 is larger than 100000 but scores 3 instead of
  // 4, and 2500 scores 0 where 5000 scores 2. Decimals do not count, so 1000.75 is level 1 like
  // 1000.
  const std::vector<std::pair<double, std::int64_t>> cases = {
      {100000, 4}, {150000, 3}, {15000, 2}, {5000, 2},    {2500, 0},   {1000.75, 1},
      {999.99, 0}, {-2000, 1},  {0, 0},     {200000.5, 4}};
  // RoundLevel gets the amount without its sign here; the -2000 below shows that ScoreLine deals
  // with the sign itself.
  for (const auto& [a, level] : cases) EXPECT_EQ(RoundLevel(std::fabs(a)), level) << a;
  const RiskContext cx = Context("round|true|fct_round|3");
  RiskRow expected;
  expected.amnt = -2000;
  expected.roundScore = 1;
  expected.flag_Round = 1;
  expected.RiskScore = 3;
  // Compares the whole row, so a flag that is set without its switch being on also fails the test.
  EXPECT_EQ(ScoreLine({.amnt = -2000}, cx), expected);
}

TEST(RiskScoring, ZScoreBandsAndRareAccounts) {
  RiskContext cx = Context(kAllOn);
  // Leaves only the z-score and rare weights to add up in these cases, so that 500 and 900 bring
  // in nothing for their size or roundness.
  cx.settings.amnt = cx.settings.round = false;
  // The values are the number of lines, the mean and the deviation. Ten lines are enough for a
  // z-score, nine make the account rare, and a deviation of 0 gives no z-score because nothing can
  // be divided by it.
  cx.stats[AccountKey("1000", "C1", "2024")] = {10, 0.0, 1.0};
  cx.stats[AccountKey("2000", "C1", "2024")] = {9, 0.0, 1.0};
  cx.stats[AccountKey("3000", "C1", "2024")] = {12, 5.0, 0.0};
  struct Case {
    std::string acc;
    double amnt;
    std::int64_t flagZ2, flagRare, score;
  };
  // A band starts at its limit: 3 gives 256, 4 gives 512 and 5 gives 1024, and only the highest
  // band reached counts. The spaces in " 1000 " and the lower-case c1 below must still find the
  // key of 1000 and C1. Account 4000 has no statistics and is therefore neither an outlier nor
  // rare.
  const std::vector<Case> cases = {
      {"1000", 2.9983, 0, 0, 0},   {"1000", 3, 1, 0, 256},     {"1000", 3.999, 1, 0, 256},
      {"1000", 4, 1, 0, 512},      {"1000", 4.999, 1, 0, 512}, {"1000", 5, 1, 0, 1024},
      {"1000", -5, 1, 0, 1024},    {" 1000 ", 5, 1, 0, 1024},  {"2000", 500, 0, 1, 128},
      {"3000", 900, 0, 0, 0},      {"4000", 900, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const RiskRow r = ScoreLine({.accID = c.acc, .companyIdent = "c1", .fiscalYear = "2024", .amnt = c.amnt}, cx);
    EXPECT_EQ(r.flag_Z2, c.flagZ2) << c.acc << " " << c.amnt;
    EXPECT_EQ(r.flag_rare, c.flagRare) << c.acc << " " << c.amnt;
    EXPECT_EQ(r.RiskScore, c.score) << c.acc << " " << c.amnt;
    // With mean 0 and deviation 1 the stored value is simply the amount squared, so 5 gives 25;
    // z2_abs is not the z-score itself.
    if (c.acc.find("1000") != std::string::npos) EXPECT_DOUBLE_EQ(r.z2_abs, c.amnt * c.amnt);
  }
  // Without the z-score test no account is rare.
  cx.settings.z2 = false;
  EXPECT_EQ(ScoreLine({.accID = "2000", .companyIdent = "C1", .fiscalYear = "2024", .amnt = 500}, cx).flag_rare, 0);
}

TEST(RiskScoring, TermsDatesAndSwitches) {
  RiskContext cx = Context(kAllOn);
  // The expected Words follow this list in order and spelling, not the text: "KAS opname" with
  // "bonus kas" gives "Bonus|kas". The empty term never shows, and kas, found in both texts, is
  // named once.
  cx.SetTerms({"Bonus", "", "kas", "zwart"});
  cx.holidays = {"2024-01-01"};
  struct Case {
    std::string record;
    RiskLine line;
    std::string words;
    std::int64_t weekend, holiday, amnt;
  };
  // 6 January 2024 is a Saturday and 1 January a Monday and holiday. Each date can thus raise just
  // one of the two flags, which shows which date was used under T, E or B.
  const RiskLine base{.Trdesc = "KAS opname", .desc = "bonus kas", .trDt = "2024-01-06", .effDate = "2024-01-01",
                      .amnt = 10};
  // Dates in another notation, impossible days and an unexpected character after the day raise no
  // flag. An amount of 0 against a threshold of 0 is flagged, so the threshold itself counts as
  // reached.
  const std::vector<Case> cases = {
      {kAllOn, base, "Bonus|kas", 1, 1, 0},
      {"zterm|true|weekend|true|feestdag|true|date|T", base, "Bonus|kas", 1, 0, 0},
      {"zterm|true|weekend|true|feestdag|true|date|E", base, "Bonus|kas", 0, 1, 0},
      // No date basis: neither date is tested.
      {"zterm|true|weekend|true|feestdag|true", base, "Bonus|kas", 0, 0, 0},
      {"weekend|true|date|B", {.trDt = "06-01-2024", .effDate = "2024-02-30"}, "", 0, 0, 0},
      // A date with a time counts on its day.
      {"weekend|true|feestdag|true|date|T", {.trDt = "2024-01-06T10:30:00"}, "", 1, 0, 0},
      {"weekend|true|feestdag|true|date|E", {.effDate = "2024-01-01 23:59"}, "", 0, 1, 0},
      {"weekend|true|feestdag|true|date|B", {.trDt = "2024-01-06X", .effDate = "2024-01-01X"}, "", 0, 0, 0},
      {"amnt|true|amntsize|0", {.amnt = 0}, "", 0, 0, 1},
      {"", base, "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Only the settings change per case; the terms and holidays set above stay, so an empty result
    // comes from the switches or the line.
    cx.settings = ReadRiskSettings(c.record);
    const RiskRow r = ScoreLine(c.line, cx);
    EXPECT_EQ(r.Words, c.words) << c.record;
    EXPECT_EQ(r.flag_words, c.words.empty() ? 0 : 1) << c.record;
    EXPECT_EQ(r.flag_weekend, c.weekend) << c.record;
    EXPECT_EQ(r.flag_holiday, c.holiday) << c.record;
    EXPECT_EQ(r.flag_amnt, c.amnt) << c.record;
  }
}

TEST(RiskClassification, WritesOneRowPerLineWithAmount) {
  SettingsFixture settings;
  // The term kas is in two groups, yet the first line must name it once.
  SetSearchTerms({{"bonus", "G1"}, {"kas", "G1"}, {"zzz", "G2"}, {"kas", "G3"}}, {{"G1", "aan"}, {"G2", "uit"}});
  FraudDb db;
  // The type is padded and in lower case and must still count as M, which gives line l1 its
  // journal flag. Journal J2 is never added, so l3 gets none.
  db.AddJournal("J1", " m ", "C1", "2024");
  db.AddJournal("J9", "Z", "C2", "2024");
  // Raises all eight flags with the weights 1 to 128, which add up to 255. The weight for round
  // amounts counts once, although roundScore is 4.
  const auto l1 = db.Add({.amnt = 100000, .trDt = "2024-01-06", .effDate = "2024-01-01", .jrn = "J1", .sign = "N",
                          .trdesc = "Kas opname", .desc = "KASSA bonus"});
  // A line without an amount gets no row, so 13 added lines lead to 12 rows.
  db.Add({.amnt = std::nullopt});
  const auto l3 = db.Add({.amnt = 5.5, .effDate = std::nullopt, .jrn = "J2"});
  std::vector<std::int64_t> zeros;
  for (int i = 0; i < 9; ++i) zeros.push_back(db.Add({.amnt = 0, .acc = "3000", .jrn = "J9", .company = "C2"}));
  const auto outlier = db.Add({.amnt = 10, .acc = "3000", .jrn = "J9", .company = "C2"});
  ShareScope share(kAllOn);
  NotifierRecorder told;
  sorvex::database::TaskControl control;
  ADFfinRiskclassification risk;
  const auto out = risk.BuildRiskClassification(false, control, db.data());
  ASSERT_TRUE(out.ok()) << out.error;
  // The twelve lines and the results stored for the summaries, counted as
  // half of them.
  EXPECT_EQ(ADF::iADFtotal.load(), 18);
  // Twelve lines plus half of twelve is 18, and a finished run has its progress at the total.
  EXPECT_EQ(ADF::iADFcurrent.load(), 18);
  std::vector<std::vector<std::string>> expected = {
      {std::to_string(l1), "0.000000", "0", "1", "4", "1", "1", "1", "bonus|kas", "100000.0", "1", "1", "0", "1", "1",
       "255"},
      {std::to_string(l3), "0.000000", "0", "0", "0", "0", "0", "0", "", "5.5", "0", "0", "0", "0", "1", "128"},
  };
  // Account 3000 of C2: ten lines, mean 1, deviation 3; journal J9 is of type Z.
  for (auto z : zeros)
    expected.push_back(
        {std::to_string(z), "0.111111", "0", "0", "0", "1", "0", "0", "", "0.0", "0", "0", "0", "0", "0", "32"});
  expected.push_back(
      {std::to_string(outlier), "9.000000", "1", "0", "0", "1", "0", "0", "", "10.0", "0", "0", "0", "0", "0", "288"});
  EXPECT_EQ(RiskRows(db), expected);
  EXPECT_TRUE(told.messages().empty());

  // An empty record scores every line 0.
  ADF::sSHARE = std::string();
  ASSERT_TRUE(risk.BuildRiskClassification(false, control, db.data()).ok());
  const auto rows = RiskRows(db);
  // Still twelve: a second run replaces the rows and does not add to them.
  ASSERT_EQ(rows.size(), 12u);
  for (const auto& r : rows) {
    EXPECT_EQ(r[15], "0");
    EXPECT_EQ(r[8], "");
  }
  // Stopping before the first line leaves the table empty; no count of the
  // run before stays shown.
  ADF::iADFcurrent = 99;
  // The total is still worked out when the run stops early, hence 18 beside a progress of 0.
  ASSERT_TRUE(risk.BuildRiskClassification(true, control, db.data()).ok());
  EXPECT_TRUE(RiskRows(db).empty());
  EXPECT_EQ(ADF::iADFtotal.load(), 18);
  EXPECT_EQ(ADF::iADFcurrent.load(), 0);
}

TEST(RiskClassification, CancelOrFailureKeepsThePreviousRows) {
  SettingsFixture settings;
  FraudDb db;
  {
    auto c = db.Open();
    // One transaction for all 5000 inserts; without it SQLite would commit each insert by itself,
    // which is much slower.
    sorvex::db::Transaction tx(c);
    for (int i = 0; i < 5000; ++i)
      c.execute("INSERT INTO Transactieregels (accID, amnt, trDt, companyIdent, fiscalYear) VALUES ('1000', ?, "
                "'2024-01-06', 'C1', '2024')",
                1000.0 * (i % 7));
    tx.commit();
  }
  ShareScope share(kAllOn);
  ADFfinRiskclassification risk;
  sorvex::database::TaskControl control;
  ASSERT_TRUE(risk.BuildRiskClassification(false, control, db.data()).ok());
  const auto before = RiskRows(db);
  ASSERT_EQ(before.size(), 5000u);

  ADF::sSHARE = std::string();
  sorvex::database::TaskControl cancelled;
  // The request is made before the run begins, so the outcome does not depend on timing.
  cancelled.RequestCancel();
  EXPECT_EQ(risk.BuildRiskClassification(false, cancelled, db.data()).end, sorvex::database::TaskEnd::Cancelled);
  EXPECT_EQ(RiskRows(db), before);

  // Without the table the run fails with the database's message.
  db.Open().exec("DROP TABLE RisicoclassificatieTR");
  const auto failed = risk.BuildRiskClassification(false, control, db.data());
  EXPECT_EQ(failed.end, sorvex::database::TaskEnd::Failed);
  EXPECT_NE(failed.error.find("no such table: RisicoclassificatieTR"), std::string::npos) << failed.error;

  // A working database that is not there changes nothing and says so.
  NotifierRecorder told;
  // A missing file has an end of its own, NotOpened, apart from Failed, and reaches the user
  // through the notifier.
  EXPECT_EQ(risk.BuildRiskClassification(false, control, db.data().parent_path() / "missing.sqlite").end,
            sorvex::database::TaskEnd::NotOpened);
  EXPECT_EQ(told.messages(), (std::vector<std::string>{"Database connectie mislukt."}));
}

// The queries of the summaries over the classification (numbered_analyses.h,
// whose Context would hide this file's).
namespace sorvex::analysis {
// These declarations must keep the parameters of the definitions; a difference only comes out when
// the tests are linked.
std::string RiskFlagSums();
std::string RiskLinesInOrder();
}  // namespace sorvex::analysis

namespace {

// Every row of a query, in its order.
std::vector<std::vector<std::string>> AllRows(sorvex::db::Connection& c, const std::string& sql) {
  std::vector<std::vector<std::string>> out;
  auto st = c.prepare(sql);
  while (st.step()) {
    std::vector<std::string> row;
    // Marks null apart from empty text, which would otherwise compare as equal.
    for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.isNull(i) ? "<null>" : st.getText(i));
    out.push_back(std::move(row));
  }
  return out;
}

// The stored results of the summaries hold what the classification gives
// now, read over it.
void ExpectStoredResultsCurrent(FraudDb& db, const std::string& when) {
  // An ASSERT in here only leaves this helper, so the calling test goes on; the text in when tells
  // which run failed.
  auto c = db.Open();
  ASSERT_TRUE(RiskSumsCurrent(c)) << when;
  ASSERT_TRUE(RiskLinesCurrent(c)) << when;
  EXPECT_FALSE(AnalysisIndexesMissing(c)) << when;
  // Compares all columns by position, so the stored table and the query must agree in column order
  // as well as in row order.
  EXPECT_EQ(AllRows(c, "SELECT * FROM svx_risk_admin_sums"), AllRows(c, RiskFlagSums())) << when;
  // Rows without a score are left out of the comparison. Reading by rowid tests that the lines
  // were stored in the order that the query gives.
  EXPECT_EQ(AllRows(c, "SELECT * FROM svx_risk_lines WHERE score IS NOT NULL ORDER BY rowid"),
            AllRows(c, RiskLinesInOrder()))
      << when;
}

}  // namespace

TEST(RiskClassification, LeavesTheSummariesTheirStoredResultsCurrent) {
  SettingsFixture settings;
  FraudDb db;
  db.AddJournal("J1", "M", "C1", "2024");
  // The remainders vary the flags independently: every fifth amount is 10000, a third of the dates
  // fall on a Monday instead of a Saturday, and every seventh sign is N.
  for (int i = 0; i < 40; ++i)
    db.Add({.amnt = i % 5 == 0 ? 10000.0 : 12.5 * i, .trDt = i % 3 ? "2024-01-06" : "2024-01-08",
            .effDate = "2024-01-01", .jrn = i % 2 ? "J1" : "J2", .sign = i % 7 ? "P" : "N"});
  // As the read leaves it: everything the analyses need is built.
  {
    auto c = db.Open();
    CreateAnalysisIndexes(c);
    ASSERT_FALSE(AnalysisIndexesMissing(c));
  }
  ADFfinRiskclassification risk;
  sorvex::database::TaskControl control;
  // The records score the same lines differently, so results left over from the previous run would
  // not agree with the new table.
  const std::vector<std::string> records = {
      kAllOn, "round|true|fct_round|3|weekend|true|fct_weekend|2|date|T", std::string()};
  for (const auto& record : records) {
    ShareScope share(record);
    ASSERT_TRUE(risk.BuildRiskClassification(false, control, db.data()).ok()) << record;
    ExpectStoredResultsCurrent(db, record);
  }
  // A cancelled run keeps the previous results, still current.
  {
    ShareScope share(kAllOn);
    sorvex::database::TaskControl cancelled;
    cancelled.RequestCancel();
    EXPECT_EQ(risk.BuildRiskClassification(false, cancelled, db.data()).end, sorvex::database::TaskEnd::Cancelled);
    // The table still holds the scores of the empty record, the last one that finished, and the
    // stored results must go with those.
    ExpectStoredResultsCurrent(db, "cancelled");
  }
  // A change of the classification afterwards still empties them.
  db.Open().exec("UPDATE RisicoclassificatieTR SET RiskScore = RiskScore + 1");
  // A new connection, so the answer comes from what the update left in the database and not from
  // anything kept in memory.
  auto c = db.Open();
  EXPECT_FALSE(RiskSumsCurrent(c));
  EXPECT_FALSE(RiskLinesCurrent(c));
}
