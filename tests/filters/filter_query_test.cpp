/*
 * Runs filters and pivots on the fixture's small database and compares the heads, column types,
 * cells and row tags with results worked out by hand or by SQL of the test itself. A test fills a
 * FilterDefinition through a helper, changes what it needs and hands it to RunFilterQuery; two
 * tests also look at the statement BuildFilterStatement makes. A refused definition has to end as
 * Failed, with a message naming the cause and no table. GoogleTest makes a new fixture object for
 * each test, so lines that one test adds or deletes do not reach the next.
 */
#include "filters/filter_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/db.h"
#include "filters/filter_statement.h"
#include "support/filter_fixture.h"

using namespace sorvex;
using namespace sorvex::filters;
using database::TaskControl;
using database::TaskEnd;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// The base of nearly all definitions here: financial transaction lines without conditions. Tests
// for another table or kind overwrite table and mainType afterwards.
FilterDefinition Lines(std::vector<std::string> fields) {
  FilterDefinition d;
  d.table = "Transactieregels";
  d.mainType = "FIN";
  d.fields = std::move(fields);
  return d;
}

// A pivot leaves the field list empty and names its row, column and value instead. The value may
// be empty for a count; amounts stay unsigned until a test sets amt2saldo.
FilterDefinition QueryPivot(std::string row, std::string col, std::string value, std::string op) {
  FilterDefinition d = Lines({});
  d.pivot = true;
  d.rowField = std::move(row);
  d.colField = std::move(col);
  d.valueField = std::move(value);
  d.operation = std::move(op);
  return d;
}

// Rows of a result, each followed by its tag when it has one.
Rows QueryRowsOf(const Dataset& t) {
  Rows rows;
  for (std::int64_t r = 1; r <= t.rowcount; ++r) {
    std::vector<std::string> row;
    for (std::int64_t c = 1; c <= t.colcount; ++c) row.push_back(t.GetCell(r, c));
    // GetCell counts rows and columns from 1, but the tags are indexed from 0. The tag comes last,
    // so expected rows of lines end in the row id, while pivot rows have no such cell.
    if (t.bRowtag) row.push_back(std::string(t.sRowtag[static_cast<std::size_t>(r - 1)]));
    rows.push_back(std::move(row));
  }
  return rows;
}

// For results whose row order a test leaves open. Cells compare as text, so the expected rows must
// be listed that way too: "-40.0" comes before "100.0".
Rows Sorted(Rows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

class FilterQueryTest : public ::testing::Test {
 protected:
  // A new control for each run keeps the counts of an earlier one out. It stays in the member so
  // that a test can read the counters once the run has ended.
  FilterQueryOutcome Run(const FilterDefinition& d) {
    control = std::make_unique<TaskControl>();
    return RunFilterQuery(fx.data(), d, *control);
  }
  // Reduces a result to the ids of the lines it holds, whatever their order. A failed run is
  // reported here but does not stop the test, which is why the table is tested for null before its
  // tags are read.
  std::set<std::string> Tags(const FilterDefinition& d) {
    const FilterQueryOutcome out = Run(d);
    EXPECT_EQ(out.end, TaskEnd::Completed) << out.error;
    std::set<std::string> tags;
    if (out.table)
      for (std::string_view t : out.table->sRowtag) tags.insert(std::string(t));
    return tags;
  }
  test::FilterFixture fx;
  std::unique_ptr<TaskControl> control;
};

TEST_F(FilterQueryTest, LinesWithAccountDetailsAndSignedAmounts) {
  FilterDefinition d = Lines({"accID", "amnt"});
  d.accIDdetails = true;
  d.amt2saldo = true;
  const FilterQueryOutcome out = Run(d);
  ASSERT_EQ(out.end, TaskEnd::Completed) << out.error;
  const Dataset& t = *out.table;
  EXPECT_EQ(t.sHead, (std::vector<std::string>{"accID", "accDesc", "accTp", "RGScode", "Saldo"}));
  EXPECT_EQ(t.stype, (std::vector<std::int64_t>{4, 4, 4, 4, 2}));
  EXPECT_TRUE(t.bRowtag);
  // Line 5 has no account and line 6 belongs to a company without accounts.
  EXPECT_EQ(Sorted(QueryRowsOf(t)), (Rows{{"1000", "Kas", "B", "BLimKas", "-40.0", "2"},
                                     {"1000", "Kas", "B", "BLimKas", "100.0", "1"},
                                     {"1100", "Bank", "B", "BLimBan", "-10.0", "4"},
                                     {"1100", "Bank", "B", "BLimBan", "250.5", "3"}}));
  EXPECT_EQ(control->iUITVtotaal.load(), 4);
  EXPECT_EQ(control->iUITVcount.load(), 4);
}

TEST_F(FilterQueryTest, SignedAmountsFollowTheFieldNotItsPlace) {
  // The marker columns before the amounts stay what they are.
  FilterDefinition d = Lines({"amntTp", "vatAmntTp", "vatAmnt", "amnt"});
  d.amt2saldo = true;
  const FilterQueryOutcome out = Run(d);
  ASSERT_EQ(out.end, TaskEnd::Completed) << out.error;
  EXPECT_EQ(out.table->sHead, (std::vector<std::string>{"amntTp", "vatAmntTp", "vatSaldo", "Saldo"}));
  EXPECT_EQ(out.table->stype, (std::vector<std::int64_t>{4, 4, 2, 2}));
  const Rows rows = QueryRowsOf(*out.table);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"D", "D", "21.0", "100.0", "1"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"D", "C", "-5.0", "250.5", "3"}));
}

TEST_F(FilterQueryTest, OtherKindsAndTablesGetNoExtras) {
  // Point-of-sale data offer Grootboek too: no account columns, no signing,
  // no row tags.
  FilterDefinition d = Lines({"accID", "accDesc"});
  d.table = "Grootboek";
  d.mainType = "POS";
  d.accIDdetails = true;
  d.amt2saldo = true;
  FilterQueryOutcome out = Run(d);
  ASSERT_EQ(out.end, TaskEnd::Completed) << out.error;
  EXPECT_FALSE(out.table->bRowtag);
  EXPECT_EQ(out.table->stype, (std::vector<std::int64_t>{4, 4}));
  EXPECT_EQ(Sorted(QueryRowsOf(*out.table)), (Rows{{"1000", "Kas"}, {"1100", "Bank"}}));

  // Financial Relaties has no account to join: the option changes nothing.
  d = Lines({"custSupID"});
  d.table = "Relaties";
  d.accIDdetails = true;
  out = Run(d);
  ASSERT_EQ(out.end, TaskEnd::Completed) << out.error;
  // The fixture has no relations, so the heads alone show that no account columns were added.
  EXPECT_EQ(out.table->rowcount, 0);
  EXPECT_EQ(out.table->sHead, (std::vector<std::string>{"custSupID"}));

  // Dates and other fields by their names; no row means no cells but heads.
  d = Lines({"trDt", "effDate", "Settdate", "qntity"});
  d.conditions = {{"accID", "gelijk aan", "nothing"}};
  out = Run(d);
  ASSERT_EQ(out.end, TaskEnd::Completed) << out.error;
  // Without any row the types can't come from values. The two date fields get 3 and the quantity
  // 2, while Settdate is treated as text.
  EXPECT_EQ(out.table->stype, (std::vector<std::int64_t>{3, 3, 4, 2}));
  EXPECT_EQ(out.table->rowcount, 0);
  EXPECT_TRUE(out.table->bRowtag);
  EXPECT_EQ(out.table->sRowtag.size(), 0u);
}

TEST_F(FilterQueryTest, ConditionsSelectTheLinesAHandCountGives) {
  using S = std::set<std::string>;
  struct Case {
    std::vector<FilterCondition> conditions;
    S rows;
  };
  const std::vector<Case> cases = {
      {{}, {"1", "2", "3", "4", "5", "6"}},
      {{{"accID", "gelijk aan", "1000|1100"}}, {"1", "2", "3", "4", "6"}},
      {{{"ACCID", "Gelijk Aan", "1000| 1100"}}, {"1", "2", "6"}},  // a space stays part of the value
      {{{"accID", "ongelijk aan", "1000"}}, {"3", "4", "5"}},
      // An empty value matches a missing one (NULL, line 4) and an empty one (line 5).
      {{{"custSupID", "gelijk aan", ""}}, {"4", "5"}},
      {{{"custSupID", "gelijk aan", "|R2"}}, {"2", "4", "5"}},
      {{{"custSupID", "ongelijk aan", "R1"}}, {"2", "4", "5"}},
      {{{"custSupID", "ongelijk aan", "|R1"}}, {"2"}},
      {{{"periodNumber", "gelijk aan", ""}}, {"6"}},
      {{{"vatAmnt", "gelijk aan", ""}}, {"2", "4", "5", "6"}},
      {{{"vatAmnt", "ongelijk aan", ""}}, {"1", "3"}},
      // Numbers as the user writes them: a decimal comma, grouping, a point.
      {{{"amnt", "groter dan", "100,00"}}, {"3"}},
      {{{"amnt", "groter dan", "40,5"}}, {"1", "3"}},
      {{{"amnt", "kleiner dan", "1.000,50"}}, {"1", "2", "3", "4", "5", "6"}},
      {{{"amnt", "kleiner dan", " 7,01 "}}, {"5", "6"}},
      {{{"amnt", "gelijk aan", "250,50|7"}}, {"3", "5"}},
      {{{"amnt", "gelijk aan", "250.5"}}, {"3"}},
      {{{"amnt", "ongelijk aan", "250,5|3"}}, {"1", "2", "4", "5"}},
      // Dates day first or year first, compared as days.
      {{{"trDt", "groter dan", "05-01-2024"}}, {"2", "3", "4", "5", "6"}},
      {{{"trDt", "kleiner dan", "2024-02-01"}}, {"1", "3"}},
      {{{"trDt", "gelijk aan", "9-9-2024|01/02/2024"}}, {"2", "5"}},
      {{{"trDt", "groter dan", "15-02-2017"}, {"amnt", "kleiner dan", "10,0"}}, {"5", "6"}},
      {{{"desc", "bevat", "huur"}}, {"1", "4"}},
      {{{"desc", "bevat", "auto's"}}, {"2"}},
      {{{"desc", "bevat", "0%"}}, {"3"}},
      {{{"desc", "bevat niet", "huur"}}, {"2", "3", "5", "6"}},
      {{{"amnt", "groter dan", "100"}}, {"3"}},
      {{{"amnt", "kleiner dan", "10"}}, {"5", "6"}},
      {{{"accID", "gelijk aan", "1000|1100"}, {"amnt", "groter dan", "50"}}, {"1", "3"}},
      {{{"accID", "gelijk aan", "1000') OR ('1'='1"}}, {}},
      {{{"desc", "bevat", "' OR 1=1 --"}}, {}},
  };
  for (const Case& c : cases) {
    FilterDefinition d = Lines({"accID"});
    d.conditions = c.conditions;
    EXPECT_EQ(Tags(d), c.rows) << c.conditions.front().field << " " << c.conditions.front().value;
  }
}

TEST_F(FilterQueryTest, AValueThatIsNoNumberOrDateIsRefusedNamingTheField) {
  struct Case {
    FilterCondition condition;
    const char* says;
  };
  // One unreadable value among several refuses the whole condition, as "21|twintig" shows. An
  // empty value is refused for "groter dan", although "gelijk aan" accepts it as a search for
  // missing amounts. "1,234" is refused because it may be a grouped thousand or a decimal number,
  // and the message offers a spelling for either.
  const std::vector<Case> cases = {
      {{"amnt", "kleiner dan", "abc"}, "De waarde \"abc\" bij veld \"amnt\" is geen getal"},
      {{"amnt", "groter dan", ""}, "bij veld \"amnt\" is geen getal"},
      {{"amnt", "groter dan", "1,234"},
       "De waarde \"1,234\" bij veld \"amnt\" kan twee dingen betekenen: schrijf 1234 of 1.234 voor duizendtallen, "
       "of 1,2340 voor het getal met decimalen."},
      {{"amnt", "gelijk aan", "5|1,000"}, "De waarde \"1,000\" bij veld \"amnt\" kan twee dingen betekenen"},
      {{"vatAmnt", "gelijk aan", "21|twintig"}, "De waarde \"twintig\" bij veld \"vatAmnt\" is geen getal"},
      {{"trDt", "groter dan", "31-02-2017"}, "De waarde \"31-02-2017\" bij veld \"trDt\" is geen datum"},
      {{"trDt", "gelijk aan", "morgen"}, "bij veld \"trDt\" is geen datum"},
  };
  for (const Case& c : cases) {
    FilterDefinition d = Lines({"accID"});
    d.conditions = {c.condition};
    const FilterQueryOutcome out = Run(d);
    EXPECT_EQ(out.end, TaskEnd::Failed) << c.condition.value;
    // Compares part of the message, so a case may give only the piece that matters to it.
    EXPECT_NE(out.error.find(c.says), std::string::npos) << out.error;
    EXPECT_EQ(out.table, nullptr);
  }
}

// Lines around the values a Dutch user types, each condition against the
// test's own SQL over the same lines.
TEST_F(FilterQueryTest, TypedValuesMeanWhatADutchUserWrote) {
  {
    db::Connection c(fx.data());
    // Some descriptions are there to be missed. "huur 2021 februari" would match 21% if the
    // percent sign were a wildcard, and "code BTWXH" would match BTW_H if the underscore were one.
    // The doubled backslash is a single one in the database.
    c.exec(
        "INSERT INTO Transactieregels (accID, amnt, amntTp, desc, companyIdent, fiscalYear) VALUES "
        "('2000', 1.0, 'D', 'BTW 21% hoog', 'A', '2024'), ('2000', 1000.0, 'D', 'huur 2021 februari', 'A', '2024'),"
        "('2000', 1000.5, 'D', 'code BTW_H', 'A', '2024'), ('2000', 1.5, 'D', 'code BTWXH', 'A', '2024'),"
        "('2000', 10000.0, 'D', 'pad c:\\x', 'A', '2024'), ('2000', 12000.0, 'D', '100% zeker', 'A', '2024'),"
        "('2000', 10.0, 'D', 'tien', 'A', '2024'), ('2000', 1000000.5, 'D', 'a_b', 'A', '2024'),"
        "('2000', -2000.0, 'C', 'tegen', 'A', '2024')");
  }
  // The SQL uses instr, which knows no wildcards, and lowers the case where the typed text has
  // capitals. IFNULL counts a missing description as one that lacks the text; without it the
  // comparison would give NULL and the line would drop out. The escaped bytes in one value are the
  // euro sign in UTF-8.
  const struct {
    FilterCondition condition;
    const char* where;  // the test's own reading of the condition
  } cases[] = {
      {{"amnt", "groter dan", "1.000"}, "amnt > 1000"},
      {{"amnt", "gelijk aan", "1.000"}, "amnt = 1000"},
      {{"amnt", "groter dan", "10.000"}, "amnt > 10000"},
      {{"amnt", "kleiner dan", "10.000"}, "amnt < 10000"},
      {{"amnt", "gelijk aan", "1.000,50"}, "amnt = 1000.5"},
      {{"amnt", "gelijk aan", "1,5"}, "amnt = 1.5"},
      {{"amnt", "gelijk aan", "1.5"}, "amnt = 1.5"},
      {{"amnt", "groter dan", "1.000.000"}, "amnt > 1000000"},
      {{"amnt", "gelijk aan", "1.000.000,50"}, "amnt = 1000000.5"},
      {{"amnt", "groter dan", "10 000"}, "amnt > 10000"},
      {{"amnt", "groter dan", "\xE2\x82\xAC 1.000"}, "amnt > 1000"},
      {{"amnt", "kleiner dan", "-1.000"}, "amnt < -1000"},
      {{"desc", "bevat", "21%"}, "instr(desc, '21%') > 0"},
      {{"desc", "bevat", "BTW_H"}, "instr(lower(desc), 'btw_h') > 0"},
      {{"desc", "bevat", "_"}, "instr(desc, '_') > 0"},
      {{"desc", "bevat", "\\"}, "instr(desc, '\\') > 0"},
      {{"desc", "bevat niet", "21%"}, "instr(IFNULL(desc, ''), '21%') = 0"},
      {{"desc", "bevat niet", "BTW_H"}, "instr(lower(IFNULL(desc, '')), 'btw_h') = 0"},
  };
  db::Connection own(fx.data(), db::OpenMode::ReadOnly);
  for (const auto& c : cases) {
    std::set<std::string> expected;
    db::Statement st = own.prepare(std::string("SELECT rowid FROM Transactieregels WHERE ") + c.where);
    while (st.step()) expected.insert(st.getText(0));
    // Without this a case could pass because the filter and the SQL both found nothing.
    ASSERT_FALSE(expected.empty()) << c.where;
    FilterDefinition d = Lines({"accID"});
    d.conditions = {c.condition};
    EXPECT_EQ(Tags(d), expected) << c.condition.op << " " << c.condition.value;
  }
}

TEST_F(FilterQueryTest, AsManyPickedValuesAsThePickerOffers) {
  // The value picker lists up to 30000 values; all of them bind.
  std::string values;
  // Gives 20000 up to 49999, none of them an account of the fixture. The one value that matches,
  // 1100, is added at the end, so the result is right only if the last of the 30001 values took
  // part.
  for (int i = 0; i < 30000; ++i) values += (i ? "|" : "") + std::to_string(20000 + i);
  values += "|1100";
  FilterDefinition d = Lines({"accID"});
  d.conditions = {{"accID", "gelijk aan", values}};
  EXPECT_EQ(Tags(d), (std::set<std::string>{"3", "4"}));
}

TEST_F(FilterQueryTest, ValuesNeverEnterTheStatementText) {
  FilterDefinition d = Lines({"accID"});
  d.conditions = {{"desc", "bevat", "Huur'x"}, {"accID", "gelijk aan", "A1|B2|C3"}, {"amnt", "groter dan", "55"}};
  db::Connection c(fx.data());
  const FilterStatement st = BuildFilterStatement(c, d);
  for (const char* v : {"Huur", "A1", "B2", "C3", "55"}) EXPECT_EQ(st.sql.find(v), std::string::npos) << st.sql;
  // One parameter for the text, three for the picked accounts and one for the amount, in the order
  // of the conditions. That puts C3 at index 3.
  ASSERT_EQ(st.params.size(), 5u);
  // The percent signs around the text make it a search anywhere in the description. The quote
  // stays single because the value is bound and not written into the SQL.
  EXPECT_EQ(st.params[0].text, "%Huur'x%");
  EXPECT_EQ(st.params[3].text, "C3");
}

TEST_F(FilterQueryTest, NamesOutsideTheTableAreRefusedBeforeAnythingRuns) {
  struct Case {
    const char* what;
    FilterDefinition def;
    const char* mentions;
  };
  // Each case spoils one part of an otherwise usable definition, and its last member is the word
  // the message has to contain. The table of the RIT case exists, but not for that kind of data.
  std::vector<Case> cases;
  cases.push_back({"field", Lines({"accID", "bogus"}), "bogus"});
  {
    FilterDefinition d = Lines({"accID"});
    d.conditions = {{"amnt\" > 0; DROP TABLE Grootboek; --", "gelijk aan", "1"}};
    cases.push_back({"condition field", d, "DROP TABLE"});
  }
  {
    FilterDefinition d = Lines({"name"});
    d.table = "sqlite_master";
    cases.push_back({"table outside the list", d, "sqlite_master"});
  }
  {
    FilterDefinition d = Lines({"accID"});
    d.mainType = "RIT";
    cases.push_back({"table of another kind", d, "Transactieregels"});
  }
  {
    FilterDefinition d = Lines({"accID"});
    d.conditions = {{"accID", "lijkt op", "1"}};
    cases.push_back({"operator", d, "lijkt op"});
  }
  cases.push_back({"no field", Lines({}), "veld"});
  cases.push_back({"empty table", [] { FilterDefinition d = Lines({"accID"}); d.table.clear(); return d; }(), "tabel"});
  cases.push_back({"pivot without column", QueryPivot("accID", "", "amnt", "Som"), "kolomveld"});
  cases.push_back({"pivot field", QueryPivot("accID", "periodNumber", "bedrag", "Som"), "bedrag"});
  // A sum needs a value field. A count does not, as the pivot on Logboek further down shows.
  cases.push_back({"pivot without value", QueryPivot("accID", "periodNumber", "", "Som"), "waardeveld"});
  // Taken before the cases and compared after them, to show that the field name carrying a DROP
  // TABLE left the ledger as it was.
  const auto before = test::TableRows(fx.data(), "Grootboek");
  for (const Case& c : cases) {
    const FilterQueryOutcome out = Run(c.def);
    EXPECT_EQ(out.end, TaskEnd::Failed) << c.what;
    EXPECT_NE(out.error.find(c.mentions), std::string::npos) << c.what << ": " << out.error;
    EXPECT_EQ(out.table, nullptr) << c.what;
  }
  EXPECT_EQ(test::TableRows(fx.data(), "Grootboek"), before);
}

TEST_F(FilterQueryTest, PivotGivesTheAggregatesAHandCalculationGives) {
  struct Case {
    // Written in differing case on purpose: the operation has to be recognised as "aantal" and
    // "HOOGSTE" too.
    const char* op;
    std::int64_t type;
    Rows rows;
  };
  // Columns: the row field, the company (the lines are of A and B), then
  // periodNumber values NULL ("LEEG"), 1, 2, 9 and 10; line 6 (of B) has no
  // period and falls in the column "LEEG" of B's own row.
  const std::vector<Case> cases = {
      {"Som", 2, {{"1000", "A", "0", "100.0", "40.0", "0", "0"}, {"1000", "B", "3.0", "0", "0", "0", "0"},
                  {"1100", "A", "0", "250.5", "0", "0", "10.0"}, {"9999", "A", "0", "0", "0", "7.0", "0"}}},
      {"aantal", 5, {{"1000", "A", "0", "1", "1", "0", "0"}, {"1000", "B", "1", "0", "0", "0", "0"},
                     {"1100", "A", "0", "1", "0", "0", "1"}, {"9999", "A", "0", "0", "0", "1", "0"}}},
      // Lowest, highest and average only over the rows of the column.
      {"Gemiddeld", 2, {{"1000", "A", "", "100.0", "40.0", "", ""}, {"1000", "B", "3.0", "", "", "", ""},
                        {"1100", "A", "", "250.5", "", "", "10.0"}, {"9999", "A", "", "", "", "7.0", ""}}},
      {"HOOGSTE", 2, {{"1000", "A", "", "100.0", "40.0", "", ""}, {"1000", "B", "3.0", "", "", "", ""},
                      {"1100", "A", "", "250.5", "", "", "10.0"}, {"9999", "A", "", "", "", "7.0", ""}}},
      {"laagste", 2, {{"1000", "A", "", "100.0", "40.0", "", ""}, {"1000", "B", "3.0", "", "", "", ""},
                      {"1100", "A", "", "250.5", "", "", "10.0"}, {"9999", "A", "", "", "", "7.0", ""}}},
  };
  for (const Case& c : cases) {
    const FilterQueryOutcome out = Run(QueryPivot("accID", "periodNumber", "amnt", c.op));
    ASSERT_EQ(out.end, TaskEnd::Completed) << c.op << out.error;
    // The company has a column because the lines are of A and B; the year has none because all are
    // of 2024. A cell without lines shows 0 for a sum or count and stays empty for the other
    // operations.
    EXPECT_EQ(out.table->sHead, (std::vector<std::string>{"accID", "companyIdent", "LEEG", "1", "2", "9", "10"}))
        << c.op;
    // The two leading columns have type 1, where the same codes in a list of lines have 4. Sums,
    // averages and extremes have 2, counts 5.
    EXPECT_EQ(out.table->stype, (std::vector<std::int64_t>{1, 1, c.type, c.type, c.type, c.type, c.type})) << c.op;
    EXPECT_FALSE(out.table->bRowtag);
    auto rows = QueryRowsOf(*out.table);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, c.rows) << c.op;
  }
}

TEST_F(FilterQueryTest, PivotSumsAreExactAndMissingValuesGroupWithEmptyOnes) {
  {
    db::Connection c(fx.data());
    c.exec("DELETE FROM Transactieregels");
    // 17.56 three times adds up to 52.679999999999993 in binary.
    c.exec("INSERT INTO Transactieregels (accID, amnt, amntTp, jrnID, custSupID, companyIdent, fiscalYear) VALUES "
           "('1000', 17.56, 'D', '70', 'R1', 'A', '2024'), ('1000', 17.56, 'D', '70', 'R1', 'A', '2024'), "
           "('1000', 17.56, 'D', '70', 'R1', 'A', '2024'), ('1000', 0.1, 'D', NULL, NULL, 'A', '2024'), "
           "('1000', 0.2, 'D', '', '', 'A', '2024'), ('1000', 0.3, 'C', '80', NULL, 'A', '2024')");
  }
  FilterDefinition d = QueryPivot("custSupID", "jrnID", "amnt", "Som");
  d.amt2saldo = true;
  const FilterQueryOutcome out = Run(d);
  ASSERT_EQ(out.end, TaskEnd::Completed) << out.error;
  EXPECT_EQ(out.table->sHead, (std::vector<std::string>{"custSupID", "LEEG", "70", "80"}));
  // The lines with a NULL and an empty relation share one row, and their missing and empty
  // journals share LEEG: 0.1 + 0.2 must read 0.3, where binary addition gives 0.30000000000000004.
  // The credit of 0.3 lands under 80 as -0.3.
  EXPECT_EQ(Sorted(QueryRowsOf(*out.table)), (Rows{{"", "0.3", "0", "-0.3"}, {"R1", "0", "52.68", "0"}}));
}

TEST_F(FilterQueryTest, PivotWithSignedAmountsAndConditions) {
  FilterDefinition d = QueryPivot("jrnID", "accID", "amnt", "Hoogste");
  d.amt2saldo = true;
  d.conditions = {{"companyIdent", "gelijk aan", "A"}};
  FilterQueryOutcome out = Run(d);
  ASSERT_EQ(out.end, TaskEnd::Completed) << out.error;
  // Every account is a column, also one whose lines the condition removes.
  EXPECT_EQ(out.table->sHead, (std::vector<std::string>{"jrnID", "1000", "1100", "9999"}));
  // Journal 70 on 1000: lines of 100 D and 40 C (line 6 is company B).
  EXPECT_EQ(QueryRowsOf(*out.table), (Rows{{"70", "100.0", "", ""}, {"80", "", "250.5", "7.0"}}));

  d = QueryPivot("jrnID", "companyIdent", "vatAmnt", "Som");
  d.amt2saldo = true;
  out = Run(d);
  ASSERT_EQ(out.end, TaskEnd::Completed) << out.error;
  // The one line of B has no VAT amount, and its sum reads 0 just like the cell of journal 80,
  // where B has no line at all.
  EXPECT_EQ(QueryRowsOf(*out.table), (Rows{{"70", "21.0", "0"}, {"80", "-5.0", "0"}}));

  d = QueryPivot("jrnID", "companyIdent", "amnt", "Laagste");
  d.amt2saldo = true;
  out = Run(d);
  ASSERT_EQ(out.end, TaskEnd::Completed) << out.error;
  // The sign is applied before the lowest is taken: in journal 70 the credit of 40 counts as -40
  // and wins from 100. Unsigned, journal 80 would give 7 instead of -10.
  EXPECT_EQ(QueryRowsOf(*out.table), (Rows{{"70", "-40.0", "3.0"}, {"80", "-10.0", ""}}));

  // An unknown operation gives the row field only.
  out = Run(QueryPivot("jrnID", "companyIdent", "amnt", "Mediaan"));
  ASSERT_EQ(out.end, TaskEnd::Completed) << out.error;
  EXPECT_EQ(QueryRowsOf(*out.table), (Rows{{"70"}, {"80"}}));
}

TEST_F(FilterQueryTest, PivotColumnsAreOrderedRightAlignedAndCapped) {
  db::Connection c(fx.data());
  // The order follows length first, then the text without regard to case. Heads lose their
  // punctuation only after that: "A-1" sorts among the values of three characters and then reads
  // A1, and "?!" sorts between 10 and A1 but has nothing left to show, so it reads LEEG. Two
  // columns may therefore carry the same head, each with its own count.
  c.exec("INSERT INTO Logboek (ID, LOGsoort, userID) VALUES ('x', 'k', 'b'), ('x', 'k', 'B'), ('x', 'k', 'a'),"
         "('x', 'k', '100'), ('x', 'k', '9'), ('x', 'k', '10'), ('x', 'k', 'A-1'), ('x', 'k', 'A1'), ('x', 'k', '?!')");
  FilterDefinition d = QueryPivot("LOGsoort", "userID", "", "Aantal");
  d.table = "Logboek";
  FilterQueryOutcome out = Run(d);
  ASSERT_EQ(out.end, TaskEnd::Completed) << out.error;
  EXPECT_EQ(out.table->sHead,
            (std::vector<std::string>{"LOGsoort", "9", "a", "b", "B", "10", "LEEG", "A1", "100", "A1"}));
  EXPECT_EQ(QueryRowsOf(*out.table), (Rows{{"k", "1", "1", "1", "1", "1", "1", "1", "1", "1"}}));

  c.exec("DELETE FROM Logboek");
  // Makes 300 different IDs, more than the 255 columns a pivot gets. None of these lines has a
  // company or year.
  c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
         "INSERT INTO Logboek (ID, LOGsoort) SELECT printf('v%03d', i), 'k' FROM n");
  d = QueryPivot("LOGsoort", "ID", "", "aantal");
  d.table = "Logboek";
  db::Connection c2(fx.data());
  const FilterStatement st = BuildFilterStatement(c2, d);
  // The row, the company and year (shown only where the rows differ in
  // them), and 255 counts.
  EXPECT_EQ(st.letters, "SSS" + std::string(255, 'I'));
  // Positions counted from 0, with the row field at 0.
  EXPECT_EQ(st.shownWhereDiffering, (std::vector<int>{1, 2}));
  out = Run(d);
  ASSERT_EQ(out.end, TaskEnd::Completed) << out.error;
  // The row field and 255 counts: company and year do not differ between the lines and are left
  // out.
  EXPECT_EQ(out.table->colcount, 256);
}

TEST_F(FilterQueryTest, MissingDatabaseAndCancelGiveNoResult) {
  // A control of the test's own, because Run makes a new one each time and would lose the cancel
  // request made before the start.
  TaskControl c;
  FilterQueryOutcome out = RunFilterQuery(fx.folder() / "none.sqlite", Lines({"accID"}), c);
  EXPECT_EQ(out.end, TaskEnd::NotOpened);
  // SQLite can create a missing file when it opens one; a query must not leave an empty database
  // behind.
  EXPECT_FALSE(std::filesystem::exists(fx.folder() / "none.sqlite"));
  c.RequestCancel();
  out = RunFilterQuery(fx.data(), Lines({"accID"}), c);
  EXPECT_EQ(out.end, TaskEnd::Cancelled);
  EXPECT_EQ(out.table, nullptr);
}

}  // namespace

namespace {

// Three administrations: A 2024, B 2024 (the fixture's) and A 2025 added.
// Each pivot keeps them apart: one row per account and administration, by
// whichever of company and year the pivot does not already show.
TEST_F(FilterQueryTest, PivotsKeepAdministrationsApart) {
  {
    db::Connection c(fx.data());
    // Account 1000 now has lines in all three administrations, and B has 3.0 without a period and
    // 2.0 in period 1.
    c.exec("INSERT INTO Transactieregels (accID, amnt, amntTp, jrnID, periodNumber, companyIdent, fiscalYear) VALUES "
           "('1000', 5.0, 'D', '70', '1', 'A', '2025'), ('1000', 2.0, 'D', '70', '1', 'B', '2024')");
  }
  // Sums are unsigned. Account 1000 of A in 2024 is 100 + 40 = 140 and of B 3 + 2 = 5; they share
  // a row only where the company is the column. Journal 80 of A is 250.5 + 10 + 7 = 267.5.
  const struct {
    const char* row;
    const char* col;
    std::vector<std::string> heads;
    Rows rows;
  } cases[] = {
      {"accID", "periodNumber", {"accID", "companyIdent", "fiscalYear", "LEEG", "1", "2", "9", "10"},
       {{"1000", "A", "2024", "0", "100.0", "40.0", "0", "0"},
        {"1000", "A", "2025", "0", "5.0", "0", "0", "0"},
        {"1000", "B", "2024", "3.0", "2.0", "0", "0", "0"},
        {"1100", "A", "2024", "0", "250.5", "0", "0", "10.0"},
        {"9999", "A", "2024", "0", "0", "0", "7.0", "0"}}},
      // A column per company: its two years in two rows.
      {"accID", "companyIdent", {"accID", "fiscalYear", "A", "B"},
       {{"1000", "2024", "140.0", "5.0"}, {"1000", "2025", "5.0", "0"}, {"1100", "2024", "260.5", "0"},
        {"9999", "2024", "7.0", "0"}}},
      // A column per year: its two companies in two rows.
      {"accID", "fiscalYear", {"accID", "companyIdent", "2024", "2025"},
       {{"1000", "A", "140.0", "5.0"}, {"1000", "B", "5.0", "0"}, {"1100", "A", "260.5", "0"},
        {"9999", "A", "7.0", "0"}}},
      // Rows per company: the years still apart.
      {"companyIdent", "jrnID", {"companyIdent", "fiscalYear", "70", "80"},
       {{"A", "2024", "140.0", "267.5"}, {"A", "2025", "5.0", "0"}, {"B", "2024", "5.0", "0"}}},
  };
  for (const auto& c : cases) {
    const FilterQueryOutcome out = Run(QueryPivot(c.row, c.col, "amnt", "Som"));
    ASSERT_EQ(out.end, TaskEnd::Completed) << c.row << c.col << out.error;
    EXPECT_EQ(out.table->sHead, c.heads) << c.row << " x " << c.col;
    EXPECT_EQ(Sorted(QueryRowsOf(*out.table)), c.rows) << c.row << " x " << c.col;
  }
}

}  // namespace
