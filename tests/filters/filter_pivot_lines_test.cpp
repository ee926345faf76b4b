// Pivot tables against one plain grouping of the lines per row, written
// here on its own: every column an aggregate over the lines of the row,
// with the company and year kept apart where the kept lines differ in them.
// Whole tables, heads and order included, over lines with NULL and empty
// codes, codes differing only in case or by a leading space, sides other
// than D and C, negative and fifteen-digit amounts and several
// administrations with the same codes; with the stored line sums current,
// absent, emptied by a change, and of the previous version.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_indexes.h"
#include "core/db.h"
#include "database/transaction_fill.h"
#include "filters/filter_query.h"
#include "filters/filter_statement.h"
#include "filters/filter_text.h"
#include "support/filter_fixture.h"

using namespace sorvex;
using namespace sorvex::filters;
using Rows = std::vector<std::vector<std::string>>;
using Text = std::optional<std::string>;

namespace {

// A linear congruential generator whose state wraps modulo 2^64, as unsigned arithmetic does. The
// upper 31 bits are returned because the lowest bits of such a generator repeat quickly; bit 0
// would just alternate, and the callers take remainders by small numbers.
std::uint64_t LinesNext(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state >> 33;
}

template <typename T>
const T& LinesPick(const std::vector<T>& from, std::uint64_t& state) {
  return from[LinesNext(state) % from.size()];
}

// Replaces the lines and the ledger with generated ones. With journals 0 the journal comes from a
// short list with awkward codes, and otherwise from J0 up to journals - 1. Expected tables are
// computed from the same lines, so no test relies on a particular row.
void LinesFill(const std::filesystem::path& file, int count, std::uint64_t seed, int journals) {
  db::Connection c(file);
  c.exec("DELETE FROM Transactieregels");
  c.exec("DELETE FROM Grootboek");
  db::Transaction tx(c);
  std::uint64_t state = seed;
  const std::vector<Text> accounts = {"1000", "1010", "a100", "A100", " 1000", std::nullopt, "", "8000"};
  const std::vector<Text> periods = {"1", "2", "10", "12", std::nullopt, ""};
  const std::vector<Text> sides = {"D", "C", "D", "C", "d", "D ", " C", std::nullopt, ""};
  const std::vector<Text> companies = {"A", "B", "A", "B", std::nullopt, ""};
  const std::vector<Text> relations = {"R1", "r1", "R2", std::nullopt, ""};
  // Most of these have no exact binary form: 0.1 + 0.2 is not 0.3 as doubles, so a total could
  // depend on the order of adding.
  const std::vector<double> small = {0.1, 0.2, 0.3, -0.3, 17.56, 0.01, -999.99, 0, 0.005};
  db::Statement st = c.prepare(
      "INSERT INTO Transactieregels (accID, periodNumber, jrnID, custSupID, amntTp, companyIdent, fiscalYear, amnt, "
      "qntity) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (int i = 0; i < count; ++i) {
    const Text acc = LinesPick(accounts, state);
    Text journal;
    if (journals > 0) {
      journal = "J" + std::to_string(LinesNext(state) % static_cast<std::uint64_t>(journals));
    } else {
      static const std::vector<Text> few = {"70", "80", "m1", "M1", std::nullopt, ""};
      journal = LinesPick(few, state);
    }
    std::optional<double> amount;
    // One amount in eleven is left NULL on average. Account 8000 gets amounts near 40 million
    // million, where neighbouring doubles are 1/128 apart, so rounding while adding soon reaches
    // the cents.
    if (LinesNext(state) % 11 != 0)
      amount = acc == Text("8000") ? 39999999999999.99 - static_cast<double>(LinesNext(state) % 1000) * 7
                                   : LinesPick(small, state);
    std::optional<double> quantity;
    if (LinesNext(state) % 3 != 0) quantity = static_cast<double>(LinesNext(state) % 100000) / 1000.0 - 20;
    st.bindAll(acc, LinesPick(periods, state), journal, LinesPick(relations, state), LinesPick(sides, state),
               LinesPick(companies, state), LinesNext(state) % 2 == 0 ? Text("2023") : Text("2024"), amount, quantity);
    st.run();
  }
  // Four ledger rows cover few combinations of account, company and year. With the details joined,
  // a line of account 1000 in company A for 2023 finds no partner and falls away.
  c.exec(
      "INSERT INTO Grootboek (accID, accDesc, accTp, leadReference, companyIdent, fiscalYear) VALUES "
      "('1000', 'Kas', 'B', 'BLimKas', 'A', '2024'), ('a100', 'Bank', 'B', 'BLimBan', 'A', '2024'), "
      "('1000', 'Kas', 'B', 'BLimKas', 'B', '2023'), ('8000', 'Omzet', 'W', 'WOmz', 'B', '2024')");
  tx.commit();
}

// A condition and the same selection written as plain SQL.
struct LinesCondition {
  FilterCondition definition;
  std::string where;
};

// The sets show how a condition reads: ongelijk aan also keeps lines with NULL, which NOT IN alone
// would lose; 1| means 1 or empty; and 0,25 has a decimal comma. Cases keep pointers into this
// list, so it has to outlive them.
const std::vector<std::vector<LinesCondition>> kLineConditionSets = {
    {},
    {{{"companyIdent", "gelijk aan", "A"}, "Transactieregels.companyIdent IN ('A')"}},
    {{{"fiscalYear", "ongelijk aan", "2023"}, "(Transactieregels.fiscalYear NOT IN ('2023') OR Transactieregels.fiscalYear IS NULL OR Transactieregels.fiscalYear = '')"},
     {{"periodNumber", "gelijk aan", "1|"}, "(Transactieregels.periodNumber IN ('1') OR Transactieregels.periodNumber IS NULL OR Transactieregels.periodNumber = '')"}},
    {{{"accID", "bevat", "a1"}, "IFNULL(Transactieregels.accID, '') LIKE '%a1%'"}},
    {{{"amnt", "groter dan", "0,25"}, "Transactieregels.amnt > 0.25"}},
    {{{"custSupID", "gelijk aan", "R1"}, "Transactieregels.custSupID IN ('R1')"}},
};

struct LinesCase {
  std::string row, col, value, op;
  bool saldo = false, details = false;
  // Not owned, and read without a check for null, so each case has to be given one.
  const std::vector<LinesCondition>* conditions = nullptr;
};

// With saldo set, an amount keeps its sign for side D and is negated for any other, NULL included,
// since the comparison then falls to ELSE: 17.56 with side C becomes -17.56. The table name is
// spelled out because the joined Grootboek has columns of the same name.
std::string LinesSigned(const LinesCase& k, const std::string& field) {
  const std::string t = "Transactieregels.";
  if (k.saldo && field == "amnt")
    return "(CASE WHEN " + t + "amntTp = 'D' THEN " + t + "amnt ELSE -" + t + "amnt END)";
  return t + field;
}

std::string LinesLower(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

// The table a pivot shows, as one grouping of the lines.
std::pair<std::vector<std::string>, Rows> LinesExpected(db::Connection& c, const LinesCase& k) {
  std::string where;
  for (const LinesCondition& cond : *k.conditions) where += (where.empty() ? " WHERE " : " AND ") + cond.where;
  const std::string col = LinesSigned(k, k.col);
  // The columns: the distinct values as the lines give them (at most 255),
  // NULL and empty as one, right-aligned and case-blind in order.
  struct Value {
    std::optional<double> number;
    Text text;
    std::string shown, key;
  };
  std::vector<Value> values;
  {
    // No conditions here: the columns come from the whole table, even where no kept line has the
    // value. typeof tells numbers from text, so that a value is bound later in its own type.
    db::Statement st = c.prepare("SELECT DISTINCT " + col + ", typeof(" + col + ") FROM Transactieregels");
    bool empty = false;
    // The limit is tested before the next step and before sorting, so the values that stay are the
    // first ones SQLite delivers, not the lowest.
    while (values.size() < kPivotColumnLimit && st.step()) {
      Value v;
      v.shown = st.getText(0);
      if (st.isNull(0) || v.shown.empty()) {
        // DISTINCT returns NULL and an empty text as two rows; the second one met is skipped and
        // takes no place under the limit.
        if (empty) continue;
        empty = true;
      } else if (st.getText(1) == "real" || st.getText(1) == "integer") {
        v.number = st.getDouble(0);
      } else {
        v.text = v.shown;
      }
      values.push_back(v);
    }
    std::size_t longest = 0;
    for (const Value& v : values) longest = std::max(longest, v.shown.size());
    // Padding on the left makes whole numbers sort by size: with a longest value of two
    // characters, 2 gets a space in front and sorts before 10. Plain text order would put 10
    // first.
    for (Value& v : values) v.key = LinesLower(std::string(longest - v.shown.size(), ' ') + v.shown);
    // Equal keys, such as those of m1 and M1, keep the order in which they were read.
    std::stable_sort(values.begin(), values.end(), [](const Value& a, const Value& b) { return a.key < b.key; });
  }
  std::vector<std::string> heads = {k.row};
  std::string select = "SELECT IFNULL(" + LinesSigned(k, k.row) + ", '')", group = " GROUP BY IFNULL(" + LinesSigned(k, k.row) + ", '')";
  for (const std::string apart : {"companyIdent", "fiscalYear"}) {
    if (apart == k.row || apart == k.col) continue;
    // Counting the rows of a DISTINCT subquery lets NULL count as a kind, which COUNT(DISTINCT)
    // would pass over. The count follows the conditions, so with companyIdent held to A the
    // company gets no column of its own.
    const std::int64_t kinds = c.queryInt("SELECT COUNT(*) FROM (SELECT DISTINCT " + apart +
                                          " FROM Transactieregels" + where + ")");
    if (kinds < 2) continue;
    heads.push_back(apart);
    select += ", Transactieregels." + apart;
    group += ", Transactieregels." + apart;
  }
  std::string aggregate, otherwise = "NULL", value = k.value.empty() ? "1" : LinesSigned(k, k.value);
  // A line outside the column adds 0 to a sum, so a cell without lines sums to 0. For the other
  // operations it yields NULL, which AVG, MAX and MIN skip, leaving such a cell empty.
  if (k.op == "Som") aggregate = "exact_sum", otherwise = "0";
  if (k.op == "Aantal") aggregate = "exact_sum", otherwise = "0", value = "1";
  if (k.op == "Gemiddeld") aggregate = "AVG";
  if (k.op == "Hoogste") aggregate = "MAX";
  if (k.op == "Laagste") aggregate = "MIN";
  std::vector<Value> bound;
  // An operation that is not known, such as Onbekend, leaves aggregate empty and the table without
  // value columns.
  if (!aggregate.empty())
    for (const Value& v : values) {
      heads.push_back(v.shown.empty() ? "LEEG" : sColnaam(v.shown));
      if (v.shown.empty()) {
        select += ", " + aggregate + "(CASE WHEN IFNULL(" + col + ", '') = '' THEN " + value + " ELSE " + otherwise + " END)";
      } else {
        select += ", " + aggregate + "(CASE WHEN " + col + " = ? THEN " + value + " ELSE " + otherwise + " END)";
        // Kept in the order of the question marks; the empty column has none, so positions in
        // values would not fit.
        bound.push_back(v);
      }
    }
  select += " FROM Transactieregels";
  if (k.details)
    select += " JOIN Grootboek ON Grootboek.accID = Transactieregels.accID AND Grootboek.companyIdent = "
              "Transactieregels.companyIdent AND Grootboek.fiscalYear = Transactieregels.fiscalYear";
  // No ORDER BY: the rows come in the order the grouping yields, and that order is compared too.
  // The conditions hold their values as literals, so the question marks of the columns are the
  // only ones.
  db::Statement st = c.prepare(select + where + group);
  for (std::size_t i = 0; i < bound.size(); ++i) {
    if (bound[i].number)
      st.bind(static_cast<int>(i + 1), *bound[i].number);
    else
      st.bind(static_cast<int>(i + 1), *bound[i].text);
  }
  Rows rows;
  while (st.step()) {
    std::vector<std::string> row;
    for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.isNull(i) ? "" : st.getText(i));
    rows.push_back(std::move(row));
  }
  return {heads, rows};
}

Rows LinesRowsOf(const Dataset& t) {
  Rows rows;
  for (std::int64_t r = 1; r <= t.rowcount; ++r) {
    std::vector<std::string> cells;
    for (std::int64_t k = 1; k <= t.colcount; ++k) cells.push_back(t.GetCell(r, k));
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Gives the tested code the same case that LinesExpected writes as SQL. A field added to LinesCase
// has to be handled in both, or the two tables describe different pivots.
FilterDefinition LinesDefinition(const LinesCase& k) {
  FilterDefinition d;
  d.table = "Transactieregels";
  d.mainType = "FIN";
  d.pivot = true;
  d.rowField = k.row;
  d.colField = k.col;
  d.valueField = k.value;
  d.operation = k.op;
  d.amt2saldo = k.saldo;
  d.accIDdetails = k.details;
  for (const LinesCondition& cond : *k.conditions) d.conditions.push_back(cond.definition);
  return d;
}

// Runs every case; returns how many read the stored sums.
int LinesCompareAll(const std::filesystem::path& file, const std::vector<LinesCase>& cases) {
  db::Connection c(file);
  int stored = 0;
  for (const LinesCase& k : cases) {
    const FilterDefinition d = LinesDefinition(k);
    std::string what = k.row + " x " + k.col + " " + k.op + " of " + k.value + (k.saldo ? " signed" : "") +
                       (k.details ? " details" : "");
    for (const LinesCondition& cond : *k.conditions) what += " / " + cond.where;
    // The statement is built here just to see whether it reads the stored sums; RunFilterQuery is
    // handed the definition, not this statement.
    stored += BuildFilterStatement(c, d).storedSums ? 1 : 0;
    database::TaskControl control;
    const FilterQueryOutcome out = RunFilterQuery(file, d, control, nullptr);
    EXPECT_EQ(out.end, database::TaskEnd::Completed) << what << " " << out.error;
    if (out.end != database::TaskEnd::Completed) continue;
    const auto [heads, rows] = LinesExpected(c, k);
    EXPECT_EQ(out.table->sHead, heads) << what;
    EXPECT_EQ(LinesRowsOf(*out.table), rows) << what;
  }
  return stored;
}

std::vector<LinesCase> LinesCases() {
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"accID", "periodNumber"}, {"periodNumber", "accID"},   {"jrnID", "companyIdent"},
      {"fiscalYear", "jrnID"},   {"custSupID", "periodNumber"}, {"companyIdent", "fiscalYear"},
      {"accID", "amnt"}};
  const std::vector<std::tuple<std::string, std::string, bool>> operations = {
      {"Som", "amnt", false},       {"Som", "amnt", true},       {"Aantal", "", false},
      {"Gemiddeld", "amnt", true},  {"Hoogste", "amnt", true},   {"Laagste", "amnt", false},
      {"Som", "qntity", false},     {"Hoogste", "custSupID", false}, {"Onbekend", "amnt", false}};
  std::vector<LinesCase> cases;
  // Seven field pairs, nine operations and six condition sets give 378 cases, and the 54 with
  // details below bring the total to 432.
  for (const auto& [row, col] : fields)
    for (const auto& [op, value, saldo] : operations)
      for (const std::vector<LinesCondition>& conditions : kLineConditionSets)
        cases.push_back({row, col, value, op, saldo, false, &conditions});
  for (const auto& [op, value, saldo] : operations)
    for (const std::vector<LinesCondition>& conditions : kLineConditionSets)
      cases.push_back({"periodNumber", "jrnID", value, op, saldo, true, &conditions});
  return cases;
}

// The state of the stored sums before the pivots run. Current is the one state in which they may
// be read; in the others the answer has to come from the lines.
enum class LinesSums { None, Current, Emptied, Previous, Doubles };

class FilterPivotLinesTest : public ::testing::TestWithParam<LinesSums> {};

TEST_P(FilterPivotLinesTest, EveryPivotAsOneGroupingOfTheLines) {
  test::FilterFixture fx;
  LinesFill(fx.data(), 700, 11, 0);
  {
    db::Connection c(fx.data());
    if (GetParam() != LinesSums::None) analysis::CreateAnalysisIndexes(c);
    if (GetParam() == LinesSums::Emptied) c.exec("UPDATE Transactieregels SET amntTp = 'C' WHERE amntTp = 'D' AND rowid % 7 = 0");
    if (GetParam() == LinesSums::Previous || GetParam() == LinesSums::Doubles) {
      // Sums as earlier versions stored them, with the same triggers: without
      // the pivots' columns, or with the amounts' totals as doubles.
      c.exec("DROP INDEX svx_line_sums_key; DROP INDEX svx_line_sums_journal");
      c.exec("ALTER TABLE svx_line_sums DROP COLUMN amnt_total; ALTER TABLE svx_line_sums DROP COLUMN saldo_total");
      if (GetParam() == LinesSums::Previous)
        c.exec("ALTER TABLE svx_line_sums DROP COLUMN lines");
      else
        c.exec("ALTER TABLE svx_line_sums ADD COLUMN amount; UPDATE svx_line_sums SET amount = 1");
    }
    ASSERT_EQ(analysis::LineSumsCurrent(c), GetParam() == LinesSums::Current);
  }
  const int stored = LinesCompareAll(fx.data(), LinesCases());
  if (GetParam() == LinesSums::Current)
    EXPECT_GT(stored, 20);
  else
    EXPECT_EQ(stored, 0);
  // The next analysis builds the sums again; the same tables come from them.
  if (GetParam() == LinesSums::Previous || GetParam() == LinesSums::Doubles) {
    {
      db::Connection c(fx.data());
      EXPECT_TRUE(analysis::EnsureAnalysisIndexes(c));
      ASSERT_TRUE(analysis::LineSumsCurrent(c));
    }
    // The tables alone would also match when computed from the lines; the count shows that the
    // rebuilt sums are read.
    EXPECT_GT(LinesCompareAll(fx.data(), LinesCases()), 20);
  }
}

INSTANTIATE_TEST_SUITE_P(LinesSums, FilterPivotLinesTest,
                         ::testing::Values(LinesSums::None, LinesSums::Current, LinesSums::Emptied, LinesSums::Previous, LinesSums::Doubles));

// More column values than a pivot takes, with and without the stored sums.
TEST(FilterPivotLines, MoreColumnValuesThanAPivotTakes) {
  for (const bool sums : {false, true}) {
    test::FilterFixture fx;
    // 1500 lines over the 300 journals J0 to J299 give about five lines each, so more than 255
    // journals turn up.
    LinesFill(fx.data(), 1500, 5, 300);
    if (sums) {
      db::Connection c(fx.data());
      analysis::CreateAnalysisIndexes(c);
    }
    std::vector<LinesCase> cases;
    for (const std::vector<LinesCondition>& conditions : kLineConditionSets)
      for (const std::string op : {"Som", "Aantal", "Laagste"}) {
        cases.push_back({"accID", "jrnID", "amnt", op, false, false, &conditions});
        cases.push_back({"jrnID", "periodNumber", "amnt", op, true, false, &conditions});
      }
    LinesCompareAll(fx.data(), cases);
  }
}

// The table of lines built anew (relations filled in per transaction) loses
// the triggers that keep the sums; an amount changed after that must not be
// added up from the sums of before, and the next analysis builds them again.
TEST(FilterPivotLines, LinesBuiltAnewThenChangedNeverReadOldSums) {
  test::FilterFixture fx;
  LinesFill(fx.data(), 400, 3, 0);
  {
    db::Connection c(fx.data());
    analysis::CreateAnalysisIndexes(c);
    ASSERT_TRUE(analysis::LineSumsCurrent(c));
  }
  database::TaskControl control;
  ASSERT_EQ(database::FillPerTransaction(fx.data(), database::FillKind::Relation, database::FillMode::PerTransaction,
                                         true, control)
                .end,
            database::TaskEnd::Completed);
  {
    db::Connection c(fx.data());
    // Period 7 is not among those LinesFill hands out, so the sums from before know neither the
    // new amounts nor this period.
    c.exec("UPDATE Transactieregels SET amnt = amnt + 1000.01, periodNumber = '7' WHERE rowid % 5 = 0");
    EXPECT_FALSE(analysis::LineSumsCurrent(c));
  }
  const std::vector<LinesCase> cases = {{"accID", "periodNumber", "amnt", "Som", true, false, &kLineConditionSets[0]},
                                   {"jrnID", "periodNumber", "", "Aantal", false, false, &kLineConditionSets[1]}};
  // Zero here and two after the rebuild: neither case may use the sums left from before, and both
  // use the new ones.
  EXPECT_EQ(LinesCompareAll(fx.data(), cases), 0);
  {
    db::Connection c(fx.data());
    EXPECT_TRUE(analysis::EnsureAnalysisIndexes(c));
  }
  EXPECT_EQ(LinesCompareAll(fx.data(), cases), 2);
}

}  // namespace
