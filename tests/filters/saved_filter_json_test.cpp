/*
 * Checks the JSON text in which a filter definition is saved, and the reading of such text.
 * Writing is compared with the exact text, including key order. Reading fills optional fields in
 * turn: a key that is absent leaves its field unset, and one that cannot be read sets stopped and
 * keeps what came before. A round trip joins the two.
 */
#include "filters/saved_filter_json.h"

#include <gtest/gtest.h>

using namespace sorvex::filters;

namespace {

// Leaves amt2saldo and the unselected fields at their defaults; the expected text below shows
// these as "true" and {}.
DialogDefinition BankPivot() {
  DialogDefinition d;
  d.filterMode = false;
  d.tableDisplay = "Bankrekeningen";
  d.colField = "fiscalYear";
  d.rowField = "custSupID";
  d.valueField = "bankAccNr";
  d.aggregate = "Aantal";
  d.conditions = {{"bankAccNr", "bevat", "NL"}};
  d.selected = {"custSupID", "BANKstatus", "bankAccNr", "bankIdCd", "companyIdent", "fiscalYear"};
  return d;
}

TEST(SavedFilterJson, WrittenCompactInKeyOrderWithEmptyListsAsObjects) {
  // Modes and flags are written as strings: filterMode false becomes "2" and true becomes "1".
  EXPECT_EQ(SaveFilterJson(BankPivot()),
            R"({"FilterModes":"2","AmtAsSaldo":"true","TableName":"Bankrekeningen",)"
            R"("filterDRAAIcolField":"fiscalYear","filterDRAAIrowField":"custSupID",)"
            R"("filterDRAAIvalueField":"bankAccNr","filterDRAAIbewerkingField":"Aantal",)"
            R"("FilterOptions":[{"Veld":"bankAccNr","Conditie":"bevat","Waarde":"NL"}],)"
            R"("SelectedFields":[{"FieldName":"custSupID"},{"FieldName":"BANKstatus"},{"FieldName":"bankAccNr"},)"
            R"({"FieldName":"bankIdCd"},{"FieldName":"companyIdent"},{"FieldName":"fiscalYear"}],)"
            R"("UnselectedFields":{}})");
  // Only the box is set, so the "1" for FilterModes comes from the default of filterMode.
  DialogDefinition empty;
  empty.amt2saldo = false;
  EXPECT_EQ(SaveFilterJson(empty),
            R"({"FilterModes":"1","AmtAsSaldo":"false","TableName":"","filterDRAAIcolField":"",)"
            R"("filterDRAAIrowField":"","filterDRAAIvalueField":"","filterDRAAIbewerkingField":"",)"
            R"("FilterOptions":{},"SelectedFields":{},"UnselectedFields":{}})");
}

TEST(SavedFilterJson, RoundTripKeepsEveryText) {
  DialogDefinition d = BankPivot();
  d.filterMode = true;
  d.amt2saldo = false;
  // Quotes and the backslash need escaping in JSON, and '|' must not split a value, here or in the
  // field "a|b" below.
  d.conditions.push_back({"desc", "gelijk aan", "auto's|\"foto\"|\\|é"});
  d.unselected = {"a|b", "x"};
  const LoadedFilter l = LoadFilterJson(SaveFilterJson(d));
  EXPECT_FALSE(l.stopped);
  EXPECT_EQ(l.filterMode, true);
  EXPECT_EQ(l.amt2saldo, false);
  EXPECT_EQ(l.tableDisplay, "Bankrekeningen");
  EXPECT_EQ(l.colField, "fiscalYear");
  EXPECT_EQ(l.rowField, "custSupID");
  EXPECT_EQ(l.valueField, "bankAccNr");
  EXPECT_EQ(l.aggregate, "Aantal");
  // Stops the test before the optional is dereferenced below.
  ASSERT_TRUE(l.conditions);
  ASSERT_EQ(l.conditions->size(), 2u);
  EXPECT_EQ((*l.conditions)[1].field, "desc");
  EXPECT_EQ((*l.conditions)[1].op, "gelijk aan");
  EXPECT_EQ((*l.conditions)[1].value, "auto's|\"foto\"|\\|é");
  EXPECT_EQ(l.selected, d.selected);
  EXPECT_EQ(l.unselected, d.unselected);
}

TEST(SavedFilterJson, ReadingRules) {
  const struct {
    const char* text;
    // An unset value means the key was not read, which differs from false or a count of 0. An
    // empty FilterModes gives false, a missing one stays unset. The number 1 reads like "1", but
    // an object stops the reading, so the AmtAsSaldo after it stays unset. A condition without
    // Waarde also stops it, and the mode read earlier remains.
    std::optional<bool> mode, box;
    std::optional<std::size_t> conditions;
    bool stopped;
  } cases[] = {
      {"", {}, {}, {}, false},
      {"   ", {}, {}, {}, false},
      {R"({"FilterModes":"1"})", true, {}, {}, false},
      {R"({"FilterModes":""})", false, {}, {}, false},
      {R"({"FilterModes":"x","AmtAsSaldo":"TRUE"})", false, true, {}, false},
      {R"({"AmtAsSaldo":"ja"})", {}, false, {}, false},
      {R"({"FilterOptions":[]})", {}, {}, 0, false},
      {R"({"FilterOptions":{}})", {}, {}, 0, false},
      {R"({"FilterModes":"1","FilterOptions":"x"})", true, {}, {}, true},
      {R"({"FilterModes":"1","FilterOptions":[{"Veld":"a","Conditie":"bevat"}]})", true, {}, {}, true},
      {R"({"FilterModes":"1","FilterOptions":[3]})", true, {}, {}, true},
      {R"({"FilterModes":{},"AmtAsSaldo":"true"})", {}, {}, {}, true},
      {"[1,2]", {}, {}, {}, true},
      {"{not json", {}, {}, {}, true},
      {R"({"FilterModes":1})", true, {}, {}, false},
  };
  for (const auto& c : cases) {
    const LoadedFilter l = LoadFilterJson(c.text);
    EXPECT_EQ(l.filterMode, c.mode) << c.text;
    EXPECT_EQ(l.amt2saldo, c.box) << c.text;
    // Turns the list into its length but keeps unset apart from empty: both [] and {} must give 0,
    // not an unset value.
    EXPECT_EQ(l.conditions ? std::optional<std::size_t>(l.conditions->size()) : std::nullopt, c.conditions) << c.text;
    EXPECT_EQ(l.stopped, c.stopped) << c.text;
  }
}

TEST(SavedFilterJson, StopKeepsEarlierKeysOnly) {
  // The second entry of SelectedFields lacks FieldName. The list is then dropped whole, including
  // the valid "a", and UnselectedFields is not reached although it is well formed.
  const LoadedFilter l = LoadFilterJson(
      R"({"TableName":"Mutaties","SelectedFields":[{"FieldName":"a"},{"Name":"b"}],"UnselectedFields":[{"FieldName":"c"}]})");
  EXPECT_TRUE(l.stopped);
  EXPECT_EQ(l.tableDisplay, "Mutaties");
  EXPECT_FALSE(l.selected);
  EXPECT_FALSE(l.unselected);
}

}  // namespace
