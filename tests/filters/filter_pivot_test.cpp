// Whole pivot tables on generated lines of several administrations, against
// a computation of their own in whole cents: with the stored line sums
// current, with none, and with sums a change of the lines has emptied.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis_indexes.h"
#include "core/db.h"
#include "filters/filter_query.h"
#include "filters/filter_statement.h"
#include "support/filter_fixture.h"

using namespace sorvex;
using namespace sorvex::filters;
using Rows = std::vector<std::vector<std::string>>;
using Text = std::optional<std::string>;

namespace {

struct Line {
  Text accID, periodNumber, jrnID, custSupID, amntTp;
  std::string companyIdent, fiscalYear;
  std::optional<std::int64_t> cents;
};

std::uint64_t NextPivotRandom(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state >> 33;
}

template <typename T>
const T& PickPivot(const std::vector<T>& from, std::uint64_t& state) {
  return from[NextPivotRandom(state) % from.size()];
}

// Lines of two companies and two years; NULL and empty codes in every key;
// amounts of a few cents that binary fractions cannot hold, and amounts of
// tens of millions whose sums reach fifteen digits, where adding them as
// binary numbers would be off in the last cent.
std::vector<Line> GeneratePivotLines() {
  std::uint64_t state = 7;
  const std::vector<Text> accounts = {"1000", "1010", "2000", "8000", std::nullopt, ""};
  const std::vector<Text> periods = {"1", "2", "3", "10", "12", std::nullopt, ""};
  const std::vector<Text> journals = {"70", "80", "M1", std::nullopt};
  const std::vector<Text> relations = {"R1", "R2", std::nullopt, ""};
  const std::vector<Text> sides = {"D", "C", "D", "C", std::nullopt};
  const std::vector<std::int64_t> small = {10, 20, 30, 1756, 1, 99999};
  std::vector<Line> lines;
  for (int i = 0; i < 420; ++i) {
    Line l;
    l.accID = PickPivot(accounts, state);
    l.periodNumber = PickPivot(periods, state);
    l.jrnID = PickPivot(journals, state);
    l.custSupID = PickPivot(relations, state);
    l.amntTp = PickPivot(sides, state);
    l.companyIdent = NextPivotRandom(state) % 3 == 0 ? "B" : "A";
    l.fiscalYear = NextPivotRandom(state) % 2 == 0 ? "2023" : "2024";
    if (NextPivotRandom(state) % 9 == 0) {
      l.cents = std::nullopt;
    } else if (l.accID == Text("8000")) {
      l.cents = 3'999'999'999'999 + static_cast<std::int64_t>(NextPivotRandom(state) % 1'000'000) * 7;
    } else {
      l.cents = PickPivot(small, state);
    }
    lines.push_back(l);
  }
  return lines;
}

void Insert(const std::filesystem::path& file, const std::vector<Line>& lines) {
  db::Connection c(file);
  c.exec("DELETE FROM Transactieregels");
  db::Transaction tx(c);
  db::Statement st = c.prepare(
      "INSERT INTO Transactieregels (accID, periodNumber, jrnID, custSupID, amntTp, companyIdent, fiscalYear, amnt) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  for (const Line& l : lines) {
    std::optional<double> amount;
    if (l.cents) amount = static_cast<double>(*l.cents) / 100.0;
    st.bindAll(l.accID, l.periodNumber, l.jrnID, l.custSupID, l.amntTp, l.companyIdent, l.fiscalYear, amount);
    st.run();
  }
  tx.commit();
}

Text Field(const Line& l, const std::string& name) {
  if (name == "accID") return l.accID;
  if (name == "periodNumber") return l.periodNumber;
  if (name == "jrnID") return l.jrnID;
  if (name == "custSupID") return l.custSupID;
  if (name == "companyIdent") return l.companyIdent;
  return l.fiscalYear;
}

// The conditions the cases use, each with the lines it keeps.
struct Condition {
  FilterCondition definition;
  bool (*keeps)(const Line&);
};

const std::vector<std::vector<Condition>> kConditionSets = {
    {},
    {{{"companyIdent", "gelijk aan", "A"}, [](const Line& l) { return l.companyIdent == "A"; }}},
    {{{"fiscalYear", "ongelijk aan", "2023"}, [](const Line& l) { return l.fiscalYear != "2023"; }},
     // "1" or no period at all.
     {{"periodNumber", "gelijk aan", "1|"},
      [](const Line& l) { return !l.periodNumber || l.periodNumber->empty() || *l.periodNumber == "1"; }}},
    {{{"amnt", "groter dan", "100"}, [](const Line& l) { return l.cents && *l.cents > 10000; }}},
    {{{"custSupID", "bevat", "r"}, [](const Line& l) { return l.custSupID && l.custSupID->find('R') != std::string::npos; }}},
};

struct Expected {
  std::vector<std::string> heads;
  Rows rows;
  int binaryOff = 0;  // sums that binary addition line by line would show otherwise
};

// SQLite's own text of a double: the form every result cell of a number has.
std::string NumberText(db::Connection& c, double value) {
  db::Statement st = c.prepare("SELECT ?");
  st.bind(1, value);
  st.step();
  return st.getText(0);
}

Expected Compute(db::Connection& c, const std::vector<Line>& lines, const FilterDefinition& d,
                 const std::vector<Condition>& conditions) {
  const std::string op = d.operation;
  // Columns: every value of the column field in any line, NULL and empty
  // as one, right-aligned and case-blind in order.
  std::set<std::string> values;
  for (const Line& l : lines) values.insert(Field(l, d.colField).value_or(""));
  std::size_t longest = 0;
  for (const std::string& v : values) longest = std::max(longest, v.size());
  std::vector<std::string> columns(values.begin(), values.end());
  const auto key = [longest](const std::string& v) {
    std::string k = std::string(longest - v.size(), ' ') + v;
    for (char& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return k;
  };
  std::sort(columns.begin(), columns.end(), [&](const std::string& a, const std::string& b) { return key(a) < key(b); });

  std::vector<const Line*> kept;
  for (const Line& l : lines)
    if (std::all_of(conditions.begin(), conditions.end(), [&](const Condition& k) { return k.keeps(l); }))
      kept.push_back(&l);
  // Company and year apart where the pivot lacks them and the kept lines differ in them.
  std::vector<std::string> apart;
  for (const char* name : {"companyIdent", "fiscalYear"}) {
    if (d.rowField == name || d.colField == name) continue;
    std::set<std::string> seen;
    for (const Line* l : kept) seen.insert(*Field(*l, name));
    if (seen.size() > 1) apart.push_back(name);
  }
  // With the ledger's details only the lines of its accounts (the
  // fixture's 1000 and 1100 of A in 2024) count.
  if (d.accIDdetails)
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [](const Line* l) {
                                return !(l->accID == Text("1000") || l->accID == Text("1100")) ||
                                       l->companyIdent != "A" || l->fiscalYear != "2024";
                              }),
               kept.end());
  Expected e;
  e.heads.push_back(d.rowField);
  for (const std::string& a : apart) e.heads.push_back(a);
  for (const std::string& v : columns) e.heads.push_back(v.empty() ? "LEEG" : v);

  struct Cell {
    std::int64_t lines = 0, valued = 0, cents = 0, lowest = 0, highest = 0;
    double binary = 0;
  };
  std::map<std::vector<std::string>, std::map<std::string, Cell>> table;
  std::map<std::vector<std::string>, std::int64_t> rowLines;
  for (const Line* l : kept) {
    std::vector<std::string> row = {Field(*l, d.rowField).value_or("")};
    for (const std::string& a : apart) row.push_back(*Field(*l, a));
    ++rowLines[row];
    Cell& cell = table[row][Field(*l, d.colField).value_or("")];
    ++cell.lines;
    if (!l->cents) continue;
    const std::int64_t cents = d.amt2saldo && l->amntTp != Text("D") ? -*l->cents : *l->cents;
    cell.lowest = cell.valued ? std::min(cell.lowest, cents) : cents;
    cell.highest = cell.valued ? std::max(cell.highest, cents) : cents;
    cell.cents += cents;
    cell.binary += static_cast<double>(cents) / 100.0;
    ++cell.valued;
  }
  for (const auto& [row, cells] : table) {
    std::vector<std::string> out = row;
    for (const std::string& v : columns) {
      const auto found = cells.find(v);
      const Cell cell = found == cells.end() ? Cell{} : found->second;
      const auto money = [&c](std::int64_t cents) { return NumberText(c, static_cast<double>(cents) / 100.0); };
      if (op == "Aantal") {
        out.push_back(std::to_string(cell.lines));
      } else if (op == "Som") {
        if (cell.valued && NumberText(c, cell.binary) != money(cell.cents)) ++e.binaryOff;
        // No amount: 0, or nothing where every line of the row is in this column.
        out.push_back(cell.valued ? money(cell.cents) : cell.lines == rowLines[row] ? "" : "0");
      } else {
        out.push_back(cell.valued ? money(op == "Hoogste" ? cell.highest : cell.lowest) : "");
      }
    }
    e.rows.push_back(std::move(out));
  }
  return e;
}

FilterDefinition Pivot(const std::string& row, const std::string& col, const std::string& op, bool saldo,
                       const std::vector<Condition>& conditions) {
  FilterDefinition d;
  d.table = "Transactieregels";
  d.mainType = "FIN";
  d.pivot = true;
  d.rowField = row;
  d.colField = col;
  d.valueField = "amnt";
  d.operation = op;
  d.amt2saldo = saldo;
  for (const Condition& k : conditions) d.conditions.push_back(k.definition);
  return d;
}

Rows RowsOf(const Dataset& t) {
  Rows rows;
  for (std::int64_t r = 1; r <= t.rowcount; ++r) {
    std::vector<std::string> cells;
    for (std::int64_t k = 1; k <= t.colcount; ++k) cells.push_back(t.GetCell(r, k));
    rows.push_back(std::move(cells));
  }
  return rows;
}

bool OnSumsKeys(const FilterDefinition& d) {
  const std::set<std::string> keys = {"accID", "companyIdent", "fiscalYear", "periodNumber", "jrnID"};
  if (!keys.count(d.rowField) || !keys.count(d.colField)) return false;
  if (d.operation != "Som" && d.operation != "Aantal") return false;
  return std::all_of(d.conditions.begin(), d.conditions.end(),
                     [&](const FilterCondition& k) { return keys.count(k.field) > 0; });
}

enum class Sums { None, Current, Emptied };

class FilterPivotTest : public ::testing::TestWithParam<Sums> {};

TEST_P(FilterPivotTest, WholeTablesAsTheLinesAddUp) {
  test::FilterFixture fx;
  std::vector<Line> lines = GeneratePivotLines();
  Insert(fx.data(), lines);
  {
    db::Connection c(fx.data());
    if (GetParam() != Sums::None) analysis::CreateAnalysisIndexes(c);
    if (GetParam() == Sums::Emptied) {
      // A corrected amount empties the stored sums.
      c.exec("UPDATE Transactieregels SET amnt = 12.34 WHERE rowid = 1");
      lines[0].cents = 1234;
    }
    ASSERT_EQ(analysis::LineSumsCurrent(c), GetParam() == Sums::Current);
  }
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"accID", "periodNumber"}, {"jrnID", "fiscalYear"}, {"periodNumber", "companyIdent"}, {"custSupID", "jrnID"}};
  const std::vector<std::pair<std::string, bool>> operations = {
      {"Som", false}, {"Som", true}, {"Aantal", false}, {"Hoogste", true}, {"Laagste", false}};
  db::Connection c(fx.data());
  int stored = 0, binaryOff = 0;
  for (const auto& [row, col] : fields)
    for (const auto& [op, saldo] : operations)
      for (const std::vector<Condition>& conditions : kConditionSets) {
        const FilterDefinition d = Pivot(row, col, op, saldo, conditions);
        const std::string what = row + " x " + col + " " + op + (saldo ? " saldo" : "") + " conditions " +
                                 std::to_string(d.conditions.size()) +
                                 (d.conditions.empty() ? "" : " " + d.conditions.front().field);
        const bool fromSums = BuildFilterStatement(c, d).storedSums;
        EXPECT_EQ(fromSums, GetParam() == Sums::Current && OnSumsKeys(d)) << what;
        stored += fromSums;
        database::TaskControl control;
        std::atomic<std::int64_t> phase{1};
        const FilterQueryOutcome out = RunFilterQuery(fx.data(), d, control, &phase);
        ASSERT_EQ(out.end, database::TaskEnd::Completed) << what << out.error;
        // Working until the whole table is there, then all of it counted.
        EXPECT_EQ(phase.load(), 2) << what;
        EXPECT_EQ(control.iUITVcount.load(), out.table->rowcount) << what;
        EXPECT_EQ(control.iUITVtotaal.load(), out.table->rowcount) << what;
        const Expected e = Compute(c, lines, d, conditions);
        binaryOff += e.binaryOff;
        EXPECT_EQ(out.table->sHead, e.heads) << what;
        // In order: the rows as the row field, company and year sort.
        EXPECT_EQ(RowsOf(*out.table), e.rows) << what;
      }
  // Joined with the ledger: over the lines of its accounts, kept apart as the lines are.
  for (const std::string& op : {"Som", "Aantal"}) {
    FilterDefinition d = Pivot("periodNumber", "jrnID", op, false, kConditionSets[3]);
    d.accIDdetails = true;
    EXPECT_FALSE(BuildFilterStatement(c, d).storedSums);
    database::TaskControl control;
    const FilterQueryOutcome out = RunFilterQuery(fx.data(), d, control);
    ASSERT_EQ(out.end, database::TaskEnd::Completed) << out.error;
    const Expected e = Compute(c, lines, d, kConditionSets[3]);
    EXPECT_EQ(out.table->sHead, e.heads) << op;
    EXPECT_EQ(RowsOf(*out.table), e.rows) << op;
  }
  if (GetParam() == Sums::Current) EXPECT_GT(stored, 0);
  // The amounts are such that exactness shows.
  EXPECT_GT(binaryOff, 0);
}

INSTANTIATE_TEST_SUITE_P(StoredSums, FilterPivotTest, ::testing::Values(Sums::None, Sums::Current, Sums::Emptied));

}  // namespace
