// The risk summaries after sequences of classifications, corrections,
// cancels and failures, each checked against its own reading of the
// classification and the lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/adf_analyse.h"
#include "analysis/risk_classification.h"
#include "core/module_state.h"
#include "support/fraud_fixture.h"
#include "support/ledger_fixture.h"
#include "support/notifier_scope.h"
#include "support/settings_fixture.h"

using namespace sorvex::test;
using namespace sorvex::analysis;
namespace ADF = DeclaratiesADF;

namespace {

// The order counts: LinesSql appends the flags in this order and CheckSummaries reads them back by
// position. Flag i stands in cell 1 + 17 + i of a queried row, so flag_Z2 is cell 18 and
// flag_holiday cell 27.
const std::vector<std::string> kFlagColumns = {"flag_Z2",      "flag_Round",   "flag_jrnID", "flag_sign",
                                               "flag_words",   "flag_weekend", "flag_amnt",  "flag_rare",
                                               "flag_error",   "flag_holiday"};

using Rows = std::vector<std::vector<std::string>>;

// Cells come back as text with NULL as "", so a missing value and an empty text compare equal.
// Parameters are bound as text as well, which is why the score condition of 72 needs its CAST.
Rows Query(sorvex::db::Connection& c, const std::string& sql, const std::vector<std::string>& params = {}) {
  Rows out;
  auto st = c.prepare(sql);
  for (std::size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i + 1), params[i]);
  while (st.step()) {
    std::vector<std::string> row;
    for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.isNull(i) ? "" : st.getText(i));
    out.push_back(std::move(row));
  }
  return out;
}

// Equal as numbers when both are numbers, else as texts.
bool SameCell(const std::string& a, const std::string& b) {
  if (a == b) return true;
  char* ea = nullptr;
  char* eb = nullptr;
  const double da = std::strtod(a.c_str(), &ea), db = std::strtod(b.c_str(), &eb);
  // strtod stops at the first character it can't read, so "2024-01-06" leaves "-01-06" and counts
  // as text. An empty string leaves nothing behind and would pass for 0, hence its own test.
  if (a.empty() || b.empty() || *ea != '\0' || *eb != '\0') return false;
  // Totals added up in another order may differ in their last binary digits, and the two sides may
  // write a number differently, as "5" and "5.0".
  return std::abs(da - db) < 1e-6;
}

// The sizes are asserted before any cell is indexed. A failed ASSERT leaves only this helper, so
// the caller goes on and must guard its own indexing.
void ExpectSameRows(const Rows& shown, const Rows& expected, const std::string& what) {
  ASSERT_EQ(shown.size(), expected.size()) << what;
  for (std::size_t r = 0; r < shown.size(); ++r) {
    ASSERT_EQ(shown[r].size(), expected[r].size()) << what;
    for (std::size_t c = 0; c < shown[r].size(); ++c)
      EXPECT_TRUE(SameCell(shown[r][c], expected[r][c]))
          << what << " row " << r << " column " << c << ": '" << shown[r][c] << "' against '" << expected[r][c] << "'";
  }
}

// The named columns of a result, row by row, its row tag first.
Rows Columns(const Dataset& ds, const std::vector<std::string>& names, bool withTag) {
  Rows out;
  for (std::int64_t r = 1; r <= ds.rowcount; ++r) {
    std::vector<std::string> row;
    if (withTag) row.emplace_back(ds.sRowtag[static_cast<std::size_t>(r - 1)]);
    for (const auto& name : names) {
      // SearchCol counts from 0 and GetCell from 1, hence col + 1. A missing column becomes a text
      // naming it, so the comparison fails with the name in its message.
      const std::int64_t col = ds.SearchCol(name);
      row.push_back(col < 0 ? "<no column " + name + ">" : ds.GetCell(r, col + 1));
    }
    out.push_back(std::move(row));
  }
  return out;
}

// A set, because the order of the labels is not compared. "A, B" inserts "A", moves on to position
// 3 and inserts "B"; an empty text gives an empty set. A label may not contain ", " itself, or it
// would fall apart here.
std::set<std::string> SplitLabels(const std::string& text) {
  std::set<std::string> out;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t at = text.find(", ", from);
    out.insert(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 2;
  }
  return out;
}

// Must keep the order of the SELECT in LinesSql after t.rowid, as cells are compared by position.
const std::vector<std::string> kLineColumns = {"jrnID",   "periodNumber", "Trnr",     "trDt",   "accID",
                                               "accDesc", "vatID",        "Trdesc",   "effDate", "custSupID",
                                               "docRef",  "desc",         "sourceID", "userID", "RiskScore",
                                               "companyIdent", "fiscalYear"};

// The lines of the classification joined to the lines, as 72 and 73 show
// them, with the flags after the shown columns.
std::string LinesSql(const std::string& condition, const std::string& filter) {
  std::string flags;
  for (const auto& f : kFlagColumns) flags += ", r." + f;
  // The rowid comes first to match the row tag. The inner join drops classification rows whose
  // line is gone, while the left join keeps lines without an account. Company and year belong in
  // that join because account 1000 exists in both companies and would otherwise double the lines.
  return "SELECT t.rowid, t.jrnID, t.periodNumber, t.Trnr, t.trDt, t.accID, g.accDesc, t.vatID, t.Trdesc, "
         "t.effDate, t.custSupID, t.docRef, t.\"desc\", t.sourceID, t.userID, r.RiskScore, t.companyIdent, "
         "t.fiscalYear" +
         flags +
         " FROM RisicoclassificatieTR r JOIN Transactieregels t ON t.rowid = r.trRowID LEFT JOIN Grootboek g ON "
         "g.accID = t.accID AND g.companyIdent = t.companyIdent AND g.fiscalYear = t.fiscalYear WHERE " +
         condition + filter;
}

// Summaries 70 to 73 in every score and flag against the classification.
void CheckSummaries(FraudDb& db, const std::string& filterCompany, const std::string& when) {
  SCOPED_TRACE(when);
  // The filter is module state that the analyses read, so it is set before the first of them and
  // cleared at the end.
  LedgerFixture::SetFilter(filterCompany.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{filterCompany},
                           {});
  const std::string filter = filterCompany.empty() ? "" : " AND t.companyIdent = '" + filterCompany + "'";
  auto c = db.Open();

  const Dataset s70 = db.Analyse().DSanalyse(70);
  ASSERT_GT(s70.colcount, 0);
  // The expected rows of 70 and 71 leave the company filter out on purpose: these two summaries
  // cover the whole classification, and only 72 and 73 follow the filter.
  ExpectSameRows(Columns(s70, {"RiskScore", "LinesCount", "TotalABSamnt"}, false),
                 Query(c, "SELECT COALESCE(RiskScore, 0) AS s, COUNT(*), TOTAL(COALESCE(amnt, 0)) FROM "
                          "RisicoclassificatieTR GROUP BY s ORDER BY s DESC"),
                 "70");

  Rows flags;
  for (const auto& f : kFlagColumns) {
    const Rows n = Query(c, "SELECT COUNT(*), TOTAL(COALESCE(amnt, 0)) FROM RisicoclassificatieTR WHERE " + f + " = 1");
    // 71 leaves out flags without lines, so they are left out here too.
    if (n[0][0] != "0") flags.push_back({f, n[0][0], n[0][1]});
  }
  // Highest count first, ties by column name. The counts are texts and are compared as numbers,
  // since "9" would sort above "10".
  std::stable_sort(flags.begin(), flags.end(), [](const auto& a, const auto& b) {
    return std::stoll(a[1]) != std::stoll(b[1]) ? std::stoll(a[1]) > std::stoll(b[1]) : a[0] < b[0];
  });
  const Dataset s71 = db.Analyse().DSanalyse(71);
  ASSERT_GT(s71.colcount, 0);
  ExpectSameRows(Columns(s71, {"flag", "LinesCount", "TotalABSamnt"}, false), flags, "71");
  // The labels come from 71 itself. A flag set on a line shown by 72 has a count of at least one,
  // so 71 must have a row for it.
  std::map<std::string, std::string> label;
  for (std::int64_t r = 1; r <= s71.rowcount; ++r) label[s71.GetCell(r, 1)] = s71.GetCell(r, 2);

  const auto explanations = [&](const Rows& lines) {
    std::vector<std::set<std::string>> out;
    for (const auto& row : lines) {
      std::set<std::string> set;
      for (std::size_t i = 0; i < kFlagColumns.size(); ++i)
        if (row[1 + kLineColumns.size() + i] == "1") set.insert(label[kFlagColumns[i]]);
      out.push_back(std::move(set));
    }
    return out;
  };
  const auto shownParts = [](const Rows& lines) {
    Rows out;
    // Keeps the rowid and the 17 shown columns and cuts off the ten flags, which a result of 72 or
    // 73 has no columns for.
    for (const auto& row : lines) out.emplace_back(row.begin(), row.begin() + 1 + static_cast<long>(kLineColumns.size()));
    return out;
  };

  // The extra 12345 asks for a score that is not expected to have lines, and keeps the loop from
  // being empty when the classification is. The result must still have its columns then.
  for (const auto& score : Query(c, "SELECT DISTINCT COALESCE(RiskScore, 0) FROM RisicoclassificatieTR UNION "
                                    "SELECT 12345")) {
    ADFanalyse a = db.Analyse();
    a.iRiskScore = std::stoll(score[0]);
    const Dataset ds = a.DSanalyse(72);
    ASSERT_GT(ds.colcount, 0) << "72 score " << score[0];
    // COALESCE has no column affinity in SQLite, so an integer score would never equal the text
    // parameter without the CAST. A missing score counts as 0, and at equal date, journal and
    // number those rows follow the real zeros.
    const Rows expected =
        Query(c, LinesSql("COALESCE(r.RiskScore, 0) = CAST(? AS INTEGER)", filter) +
                     " ORDER BY t.trDt, t.jrnID, t.Trnr, r.RiskScore IS NULL, r.amnt, r.trRowID",
              {score[0]});
    ExpectSameRows(Columns(ds, kLineColumns, true), shownParts(expected), "72 score " + score[0]);
    const Rows shownExplanation = Columns(ds, {"Explanation"}, false);
    const auto want = explanations(expected);
    // Bounded by both sizes, because a difference in row count has been reported above without
    // ending this function.
    for (std::size_t r = 0; r < shownExplanation.size() && r < want.size(); ++r)
      EXPECT_EQ(SplitLabels(shownExplanation[r][0]), want[r]) << "72 score " << score[0] << " row " << r;
  }
  for (const auto& f : kFlagColumns) {
    ADFanalyse a = db.Analyse();
    a.sFlag = f;
    const Dataset ds = a.DSanalyse(73);
    ASSERT_GT(ds.colcount, 0) << "73 " << f;
    // Lines of one entry come in no set order: both sides sorted.
    Rows shown = Columns(ds, kLineColumns, true);
    Rows expected = shownParts(Query(c, LinesSql("r." + f + " = 1", filter)));
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    ExpectSameRows(shown, expected, "73 " + f);
  }
  LedgerFixture::SetFilter({}, {});
}

// The fct_ values are powers of two, so each combination has a sum of its own: 10 can only be 2 +
// 8.
constexpr const char* kEveryFlagOn =
    "feestdag|true|sign|true|round|true|weekend|true|zterm|true|z2|true|dagb|true|amnt|true|rare|true|date|B|"
    "dagbTpM|true|dagbTpZ|true|fct_feestdag|1|fct_sign|2|fct_round|4|fct_weekend|8|fct_zterm|16|fct_dagb|32|"
    "fct_amnt|64|fct_rare|128|fct_zscore1|256|fct_zscore2|512|fct_zscore3|1024|amntsize|50000";
// Other switches and factors than above, so results kept from a run with the full record would
// stand out.
constexpr const char* kFew = "round|true|fct_round|3|weekend|true|fct_weekend|5|date|T";

// Empties the module state on leaving the scope, also when an ASSERT returns early, so the
// settings of one run don't reach the next.
struct SequenceShareScope {
  explicit SequenceShareScope(std::string s) { ADF::sSHARE = std::move(s); }
  ~SequenceShareScope() { ADF::sSHARE = std::string(); }
};

// Two administrations with the same account codes, lines without amount or
// date, texts with tabs, line breaks and multibyte letters, and lines of one
// entry alike in date, journal and number.
void FillLedger(FraudDb& db) {
  db.AddJournal("J1", "M", "C1", "2024");
  db.AddJournal("J1", "Z", "C2", "2024");
  db.AddAccount("1000", "Kas één", "C1", "2024");
  db.AddAccount("1000", "Kas\ttwee", "C2", "2024");
  db.AddAccount("4000", "Omzet", "C1", "2024");
  const char* dates[] = {"2024-01-06", "2024-01-01", "2024-03-12", "2024-12-25", "2024-05-04"};
  const char* texts[] = {"bonus uitbetaald", "regel\nmet breuk", "café ünïcode", "kas\topname", ""};
  for (int i = 0; i < 300; ++i) {
    FraudLine l;
    l.amnt = i % 17 == 0 ? std::optional<double>() : (i % 5 == 0 ? 10000.0 * (i % 3 + 1) : 12.34 * (i % 23) - 40);
    l.trDt = i % 29 == 0 ? std::optional<std::string>() : std::optional<std::string>(dates[i % 5]);
    l.effDate = dates[(i + 2) % 5];
    l.acc = i % 3 ? "1000" : "4000";
    l.jrn = "J1";
    l.tp = i % 2 ? "D" : "C";
    l.sign = i % 7 ? "P" : "N";
    l.trdesc = texts[i % 5];
    l.desc = texts[(i + 1) % 5];
    l.company = i % 4 ? "C1" : "C2";
    l.trnr = "T" + std::to_string(i / 6);
    db.Add(l);
  }
}

}  // namespace

TEST(RiskSummarySequence, SummariesFollowTheClassificationAndTheLines) {
  SettingsFixture settings;
  SetSearchTerms({{"bonus", "G1"}, {"kas", "G1"}}, {{"G1", "aan"}});
  FraudDb db;
  FillLedger(db);
  ADFfinRiskclassification risk;
  sorvex::database::TaskControl control;
  // The ASSERT inside returns from the lambda only; the test itself continues. The shared control
  // is never cancelled here, as the cancelled run below brings its own.
  const auto classify = [&](const std::string& record, bool stop = false) {
    SequenceShareScope share(record);
    const auto out = risk.BuildRiskClassification(stop, control, db.data());
    ASSERT_TRUE(out.ok()) << out.error;
  };

  // Summaries asked before any classification, then after one.
  CheckSummaries(db, "", "never classified");
  classify(kEveryFlagOn);
  CheckSummaries(db, "", "classified");
  CheckSummaries(db, "C2", "classified, one company");
  classify(kFew);
  CheckSummaries(db, "", "classified again with other settings");

  // Corrections of the lines in columns the lines' summary shows.
  db.Open().exec("UPDATE Transactieregels SET Trdesc = 'gecorrigeerd\tnu', amnt = amnt + 1 WHERE rowid % 11 = 0");
  // The new texts must show in 72 and 73, while the totals of 70 and 71 are held to the amounts in
  // the classification, not to the raised amounts of the lines.
  CheckSummaries(db, "", "lines corrected");
  db.Open().exec("DELETE FROM Transactieregels WHERE rowid % 13 = 0");
  CheckSummaries(db, "C1", "lines removed");
  db.Add({.amnt = 99, .trdesc = "nieuw"});
  CheckSummaries(db, "", "line added");
  db.Open().exec("UPDATE Grootboek SET accDesc = 'Kas hernoemd' WHERE companyIdent = 'C1' AND accID = '1000'");
  CheckSummaries(db, "", "account renamed");

  // A cancelled run and a failing one leave the summaries as they were.
  classify(kEveryFlagOn);
  {
    SequenceShareScope share(kFew);
    sorvex::database::TaskControl cancelled;
    // Requested before the run starts, so the outcome doesn't depend on timing.
    cancelled.RequestCancel();
    EXPECT_EQ(risk.BuildRiskClassification(false, cancelled, db.data()).end, sorvex::database::TaskEnd::Cancelled);
  }
  CheckSummaries(db, "", "cancelled");
  // Rows up to 200 are accepted, so the failure can strike after part of the rows is written.
  // RAISE(ABORT) undoes only the failing statement; what was written before it is left to the run
  // to undo.
  db.Open().exec(
      "CREATE TRIGGER test_fails BEFORE INSERT ON RisicoclassificatieTR WHEN NEW.trRowID > 200 BEGIN SELECT "
      "RAISE(ABORT, 'kapot'); END");
  {
    SequenceShareScope share(kFew);
    EXPECT_EQ(risk.BuildRiskClassification(false, control, db.data()).end, sorvex::database::TaskEnd::Failed);
  }
  // Dropped before the later runs, which would fail on it too.
  db.Open().exec("DROP TRIGGER test_fails");
  CheckSummaries(db, "", "failed mid-way");
  db.Open().exec("UPDATE Transactieregels SET \"desc\" = 'na mislukking' WHERE rowid % 7 = 0");
  CheckSummaries(db, "", "lines corrected after a failed run");

  // A run stopped before its first line leaves an empty classification, and
  // the lines can still be corrected afterwards.
  classify(kEveryFlagOn, true);
  EXPECT_NO_THROW(db.Open().exec("UPDATE Transactieregels SET Trdesc = 'na stop' WHERE rowid % 5 = 0"));
  EXPECT_NO_THROW(db.Open().exec("DELETE FROM Transactieregels WHERE rowid % 19 = 0"));
  // With no rows left, 70 and 71 must be empty tables that still have their columns, and 72 is
  // asked for 12345 alone.
  CheckSummaries(db, "", "stopped run");
  classify(kEveryFlagOn);
  CheckSummaries(db, "", "classified after a stopped run");
}
