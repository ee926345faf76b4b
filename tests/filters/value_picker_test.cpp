/*
 * Checks the list of values a user can pick for a filter field, and that a picked value finds its
 * own lines again. DistinctValues reads the entries from the data, PickerAnswer turns a choice
 * into the text of a condition, and RunFilterQuery runs that condition. The tests go round this
 * whole path, because an entry in a form the filter reads differently would find other lines.
 */
#include "filters/value_picker.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/db.h"
#include "database/task_control.h"
#include "filters/filter_query.h"
#include "support/filter_fixture.h"

using namespace sorvex;
using namespace sorvex::filters;
using V = std::vector<std::string>;

namespace {

// Amounts sort by their value, so 3 comes before 10, which a sort as text would turn round. The
// optional last argument caps the list, and the kind may be written in small letters.
TEST(ValuePicker, DistinctValuesSortedWithNullAndEmptyAsOne) {
  test::FilterFixture fx;
  EXPECT_EQ(DistinctValues(fx.data(), "FIN", "Transactieregels", "custSupID"), (V{"", "R1", "R2"}));
  EXPECT_EQ(DistinctValues(fx.data(), "FIN", "Mutaties", "ACCID"), (V{"1000", "1100", "9999"}));
  EXPECT_EQ(DistinctValues(fx.data(), "FIN", "Transactieregels", "accID", 2), (V{"1000", "1100"}));
  // Numbers in the form a condition reads back as the same number.
  EXPECT_EQ(DistinctValues(fx.data(), "fin", "Transactieregels", "amnt"), (V{"3", "7", "10", "40", "100", "250,5"}));
}

TEST(ValuePicker, EveryPickedEntryFindsItsLines) {
  // Picked alone, each entry finds the lines the test counts for it: the
  // empty one those without a value (NULL) and those with an empty one.
  test::FilterFixture fx;
  for (const char* column : {"custSupID", "periodNumber", "vatAmnt", "trDt"}) {
    SCOPED_TRACE(column);
    std::int64_t found = 0;
    for (const std::string& v : DistinctValues(fx.data(), "FIN", "Transactieregels", column)) {
      FilterDefinition d;
      d.table = "Transactieregels";
      d.mainType = "FIN";
      d.fields = {"accID"};
      // For the empty entry PickerAnswer gives an empty text, so this condition must find both the
      // NULL lines and the empty ones.
      d.conditions = {{column, "gelijk aan", PickerAnswer({v}, {})}};
      database::TaskControl control;
      const FilterQueryOutcome out = RunFilterQuery(fx.data(), d, control);
      ASSERT_EQ(out.end, database::TaskEnd::Completed) << v << ": " << out.error;
      db::Connection c(fx.data());
      // A number column's entry is a Dutch number: a decimal comma, no grouping.
      const bool number = std::string_view(column) == "vatAmnt" || std::string_view(column) == "amnt";
      // The test's own count, in three forms: empty and NULL taken together, a number compared as
      // REAL, and the rest compared as text.
      std::string own = std::string("SELECT count(*) FROM Transactieregels WHERE ") +
                        (v.empty()  ? std::string("IFNULL(") + column + ", '') = ''"
                         : number ? std::string(column) + " = CAST(? AS REAL)"
                                  : std::string("CAST(") + column + " AS TEXT) = ?");
      std::string bound = v;
      // SQLite reads a decimal point, so an entry like "250,5" has to become "250.5" before the
      // CAST.
      if (number) std::replace(bound.begin(), bound.end(), ',', '.');
      const std::int64_t expected = v.empty() ? c.queryInt(own) : c.queryInt(own, bound);
      EXPECT_EQ(out.table->rowcount, expected) << "[" << v << "]";
      EXPECT_GT(out.table->rowcount, 0) << "[" << v << "]";
      found += out.table->rowcount;
    }
    // The fixture has six lines, so a sum of six per column means none was missed and none was
    // found under two entries.
    EXPECT_EQ(found, 6) << "every line under one entry";
  }
}

TEST(ValuePicker, ANumberWithThreeDecimalsIsPickedAsItself) {
  // "1.234" typed is a thousand and more: the picker's entries must not be.
  test::FilterFixture fx;
  {
    db::Connection c(fx.data());
    c.exec("INSERT INTO Transactieregels (accID, amnt, amntTp, companyIdent, fiscalYear) VALUES "
           "('3000', 1.234, 'D', 'A', '2024'), ('3000', 1234, 'D', 'A', '2024'), ('3000', 0.5, 'D', 'A', '2024')");
  }
  const V values = DistinctValues(fx.data(), "FIN", "Transactieregels", "amnt");
  // 1.234 is listed as "1,2340" with a fourth decimal and 1234 without grouping, so the two cannot
  // be mistaken for each other.
  for (const char* expected : {"0,5", "1,2340", "1234"})
    EXPECT_NE(std::find(values.begin(), values.end(), expected), values.end()) << expected;
  for (const std::string& v : values) {
    FilterDefinition d;
    d.table = "Transactieregels";
    d.mainType = "FIN";
    d.fields = {"accID"};
    d.conditions = {{"amnt", "gelijk aan", PickerAnswer({v}, {})}};
    database::TaskControl control;
    const FilterQueryOutcome out = RunFilterQuery(fx.data(), d, control);
    ASSERT_EQ(out.end, database::TaskEnd::Completed) << v << ": " << out.error;
    // Each amount stands on one line only. If the entry for 1.234 were read as 1234, it would find
    // the other line, and the check on the values above guards its form.
    EXPECT_EQ(out.table->rowcount, 1) << v;
  }
}

TEST(ValuePicker, NothingForWhatIsNotThere) {
  test::FilterFixture fx;
  // Empty names, a column text that is no column, a table outside the set, a kind without that
  // table and an unknown column must each give an empty list.
  const struct {
    const char* kind;
    const char* table;
    const char* column;
  } cases[] = {
      {"FIN", "", "accID"},           {"FIN", "Transactieregels", ""},
      {"FIN", "Transactieregels", "x\" FROM sqlite_master --"},
      {"FIN", "sqlite_master", "name"}, {"SAL", "Transactieregels", "accID"},
      {"FIN", "Logboek", "nothere"},
  };
  for (const auto& c : cases) EXPECT_TRUE(DistinctValues(fx.data(), c.kind, c.table, c.column).empty()) << c.column;
  // A data file that does not exist gives an empty list too, not an exception.
  EXPECT_TRUE(DistinctValues(fx.folder() / "none.sqlite", "FIN", "Transactieregels", "accID").empty());
}

TEST(ValuePicker, LimitIsThirtyThousand) {
  test::FilterFixture fx;
  {
    db::Connection c(fx.data());
    // Five values more than the limit; padding with zeros to six digits makes the order as text
    // equal to the order as numbers.
    c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30005) "
           "INSERT INTO Logboek (companyIdent) SELECT printf('%06d', i) FROM n");
  }
  const V values = DistinctValues(fx.data(), "FIN", "Logboek", "companyIdent");
  ASSERT_EQ(values.size(), 30000u);
  EXPECT_EQ(values.front(), "000001");
  // The cap is applied after sorting, so the last five values are the ones that fall off.
  EXPECT_EQ(values.back(), "030000");
}

TEST(ValuePicker, Answers) {
  const struct {
    V chosen, selected;
    const char* answer;
  } cases[] = {
      {{"a", "b", "c"}, {"z"}, "a|b|c"}, {{}, {"x", "y"}, "x"}, {{}, {}, ""},
      {{""}, {"x"}, "x"},                {{""}, {}, ""},       {{"", "a"}, {}, "|a"},
      {{"a|b"}, {}, "a|b"},
  };
  // Chosen entries are joined with bars and go before the selected ones. Nothing chosen, or only
  // the empty entry, falls back to the first selected: {""} with {"x"} gives "x". Beside another
  // entry the empty one stays, as the leading bar in "|a".
  for (const auto& c : cases) EXPECT_EQ(PickerAnswer(c.chosen, c.selected), c.answer);
}

}  // namespace
