/*
 * Exercises a table that keeps its cells row by row in one flat list, sData, with rows and columns
 * counted from 1. The row count is derived from the length of that list, so cells written out of
 * order affect both.
 */
#include "core/dataset.h"

#include <gtest/gtest.h>

TEST(Dataset, NewTableIsEmpty) {
  Dataset d;
  EXPECT_EQ(d.colcount, 0);
  EXPECT_EQ(d.rowcount, 0);
  EXPECT_EQ(d.SearchRow("x", 1), -1);
}

TEST(Dataset, HeadsAndTypes) {
  Dataset d;
  d.AddHead("A", 1);
  d.AddHead("B", 2);
  // SearchCol counts from 0 and gives -1 for no match, while GetHead and GetType count from 1: B
  // is 1 here and 2 there.
  EXPECT_EQ(d.SearchCol("b"), 1);
  EXPECT_EQ(d.SearchCol("C"), -1);
  EXPECT_EQ(d.GetHead(2), "B");
  EXPECT_EQ(d.GetType(2), 2);
  d.clear();
  d.AddHead("X", 5);
  EXPECT_EQ(d.GetType(1), 5);
  EXPECT_THROW(d.GetType(2), std::out_of_range);
}

TEST(Dataset, RowcountFollowsTheRoundingRule) {
  struct Case { int cols; std::vector<std::pair<int, int>> writes; std::int64_t rows; size_t size; };
  // Rows are cells divided by columns, rounded: 7 over 3 gives 2, 8 over 3 gives 3, and 3 over 2
  // gives 2. A write at row 2, column 1 of three makes four cells, hence one row.
  const std::vector<Case> cases = {
      {2, {{3, 2}}, 3, 6},
      {3, {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}}, 2, 7},
      {3, {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}}, 3, 8},
      {3, {{2, 1}}, 1, 4},
      {3, {{2, 2}}, 2, 5},
      {2, {{2, 1}}, 2, 3},
  };
  for (const auto& k : cases) {
    Dataset d;
    for (int c = 0; c < k.cols; ++c) d.AddHead("h" + std::to_string(c), 1);
    for (auto [r, c] : k.writes) d.AddCell("v", r, c);
    EXPECT_EQ(d.rowcount, k.rows);
    EXPECT_EQ(d.sData.size(), k.size);
  }
}

TEST(Dataset, UnwrittenCellsReadEmptyAndOutsideFails) {
  Dataset d;
  d.AddHead("A", 1);
  d.AddHead("B", 1);
  d.AddCell("x", 3, 2);
  EXPECT_EQ(d.GetCell(1, 1), "");
  EXPECT_EQ(d.GetCell(3, 2), "x");
  EXPECT_THROW(d.GetCell(4, 1), std::out_of_range);
  EXPECT_THROW(d.GetCell(0, 1), std::out_of_range);
  EXPECT_THROW(d.AddCell("y", 0, 1), std::out_of_range);
  // The refused calls must not have grown the list.
  EXPECT_EQ(d.sData.size(), 6u);
}

TEST(Dataset, AddCellWithoutColumnsChangesNothing) {
  Dataset d;
  EXPECT_THROW(d.AddCell("x", 1, 1), std::logic_error);
  EXPECT_TRUE(d.sData.empty());
  EXPECT_EQ(d.rowcount, 0);
}

TEST(Dataset, SearchRowIgnoresCase) {
  Dataset d;
  d.AddHead("A", 1);
  d.AddRow({"Alpha"});
  d.AddRow({"Ëlan"});
  EXPECT_EQ(d.SearchRow("ALPHA", 1), 1);
  // Case is ignored beyond ASCII too.
  EXPECT_EQ(d.SearchRow("ëLAN", 1), 2);
  EXPECT_EQ(d.SearchRow("beta", 1), -1);
}

TEST(Dataset, TypeLetters) {
  const std::vector<std::pair<char, std::int64_t>> cases = {
      {'R', 2}, {'r', 2}, {'I', 5}, {'D', 3}, {'c', 4}, {'T', 1}, {'x', 1}};
  // Letters count in either case, and an unknown one such as x gives 1, the type of T.
  for (auto [l, t] : cases) EXPECT_EQ(DatasetTypeFromLetter(l), t) << l;
}
