/*
 * Tests the logic behind a filter dialog without opening a window: which tables and columns it
 * offers, how names move between its lists, and what it passes on. HandOver and RememberOnClose
 * pass their values on through variables in F, and RememberedConditions reads the conditions back
 * from there. The column test works on a database from a fixture, while the others use plain lists
 * and values.
 */
#include "filters/filter_dialog_state.h"

#include <gtest/gtest.h>

#include "core/module_state.h"
#include "support/filter_fixture.h"
#include "support/filter_state.h"
#include "support/temp_dir.h"

using namespace sorvex;
using namespace sorvex::filters;
namespace F = DECLenFUNCTIES;

namespace {

TEST(FilterDialogState, TableChoicesPerKind) {
  const std::vector<std::string> fin{"",       "Mutaties", "Relaties", "Adressen", "Bankrekeningen",
                                     "Subadm. details", "BTW details", "Grootboek", "Logboek"};
  EXPECT_EQ(TableChoices("fin"), fin);
  EXPECT_EQ(TableChoices("SAL").size(), 9u);
  EXPECT_EQ(TableChoices("POS").size(), 11u);
  EXPECT_EQ(TableChoices("POS")[10], "Events");
  EXPECT_EQ(TableChoices("RIT").size(), 8u);
  EXPECT_TRUE(TableChoices("XYZ").empty());
}

TEST(FilterDialogState, DisplayNamesToTables) {
  // The kind takes part in the lookup: Mutaties leads to Transactieregels under FIN but to nothing
  // under SAL.
  const struct {
    const char* kind;
    const char* display;
    const char* table;
  } cases[] = {
      {"FIN", "Mutaties", "Transactieregels"}, {"FIN", "Subadm. details", "Subadmregel"},
      {"FIN", "BTW details", "BTWdetails"},    {"FIN", "Grootboek", "Grootboek"},
      {"SAL", "werknemer", "werknemer"},       {"POS", "Kassatransactieregels", "Kassatransactieregels"},
      {"FIN", "", ""},                         {"SAL", "Mutaties", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TableOfDisplay(c.kind, c.display), c.table) << c.display;
}

TEST(FilterDialogState, ColumnsInDeclarationOrder) {
  test::FilterFixture fx;
  // The result tells two things apart: an empty list for a table that does not exist, and no value
  // at all for a database that cannot be read.
  const auto cols = TableColumns(fx.data(), "Grootboek");
  ASSERT_TRUE(cols);
  ASSERT_GE(cols->size(), 3u);
  EXPECT_EQ((*cols)[0], "accID");
  EXPECT_TRUE(TableColumns(fx.data(), "Nergens")->empty());
  EXPECT_TRUE(TableColumns(fx.data(), "")->empty());
  EXPECT_FALSE(TableColumns(fx.folder() / "missing.sqlite", "Grootboek"));
  // SQLite opens such a file without complaint and fails at the first statement that reads it, so
  // an error from the query has to be caught as well.
  test::WriteFile(fx.folder() / "junk.sqlite", std::string(4096, 'x'));
  EXPECT_FALSE(TableColumns(fx.folder() / "junk.sqlite", "Grootboek"));
}

TEST(FilterDialogState, MovingRows) {
  using V = std::vector<std::string>;
  // Moved rows arrive in list order, not in the order of the positions: {2, 0} adds a before c.
  // Positions outside the list, such as 5 and -1, are passed over, and a name already present is
  // added again.
  const struct {
    V from, to;
    std::vector<std::int64_t> positions;
    V fromAfter, toAfter;
  } cases[] = {
      {{"a", "b", "c"}, {"x"}, {2, 0}, {"b"}, {"x", "a", "c"}},
      {{"a", "b"}, {}, {}, {"a", "b"}, {}},
      {{"a", "b"}, {}, {0, 1}, {}, {"a", "b"}},
      {{"a"}, {"a"}, {0, 5, -1}, {}, {"a", "a"}},
      {{}, {}, {0}, {}, {}},
  };
  for (auto c : cases) {
    MoveRows(c.from, c.to, c.positions);
    EXPECT_EQ(c.from, c.fromAfter);
    EXPECT_EQ(c.to, c.toAfter);
  }
}

TEST(FilterDialogState, IndexOfTextIgnoresCase) {
  const std::vector<std::string> rows{"", "Mutaties", "adressen"};
  EXPECT_EQ(IndexOfText(rows, "ADRESSEN"), 2);
  EXPECT_EQ(IndexOfText(rows, ""), 0);
  EXPECT_EQ(IndexOfText(rows, "Adres"), -1);
  EXPECT_EQ(IndexOfText({}, ""), -1);
}

TEST(FilterDialogState, UnknownFieldsAreDroppedAndNamed) {
  std::vector<FilterCondition> conditions{{"ACCID", "gelijk aan", "1"}, {"bogus", "bevat", "x"}, {"", "bevat", ""}};
  std::vector<std::string> selected{"accID", "bogus", "amnt"};
  std::vector<std::string> unselected{"x\" --", "desc"};
  const auto dropped = DropUnknownFields({"accID", "amnt", "desc"}, conditions, &selected, &unselected);
  // Names come in the order conditions, selected, unselected, and bogus is reported once though it
  // occurs in two of them.
  EXPECT_EQ(dropped, (std::vector<std::string>{"bogus", "", "x\" --"}));
  ASSERT_EQ(conditions.size(), 1u);
  EXPECT_EQ(conditions[0].field, "ACCID");
  EXPECT_EQ(selected, (std::vector<std::string>{"accID", "amnt"}));
  EXPECT_EQ(unselected, (std::vector<std::string>{"desc"}));
  EXPECT_EQ(UnknownFieldsMessage("Mutaties", {"bogus"}),
            "Deze velden komen niet voor in tabel \"Mutaties\" en zijn weggelaten: \"bogus\".");
  EXPECT_EQ(UnknownFieldsMessage("Mutaties", {}), "");
}

class HandOverTest : public ::testing::Test {
 protected:
  // The variables in F outlive a test, so without this the values of one would still be there when
  // the next begins.
  void TearDown() override { test::ResetFilterState(); }
};

TEST_F(HandOverTest, RunWritesTheWholeDefinition) {
  DialogDefinition d;
  d.filterMode = false;
  d.tableDisplay = "Mutaties";
  d.colField = "fiscalYear";
  d.colIndex = 3;
  d.rowField = "accID";
  d.rowIndex = 0;
  d.aggregate = "Som";
  d.aggregateIndex = 0;
  d.conditions = {{"accID", "gelijk aan", "1000|1100"}};
  d.selected = {"accID", "VatAmnt"};
  HandOver(d);
  EXPECT_EQ(F::filterveldenAAN, d.selected);
  // One condition is spread over three lists that share an index, and 1000|1100 stays one value,
  // not split at the bar.
  EXPECT_EQ(F::filterVELD, std::vector<std::string>{"accID"});
  EXPECT_EQ(F::filterOPERATOR, std::vector<std::string>{"gelijk aan"});
  EXPECT_EQ(F::filterWAARDE, std::vector<std::string>{"1000|1100"});
  // The test does not set amt2saldo, so this rests on its default and on VatAmnt being an amount
  // field.
  EXPECT_TRUE(F::filterBamt2saldo);
  EXPECT_TRUE(F::filterBaccIDdetails);
  EXPECT_TRUE(F::filterDRAAIaan);
  // The order is column, row, value, aggregate; -1 stands for the value field that was not chosen.
  EXPECT_EQ(F::filterDRAAIproperties, (std::vector<std::int64_t>{3, 0, -1, 0}));
  EXPECT_EQ(F::filterDRAAIcolField, "fiscalYear");
  EXPECT_EQ(F::filterDRAAIvalueField, "");
  EXPECT_EQ(F::iTaskprogressBar.load(), 1);
}

TEST_F(HandOverTest, SignedAmountsOnlyWithTheBoxAndAnAmountField) {
  // Field names are compared whole and without regard to case: vatamnt counts as an amount, amntTp
  // does not.
  const struct {
    bool box;
    std::vector<std::string> fields;
    bool expected;
  } cases[] = {
      {true, {"accID", "AMNT"}, true}, {true, {"vatamnt"}, true}, {true, {"accID", "amntTp"}, false},
      {false, {"amnt"}, false},        {true, {}, false},
  };
  for (const auto& c : cases) {
    DialogDefinition d;
    d.amt2saldo = c.box;
    d.selected = c.fields;
    HandOver(d);
    EXPECT_EQ(F::filterBamt2saldo, c.expected) << c.fields.size();
  }
}

TEST_F(HandOverTest, CloseRemembersTableAndConditionsOnly) {
  F::filterDRAAIaan = true;
  RememberOnClose(4, {{"a", "bevat", "x|y"}, {"b", "", ""}});
  EXPECT_EQ(F::filterTABLElistindex, 4);
  EXPECT_TRUE(F::filterDRAAIaan);
  const auto back = RememberedConditions();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].value, "x|y");
  EXPECT_EQ(back[1].field, "b");
  F::filterOPERATOR.pop_back();  // lists out of step: the missing part is empty
  EXPECT_EQ(RememberedConditions()[1].op, "");
}

TEST(FilterDialogState, ResultTitles) {
  DialogDefinition f;
  f.tableDisplay = "Mutaties";
  EXPECT_EQ(ResultTitle(f), "Filter op tabel: Mutaties ");
  f.conditions = {{"accID", "gelijk aan", "1000|1100"}, {"amnt", "groter dan", "500"}};
  EXPECT_EQ(ResultTitle(f), "Filter op tabel: Mutaties [accID|gelijk aan|{1000|1100}] [amnt|groter dan|{500}] ");
  f.filterMode = false;
  f.colField = "fiscalYear";
  f.rowField = "accID";
  f.valueField = "amnt";
  f.aggregate = "Som";
  // The conditions are still set here, but a pivot title leaves them out.
  EXPECT_EQ(ResultTitle(f), "Draaitabel op tabel: Mutaties|fiscalYear|accID|amnt|Som");
}

TEST(FilterDialogState, CentredPlacement) {
  // The edge is start + (ownerSize - own) / 2: 300 + (740 - 920) / 2 = 210. A negative outcome is
  // replaced by below, so 40 - 90 = -50 gives 50. The last two rows settle halves: -3 + 2.5 = -0.5
  // comes to 0 and stands, while -4 + 2.5 = -1.5 stays negative and gives 7.
  const struct {
    int start, ownerSize, own, below, expected;
  } cases[] = {
      {300, 740, 920, 50, 210}, {200, 460, 602, 50, 129}, {40, 740, 920, 50, 50},  {30, 460, 602, 50, 50},
      {90, 740, 920, 50, 0},    {71, 460, 602, 50, 0},    {0, 740, 686, 0, 27},    {0, 460, 542, 0, 0},
      {100, 460, 542, 0, 59},   {-3, 10, 5, 7, 0},  {-4, 10, 5, 7, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(CentredEdge(c.start, c.ownerSize, c.own, c.below), c.expected) << c.start;
}

}  // namespace
