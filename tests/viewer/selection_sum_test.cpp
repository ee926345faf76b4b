/*
 * Checks the sum text shown for selected cells of a number column. A recount takes the column, the
 * column types, the selected rows and a cell reader; after that the tooltip of a cell is the sum,
 * an empty text, or no value when the column was not counted.
 */
#include "viewer/selection_sum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using sorvex::viewer::SelectionSum;

namespace {

// One column of stored cells per test; the types say which column is which.
struct Fixture {
  std::vector<std::string> cells;
  // The reader keeps a pointer to the fixture and returns views into its strings, so the fixture
  // must outlive it and its cells must stay unchanged meanwhile.
  std::function<std::string_view(std::int64_t)> cell() {
    return [this](std::int64_t r) { return std::string_view(cells[static_cast<size_t>(r)]); };
  }
};

}  // namespace

TEST(SelectionSum, SumsTheNumbersTheCellsShow) {
  Fixture f{{"100", "-40", "25.5", "12.5", "", "woord", "1.004"}};
  const std::vector<std::int64_t> types = {1, 2};
  SelectionSum s;
  ASSERT_TRUE(s.Recount(1, types, {0, 1, 2}, f.cell()));
  EXPECT_EQ(s.TooltipFor(0, 1), "Som : 85,50");
  EXPECT_EQ(s.TooltipFor(2, 1), "Som : 85,50");
  EXPECT_EQ(s.TooltipFor(3, 1), "") << "unselected cells of the column get no sum";
  EXPECT_EQ(s.TooltipFor(0, 0), std::nullopt) << "other columns are not touched";

  ASSERT_TRUE(s.Recount(1, types, {3}, f.cell()));
  EXPECT_EQ(s.TooltipFor(3, 1), "Som : 12,50");
  EXPECT_EQ(s.TooltipFor(0, 1), "");

  // Row 6 is listed twice but counts once: 1.004 shows as 1,00, where double counting would give
  // 2,01.
  ASSERT_TRUE(s.Recount(1, types, {4, 5, 6, 6}, f.cell()));
  EXPECT_EQ(s.TooltipFor(4, 1), "Som : 1,00") << "empty and words add 0, 1.004 shows as 1,00";

  ASSERT_TRUE(s.Recount(1, types, {}, f.cell()));
  for (int r = 0; r < 7; ++r) EXPECT_EQ(s.TooltipFor(r, 1), "") << "a cleared selection clears every sum";
}

TEST(SelectionSum, WholeNumbersAndOtherColumns) {
  Fixture f{{"1200", "34", "0.4"}};
  SelectionSum s;
  // The cells are added as shown, so 0.4 counts as 0 and the sum is 1.234,00.
  ASSERT_TRUE(s.Recount(0, {5}, {0, 1, 2}, f.cell()));
  EXPECT_EQ(s.TooltipFor(1, 0), "Som : 1.234,00");

  for (std::int64_t type : {1, 3, 4, 6, 7}) EXPECT_FALSE(s.Recount(0, {type}, {0}, f.cell())) << type;
  EXPECT_EQ(s.TooltipFor(1, 0), "Som : 1.234,00") << "a click in a non-numeric column changes nothing";
  // A column before the first or past the last type is refused.
  EXPECT_FALSE(s.Recount(-1, {5}, {0}, f.cell()));
  EXPECT_FALSE(s.Recount(1, {5}, {0}, f.cell()));
}

TEST(SelectionSum, EachColumnKeepsItsLastSum) {
  Fixture f{{"1", "2"}};
  SelectionSum s;
  ASSERT_TRUE(s.Recount(0, {2, 2}, {0}, f.cell()));
  ASSERT_TRUE(s.Recount(1, {2, 2}, {1}, f.cell()));
  EXPECT_EQ(s.TooltipFor(0, 0), "Som : 1,00");
  EXPECT_EQ(s.TooltipFor(1, 1), "Som : 2,00");
  EXPECT_EQ(SelectionSum::SumText(-1234.567), "Som : -1.234,57");
}
